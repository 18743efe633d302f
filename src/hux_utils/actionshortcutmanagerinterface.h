#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

// The keyboard-shortcut plugin ("ShortcutsKeyboard") as the GUI helpers see it. Its QObject emits
// shortcutsChanged() when the assignments change.
class ActionShortcutManagerInterface
{
public:
    virtual ~ActionShortcutManagerInterface() = default;
    // Asks the operator for a key for the named action; whether one was assigned.
    virtual bool assignShortcut(const QString& action, QWidget* parent) = 0;
    // The key code (key and modifiers) of an action name in the current input context; 0 when none.
    virtual int keyCode(const QString& action) = 0;
};

#define ActionShortcutManagerInterface_iid "com.vesko.Hux.ActionShortcutManagerInterface/1.0"
Q_DECLARE_INTERFACE(ActionShortcutManagerInterface, ActionShortcutManagerInterface_iid)
