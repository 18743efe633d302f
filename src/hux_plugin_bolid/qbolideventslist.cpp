#include "qbolideventslist.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/windowmanagerinterface.h"

#include <limits>

QString bolidShowCameraChannel(const QDvrEvent& e)
{
    if (e.sourceName.contains(QLatin1String("Bolid server")) || !e.message.contains(QLatin1String("Show camera")))
        return QString();
    // The camera number is a 32-bit one: a larger value would name another camera once cut.
    if (e.value < 0 || e.value > std::numeric_limits<qint32>::max())
        return QString();
    // The device id goes into a channel name, whose parts ".." separates.
    if (e.data.isEmpty() || e.data.contains(QLatin1String("..")))
        return QString();
    return QChannelInfo(e.data, QStringLiteral("video"), int(e.value), -1).name();
}

QBolidEventsList::QBolidEventsList(HuxInterface* app, const QString& eventsObject, QObject* parent, IfDeviceInfo* device)
    : QObject(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_device(device)
{
    if (m_device)
        m_device->addRef();
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || eventsObject.isEmpty() || !core->objects()->object(eventsObject, &m_proxy))
        m_proxy = nullptr;
    if (!m_proxy)
        return;
    m_callback->connect(m_proxy->messageNotify(), this, &QBolidEventsList::onEvent);
    if (app && app->log())
        app->log()->write(QStringLiteral("starting bolid events list  object"), QStringLiteral("Bolid"));
}

QBolidEventsList::~QBolidEventsList()
{
    m_callback->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QBolidEventsList::onEvent(IfUnknownObject* message, int)
{
    IfDvrEventNotify* notify = nullptr;
    if (!message || !message->query(&notify) || !notify)
        return;
    const QDvrEvent event = notify->data().event;
    notify->release();
    showCamera(event);
}

void QBolidEventsList::showCamera(const QDvrEvent& event)
{
    if (!m_proxy || !m_app)
        return;
    const QString name = bolidShowCameraChannel(event);
    if (name.isEmpty())
        return;
    IfApp* core = m_app->core();
    QString channel = core && core->devices() ? core->devices()->channelObject(QChannelInfo(name)) : QString();
    if (channel.isEmpty())
        channel = name;
    if (WindowManagerInterface* windows = m_app->windows()) {
        if (WindowStateInterface* state = windows->windowState(windows->current()))
            state->setView(channel);
    }
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(channel);
}
