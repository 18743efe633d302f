// WS-Discovery against the fake camera's responder on 127.0.0.1 (the probe target injected): probe
// timing on an injected clock, the ProbeMatch handling, the device information phase and the log.

#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "onvifengine.h"
#include "qonvifnetworkdiscovery.h"

#include <gtest/gtest.h>

using namespace onviftest;

namespace {

class OnvifDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer and curl are needed";
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_camera.start(false, QString(), QStringLiteral("--discovery")));
        ASSERT_GT(m_camera.discoveryPort(), 0);
        m_camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetDeviceInformation" } } });
        m_engine.run([this] {
            m_discovery = new QOnvifNetworkDiscovery(&m_log, &m_clock, m_engine.context());
            m_discovery->setProbeTarget(QHostAddress::LocalHost, quint16(m_camera.discoveryPort()));
        });
    }
    void TearDown() override
    {
        if (m_discovery)
            m_engine.run([this] { delete m_discovery; });
    }
    void advance(qint64 msec) { m_engine.run([&] { m_clock.advance(msec); }); }
    int sent() { return m_engine.get<int>([this] { return m_discovery->probesSent(); }); }
    bool running() { return m_engine.get<bool>([this] { return m_discovery->isDiscoveryRunning(); }); }
    QStringList texts() const
    {
        QStringList found;
        for (const FakeLog::Line& line : m_log.lines()) {
            if (line.source == QLatin1String("OnvifDiscovery") && line.category == QLatin1String("Core"))
                found << line.text;
        }
        return found;
    }
    void matches(const QJsonArray& list, int repeat = 1)
    {
        m_camera.control({ { "action", "discovery" }, { "matches", list }, { "repeat", repeat } });
    }
    int probesSeen() { return m_camera.control({ { "action", "probes" } }).value("probes").toArray().size(); }

    Engine m_engine;
    FakeOnvifCamera m_camera;
    FakeLog m_log;
    QFakeClockScheduler m_clock;
    QOnvifNetworkDiscovery* m_discovery = nullptr;
};

// Probes at 0, d, 3d, 7d (each step at most 500 ms), the UDP phase ending 600 ms after the fourth;
// with no camera the run ends by the 10000 ms time-out.
TEST_F(OnvifDiscovery, ProbeScheduleAndTimeoutWithoutCameras)
{
    struct Case
    {
        qint64 d;
        QList<qint64> times; // the later probes, then the end of the UDP phase
    };
    const QList<Case> cases { { 150, { 150, 450, 950, 1550 } }, { 250, { 250, 750, 1250, 1850 } } };
    matches({}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        m_log.clear();
        m_engine.run([&] {
            m_discovery->setFirstRepeatDelay(c.d);
            m_discovery->startDiscovery();
        });
        EXPECT_EQ(sent(), 1);
        qint64 now = 0;
        for (int i = 0; i < c.times.size(); ++i) {
            advance(c.times[i] - 1 - now);
            EXPECT_EQ(sent(), i + 1) << "before " << c.times[i];
            EXPECT_FALSE(texts().join('\n').contains("devices found"));
            advance(1);
            now = c.times[i];
            if (i + 1 < c.times.size()) {
                EXPECT_EQ(sent(), i + 2) << "at " << c.times[i];
            }
        }
        EXPECT_EQ(sent(), 4);
        EXPECT_TRUE(running());
        advance(9999);
        EXPECT_TRUE(running());
        advance(1);
        EXPECT_FALSE(running());
        EXPECT_EQ(texts(),
            QStringList({ "Starting...", "0 devices found. Getting device information...", "Network timeout!",
                "Stopped" }));
    }
    // The responder checked every probe: one MessageID per run, the right action, types and scopes.
    ASSERT_TRUE(waitUntil([&] { return probesSeen() == 8; }));
    const QJsonArray probes = m_camera.control({ { "action", "probes" } }).value("probes").toArray();
    QSet<QString> ids;
    for (const QJsonValue& p : probes) {
        EXPECT_TRUE(p["problems"].toArray().isEmpty()) << QJsonDocument(p.toObject()).toJson().constData();
        ids << p["message_id"].toString();
    }
    EXPECT_EQ(ids.size(), 2);
}

// Twice-sent answers give one camera; "A B" gives key A, both XAddrs, and a request to A only;
// addresses other than http(s) are ignored; the reply's empty model keeps the scope name.
TEST_F(OnvifDiscovery, CamerasFromProbeMatchesAndDeviceInformation)
{
    m_camera.control({ { "action", "device" },
        { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "" }, { "firmware", "2.5" } } } });
    const QString a = QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(m_camera.port());
    const QString b = QStringLiteral("http://localhost:%1/onvif/device_service").arg(m_camera.port());
    const QString c = QStringLiteral("http://127.0.0.1:%1/other").arg(m_camera.port());
    matches({ QJsonObject { { "xaddrs", a + " " + b },
                  { "scopes", "onvif://www.onvif.org/name/Front%20door onvif://www.onvif.org/hardware/FC-1" } },
                QJsonObject { { "xaddrs", "rtsp://127.0.0.1/x ftp://127.0.0.1/y " + c }, { "scopes", "" } },
                QJsonObject { { "xaddrs", "file:///etc/passwd" }, { "scopes", "" } } },
        2);
    m_engine.run([&] {
        m_discovery->setFirstRepeatDelay(50);
        m_discovery->startDiscovery();
    });
    ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([this] { return m_discovery->cameras().size(); }) == 2; }));
    advance(50 + 100 + 200 + 600);
    ASSERT_TRUE(waitUntil([&] { return !running(); }));
    const auto devices = m_engine.get<QList<QHardwareDeviceData>>([this] { return m_discovery->discoveredDevices(); });
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].address, "127.0.0.1");
    EXPECT_EQ(devices[0].model, "Front door FC-1");
    EXPECT_EQ(devices[0].manufacturer, "Acme");
    EXPECT_TRUE(devices[0].hardwareId.isEmpty());
    ASSERT_EQ(devices[0].parameters.size(), 2);
    EXPECT_EQ(devices[0].parameters[0].name, "XAddrs");
    EXPECT_EQ(devices[0].parameters[0].value, a + " " + b);
    EXPECT_EQ(devices[0].parameters[1].name, "firmware");
    EXPECT_EQ(devices[0].parameters[1].value, "2.5");
    EXPECT_EQ(devices[1].model, "Camera"); // no scopes, and the reply's model is empty
    EXPECT_EQ(devices[1].manufacturer, "Acme");
    EXPECT_EQ(devices[1].parameters[0].value, c);
    QStringList paths;
    for (const QJsonValue& r : m_camera.requests())
        paths << r["path"].toString() + " " + r["headers"].toObject().value("Host").toString();
    paths.sort();
    EXPECT_EQ(paths,
        QStringList({ QStringLiteral("/onvif/device_service 127.0.0.1:%1").arg(m_camera.port()),
            QStringLiteral("/other 127.0.0.1:%1").arg(m_camera.port()) }));
    EXPECT_EQ(texts(),
        QStringList({ "Starting...", "2 devices found. Getting device information...", "Stopped" }));
}

// A refused request logs under the camera's host and port and keeps the scope name, firmware empty.
TEST_F(OnvifDiscovery, RefusedDeviceInformationKeepsScopeName)
{
    m_camera.control({ { "action", "security" }, { "exempt", QJsonArray {} } });
    matches({ QJsonObject { { "xaddrs", "http://127.0.0.1:{http}/onvif/device_service" },
        { "scopes", "onvif://www.onvif.org/hardware/Bar" } } });
    m_engine.run([&] {
        m_discovery->setFirstRepeatDelay(50);
        m_discovery->startDiscovery();
    });
    ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([this] { return m_discovery->cameras().size(); }) == 1; }));
    advance(950);
    ASSERT_TRUE(waitUntil([&] { return !running(); }));
    const auto devices = m_engine.get<QList<QHardwareDeviceData>>([this] { return m_discovery->discoveredDevices(); });
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].model, "Bar");
    EXPECT_EQ(devices[0].manufacturer, "ONVIF");
    EXPECT_EQ(devices[0].parameters.value(1).value, "");
    bool logged = false;
    for (const FakeLog::Line& line : m_log.lines())
        logged |= line.source == "OnvifDiscovery" && line.category == QStringLiteral("127.0.0.1:%1").arg(m_camera.port());
    EXPECT_TRUE(logged);
}

// Answers that relate to another probe are not taken, and a login in an XAddr is never listed.
TEST_F(OnvifDiscovery, OnlyAnswersToOurProbeAndNoLoginInTheList)
{
    const QString plain = QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(m_camera.port());
    const QString login = QStringLiteral("http://admin:pw@127.0.0.1:%1/onvif/device_service").arg(m_camera.port());
    const QString other = QStringLiteral("http://127.0.0.1:%1/other").arg(m_camera.port());
    matches({ QJsonObject { { "xaddrs", other }, { "scopes", "" }, { "relates_to", "uuid:00000000-0000-0000-0000-000000000000" } },
        QJsonObject { { "xaddrs", other }, { "scopes", "" }, { "relates_to", "" } },
        QJsonObject { { "xaddrs", login + " " + other }, { "scopes", "" } } });
    m_engine.run([&] {
        m_discovery->setFirstRepeatDelay(50);
        m_discovery->startDiscovery();
    });
    ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([this] { return m_discovery->cameras().size(); }) == 1; }));
    advance(50 + 100 + 200 + 600);
    ASSERT_TRUE(waitUntil([&] { return !running(); }));
    const auto cameras = m_engine.get<QHash<QString, QOnvifCameraData>>([this] { return m_discovery->cameras(); });
    EXPECT_EQ(cameras.keys(), QStringList { plain });
    EXPECT_EQ(cameras.value(plain).xaddrs, (QStringList { plain, other }));
    const auto devices = m_engine.get<QList<QHardwareDeviceData>>([this] { return m_discovery->discoveredDevices(); });
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].parameters.value(0).value, plain + " " + other);
    EXPECT_FALSE(m_log.contains("pw@"));
}

TEST_F(OnvifDiscovery, RestartCancelsAndForgets)
{
    m_engine.run([&] { m_discovery->cancelDiscovery(); });
    EXPECT_EQ(texts(), QStringList({ "Canceled" }));
    m_engine.run([&] {
        m_discovery->setFirstRepeatDelay(100);
        m_discovery->startDiscovery();
    });
    ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([this] { return m_discovery->cameras().size(); }) == 1; }));
    matches({}, 0);
    m_engine.run([&] { m_discovery->startDiscovery(); });
    EXPECT_EQ(m_engine.get<int>([this] { return m_discovery->cameras().size(); }), 0);
    EXPECT_EQ(texts(), QStringList({ "Canceled", "Starting...", "Canceled", "Starting..." }));
    // The first run's timed steps are gone: the second ends on its own schedule.
    advance(100 + 200 + 400 + 600 + 10000);
    EXPECT_FALSE(running());
}

} // namespace

TEST(OnvifDiscoveryNames, FromScopes)
{
    const QString n = QStringLiteral("onvif://www.onvif.org/name/");
    const QString h = QStringLiteral("onvif://www.onvif.org/hardware/");
    const QList<QPair<QString, QString>> cases {
        { n + "Foo " + h + "Bar", "Foo Bar" },
        { n + "Foo%20Bar " + h + "Bar", "Foo Bar" },
        { h + "Bar", "Bar" },
        { "onvif://www.onvif.org/type/video", "" },
        { n + "Front%20door", "Front door" },
        { n + "A " + n + "B", "A" },
        { "ONVIF://www.onvif.org/name/X", "" }, // case-sensitive
        { n + "%C3%A9t%C3%A9", QString::fromUtf8("\xC3\xA9t\xC3\xA9") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QOnvifNetworkDiscovery::cameraName(c.first), c.second) << c.first.toStdString();
}

// Anyone may answer a probe: a run keeps at most 1024 cameras.
TEST(OnvifDiscoveryLimits, AtMost1024Cameras)
{
    QFakeClockScheduler clock;
    FakeLog log;
    QOnvifNetworkDiscovery discovery(&log, &clock);
    discovery.setProbeMessageId("uuid:1");
    for (int i = 0; i < QOnvifNetworkDiscovery::MaxCameras + 5; ++i) {
        discovery.handleDatagram(QStringLiteral("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                                                "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
                                                "<e:Header><RelatesTo>uuid:1</RelatesTo></e:Header><e:Body>"
                                                "<d:ProbeMatches><d:ProbeMatch><d:XAddrs>http://10.0.%1.%2/onvif"
                                                "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>")
                                     .arg(i / 256)
                                     .arg(i % 256)
                                     .toUtf8());
    }
    EXPECT_EQ(discovery.cameras().size(), QOnvifNetworkDiscovery::MaxCameras);
    EXPECT_EQ(discovery.cameras().value("http://10.0.0.7/onvif").address, "10.0.0.7");
}
