#include "qhuxplugindvrevents.h"

#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "qdvreventsbrowser.h"
#include "qdvreventsliveview.h"
#include "qdvreventsserverview.h"
#include "qdvreventsstatusview.h"
#include "qdvrschedulereventconfigview.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "qrecentdvreventslist.h"

QHuxPluginDvrEvents::QHuxPluginDvrEvents(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("DvrEvents"));
}

bool QHuxPluginDvrEvents::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core)
        registerDvrEventsMessages(core->ioManager());
    QString eventsObject;
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && core->devices()->device(m_deviceId, &device) && device) {
        eventsObject = device->configItemObject(QStringLiteral("object.events"));
        device->release();
    } else {
        // Without the device the views open, but nothing is asked or followed.
        const QString warning
            = QStringLiteral("DvrEvents: no device \"%1\"; the event views have no events object")
                  .arg(m_deviceId);
        if (app && app->log())
            app->log()->write(warning);
        else
            qWarning("%s", qPrintable(warning));
    }
    m_list = new QRecentDvrEventsList(app, eventsObject, this);
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, category, text, icon, factory, QString()))
                delete factory;
        };
        const QString server = QStringLiteral("Server");
        const QString icon = QStringLiteral("database_events");
        add(QStringLiteral("DvrEventsLiveView"), server, tr("Recent system events"), icon,
            new QGenericViewFactory1<QDvrEventsLiveView, QRecentDvrEventsList*>(app, 11, m_list));
        add(QStringLiteral("DvrEventsBrowser"), server, tr("Browse system events"), icon,
            new QGenericViewFactory1<QDvrEventsBrowser, QString>(app, 11, eventsObject));
        add(QStringLiteral("DvrEventsBrowserConfig"), QString(), QString(), QString(),
            new QGenericViewFactory1<QDvrEventsBrowser, QString>(app, 11, QString()));
        add(QStringLiteral("DvrEventsServerView"), QString(), QString(), QString(),
            new QGenericViewFactory<QDvrEventsServerView>(app, 0));
        add(QStringLiteral("DvrEventsStatusView"), QString(), QString(), QString(),
            new QGenericViewFactory<QDvrEventsStatusView>(app, 0));
        add(QStringLiteral("DvrSchedulerEventConfig"), QString(), QString(), QString(),
            new QGenericViewFactory<QDvrSchedulerEventConfigView>(app, 0));
    }
    return true;
}

void QHuxPluginDvrEvents::exit()
{
    delete m_list;
    m_list = nullptr;
}
