#include "qhuxplugincentralserver.h"

#include "qcentralserverconsoleview.h"
#include "qcmdserverconfigview.h"

#include "centralserver/qcentralservermessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

QHuxPluginCentralServer::QHuxPluginCentralServer(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CentralServer"));
}

bool QHuxPluginCentralServer::initialize(const QString& pluginFolder, HuxInterface* app)
{
    Q_UNUSED(pluginFolder)
    m_app = app;
    if (!app)
        return true;
    if (IfApp* core = app->core())
        registerCentralServerMessages(core->ioManager());
    if (ViewManagerInterface* views = app->views()) {
        addView(views, QStringLiteral("CmdServerConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QCmdServerConfigView>(app, 0));
        addView(views, QStringLiteral("CmdServerConfigViewWizard"), QString(), QString(), QString(),
            new QGenericViewFactory<QCmdServerConfigView>(app, 0));
        views->addCategory(QStringLiteral("Ces"), tr("Hux VUR"), QStringLiteral("server"));
        addView(views, QStringLiteral("CesConsoleView"), QStringLiteral("Ces"), tr("System logs"),
            QStringLiteral("log"), new QGenericViewFactory<QCentralServerConsoleView>(app, 0));
    }
    return true;
}

void QHuxPluginCentralServer::addView(ViewManagerInterface* views, const QString& name,
    const QString& category, const QString& text, const QString& icon, ViewFactoryInterface* factory)
{
    // The manager takes the factory only when it accepts it.
    if (!views->addFactory(name, category, text, icon, factory, QString()))
        delete factory;
}
