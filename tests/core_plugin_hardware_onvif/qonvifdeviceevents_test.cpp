// The event subscription of one camera against the fake camera's pull point: notifications into
// signals, system events and analytics events; the subscription's retries on an injected clock.

#include "dvrevents/qdvreventsmessages.h"
#include "fakeclockscheduler.h"
#include "interfaces/ifdeviceinfo.h"
#include "onvifengine.h"
#include "callbacks/qobjectproxyobserver.h"
#include "qonvifdeviceevents.h"
#include "vca/qvcamessages.h"

#include <climits>
#include <mutex>

using namespace onviftest;

namespace {

class Events final : public IfAppLogEventObserver
{
public:
    void receiveEvent(const QDvrEvent& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << event;
    }
    // The camera events only: the engine writes events of its own meanwhile.
    QList<QDvrEvent> list()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<QDvrEvent> camera;
        for (const QDvrEvent& e : events)
            if (e.type == 30 || e.type == 32)
                camera << e;
        return camera;
    }
    std::mutex mutex;
    QList<QDvrEvent> events;
};

// The local analytics object, as a test observer bound to the device's "object.vca" item.
struct Analytics
{
    void onEvent(int, IfVcaEventNotify* msg)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << msg->data();
    }
    QList<QVcaEventNotifyData> list()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::mutex mutex;
    QList<QVcaEventNotifyData> events;
};

// A value, not an array: clang would copy a lone { pair(...) } into the QJsonArray it initialises
// where gcc nests it as one element.
QJsonValue pair(const char* name, const char* value) { return QJsonArray { name, value }; }

QJsonObject message(const char* topic, QJsonArray source, QJsonArray data, QJsonArray key = {})
{
    return { { "topic", topic }, { "source", source }, { "data", data }, { "key", key }, { "utc", "2026-03-01T10:00:00Z" } };
}

class DeviceEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_camera.start(false));
        ASSERT_TRUE(m_engine.start());
        m_camera.control({ { "action", "device" }, { "events", true } });
        m_engine.app()->log()->setEventObserver(&m_systemEvents);
        m_vcaName = m_engine.manager()->device()->configItemObject(QStringLiteral("object.vca"));
        m_analyticsObserver.reset(new QObjectProxyObserver(m_engine.scheduler()));
        ASSERT_TRUE(m_analyticsObserver->registerHandler(&m_analytics, &Analytics::onEvent));
        ASSERT_TRUE(m_analyticsObserver->connectEx(m_engine.app()->objects(), m_vcaName));
    }
    void TearDown() override
    {
        if (m_events)
            m_engine.run([this] { delete m_events; });
        m_events = nullptr;
        if (m_analyticsObserver)
            m_analyticsObserver->disconnect();
        if (m_engine.app())
            m_engine.app()->log()->setEventObserver(nullptr);
        m_engine.stop();
    }
    void start()
    {
        m_engine.run([this] {
            if (!m_events) {
                m_events = new QOnvifDeviceEvents(m_engine.app(), m_engine.manager(), &m_clock, m_engine.context());
                QObject::connect(m_events, &QOnvifDeviceEvents::inputStateChanged, m_engine.context(),
                    [this](const QString& t, bool on) { m_signals << QStringLiteral("in %1 %2").arg(t).arg(on); });
                QObject::connect(m_events, &QOnvifDeviceEvents::outputStateChanged, m_engine.context(),
                    [this](const QString& t, bool on) { m_signals << QStringLiteral("out %1 %2").arg(t).arg(on); });
                QObject::connect(m_events, &QOnvifDeviceEvents::eventServiceError, m_engine.context(),
                    [this](const QString& m) { m_signals << m; });
                QOnvifVideoSource vs;
                vs.token = QStringLiteral("VS1");
                vs.configToken = QStringLiteral("VSC1");
                vs.channel = 3;
                m_events->setVideoSources({ vs });
            }
            if (m_pullInterval > 0)
                m_events->setMinPullInterval(m_pullInterval);
            m_events->setDebugTrace(m_trace);
            m_events->start(m_camera.url(QStringLiteral("/onvif/events_service")), "admin", "secret");
        });
    }
    QStringList signalsSeen() { return m_engine.get<QStringList>([&] { return m_signals; }); }
    int count(const char* op) { return m_camera.bodies(QString::fromLatin1(op)).size(); }
    void advance(qint64 msec) { m_engine.run([&] { m_clock.advance(msec); }); }
    bool requested(const char* op, int n) { return waitUntil([&] { return count(op) >= n; }); }

    FakeOnvifCamera m_camera;
    Engine m_engine;
    QFakeClockScheduler m_clock;
    QOnvifDeviceEvents* m_events = nullptr;
    QStringList m_signals;
    Events m_systemEvents;
    Analytics m_analytics;
    std::unique_ptr<QObjectProxyObserver> m_analyticsObserver;
    QString m_vcaName;
    int m_pullInterval = 0;
    bool m_trace = false;
};

} // namespace

TEST(OnvifEventStates, ActiveTexts)
{
    for (const char* on : { "true", "1", "active", "open", "opened" })
        EXPECT_TRUE(QOnvifDeviceEvents::isActiveState(QString::fromLatin1(on))) << on;
    for (const char* off : { "false", "0", "inactive", "", "Open", "closed", "TRUE" })
        EXPECT_FALSE(QOnvifDeviceEvents::isActiveState(QString::fromLatin1(off))) << off;
}

TEST_F(DeviceEventsTest, NotificationsBecomeSignalsSystemEventsAndAnalytics)
{
    start();
    ASSERT_TRUE(requested("PullMessages", 1));
    EXPECT_TRUE(m_engine.get<bool>([&] { return m_events->hasAnalytics(); }));
    const QString pull = m_camera.bodies("PullMessages").value(0);
    EXPECT_TRUE(pull.contains("/onvif/pullpoint/1</wsa:To>")) << pull.toStdString();
    EXPECT_TRUE(pull.contains(">1</tt:SubscriptionId>")) << pull.toStdString();
    EXPECT_FALSE(pull.contains("tt:Other")) << "only the first reference parameter is carried";
    EXPECT_EQ(m_camera.bodies("PullMessages").value(0).count("/onvif/events_service"), 0);

    const QJsonArray messages {
        message("tns1:Device/Trigger/DigitalInput", { pair("InputToken", "I1") }, { pair("LogicalState", "true") }),
        message("tns1:Device/tns1:Trigger/tns1:DigitalInput", { pair("InputToken", "I2") }, { pair("LogicalState", "open circuit") }),
        message("tns1:Device/Trigger/DigitalInput", { pair("InputToken", "I3") }, { pair("LogicalState", "inactive") }),
        message("tt:Device/Trigger/DigitalInput", { pair("InputToken", "I4") }, { pair("LogicalState", "true") }),
        message("tns1:Device/Trigger/Relay", { pair("RelayToken", "R1") }, { pair("LogicalState", "active") }),
        message("tns1:Device/Trigger/Relay", { pair("RelayToken", "R1") }, { pair("LogicalState", "0") }),
        message("tns1:VideoSource/TamperingDetection", { pair("VideoSourceToken", "VS1") }, { pair("State", "false") }),
        message("tns1:VideoSource/TamperingDetection", { pair("VideoSourceToken", "VS1"), pair("Other", "x") }, { pair("State", "true") }),
        message("tns1:VideoSource/tns1:SignalLoss", { pair("VideoSourceToken", "VS1") }, { pair("State", "true") }),
        message("tns1:VideoSource/SignalLoss", { pair("VideoSourceToken", "VS9") }, { pair("State", "true") }),
        message("tns1:RuleEngine/LineDetector/Crossed", { pair("VideoSourceConfigurationToken", "VSC1"), pair("Rule", "line") },
            { pair("ObjectId", "17") }),
        message("tns1:RuleEngine/tns1:FieldDetector/ObjectsInside", { pair("VideoSourceConfigurationToken", "VSC1"), pair("Rule", "field") },
            { pair("IsInside", "1") }, { pair("ObjectId", "5") }),
        message("tns1:RuleEngine/LoiteringDetector/ObjectsIsLoitering", { pair("VideoSourceConfigurationToken", "VSC1") },
            { pair("Since", "2026-03-01T09:59:00Z"), pair("TimeStamp", "2026-03-01T10:00:00Z") }, { pair("ObjectId", "6") }),
        message("tns1:RuleEngine/LineDetector/Crossed", { pair("VideoSourceConfigurationToken", "unknown") }, { pair("ObjectId", "1") }),
    };
    m_camera.control({ { "action", "notify" }, { "messages", messages } });
    ASSERT_TRUE(waitUntil([&] { return signalsSeen().size() >= 5 && m_analytics.list().size() >= 3; }));
    EXPECT_EQ(signalsSeen(), (QStringList { "in I1 1", "in I2 1", "in I3 0", "out R1 1", "out R1 0" }));

    const qint64 at = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    ASSERT_TRUE(waitUntil([&] { return m_systemEvents.list().size() >= 2; }));
    const QList<QDvrEvent> system = m_systemEvents.list();
    ASSERT_EQ(system.size(), 2);
    EXPECT_EQ(system[0].type, 32);
    EXPECT_EQ(system[0].severity, 2);
    EXPECT_EQ(system[0].source, 3);
    EXPECT_EQ(system[0].time1, 0);
    EXPECT_EQ(system[0].time2, at);
    EXPECT_EQ(system[1].type, 30);
    EXPECT_EQ(system[1].time1, at);
    EXPECT_EQ(system[1].time2, 0);

    const QList<QVcaEventNotifyData> vca = m_analytics.list();
    ASSERT_EQ(vca.size(), 3);
    EXPECT_EQ(vca[0].event.id, 17);
    EXPECT_EQ(vca[0].event.type, "presence");
    EXPECT_EQ(vca[0].event.ruleName, "line");
    EXPECT_EQ(vca[0].event.source, 3);
    EXPECT_EQ(vca[0].event.time1, at);
    EXPECT_EQ(vca[0].event.time2, at);
    EXPECT_EQ(vca[0].dvrId, m_engine.manager()->device()->id());
    EXPECT_EQ(vca[1].event.id, 5);
    EXPECT_EQ(vca[1].event.time1, at);
    EXPECT_EQ(vca[1].event.time2, 0);
    EXPECT_EQ(vca[2].event.type, "dwell");
    EXPECT_EQ(vca[2].event.time1, at - 60000);
    EXPECT_EQ(vca[2].event.time2, at);
}

TEST_F(DeviceEventsTest, RetriesGrowAndASuccessResetsThem)
{
    m_camera.control({ { "action", "device" }, { "refuse_subscriptions", 5 } });
    start();
    ASSERT_TRUE(requested("CreatePullPointSubscription", 1));
    const qint64 delays[] = { 60000, 300000, 1500000, 3600000, 3600000 };
    int attempts = 1;
    for (qint64 delay : delays) {
        ASSERT_TRUE(waitUntil([&] { return signalsSeen().count("Unable to start event subscription") == attempts; }));
        advance(delay - 1);
        QThread::msleep(100);
        EXPECT_EQ(count("CreatePullPointSubscription"), attempts) << delay;
        advance(1);
        ++attempts;
        ASSERT_TRUE(requested("CreatePullPointSubscription", attempts)) << delay;
    }
    ASSERT_TRUE(requested("PullMessages", 1));
    EXPECT_EQ(m_engine.get<qint64>([&] { return m_events->retryDelay(); }), QOnvifDeviceEvents::FirstRetryMsec);
}

TEST_F(DeviceEventsTest, AFailedPullUnsubscribesAndSubscribesAgainLater)
{
    start();
    ASSERT_TRUE(requested("PullMessages", 1));
    // The camera's limit first: every later pull carries its limit and time-out.
    m_camera.control({ { "action", "device" }, { "pull_limit", QJsonArray { 100, "PT20S" } } });
    ASSERT_TRUE(waitUntil([&] { return m_camera.bodies("PullMessages").filter("<tev:MessageLimit>100<").size() >= 1; }));
    m_camera.control({ { "action", "device" }, { "fail_pulls", 1 } });
    ASSERT_TRUE(requested("Unsubscribe", 1));
    const int subscriptions = count("CreatePullPointSubscription");
    advance(QOnvifDeviceEvents::ResubscribeMsec - 1);
    QThread::msleep(100);
    EXPECT_EQ(count("CreatePullPointSubscription"), subscriptions);
    advance(1);
    ASSERT_TRUE(requested("CreatePullPointSubscription", subscriptions + 1));
    const int before = count("PullMessages");
    ASSERT_TRUE(requested("PullMessages", before + 1));
    EXPECT_TRUE(m_camera.bodies("PullMessages").last().contains("/onvif/pullpoint/2</wsa:To>"));

    // Kept across stop and start.
    m_engine.run([&] { m_events->stop(); });
    start();
    ASSERT_TRUE(requested("PullMessages", count("PullMessages") + 1));
    const QString last = m_camera.bodies("PullMessages").last();
    EXPECT_TRUE(last.contains("<tev:MessageLimit>100</tev:MessageLimit>")) << last.toStdString();
    EXPECT_TRUE(last.contains("<tev:Timeout>PT20S</tev:Timeout>")) << last.toStdString();
}

TEST_F(DeviceEventsTest, StopCancelsAScheduledAttempt)
{
    m_camera.control({ { "action", "device" }, { "refuse_subscriptions", 1 } });
    start();
    ASSERT_TRUE(waitUntil([&] { return signalsSeen().contains("Unable to start event subscription"); }));
    m_engine.run([&] { m_events->stop(); });
    advance(QOnvifDeviceEvents::FirstRetryMsec);
    QThread::msleep(200);
    EXPECT_EQ(count("CreatePullPointSubscription"), 1);
    EXPECT_EQ(count("Unsubscribe"), 0) << "no subscription was known";
}

TEST_F(DeviceEventsTest, AnEmptyAnswerAtOnceIsNotPulledAgainAtOnce)
{
    m_pullInterval = 60000;
    start();
    ASSERT_TRUE(requested("PullMessages", 1));
    QThread::msleep(500);
    EXPECT_EQ(count("PullMessages"), 1) << "an empty, instant answer must not be pulled again at once";
}

// Reference parameters nested deep: a reply within the parser's bound is carried back compact, a
// deeper one is refused before any query (and before the trace) and retried as a failed
// subscription; the program survives every depth. One longer than 64 KiB is not carried.
TEST_F(DeviceEventsTest, DeepReferenceParametersNeverEndTheProgram)
{
    m_trace = true;
    const struct
    {
        int depth;
        int filler;
        bool subscribed;
        bool carried;
    } cases[] = {
        { 50, 0, true, true },
        { 60, 0, false, false },
        { 20000, 0, false, false },
        { 200000, 0, false, false },
        { 1, QOnvifDeviceEvents::MaxReferenceChars, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        m_camera.control({ { "action", "reset" } });
        m_camera.control({ { "action", "device" }, { "events", true }, { "deep_reference", c.depth },
            { "reference_filler", c.filler } });
        start();
        if (c.subscribed) {
            ASSERT_TRUE(requested("PullMessages", 1));
            const QString pull = m_camera.bodies("PullMessages").value(0);
            EXPECT_TRUE(pull.contains("/onvif/pullpoint/1</wsa:To>")) << pull.left(400).toStdString();
            // The outer element carries the namespaces in scope; the inner ones come as sent.
            const QString nest = QString("<r>").repeated(c.depth - 1) + "<tt:SubscriptionId";
            EXPECT_EQ(pull.contains(nest), c.carried);
        } else {
            ASSERT_TRUE(waitUntil([&] { return signalsSeen().contains("Unable to start event subscription"); }));
            EXPECT_EQ(m_engine.get<qint64>([&] { return m_events->retryDelay(); }), QOnvifDeviceEvents::FirstRetryMsec * 5);
            EXPECT_EQ(count("PullMessages"), 0);
        }
        m_engine.run([&] {
            m_events->stop();
            delete m_events;
            m_events = nullptr;
            m_signals.clear();
        });
    }
}

// A pull asks the camera to hold it: its time-out runs that long beyond the service's own.
TEST(OnvifEventPullTimeout, HeldAsLongAsAskedAndThenTheServiceTimeOut)
{
    const struct
    {
        const char* duration;
        int msec;
    } cases[] = {
        { "PT60S", 90000 },
        { "PT20S", 50000 },
        { "PT1M30S", 120000 },
        { "PT0.5S", 30500 },
        { "P1DT1H", 90000000 + 30000 },
        { "PT", 90000 },
        { "not a duration", 90000 },
        { "PT999999H", INT_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QOnvifDeviceEvents::pullTransferTimeout(QString::fromLatin1(c.duration), 30000), c.msec) << c.duration;
}
