#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QAction;
class QWidget;

// The bindings of one input context: key code (Qt key | keyboard modifiers) to action name and
// back, one action per key and one key per action. Its QObject emits shortcutsChanged().
class ActionShortcutsInterface
{
public:
    virtual ~ActionShortcutsInterface() = default;
    virtual QList<int> keys() const = 0;
    // Binds and saves; a key or action bound before loses its old partner.
    virtual void setShortcut(int key, const QString& action) = 0;
    // Unbinds and saves, also for a key that was not bound.
    virtual void removeShortcut(int key) = 0;
    virtual bool contains(int key) const = 0;
    virtual QString actionName(int key) const = 0;
    // 0 when the action has no key.
    virtual int key(const QString& action) const = 0;
    // The action made for the key on its first press; null while inactive or not made yet.
    virtual QAction* action(int key) const = 0;
    virtual bool keyPressed(int key) = 0;
    virtual bool keyReleased(int key) = 0;
    virtual bool isActive() const = 0;
    // Takes effect at the next activation.
    virtual void setType(const QString& type) = 0;
    virtual QString type() const = 0;
};

// The keyboard-shortcut plugin ("ShortcutsKeyboard"): one set per input context (0 to 4). Its
// QObject emits shortcutsChanged() when the bindings of any set change.
class ActionShortcutManagerInterface
{
public:
    virtual ~ActionShortcutManagerInterface() = default;
    // Null outside 0 to 4.
    virtual ActionShortcutsInterface* shortcuts(int context) = 0;
    // Asks the operator for a key for the named action (default context); whether one was bound.
    virtual bool assignShortcut(const QString& action, QWidget* parent) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // The current context's set or the default set binds the key (enabled or not).
    virtual bool isShortcutUsed(int key) = 0;
    // True when the key was consumed.
    virtual bool keyPressed(int key) = 0;
    virtual bool keyReleased(int key) = 0;
    // The key that fires the action in the current context; 0 when none.
    virtual int shortcutForAction(const QString& action) = 0;
    virtual void setCurrentContext(int context) = 0;
    // The set of a context as a QObject, for its signal; null outside 0 to 4.
    virtual QObject* shortcutsObject(int context) = 0;
};

#define ActionShortcutsInterface_iid "com.vesko.Hux.ActionShortcutsInterface/1.0"
Q_DECLARE_INTERFACE(ActionShortcutsInterface, ActionShortcutsInterface_iid)
#define ActionShortcutManagerInterface_iid "com.vesko.Hux.ActionShortcutManagerInterface/1.0"
Q_DECLARE_INTERFACE(ActionShortcutManagerInterface, ActionShortcutManagerInterface_iid)
