#include "qhuxpluginhardwaremonitor.h"

#include "hardwaremonitor/qhardwaremonitormessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qhardwaremonitorconfigview.h"

QHuxPluginHardwareMonitor::QHuxPluginHardwareMonitor() { setObjectName(QStringLiteral("HardwareMonitor")); }

bool QHuxPluginHardwareMonitor::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerHardwareMonitorMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        auto* factory = new QGenericViewFactory<QHardwareMonitorConfigView>(app, 0);
        // A refused factory (the name is taken) stays ours.
        if (!views->addFactory(QStringLiteral("HardwareMonitorConfigView"), QString(), QString(), QString(), factory,
                QString()))
            delete factory;
    }
    return true;
}

void QHuxPluginHardwareMonitor::exit() { }
