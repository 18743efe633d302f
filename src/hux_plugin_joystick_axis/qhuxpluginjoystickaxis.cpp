#include "qhuxpluginjoystickaxis.h"

#include "qaxisjoystickmanager.h"

QHuxPluginJoystickAxis::QHuxPluginJoystickAxis(QObject* parent, axisboards::ComponentFactory component)
    : QObject(parent)
    , m_component(std::move(component))
{
    setObjectName(QStringLiteral("AxisJoystick"));
}

QHuxPluginJoystickAxis::~QHuxPluginJoystickAxis() = default;

bool QHuxPluginJoystickAxis::initialize(const QString&, HuxInterface* app)
{
    m_manager.reset(new AxisJoystickManager(app, m_component ? m_component() : nullptr));
    m_manager->addBoards();
    return true;
}

void QHuxPluginJoystickAxis::exit()
{
    if (m_manager)
        m_manager->close();
    m_manager.reset();
}
