#include "qhuxpluginbolid.h"

#include "bolid/qbolidmessages.h"
#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "qbolidconfigview.h"
#include "qbolideventslist.h"
#include "qbolidschedulereventconfigview.h"
#include "qgenericviewfactory.h"

QHuxPluginBolid::QHuxPluginBolid(const QString& mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("Bolid"));
}

bool QHuxPluginBolid::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core)
        registerBolidMessages(core->ioManager());
    ViewManagerInterface* views = app ? app->views() : nullptr;
    // A refused factory (the name is taken) stays ours.
    const auto add = [views](const QString& name, ViewFactoryInterface* factory) {
        if (!views || !views->addFactory(name, QString(), QString(), QString(), factory, QString()))
            delete factory;
    };
    add(QStringLiteral("BolidConfigView"), new QGenericViewFactory<QBolidConfigView>(app, 0));
    IfDeviceInfo* device = nullptr;
    if (!core || !core->devices() || !core->devices()->device(QStringLiteral("centralServer"), &device))
        device = nullptr;
    if (app && app->log())
        app->log()->write(QStringLiteral("starting bolid events list"), QStringLiteral("Bolid"));
    if (m_mode == QLatin1String("hux") && device && !m_events)
        m_events = new QBolidEventsList(app, device->configItemObject(QStringLiteral("object.events")), this, device);
    add(QStringLiteral("BolidSchedulerEventConfig"), new QGenericViewFactory<QBolidSchedulerEventConfigView>(app, 0));
    if (device)
        device->release();
    return true;
}

void QHuxPluginBolid::exit()
{
    delete m_events;
    m_events = nullptr;
}
