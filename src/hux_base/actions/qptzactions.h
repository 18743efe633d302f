#pragma once

#include "interfaces/joystickinterface.h"
#include "qcontextdata.h"
#include "qguid.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <functional>
#include <memory>

class HuxInterface;
class IfCmdBase;
class IfUnknownObject;
class IfChannelState;
class IfMsg;
class IfObjectProxy;
class PTZManagerInterface;
class QCoreCallback;
class QHux;
struct QBuiltInActionRow;

// The parts of a PTZ action id that name a preset, a command or a channel. The channel is an object
// name and may itself hold dots.
struct QPtzActionId
{
    int number = 0; // 0 when the number section is not a decimal number
    bool recall = false; // preset ids: "recall" anywhere in the name
    QString channel; // empty: the action follows the selected camera

    // "recall.3[.<channel>]" or "save.3[.<channel>]", the preset id without its family.
    static QPtzActionId preset(const QString& name);
    // "PtzCmd.<n>[.<channel>]".
    static QPtzActionId command(const QString& id);
    // "<family>[.<channel>]" ("PtzAutopan", "PtzPresetNumber").
    static QPtzActionId channelOnly(const QString& id);
};

// The hold-to-move controls: checked while their control is held, unchecked on release. They work
// only through the GUI's PTZ manager, never on a camera directly.
class QPtzAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(bool uncheckAfterRelease READ uncheckAfterRelease CONSTANT)

public:
    QPtzAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    bool uncheckAfterRelease() const { return true; }
    int speed() const { return m_speed; }

public slots:
    virtual void performAction(bool on);
    void onSpeedChanged(int speed);

protected:
    PTZManagerInterface* ptz() const;

    HuxInterface* m_app;
    int m_speed = 0;
};

class QPtzMoveAction : public QPtzAction, public JoystickXyActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickXyActionInterface)
    Q_PROPERTY(bool uncheckAfterRelease READ uncheckAfterRelease CONSTANT)

public:
    QPtzMoveAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    double panFactor() const { return m_pan; }
    double tiltFactor() const { return m_tilt; }
    void setPosition(int x, int y) override;

public slots:
    void performAction(bool on) override;

private:
    double m_pan = 0;
    double m_tilt = 0;
};

// Zoom, iris and focus: one axis, +1 or -1 times the speed.
class QPtzAxisAction : public QPtzAction, public JoystickActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickActionInterface)

public:
    int direction() const { return m_direction; }
    void setPosition(int position) override { drive(position); }

public slots:
    void performAction(bool on) override;

protected:
    struct Name
    {
        const char* name;
        const char* text;
        int direction;
    };
    // move: the PTZ manager's call that drives this axis at a speed (0 stops it).
    using Move = void (PTZManagerInterface::*)(int speed);
    QPtzAxisAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent,
        const char* context, const Name (&names)[2], Move move);
    void drive(int speed);

    int m_direction = 0;
    Move m_move;
};

class QPtzZoomAction : public QPtzAxisAction
{
    Q_OBJECT
public:
    QPtzZoomAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
};

class QPtzIrisAction : public QPtzAxisAction
{
    Q_OBJECT
public:
    QPtzIrisAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
};

class QPtzFocusAction : public QPtzAxisAction
{
    Q_OBJECT
public:
    QPtzFocusAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
};

// A video channel's object and the one kind of state message an action reads from it.
class QPtzChannelBinding
{
public:
    // handler runs at every bind and for every state message of the kind iid names.
    QPtzChannelBinding(HuxInterface* app, const QGuid& iid, std::function<void()> handler);
    ~QPtzChannelBinding();
    // Nothing when the name is the bound one.
    void bind(const QString& name);
    const QString& name() const { return m_name; }
    IfObjectProxy* proxy() const { return m_proxy; }
    // The kept state message of the watched kind, with one reference; null when none.
    IfMsg* takeState() const;

private:
    void release();
    void onState(IfUnknownObject* sender);

    HuxInterface* m_app;
    QGuid m_iid;
    std::function<void()> m_handler;
    QString m_name;
    IfObjectProxy* m_proxy = nullptr;
    IfChannelState* m_state = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
};

// A PTZ action that reads one kind of state of its channel: the channel its name gives, or the selected
// camera's when it names none.
class QPtzChannelAction : public QAction
{
    Q_OBJECT
public:
    ~QPtzChannelAction() override;
    QString channel() const;

public slots:
    void currentVideoChannelChanged();

protected:
    QPtzChannelAction(HuxInterface* app, const QPtzActionId& id, const QGuid& stateIid, QObject* parent);
    // Binds the named channel; without one follows the selection, binding the selected camera at once
    // when asked (otherwise at the selection's next change).
    void bindChannel(bool bindSelectedNow);
    // At every bind and every state message of the watched kind.
    virtual void onState() = 0;

    HuxInterface* m_app;
    QPtzActionId m_id;
    std::unique_ptr<QPtzChannelBinding> m_binding;
};

// Recalls or saves one preset on the named channel or on the selected camera.
class QPtzPresetAction : public QPtzChannelAction
{
    Q_OBJECT
public:
    QPtzPresetAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    int preset() const { return m_id.number; }
    bool isRecall() const { return m_id.recall; }

public slots:
    void performAction();

private:
    void onState() override;
};

// One command of the channel's own PTZ command list.
class QPtzCmdAction : public QPtzChannelAction
{
    Q_OBJECT
public:
    QPtzCmdAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    int command() const { return m_id.number; }

public slots:
    void performAction();

private:
    void onState() override;
};

// Switches the camera's auto pan; the icon follows the state the camera reports.
class QPtzAutopanAction : public QPtzChannelAction
{
    Q_OBJECT
public:
    QPtzAutopanAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    bool isActive() const { return m_active; }

public slots:
    void performAction();

private:
    void onState() override;

    bool m_active = false;
};

// The selected camera's presets, preset-number entry and commands as a pop-up menu.
class QPtzMenuAction : public QAction
{
    Q_OBJECT
public:
    QPtzMenuAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    // Fills the menu for the selected camera; false (and an empty menu) when there is none.
    bool fillMenu(QMenu* menu);
    // Runs a filled menu; tests replace it to look at the entries instead.
    void setMenuRunner(std::function<void(QMenu*)> runner) { m_runMenu = std::move(runner); }

public slots:
    void performAction();
    void editPresetNames();

private:
    HuxInterface* m_app;
    std::function<void(QMenu*)> m_runMenu;
};

class QPtzHomeAction : public QAction
{
    Q_OBJECT
public:
    QPtzHomeAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);

public slots:
    void performAction();

private:
    HuxInterface* m_app;
};

// "slow" 150, "normal" 400, "fast" 750; another name sets nothing.
class QPtzSpeedAction : public QAction
{
    Q_OBJECT
public:
    QPtzSpeedAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    int value() const { return m_speed; }

public slots:
    void setSpeed();

private:
    HuxInterface* m_app;
    int m_speed = 0;
};

// Asks for a preset number and recalls it, waiting for the camera's answer.
class QPtzPresetNumberAction : public QAction
{
    Q_OBJECT
public:
    QPtzPresetNumberAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    QString channel() const { return m_channel; }
    // The number dialog; tests answer it. False: cancelled.
    using Asker = std::function<bool(int* number)>;
    void setAsker(Asker asker) { m_ask = std::move(asker); }
    // Waits for the sent command; tests replace the modal wait.
    using Waiter = std::function<bool(IfCmdBase* cmd)>;
    void setWaiter(Waiter waiter) { m_wait = std::move(waiter); }

public slots:
    void performAction();

private:
    HuxInterface* m_app;
    QString m_channel;
    Asker m_ask;
    Waiter m_wait;
};

namespace QPtzActions {

// Gives the PTZ rows of the built-in action table their makers.
void addMakers(QVector<QBuiltInActionRow>& rows);

} // namespace QPtzActions
