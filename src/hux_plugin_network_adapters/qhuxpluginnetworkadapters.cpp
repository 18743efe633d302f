#include "qhuxpluginnetworkadapters.h"

#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "networkadapters/qnetworkadaptersmessages.h"
#include "qgenericviewfactory.h"
#include "qnetworkadaptersconfigview.h"

QHuxPluginNetworkAdapters::QHuxPluginNetworkAdapters(const QString& mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("NetworkAdapters"));
}

bool QHuxPluginNetworkAdapters::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerNetworkAdaptersMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        auto* factory = new QGenericViewFactory<QNetworkAdaptersConfigView>(app, 0);
        // A refused factory (the name is taken) stays ours.
        if (!views->addFactory(QStringLiteral("NetworkAdaptersConfigView"), QString(), QString(), QString(), factory,
                QString()))
            delete factory;
    }
    // The views' objects live on the central server: make sure its device exists.
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && core->devices()->device(QStringLiteral("centralServer"), &device) && device)
        device->release();
    if (app && app->log())
        app->log()->write(QStringLiteral("starting network adapters"), QStringLiteral("Network Adapters"));
    return true;
}

void QHuxPluginNetworkAdapters::exit() { }
