#pragma once

#include <QtWidgets/QAction>

class HuxInterface;

// A key on a button: checking the action posts the key's press to the focused widget, unchecking
// posts its release, so the press travels the same road as one from the keyboard.
class QKeyAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(bool uncheckAfterRelease READ uncheckAfterRelease CONSTANT)

public:
    // key: a Qt key code without modifiers; text: what the key event carries.
    QKeyAction(HuxInterface* app, QObject* parent, const QString& name, int key, const QString& text);

    bool uncheckAfterRelease() const { return true; }
    int key() const { return m_key; }

public slots:
    void invokeAction(bool checked);

private:
    HuxInterface* m_app = nullptr;
    int m_key = 0;
    QString m_name;
    QString m_text;
};
