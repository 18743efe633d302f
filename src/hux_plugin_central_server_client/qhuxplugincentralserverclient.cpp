#include "qhuxplugincentralserverclient.h"

#include "qcentralserverclientconfigview.h"
#include "qschedulercentralserversendeventconfigview.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

QHuxPluginCentralServerClient::QHuxPluginCentralServerClient(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CentralServerClient"));
}

bool QHuxPluginCentralServerClient::initialize(const QString& pluginFolder, HuxInterface* app)
{
    Q_UNUSED(pluginFolder)
    m_app = app;
    if (!app)
        return true;
    if (IfApp* core = app->core()) {
        // The view's five messages live in the client family; both register as their names say.
        registerServerManagerClientMessages(core->ioManager());
        registerDvrManagerMessages(core->ioManager());
    }
    ViewManagerInterface* views = app->views();
    if (!views)
        return true;
    ViewFactoryInterface* config = new QGenericViewFactory<QCentralServerClientConfigView>(m_app, 0);
    if (!Q_VERIFY(views->addFactory(
            QStringLiteral("CsClientConfigView"), QString(), QString(), QString(), config, QString())))
        delete config;
    ViewFactoryInterface* sendEvent
        = new QGenericViewFactory<QSchedulerCentralServerSendEventConfigView>(m_app, 0);
    if (!Q_VERIFY(views->addFactory(QStringLiteral("SchedulerCentralServerSendEventConfig"), QString(),
            QString(), QString(), sendEvent, QString())))
        delete sendEvent;
    return true;
}
