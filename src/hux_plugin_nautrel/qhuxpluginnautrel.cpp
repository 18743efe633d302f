#include "qhuxpluginnautrel.h"

#include "qnavigationparamsview.h"
#include "qnmeaconfigview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "nautrel/qnautrelmessages.h"
#include "qgenericviewfactory.h"

QHuxPluginNautrel::QHuxPluginNautrel(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginNautrel"));
}

bool QHuxPluginNautrel::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerNautrelMessages(app->core()->ioManager());
    ViewManagerInterface* views = app->views();
    if (!views)
        return true;
    auto* config = new QGenericViewFactory<QNmeaConfigView>(app, 0);
    if (!views->addFactory(QStringLiteral("NmeaConfigView"), QString(), QString(), QString(), config, QString()))
        delete config;
    // Flag 2: listed in the toolbox.
    auto* panel = new QGenericViewFactory<QNavigationParamsView>(app, 2);
    if (!views->addFactory(QStringLiteral("NavigationParamsView"), QStringLiteral("Other"),
            tr("Ship navigation data"), QStringLiteral("ship"), panel, QString()))
        delete panel;
    return true;
}

void QHuxPluginNautrel::exit() { }
