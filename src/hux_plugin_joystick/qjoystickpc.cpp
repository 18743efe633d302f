#include "qjoystickpc.h"

#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"

QJoystickPc::QJoystickPc(HuxInterface* app, const QString& id, int number, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_id(id)
    , m_number(number)
{
    m_poll.setSingleShot(false);
    Q_VERIFY(connect(&m_poll, SIGNAL(timeout()), this, SLOT(updateState())));
}

QJoystickPc::~QJoystickPc() = default;

void QJoystickPc::log(const QString& text)
{
    if (AppLogInterface* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QLatin1Char('`') + m_name + QLatin1Char('`'));
}

void QJoystickPc::start()
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    m_poll.setInterval(options ? options->value(QStringLiteral("joystick.pollingFrequency"), 200).toInt() : 200);
    if (m_opened)
        return;
    QPcJoysticks::Caps caps;
    if (!QPcJoysticks::capabilities(m_number, &caps)) {
        log(QStringLiteral("Joystick failed to initialize !"));
        return;
    }
    m_caps = caps;
    m_name = QStringLiteral("Joystick%1 %2").arg(m_number + 1).arg(m_caps.productName);
    m_poll.start();
    m_opened = true;
    log(QStringLiteral("Joystick plugged in."));
}

void QJoystickPc::stop()
{
    if (!m_opened)
        return;
    for (int& p : m_positions)
        p = 0;
    for (bool& b : m_buttons)
        b = false;
    m_caps = QPcJoysticks::Caps();
    m_opened = false;
    m_poll.stop();
    log(QStringLiteral("Joystick unplugged."));
}

bool QJoystickPc::hasAxis(int axis) const
{
    switch (axis) {
    case 2:
        return m_caps.hasZ;
    case 3:
        return m_caps.hasR;
    case 4:
        return m_caps.hasU;
    case 5:
        return m_caps.hasV;
    default:
        return true;
    }
}

QString QJoystickPc::axisName(int axis) const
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

int QJoystickPc::axisPosition(int axis) const
{
    return axis >= 0 && axis < QPcJoysticks::AxisCount ? m_positions[axis] : 0;
}

int QJoystickPc::buttonCount() const
{
    return qMin(m_caps.buttons, QPcJoysticks::MaxButtons);
}

QString QJoystickPc::buttonName(int button) const
{
    return tr("Button %1").arg(button + 1);
}

bool QJoystickPc::buttonState(int button) const
{
    return button >= 0 && button < QPcJoysticks::MaxButtons ? m_buttons[button] : false;
}

QString QJoystickPc::defaultXyAction() const
{
    return QStringLiteral("JoyPtzMove");
}

QString QJoystickPc::defaultAxisAction(int axis) const
{
    return axis == 0 || axis == 1 ? QString() : QStringLiteral("JoyPtzZoom");
}

QString QJoystickPc::defaultButtonAction(int button) const
{
    return QStringLiteral("PtzPreset.recall.%1").arg(button);
}

bool QJoystickPc::updateState()
{
    QPcJoysticks::Position read;
    if (!QPcJoysticks::position(m_number, &read))
        return false;
    JoystickManagerInterface* manager = m_app ? m_app->joysticks() : nullptr;
    bool xyChanged = false;
    for (int axis = 0; axis < QPcJoysticks::AxisCount; ++axis) {
        if (!hasAxis(axis))
            continue;
        const int value
            = manager ? manager->axisValue(m_id, axis, read.axes[axis], m_caps.axisMin[axis], m_caps.axisMax[axis]) : 0;
        if (value == m_positions[axis])
            continue;
        m_positions[axis] = value;
        emit axisPositionChanged(m_id, axis, value);
        xyChanged = xyChanged || axis < 2;
    }
    if (xyChanged)
        emit xyPositionChanged(m_id, m_positions[0], m_positions[1]);
    for (int b = 0; b < buttonCount(); ++b) {
        const bool pressed = (read.buttons >> b) & 1u;
        if (pressed == m_buttons[b])
            continue;
        m_buttons[b] = pressed;
        emit buttonStateChanged(m_id, b, pressed);
    }
    return true;
}
