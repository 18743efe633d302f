#pragma once

#include <QtWidgets/QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

// Asks for a bookmark's text and whether it is private; refuses an empty text.
class QBookmarkDialog : public QDialog
{
    Q_OBJECT

public:
    QBookmarkDialog(const QString& description, bool isPrivate, QWidget* parent = nullptr);

    QString description() const;
    bool isPrivate() const;

    QLineEdit* descriptionEdit() const { return m_description; }
    QCheckBox* privateBox() const { return m_private; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;

private:
    QLineEdit* m_description = nullptr;
    QCheckBox* m_private = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
