#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// What keyboard, joystick and mouse input currently drives. The fixed type makes every int a value of
// the enum, so that a number outside the table (read from a plugin or settings) is one the functions
// below may be given; without it only 0..7 were, and loading 9 was undefined.
enum InputContext : int
{
    InputContextDefault = 0,
    InputContextPtz = 1,
    InputContextView = 2,
    InputContextZoom = 3,
    InputContextText = 4,
};

class InputDeviceContextInterface
{
public:
    virtual ~InputDeviceContextInterface() = default;
    virtual InputContext context() const = 0;
    // The translated title; "default" for a value outside the table.
    virtual QString contextTitle(InputContext context) const = 0;
    // "default", "ptz", "view", "zoom", "text"; "default" for a value outside the table.
    virtual QString contextName(InputContext context) const = 0;
    // Exact, case-sensitive; anything else is the default context.
    virtual InputContext contextFromName(const QString& name) const = 0;
    virtual void setContext(const QString& name) = 0;
    virtual void setContext(InputContext context) = 0;
    // Enters the text context until restoreContext gives back the one before.
    virtual void setTemporaryTextContext() = 0;
    virtual void restoreContext() = 0;
};

#define InputDeviceContextInterface_iid "com.vesko.Hux.InputDeviceContextInterface/1.0"
Q_DECLARE_INTERFACE(InputDeviceContextInterface, InputDeviceContextInterface_iid)
Q_DECLARE_METATYPE(InputContext)
