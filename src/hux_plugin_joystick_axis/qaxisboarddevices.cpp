#include "qaxisboarddevices.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"

#include <QtCore/QThread>

QAxisBoardDevice::QAxisBoardDevice(HuxInterface* app, const QString& id, const QString& name,
    std::unique_ptr<axisboards::Board> board, const QVector<int>& events, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_id(id)
    , m_name(name)
    , m_board(std::move(board))
    , m_events(events)
{
}

QAxisBoardDevice::~QAxisBoardDevice()
{
    if (m_board) {
        m_board->close();
        // No event may reach this object once it has gone.
        for (int event : qAsConst(m_events))
            if (m_subscribed[event])
                m_board->unsubscribe(event);
        m_board.reset();
    }
}

void QAxisBoardDevice::trace(const QString& text)
{
    if (AppLogInterface* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QLatin1Char('`') + m_name + QLatin1Char('`'));
}

void QAxisBoardDevice::start()
{
    if (m_started || !m_board)
        return;
    m_board->start();
    // The board needs a moment before it reports.
    QThread::msleep(100);
    for (int event : qAsConst(m_events)) {
        if (m_subscribed[event])
            continue;
        m_subscribed[event] = m_board->subscribe(event, this);
        const int result = m_subscribed[event] ? 0 : 1;
        Q_ASSERTL(result == 0);
    }
    m_started = true;
    trace(pluggedText());
}

void QAxisBoardDevice::stop()
{
    if (!m_started)
        return;
    for (int event : qAsConst(m_events)) {
        if (!m_subscribed[event])
            continue;
        const int result = m_board->unsubscribe(event) ? 0 : 1;
        Q_ASSERTL(result == 0);
        m_subscribed[event] = false;
    }
    m_board->stop();
    m_started = false;
    trace(unpluggedText());
}

QString QAxisBoardDevice::axisName(int axis) const
{
    switch (axis) {
    case 0:
        return tr("X axis");
    case 1:
        return tr("Y axis");
    case 2:
        return tr("Z axis");
    case 3:
        return tr("R axis");
    case 4:
        return tr("U axis");
    case 5:
        return tr("V axis");
    default:
        return tr("Unknown axis");
    }
}

int QAxisBoardDevice::axisPosition(int axis) const { return axis >= 0 && axis < Axes ? m_positions[axis] : 0; }

bool QAxisBoardDevice::buttonState(int button) const
{
    return button >= 0 && button < MaxButtons ? m_buttons[button] : false;
}

QString QAxisBoardDevice::defaultAxisAction(int axis) const
{
    return axis == 0 || axis == 1 ? QString() : QStringLiteral("JoyPtzZoom");
}

QString QAxisBoardDevice::defaultButtonAction(int button) const
{
    return QStringLiteral("PtzPreset.recall.%1").arg(button);
}

void QAxisBoardDevice::buttonDown(int board, int button)
{
    trace(QStringLiteral("%1: Button %2 down").arg(board).arg(button));
    if (button < 0 || button >= MaxButtons || m_buttons[button])
        return;
    m_buttons[button] = true;
    emit buttonStateChanged(m_id, button, true);
}

void QAxisBoardDevice::buttonUp(int board, int button)
{
    trace(QStringLiteral("%1: Button %2 up").arg(board).arg(button));
    if (button < 0 || button >= MaxButtons || !m_buttons[button])
        return;
    m_buttons[button] = false;
    emit buttonStateChanged(m_id, button, false);
}

void QAxisBoardDevice::error(int board, int code, const QString& info)
{
    trace(QStringLiteral("Error %1: Code %2 %3").arg(board).arg(code).arg(info));
}

int QAxisBoardDevice::scaled(int axis, int value, int min, int max)
{
    JoystickManagerInterface* manager = m_app ? m_app->joysticks() : nullptr;
    return manager ? manager->axisValue(m_id, axis, value, min, max) : 0;
}

bool QAxisBoardDevice::moveAxis(int axis, int value)
{
    if (value == m_positions[axis])
        return false;
    m_positions[axis] = value;
    emit axisPositionChanged(m_id, axis, value);
    return true;
}

QJoystickAxis::QJoystickAxis(HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent)
    : QAxisBoardDevice(app, QStringLiteral("AXISJOY%1").arg(index), tr("AXIS joystick %1").arg(index + 1),
        std::move(board), { axisboards::ButtonDown, axisboards::ButtonUp, axisboards::Move, axisboards::Status,
            axisboards::Error },
        parent)
{
}

bool QJoystickAxis::hasAxis(int axis) const { return !(axis >= 3 && axis <= 5); }

void QJoystickAxis::joystickMove(int board, int x, int y, int z)
{
    trace(QStringLiteral("Move %1: MOVE %2,%3,%4").arg(board).arg(x).arg(y).arg(z));
    const int scaledX = scaled(0, x, -1000, 1000);
    const int scaledY = scaled(1, y, -1000, 1000);
    const int scaledZ = scaled(2, z, -1000, 1000);
    const bool movedX = moveAxis(0, scaledX);
    const bool movedY = moveAxis(1, scaledY);
    if (movedX || movedY)
        emit xyPositionChanged(id(), scaledX, scaledY);
    moveAxis(2, scaledZ);
}

void QJoystickAxis::statusChange(int board, int oldStatus, int newStatus)
{
    trace(QStringLiteral("%1status %2 -> %3").arg(board).arg(oldStatus).arg(newStatus));
}

QJoystickAxisJogDial::QJoystickAxisJogDial(
    HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent)
    : QAxisBoardDevice(app, QStringLiteral("AXISDIAL%1").arg(index), tr("AXIS jog dial %1").arg(index + 1),
        std::move(board), { axisboards::ButtonDown, axisboards::ButtonUp, axisboards::Shuttle, axisboards::Jog,
            axisboards::Error },
        parent)
{
}

bool QJoystickAxisJogDial::hasAxis(int axis) const { return !(axis >= 0 && axis <= 5) || axis == 3 || axis == 4; }

QString QJoystickAxisJogDial::axisName(int axis) const
{
    if (axis == 3)
        return tr("Jog");
    if (axis == 4)
        return tr("Shuttle");
    return tr("Unknown axis");
}

void QJoystickAxisJogDial::shuttleMove(int board, int state)
{
    trace(QStringLiteral("Shuttle %1: MOVE %2").arg(board).arg(state));
    moveAxis(4, scaled(4, state, -8, 8));
}

void QJoystickAxisJogDial::jogMove(int board, int state)
{
    trace(QStringLiteral("Jog %1: MOVE %2").arg(board).arg(state));
    moveAxis(3, scaled(3, state, -1, 1));
}

namespace {

struct Key
{
    const char* name;
    const char* action;
};

const Key keyTable[] = {
    { "TAB", "VirtualKey.Esc" },
    { "ALT", "VirtualKey.Enter" },
    { "A", "QuickAccessAction.quickcurrent" },
    { "B", "QuickAccessAction.cameras" },
    { "C", "QuickAccessAction.layouts" },
    { "D", "QuickAccessAction.quickrecallpreset" },
    { "E", "QuickAccessAction.quickcurrentdevice" },
    { "F1", "ShowGrid.layout.grid1x1" },
    { "F2", "ShowGrid.layout.grid3x3c9" },
    { "F3", "ShowGrid.layout.grid4x4c16" },
    { "F4", "PrevLayout" },
    { "F5", "NextLayout" },
};

} // namespace

QJoystickAxisKeyPad::QJoystickAxisKeyPad(
    HuxInterface* app, int index, std::unique_ptr<axisboards::Board> board, QObject* parent)
    : QAxisBoardDevice(app, QStringLiteral("AXISKEY%1").arg(index), tr("AXIS key pad %1").arg(index + 1),
        std::move(board), { axisboards::ButtonDown, axisboards::ButtonUp, axisboards::Error }, parent)
{
}

QString QJoystickAxisKeyPad::buttonName(int button) const
{
    if (button >= 0 && button <= 9)
        return QString::number(button);
    if (button >= 10 && button < 10 + int(std::size(keyTable)))
        return QString::fromLatin1(keyTable[button - 10].name);
    return QString();
}

QString QJoystickAxisKeyPad::defaultButtonAction(int button) const
{
    if (button >= 0 && button <= 9)
        return QStringLiteral("VirtualKey.%1").arg(button);
    if (button >= 10 && button < 10 + int(std::size(keyTable)))
        return QString::fromLatin1(keyTable[button - 10].action);
    return QString();
}
