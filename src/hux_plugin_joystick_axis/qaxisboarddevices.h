#pragma once

#include "interfaces/joystickinterface.h"
#include "qaxisboards.h"

#include <QtCore/QObject>
#include <QtCore/QVector>

#include <memory>

class HuxInterface;

// One AXIS board as a joystick device: started, it subscribes its board's events; each move is
// scaled by the joystick manager and only changes are emitted. The kinds differ in their events,
// axes, buttons and default actions.
class QAxisBoardDevice : public QObject, public JoystickInterface, public axisboards::BoardEvents
{
    Q_OBJECT
    Q_INTERFACES(JoystickInterface)

public:
    enum { MaxButtons = 32, Axes = 6 };

    ~QAxisBoardDevice() override;

    void start() override;
    void stop() override;
    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    int axisCount() const override { return Axes; }
    QString axisName(int axis) const override;
    int axisPosition(int axis) const override;
    int buttonCount() const override { return 6; }
    QString buttonName(int button) const override { return tr("Button %1").arg(button + 1); }
    bool buttonState(int button) const override;
    QString defaultXyAction() const override { return QStringLiteral("JoyPtzMove"); }
    QString defaultAxisAction(int axis) const override;
    QString defaultButtonAction(int button) const override;

    bool isStarted() const { return m_started; }

    void buttonDown(int board, int button) override;
    void buttonUp(int board, int button) override;
    void joystickMove(int, int, int, int) override {}
    void statusChange(int, int, int) override {}
    void shuttleMove(int, int) override {}
    void jogMove(int, int) override {}
    void error(int board, int code, const QString& info) override;

signals:
    void xyPositionChanged(const QString& id, int xPos, int yPos);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);

protected:
    QAxisBoardDevice(HuxInterface* app, const QString& id, const QString& name, std::unique_ptr<axisboards::Board> board,
        const QVector<int>& events, QObject* parent);

    void trace(const QString& text);
    int scaled(int axis, int value, int min, int max);
    // Stores and emits the axis's value when it changed; whether it did.
    bool moveAxis(int axis, int value);
    virtual QString pluggedText() const { return QStringLiteral("Joystick plugged in."); }
    virtual QString unpluggedText() const { return QStringLiteral("Joystick unplugged."); }

    HuxInterface* m_app = nullptr;
    int m_positions[Axes] = {};

private:
    QString m_id;
    QString m_name;
    std::unique_ptr<axisboards::Board> m_board;
    QVector<int> m_events;
    bool m_subscribed[axisboards::Error + 1] = {};
    bool m_started = false;
    bool m_buttons[MaxButtons] = {};
};

// "AXISJOY<i>": X, Y and Z from the board's moves in -1000..1000.
class QJoystickAxis : public QAxisBoardDevice
{
    Q_OBJECT

public:
    QJoystickAxis(HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent = nullptr);
    bool hasAxis(int axis) const override;
    void joystickMove(int board, int x, int y, int z) override;
    void statusChange(int board, int oldStatus, int newStatus) override;
};

// "AXISDIAL<i>": the jog (axis 3, -1..1) and the shuttle (axis 4, -8..8).
class QJoystickAxisJogDial : public QAxisBoardDevice
{
    Q_OBJECT

public:
    QJoystickAxisJogDial(HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent = nullptr);
    bool hasAxis(int axis) const override;
    QString axisName(int axis) const override;
    void shuttleMove(int board, int state) override;
    void jogMove(int board, int state) override;
};

// "AXISKEY<i>": 22 named keys with actions of their own, no axes.
class QJoystickAxisKeyPad : public QAxisBoardDevice
{
    Q_OBJECT

public:
    QJoystickAxisKeyPad(HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent = nullptr);
    int axisCount() const override { return 0; }
    bool hasAxis(int) const override { return false; }
    QString axisName(int) const override { return tr("Unknown axis"); }
    int axisPosition(int) const override { return 0; }
    int buttonCount() const override { return 22; }
    QString buttonName(int button) const override;
    QString defaultXyAction() const override { return QString(); }
    QString defaultAxisAction(int) const override { return QString(); }
    QString defaultButtonAction(int button) const override;

protected:
    QString pluggedText() const override { return QStringLiteral("Key pad plugged in."); }
    QString unpluggedText() const override { return QStringLiteral("Key pad unplugged."); }
};
