#include "qdooreventsource.h"

#include "callbacks/qcorecallbackdirect.h"
#include "interfaces/ifobjectproxy.h"
#include "qdooreventrows.h"

QDoorEventSource::QDoorEventSource(HuxInterface* app)
    : m_app(app)
    , m_binding(app)
{
}

QDeviceBinding::Result QDoorEventSource::bind(const QString& deviceId)
{
    return m_binding.bind(deviceId, QStringLiteral("object.doors.events"));
}

void QDoorEventSource::listen(
    std::function<void()> deviceChanged, std::function<void(IfDoorEventNotify*)> message)
{
    const auto onMessage = [message = std::move(message)](IfUnknownObject* sender) {
        // Announcements of another kind are not the view's.
        const QIfPtr<IfDoorEventNotify> event = qCallbackSender<IfDoorEventNotify>(sender);
        if (message && (event || !sender))
            message(event.get());
    };
    m_binding.listen(onMessage, std::move(deviceChanged));
}

bool QDoorEventSource::recent(qint64 spanMs, int limit, QWidget* parent, QList<QDoorEvent>* events,
    const std::function<void(QDoorEventQueryReq&)>& refine) const
{
    IfObjectProxy* proxy = m_binding.proxy();
    if (!proxy || !proxy->isConnected())
        return false;
    QDoorEventQueryReq request;
    request.time2 = QDoorEventRows::now();
    request.time1 = request.time2 - spanMs;
    request.limit = limit;
    request.desc = true;
    if (refine)
        refine(request);
    return QDoorEventRows::runQuery(m_app, proxy, request, parent, QStringLiteral("DEFAULT_MESSAGE"), events);
}
