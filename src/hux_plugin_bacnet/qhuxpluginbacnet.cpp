#include "qhuxpluginbacnet.h"

#include "qbacnetdeviceconfigview.h"
#include "qbacnetmanagerview.h"

#include "bacnet/qbacnetmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

QHuxPluginBacnet::QHuxPluginBacnet(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginBacnet"));
}

bool QHuxPluginBacnet::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerBacnetMessages(app->core()->ioManager());
    ViewManagerInterface* views = app->views();
    if (!views)
        return true;
    auto* manager = new QGenericViewFactory<QBacnetManagerView>(app, 0);
    if (!views->addFactory(QStringLiteral("BacnetManagerView"), QString(), QString(), QString(), manager, QString()))
        delete manager;
    auto* device = new QGenericViewFactory<QBacnetDeviceConfigView>(app, 0);
    if (!views->addFactory(
            QStringLiteral("BacnetDeviceConfigView"), QString(), QString(), QString(), device, QString()))
        delete device;
    return true;
}

void QHuxPluginBacnet::exit() { }
