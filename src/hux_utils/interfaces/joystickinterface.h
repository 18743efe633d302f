#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// A joystick-like input device (PC joystick, PTZ keyboard, jog dial). The implementing QObject
// emits xyPositionChanged(QString id, int x, int y), axisPositionChanged(QString id, int axis,
// int position) and buttonStateChanged(QString id, int button, bool pressed).
class JoystickInterface
{
public:
    virtual ~JoystickInterface() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Unique key of the device.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // Axes 0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V; positions leave a device scaled to -1000..1000.
    virtual int axisCount() const = 0;
    virtual bool hasAxis(int axis) const = 0;
    virtual QString axisName(int axis) const = 0;
    virtual int axisPosition(int axis) const = 0;
    // At most 32.
    virtual int buttonCount() const = 0;
    virtual QString buttonName(int button) const = 0;
    virtual bool buttonState(int button) const = 0;
    virtual QString defaultXyAction() const = 0;
    virtual QString defaultAxisAction(int axis) const = 0;
    virtual QString defaultButtonAction(int button) const = 0;
};

#define JoystickInterface_iid "com.vesko.Hux.JoystickInterface/1.0"
Q_DECLARE_INTERFACE(JoystickInterface, JoystickInterface_iid)

// An action driven by one axis (PTZ zoom, iris, focus).
class JoystickActionInterface
{
public:
    virtual ~JoystickActionInterface() = default;
    virtual void setPosition(int position) = 0;
};

#define JoystickActionInterface_iid "com.vesko.Hux.JoystickActionInterface/1.0"
Q_DECLARE_INTERFACE(JoystickActionInterface, JoystickActionInterface_iid)

// An action driven by the XY stick (PTZ move).
class JoystickXyActionInterface
{
public:
    virtual ~JoystickXyActionInterface() = default;
    virtual void setPosition(int x, int y) = 0;
};

#define JoystickXyActionInterface_iid "com.vesko.Hux.JoystickXyActionInterface/1.0"
Q_DECLARE_INTERFACE(JoystickXyActionInterface, JoystickXyActionInterface_iid)

class JoystickManagerInterface
{
public:
    virtual ~JoystickManagerInterface() = default;
    virtual QStringList joystickIds() = 0;
    virtual JoystickInterface* joystick(const QString& id) = 0;
    // Takes ownership on success.
    virtual bool addJoystick(JoystickInterface* device, bool announce) = 0;
    virtual bool removeJoystick(const QString& id, bool announce) = 0;
    virtual bool setXyAction(const QString& id, const QString& name) = 0;
    virtual QString xyAction(const QString& id) = 0;
    virtual bool setAxisAction(const QString& id, int axis, const QString& name) = 0;
    virtual QString axisAction(const QString& id, int axis) = 0;
    virtual bool setButtonAction(const QString& id, int button, const QString& name) = 0;
    virtual QString buttonAction(const QString& id, int button) = 0;
    virtual bool setDeadZone(const QString& id, int axis, int percent) = 0;
    virtual int deadZone(const QString& id, int axis) = 0;
    virtual bool setInvert(const QString& id, int axis, bool invert) = 0;
    virtual bool invert(const QString& id, int axis) = 0;
    virtual bool setScale(const QString& id, int axis, int tenths) = 0;
    virtual int scale(const QString& id, int axis) = 0;
    virtual bool setResolution(const QString& id, int axis, int steps) = 0;
    virtual int resolution(const QString& id, int axis) = 0;
    // A raw reading in min..max as -1000..1000 after dead zone, scale, inversion and resolution.
    virtual int axisValue(const QString& id, int axis, int value, int min, int max) = 0;
};

#define JoystickManagerInterface_iid "com.vesko.Hux.JoystickManagerInterface/1.0"
Q_DECLARE_INTERFACE(JoystickManagerInterface, JoystickManagerInterface_iid)
