#include "qhuxpluginhardwarehikvision.h"

#include "qhikvisioniboardconfigview.h"

#include "hikvision/qhikvisionmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

QHuxPluginHardwareHikvision::QHuxPluginHardwareHikvision(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginHardwareHikvision"));
}

bool QHuxPluginHardwareHikvision::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerHikvisionMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    auto* factory = new QGenericViewFactory<QHikvisionIoBoardConfigView>(app, 0);
    if (!app->views()->addFactory(QStringLiteral("HikvisionIoBoardConfigView"), QString(), QString(),
            QString(), factory, QString()))
        delete factory;
    return true;
}

void QHuxPluginHardwareHikvision::exit() { }
