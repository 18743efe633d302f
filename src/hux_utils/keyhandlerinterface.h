#pragma once

#include <QtCore/QObject>

// What the GUI root's key filter hands keys to: the object "ShortcutsKeyboard" (the keyboard
// shortcut manager). A key is the Qt key combined with the keyboard modifiers; true consumes it.
class KeyHandlerInterface
{
public:
    virtual ~KeyHandlerInterface() = default;
    virtual bool handleKeyPress(int key) = 0;
    virtual bool handleKeyRelease(int key) = 0;
    // Auto-repeated presses and releases.
    virtual bool handleKeyRepeat(int key) = 0;
};

#define KeyHandlerInterface_iid "com.vesko.Hux.KeyHandlerInterface/1.0"
Q_DECLARE_INTERFACE(KeyHandlerInterface, KeyHandlerInterface_iid)
