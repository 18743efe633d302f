#include "qhuxpluginjoystick.h"

#include "ifapp.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/joystickinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qjoystickconfigview.h"
#include "qjoystickpc.h"
#include "qpcjoysticks.h"
#include "qvirtualjoystickcontrol.h"

#include <QtCore/QDebug>

namespace {

QString joystickId(int number)
{
    return QStringLiteral("PCJOY%1").arg(number);
}

} // namespace

QHuxPluginJoystick::QHuxPluginJoystick(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Joystick"));
}

QHuxPluginJoystick::~QHuxPluginJoystick() = default;

bool QHuxPluginJoystick::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    m_joystickManager = app ? app->joysticks() : nullptr;
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    m_maxCount = options ? options->value(QStringLiteral("joystick.maxCount"), 3).toInt() : 3;
    m_check.setSingleShot(false);
    m_check.setInterval(options ? options->value(QStringLiteral("joystick.checkFrequency"), 2000).toInt() : 2000);
    Q_VERIFY(connect(&m_check, SIGNAL(timeout()), this, SLOT(checkJoysticks())));
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        auto* factory = new QGenericViewFactory<QJoystickConfigView>(app, 0);
        if (!views->addFactory(QStringLiteral("JoystickConfigView"), QString(), tr("Joysticks & controllers"),
                QStringLiteral("controller"), factory, tr("Joystick and controller configuration.")))
            delete factory;
    }
    // The configuration tree lists the view under the local device.
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && core->devices()->device(QStringLiteral("hux"), &device) && device) {
        device->addConfigItem(QStringLiteral("JoystickConfigView"), QString(), tr("Joysticks & controllers"),
            QStringLiteral("controller"), QString());
        device->release();
    }
    // Test support only: a test configuration may ask for the virtual controllers' socket.
    const QString control = options && options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool()
        ? options->value(QStringLiteral("debug.joystick.virtualControl")).toString()
        : QString();
    if (!control.isEmpty() && !m_virtual) {
        m_virtual.reset(new QVirtualJoystickControl);
        if (!m_virtual->listen(control)) {
            qWarning() << "Joystick: no virtual joystick control on" << control;
            m_virtual.reset();
        }
    }
    if (m_joystickManager)
        for (int i = 0; i < m_maxCount; ++i) {
            if (!QPcJoysticks::present(i))
                continue;
            auto* device = new QJoystickPc(m_app, joystickId(i), i);
            if (!Q_ASSERTL(m_joystickManager->addJoystick(device, false)))
                delete device;
        }
    m_check.start();
    return true;
}

void QHuxPluginJoystick::exit()
{
    m_check.stop();
}

void QHuxPluginJoystick::checkJoysticks()
{
    if (!m_joystickManager)
        return;
    for (int i = 0; i < m_maxCount; ++i) {
        const QString id = joystickId(i);
        const bool present = QPcJoysticks::present(i);
        const bool held = m_joystickManager->joystick(id) != nullptr;
        if (present && !held) {
            auto* device = new QJoystickPc(m_app, id, i);
            if (!Q_ASSERTL(m_joystickManager->addJoystick(device, true)))
                delete device;
        } else if (!present && held) {
            Q_ASSERTL(m_joystickManager->removeJoystick(id, true));
        }
    }
}
