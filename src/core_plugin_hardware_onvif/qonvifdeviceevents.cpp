#include "qonvifdeviceevents.h"

#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "ifhardwaremanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qonvifmessageparser.h"
#include "texts/qtimestamp.h"
#include "vca/qvcamessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtXmlPatterns/QXmlResultItems>

#include <climits>

namespace {

QOnvifService::Options serviceOptions()
{
    QOnvifService::Options o;
    o.source = QStringLiteral("OnvifEvents");
    o.tagging = QOnvifService::Tagging::ReplyTypeAlways;
    o.faultUnderFault = true;
    return o;
}

const QString kInputs = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:Device/Trigger/DigitalInput' or *:Topic='tns1:Device/tns1:Trigger/DigitalInput'"
    " or *:Topic='tns1:Device/tns1:Trigger/tns1:DigitalInput']");
const QString kRelays = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:Device/Trigger/Relay' or *:Topic='tns1:Device/tns1:Trigger/Relay'"
    " or *:Topic='tns1:Device/tns1:Trigger/tns1:Relay']");
const QString kTampering = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:VideoSource/TamperingDetection' or *:Topic='tns1:VideoSource/tns1:TamperingDetection']");
const QString kSignalLoss = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:VideoSource/SignalLoss' or *:Topic='tns1:VideoSource/tns1:SignalLoss']");
const QString kLine = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:RuleEngine/LineDetector/Crossed' or *:Topic='tns1:RuleEngine/tns1:LineDetector/Crossed'"
    " or *:Topic='tns1:RuleEngine/tns1:LineDetector/tns1:Crossed']");
const QString kField = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:RuleEngine/FieldDetector/ObjectsInside' or "
    "*:Topic='tns1:RuleEngine/tns1:FieldDetector/ObjectsInside' or *:Topic='tns1:RuleEngine/tns1:FieldDetector/tns1:ObjectsInside']");
const QString kLoitering = QStringLiteral(
    "//*:NotificationMessage[*:Topic='tns1:RuleEngine/LoiteringDetector/ObjectsIsLoitering' or "
    "*:Topic='tns1:RuleEngine/tns1:LoiteringDetector/ObjectsIsLoitering' or "
    "*:Topic='tns1:RuleEngine/tns1:LoiteringDetector/tns1:ObjectsIsLoitering']");

qint64 decimal64(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

qint64 isoTime(const QString& text)
{
    return text.isEmpty() ? 0 : QTimestamp::fromIsoString(text);
}

qint64 local(qint64 utc)
{
    return utc ? QTimestamp::utcToLocal(utc) : 0;
}

// The milliseconds of an xs:duration as a pull timeout is written (PT60S, PT1M30S, P1DT2H …), or
// -1 for a text that is not one. Years and months are not taken: no camera holds a pull that long.
qint64 durationMsec(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^P(?:(\\d{1,6})D)?(?:T(?:(\\d{1,6})H)?(?:(\\d{1,6})M)?(?:(\\d{1,6})(?:[.](\\d{1,3})\\d*)?S)?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || text.trimmed() == QLatin1String("P") || text.trimmed() == QLatin1String("PT"))
        return -1;
    const qint64 seconds = m.captured(1).toLongLong() * 86400 + m.captured(2).toLongLong() * 3600
        + m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
    return seconds * 1000 + m.captured(5).leftJustified(3, QLatin1Char('0')).toLongLong();
}

} // namespace

QOnvifDeviceEvents::QOnvifDeviceEvents(IfApp* app, IfHardwareManager* hardwareManager, IfTaskScheduler* queue, QObject* parent)
    : QOnvifService(app ? app->log() : nullptr, serviceOptions(), parent)
    , m_app(app)
    , m_hwManager(hardwareManager)
    , m_queue(queue)
    , m_task(queue)
{
    IfDeviceInfo* device = m_hwManager ? m_hwManager->device() : nullptr;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    // clang-format off
    if (!Q_VERIFY(objects && device && m_app->objects()->object(device->configItemObject(QStringLiteral("object.vca")), &m_vcaProxy)))
        m_vcaProxy = nullptr;
    // clang-format on
    m_pullTimer = new QTimer(this);
    m_pullTimer->setSingleShot(true);
    connect(m_pullTimer, &QTimer::timeout, this, &QOnvifDeviceEvents::pull);
}

QOnvifDeviceEvents::~QOnvifDeviceEvents()
{
    m_task.cancel();
    abortPull();
    disconnectService();
    if (m_vcaProxy)
        m_vcaProxy->release();
}

// The abort finishes the reply at once, which reaches the reply slot: forgotten first.
void QOnvifDeviceEvents::abortPull()
{
    QNetworkReply* reply = m_pullReply;
    m_pullReply = nullptr;
    if (!reply)
        return;
    reply->abort();
    reply->deleteLater();
}

void QOnvifDeviceEvents::start(const QString& eventsAddress, const QString& user, const QString& password)
{
    m_url = QUrl(eventsAddress, QUrl::TolerantMode);
    Q_ASSERTL(m_url.isValid());
    setAddress(m_url.host(QUrl::FullyDecoded));
    creator().setCredentials(user, password);
    abortPull();
    connectService();
    m_stopped = false;
    postRequest(creator().eventRequest(QStringLiteral("tev:GetEventProperties"), m_url.toString()), m_url.toString(),
        EventProperties);
    subscribe();
}

void QOnvifDeviceEvents::stop()
{
    m_task.cancel();
    m_pullTimer->stop();
    m_stopped = true;
    abortPull();
    QNetworkReply* last = nullptr;
    if (!m_referenceParameters.isNull() || !m_subscriptionAddress.isEmpty())
        last = sendUnsubscribe();
    disconnectServiceAfter(last);
    m_referenceParameters = QDomElement();
    m_subscriptionAddress.clear();
}

void QOnvifDeviceEvents::setVideoSources(const QList<QOnvifVideoSource>& sources)
{
    m_videoSources.clear();
    m_videoSourceTokens.clear();
    for (const QOnvifVideoSource& s : sources) {
        m_videoSources.insert(s.token, s);
        m_videoSourceTokens.insert(s.configToken, s.token);
    }
}

void QOnvifDeviceEvents::setAudioSources(const QList<QOnvifAudioSource>& sources)
{
    m_audioSources.clear();
    m_audioSourceTokens.clear();
    for (const QOnvifAudioSource& s : sources) {
        m_audioSources.insert(s.token, s);
        m_audioSourceTokens.insert(s.configToken, s.token);
    }
}

bool QOnvifDeviceEvents::isActiveState(const QString& data)
{
    return data == QLatin1String("active") || data.startsWith(QLatin1String("open")) || data == QLatin1String("true")
        || data == QLatin1String("1");
}

// The camera may hold a pull as long as it was asked to; the time-out runs beyond that.
int QOnvifDeviceEvents::pullTransferTimeout(const QString& pullTimeout, int transferTimeout)
{
    const qint64 held = durationMsec(pullTimeout);
    return int(qBound<qint64>(transferTimeout, (held < 0 ? 60000 : held) + transferTimeout, INT_MAX));
}

void QOnvifDeviceEvents::subscribe()
{
    postRequest(creator().createPullPointSubscription(m_url.toString()), m_url.toString(), Subscribe);
}

void QOnvifDeviceEvents::pull()
{
    if (m_stopped || (m_referenceParameters.isNull() && m_subscriptionAddress.isEmpty()) || m_pullReply)
        return;
    m_lastPull.start();
    m_pullReply = postRequest(
        creator().pullMessages(m_subscriptionAddress, m_referenceParameters, m_pullTimeout, m_messageLimit),
        m_url.toString(), Pull, QVariant(), pullTransferTimeout(m_pullTimeout, transferTimeout()));
}

QNetworkReply* QOnvifDeviceEvents::sendUnsubscribe()
{
    return postRequest(creator().unsubscribe(m_subscriptionAddress, m_referenceParameters), m_url.toString(), Unsubscribe);
}

void QOnvifDeviceEvents::scheduleSubscription(qint64 delay)
{
    m_task.cancel();
    m_task.set(this, &QOnvifDeviceEvents::subscribe);
    m_task.schedule(delay);
}

void QOnvifDeviceEvents::handleReply(int kind, const QVariant&, QOnvifMessageParser& parser, QNetworkReply* reply,
    bool failed, QStringList& errors)
{
    if (kind == Pull && reply == m_pullReply)
        m_pullReply = nullptr;
    dispatch(kind, parser, failed, &errors);
}

void QOnvifDeviceEvents::handleBody(int kind, const QByteArray& body, bool failed)
{
    QOnvifMessageParser parser(body);
    dispatch(kind, parser, failed, nullptr);
}

void QOnvifDeviceEvents::dispatch(int kind, QOnvifMessageParser& parser, bool failed, QStringList* errors)
{
    if (m_stopped)
        return;
    switch (kind) {
    case Pull: {
        // A failed pull is not reported: the subscription is simply made anew.
        if (errors)
            errors->clear();
        if (parser.exists(QStringLiteral("//tev:PullMessagesFaultResponse"))) {
            const QString limit = parser.value(QStringLiteral("//tev:PullMessagesFaultResponse/tev:MaxMessageLimit"));
            if (!limit.isEmpty())
                m_messageLimit = int(decimal64(limit));
            if (m_messageLimit > 0) {
                const QString timeout = parser.value(QStringLiteral("//tev:PullMessagesFaultResponse/tev:MaxTimeout"));
                if (!timeout.isEmpty())
                    m_pullTimeout = timeout;
                pull();
            }
            return;
        }
        if (failed || parser.exists(QStringLiteral("//SOAP-ENV:Fault"))) {
            sendUnsubscribe();
            scheduleSubscription(ResubscribeMsec);
            return;
        }
        const int handled = handleNotifications(parser);
        // A camera that answers every pull at once and empty would be pulled without pause.
        const qint64 since = m_lastPull.isValid() ? m_lastPull.elapsed() : m_minPullInterval;
        if (handled == 0 && since < m_minPullInterval)
            m_pullTimer->start(int(m_minPullInterval - since));
        else
            pull();
        return;
    }
    case Subscribe: {
        const bool refused = parser.exists(QStringLiteral("//*:SubscribeCreationFailedFault"));
        // An answer that cannot be read gives no subscription to pull: retried like a refusal.
        if (refused || failed || !parser.refusal().isEmpty()) {
            // The error string itself is not logged; the fault text ("%1 %2") is, by the skeleton.
            if (errors)
                errors->clear();
            if (refused) {
                const QString description = parser.value(QStringLiteral("//*:SubscribeCreationFailedFault/*:Description"));
                if (!description.isEmpty())
                    log(description);
            }
            emit eventServiceError(QCoreApplication::translate("QOnvifDeviceEvents", "Unable to start event subscription"));
            scheduleSubscription(m_retryDelay);
            m_retryDelay = qMin(m_retryDelay * 5, MaxRetryMsec);
            return;
        }
        m_retryDelay = FirstRetryMsec;
        readSubscriptionReference(parser);
        log(QStringLiteral("Event subscription started"));
        pull();
        return;
    }
    case Unsubscribe:
        log(QStringLiteral("Event subscription stopped"));
        return;
    default:
        return;
    }
}

void QOnvifDeviceEvents::readSubscriptionReference(QOnvifMessageParser& parser)
{
    m_subscriptionAddress = parser.value(QStringLiteral("//*:SubscriptionReference/*:Address"));
    // Only the first reference parameter element is carried on.
    QString text = parser.value(QStringLiteral("//*:SubscriptionReference/*:ReferenceParameters/*[1]"), false);
    m_referenceDocument = QDomDocument();
    m_referenceParameters = QDomElement();
    if (text.size() > MaxReferenceChars) {
        log(QStringLiteral("Reference parameters longer than %1 characters are not carried").arg(MaxReferenceChars));
        text.clear();
    }
    // Read without namespace processing, so that the element keeps its prefixed name and its
    // declarations and is written back as the camera wrote it.
    if (!text.isEmpty() && m_referenceDocument.setContent(text, false))
        m_referenceParameters = m_referenceDocument.firstChildElement();
}

int QOnvifDeviceEvents::forEach(QOnvifMessageParser& parser, const QString& path, const std::function<void()>& f)
{
    QXmlResultItems items;
    parser.evaluate(path, items);
    int n = 0;
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next(), ++n) {
        parser.setFocus(item);
        f();
    }
    return n;
}

int QOnvifDeviceEvents::handleNotifications(QOnvifMessageParser& parser)
{
    const auto token = [&] { return parser.value(QStringLiteral(".//*:Message/*:Source/*:SimpleItem/@Value")); };
    const auto data = [&] { return parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem/@Value")); };
    int n = 0;
    n += forEach(parser, kInputs, [&] { emit inputStateChanged(token(), isActiveState(data())); });
    n += forEach(parser, kRelays, [&] { emit outputStateChanged(token(), isActiveState(data())); });
    n += forEach(parser, kTampering, [&] { videoEvent(parser, 32); });
    n += forEach(parser, kSignalLoss, [&] { videoEvent(parser, 30); });
    if (!m_vcaProxy)
        return n;
    const auto rule = [&] {
        return parser.value(QStringLiteral(".//*:Message/*:Source/*:SimpleItem[@Name='Rule']/@Value"));
    };
    const auto keyId = [&] {
        return decimal64(parser.value(QStringLiteral(".//*:Message/*:Key/*:SimpleItem[@Name='ObjectId']/@Value")));
    };
    n += forEach(parser, kLine, [&] {
        const QString source = videoSourceOfConfig(parser);
        if (source.isEmpty())
            return;
        QVcaEvent e;
        e.source = m_videoSources.value(source).channel;
        e.ruleName = rule();
        e.id = decimal64(parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem[@Name='ObjectId']/@Value")));
        e.time1 = e.time2 = isoTime(parser.value(QStringLiteral(".//*:Message/@UtcTime")));
        e.localTime1 = e.localTime2 = local(e.time1);
        e.type = QStringLiteral("presence");
        sendVcaEvent(e);
    });
    n += forEach(parser, kField, [&] {
        const QString source = videoSourceOfConfig(parser);
        if (source.isEmpty())
            return;
        QVcaEvent e;
        e.source = m_videoSources.value(source).channel;
        e.ruleName = rule();
        e.id = keyId();
        const qint64 t = isoTime(parser.value(QStringLiteral(".//*:Message/@UtcTime")));
        const QString inside = parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem[@Name='IsInside']/@Value"));
        if (inside == QLatin1String("true") || inside == QLatin1String("1")) {
            e.time1 = t;
            e.localTime1 = local(t);
        } else {
            e.time2 = t;
            e.localTime2 = local(t);
        }
        e.type = QStringLiteral("presence");
        sendVcaEvent(e);
    });
    n += forEach(parser, kLoitering, [&] {
        const QString source = videoSourceOfConfig(parser);
        if (source.isEmpty())
            return;
        QVcaEvent e;
        e.source = m_videoSources.value(source).channel;
        e.ruleName = rule();
        e.id = keyId();
        e.time1 = isoTime(parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem[@Name='Since']/@Value")));
        e.time2 = isoTime(parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem[@Name='TimeStamp']/@Value")));
        e.localTime1 = local(e.time1);
        e.localTime2 = local(e.time2);
        e.type = QStringLiteral("dwell");
        sendVcaEvent(e);
    });
    return n;
}

QString QOnvifDeviceEvents::videoSourceOfConfig(QOnvifMessageParser& parser) const
{
    const QString config
        = parser.value(QStringLiteral(".//*:Message/*:Source/*:SimpleItem[@Name='VideoSourceConfigurationToken']/@Value"));
    const QString token = m_videoSourceTokens.value(config);
    return m_videoSources.contains(token) ? token : QString();
}

void QOnvifDeviceEvents::videoEvent(QOnvifMessageParser& parser, int type)
{
    // Exactly one Source item, named VideoSourceToken.
    if (parser.value(QStringLiteral(".//*:Message/*:Source/*:SimpleItem/@Name")) != QLatin1String("VideoSourceToken"))
        return;
    const qint64 time = isoTime(parser.value(QStringLiteral(".//*:Message/@UtcTime")));
    const QString token = parser.value(QStringLiteral(".//*:Message/*:Source/*:SimpleItem/@Value"));
    const QString data = parser.value(QStringLiteral(".//*:Message/*:Data/*:SimpleItem/@Value"));
    const bool active = data == QLatin1String("true") || data == QLatin1String("1") || data == QLatin1String("active");
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (!m_videoSources.contains(token) || !log)
        return;
    QDvrEvent event;
    log->makeEvent(&event, 2, type, nullptr);
    event.source = m_videoSources.value(token).channel;
    event.time1 = event.localTime1 = event.time2 = event.localTime2 = 0;
    if (active) {
        event.time1 = time;
        event.localTime1 = local(time);
    } else {
        event.time2 = time;
        event.localTime2 = local(time);
    }
    log->postEvent(event);
}

void QOnvifDeviceEvents::sendVcaEvent(const QVcaEvent& event)
{
    if (!Q_ASSERTL(m_vcaProxy))
        return;
    IfVcaEventNotify* msg = nullptr;
    // clang-format off
    if (!Q_VERIFY(m_app->ioManager()->create(&msg)) || !msg)
        return;
    // clang-format on
    const QIfPtr<IfVcaEventNotify> held = QIfPtr<IfVcaEventNotify>::adopt(msg);
    if (!m_vcaProxy->isConnected())
        return;
    msg->data().event = event;
    IfDeviceInfo* device = m_hwManager ? m_hwManager->device() : nullptr;
    msg->data().dvrId = device ? device->id() : QString();
    m_vcaProxy->send(msg);
}
