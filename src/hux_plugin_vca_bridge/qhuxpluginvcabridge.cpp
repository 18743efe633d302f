#include "qhuxpluginvcabridge.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qvcabridgemanagerconfigview.h"

QHuxPluginVcaBridge::QHuxPluginVcaBridge(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("PluginVcaBridge"));
}

bool QHuxPluginVcaBridge::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (!views)
        return true;
    // No category: the server's configuration item opens it by name; no view list shows it.
    auto* factory = new QGenericViewFactory<QVcaBridgeManagerConfigView>(app, 0);
    if (!views->addFactory(QStringLiteral("VcaBridgeManagerConfigView"), QString(), QString(), QString(), factory,
            QString()))
        delete factory;
    return true;
}

void QHuxPluginVcaBridge::exit() { }
