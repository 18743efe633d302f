#pragma once

#include <QtWidgets/QComboBox>

class IfAppLanguage;

// The language chooser of the first-run wizard: the engine's languages; picking one switches the
// engine to it and reloads the translations. Changes before setLanguage switch nothing.
class QLanguageComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QLanguageComboBox(QWidget* parent = nullptr);

    void setLanguage(IfAppLanguage* language);

signals:
    void languageChosen(const QString& name);

public slots:
    void emitLanguageChosen(const QString& name);

private:
    IfAppLanguage* m_language = nullptr;
};
