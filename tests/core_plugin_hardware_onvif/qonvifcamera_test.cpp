// One ONVIF camera constructed directly against the fake camera: the clock check and setting, the
// configuration requests and capabilities, the published hardware device and its state, the
// stored record, and the whole road to live pictures, device I/O and events.

#include "fakesettings.h"

#include <atomic>
#include "onvifengine.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifcamera.h"
#include "qonvifdeviceevents.h"
#include "qonvifdeviceio.h"
#include "qonvifmediachannels.h"
#include "qonvifmessageparser.h"
#include "qonvifrtspstreammanager.h"
#include "qbinio.h"
#include "auth/qpasswordscramble.h"
#include "qrecordcodec.h"

#include <QtXml/QDomDocument>

using namespace onviftest;

namespace {

const QString kCamera = QStringLiteral("onvif.7");

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_camera.start(true));
        ASSERT_TRUE(m_engine.start());
        // The camera's clock, whole seconds; the local clock is set against it.
        m_cameraTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    }
    void TearDown() override
    {
        if (m_onvif)
            m_engine.run([this] { delete m_onvif; });
        m_onvif = nullptr;
        m_engine.stop();
    }
    void model(const QJsonObject& extra = {})
    {
        QJsonObject m { { "action", "device" },
            { "clock", QJsonObject { { "utc", m_cameraTime.toString(Qt::ISODate) }, { "tz", "CET-1CEST" }, { "dst", "true" } } },
            { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "Acme" }, { "firmware", "1.2" } } },
            { "capabilities",
                QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                    { "media", "http://127.0.0.1:{http}/onvif/media_service" }, { "imaging", "not a url" },
                    { "events", "http://127.0.0.1:{http}/onvif/events_service" }, { "ptz", "" },
                    { "deviceio", "http://127.0.0.1:{http}/onvif/deviceio_service" } } },
            { "protocols", QJsonArray { QJsonArray { "RTSP", true, m_camera.rtspPort() }, QJsonArray { "HTTP", true, 8080 },
                               QJsonArray { "HTTPS", false, 8443 } } },
            { "interfaces", QJsonObject { { "token", "eth7" } } },
            { "video_sources", QJsonArray { "VS1" } },
            { "profiles",
                QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", "/h264" } },
                    QJsonObject { { "token", "P2" }, { "video_source", "VS1" }, { "encoder", "E2" }, { "uri", "/second" } } } },
            { "inputs", QJsonArray { "I1" } }, { "relays", QJsonArray { QJsonObject { { "token", "R1" }, { "mode", "Bistable" } } } },
            { "events", true } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        m_camera.control(m);
    }
    void create(qint64 offsetSeconds)
    {
        const QDateTime local = m_cameraTime.addSecs(offsetSeconds);
        m_engine.run([&] {
            m_onvif = new QOnvifCamera(kCamera, m_engine.app(), m_engine.manager(), m_group.get(), m_engine.scheduler(),
                m_engine.context());
            m_onvif->setClock([local] { return local; });
            QOnvifCameraData data;
            data.address = QStringLiteral("127.0.0.1");
            data.xaddrs = QStringList { m_camera.url() };
            data.login = QStringLiteral("admin");
            data.password = QStringLiteral("secret");
            m_onvif->setCameraData(data);
        });
    }
    void connectCamera()
    {
        m_engine.run([&] { m_onvif->connectDevice(); });
    }
    QHardwareState state() { return m_engine.manager()->hardwareState(kCamera); }
    bool requested(const char* op, int n = 1)
    {
        return waitUntil([&] { return m_camera.bodies(QString::fromLatin1(op)).size() >= n; });
    }
    void settle()
    {
        int last = -1;
        for (int i = 0; i < 100; ++i) {
            const int n = m_camera.requests().size();
            if (n == last)
                return;
            last = n;
            QThread::msleep(300);
        }
    }

    FakeOnvifCamera m_camera;
    Engine m_engine;
    QIfPtr<FakeSettings> m_group { new FakeSettings(QStringLiteral("OnvifDeviceManager")) };
    QOnvifCamera* m_onvif = nullptr;
    QDateTime m_cameraTime;
};

} // namespace

TEST_F(CameraTest, FourSecondsOffConnectsAtOnceAndTheWholeRoadRuns)
{
    model();
    create(4);
    connectCamera();
    ASSERT_TRUE(requested("GetNetworkProtocols"));
    const QStringList checks = m_camera.bodies("GetSystemDateAndTime");
    ASSERT_EQ(checks.size(), 1);
    EXPECT_FALSE(checks[0].contains("UsernameToken")) << "the first time check is unsigned";
    EXPECT_TRUE(m_camera.bodies("SetSystemDateAndTime").isEmpty());
    // The configuration requests go out side by side: each is awaited, none assumed by the others.
    for (const char* op : { "GetNetworkInterfaces", "GetCapabilities", "GetDeviceInformation", "GetNetworkProtocols" }) {
        ASSERT_TRUE(requested(op)) << op;
        EXPECT_TRUE(m_camera.bodies(QString::fromLatin1(op)).value(0).contains("UsernameToken")) << op;
    }

    // Media channels, device I/O and then the events, once the counted lists are in.
    ASSERT_TRUE(requested("CreatePullPointSubscription"));
    ASSERT_TRUE(waitUntil([&] {
        return m_engine.get<bool>([&] {
            QOnvifRtspStreamManager* s = m_onvif->mediaChannels()->streamManager(0);
            return s && s->isStreamStarted(0) && s->isStreamStarted(1);
        });
    }));
    const QString video = m_engine.get<QString>([&] { return m_onvif->mediaChannels()->videoHelper(0)->channelObject(); });
    EXPECT_TRUE(m_engine.picturesArrive(video, 0));
    EXPECT_TRUE(m_engine.picturesArrive(video, 1));
    EXPECT_EQ(m_engine.get<int>([&] { return m_onvif->deviceIO()->inputCount(); }), 1);
    // Video and audio lists arrive twice (sources, then profiles): the count passed 0 once.
    EXPECT_LE(m_engine.get<int>([&] { return m_onvif->pendingLists(); }), 0);
    EXPECT_EQ(m_camera.bodies("CreatePullPointSubscription").size(), 1);
    EXPECT_EQ(state().message, "Device connected");
    EXPECT_FALSE(state().error);

    // Capabilities: a bad URL gives the device address, an empty one leaves the service absent.
    const QStringList services = m_engine.texts([&] { return m_onvif->services(); });
    EXPECT_EQ(services[QOnvifCamera::Imaging], services[QOnvifCamera::Device]);
    EXPECT_TRUE(services[QOnvifCamera::Ptz].isEmpty());
    EXPECT_TRUE(services[QOnvifCamera::Media].endsWith("/onvif/media_service"));
    settle();
    const QOnvifCameraData data = m_engine.get<QOnvifCameraData>([&] { return m_onvif->cameraData(); });
    EXPECT_EQ(data.manufacturer, "Acme");
    EXPECT_TRUE(data.model.isEmpty()) << "a model equal to the manufacturer is emptied";
    EXPECT_EQ(data.firmware, "1.2");
    EXPECT_EQ(data.httpPort, 8080);
    EXPECT_EQ(data.httpsPort, 443) << "a disabled protocol keeps its port";
    EXPECT_EQ(data.rtspPort, m_camera.rtspPort());
    EXPECT_EQ(data.onvifVersion.minor, 40);
    EXPECT_TRUE(data.streamingOptions.hasMulticast);
    EXPECT_FALSE(data.streamingOptions.hasRtpRtspTcp);

    // The burst of changes is published 1500 ms after the last one.
    ASSERT_TRUE(waitUntil([&] { return m_engine.manager()->hardwareDevice(kCamera).httpPort == 8080; }, 5000));
    const QHardwareDeviceData published = m_engine.manager()->hardwareDevice(kCamera);
    EXPECT_EQ(published.manufacturer, "Acme");
    EXPECT_EQ(published.icon, "cctv_camera");
    EXPECT_EQ(published.login, "admin");
    EXPECT_TRUE(published.password.isEmpty()) << "peers read the published device";
    EXPECT_TRUE(published.schema.contains("video")) << published.schema.toStdString();

    // The stored record keeps the password scrambled.
    IfSettings* sub = nullptr;
    ASSERT_TRUE(m_group->subgroup(kCamera, &sub));
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(sub);
    const QByteArray stored = sub->value("cameraData").toByteArray();
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_EQ(QOnvifCamera::decodeCameraData(stored).password, "secret");

    m_engine.run([&] { m_onvif->disconnectDevice(); });
    EXPECT_EQ(state().message, "Device disconnected");
    ASSERT_TRUE(requested("Unsubscribe"));
}

TEST_F(CameraTest, FiveSecondsOffSetsTheCameraClockFirst)
{
    model();
    create(5);
    connectCamera();
    ASSERT_TRUE(requested("SetSystemDateAndTime"));
    ASSERT_TRUE(requested("GetCapabilities"));
    const QString set = m_camera.bodies("SetSystemDateAndTime").value(0);
    const QDateTime want = m_cameraTime.addSecs(6);
    EXPECT_TRUE(set.contains(QStringLiteral("<wsu:Created>%1</wsu:Created>").arg(m_cameraTime.toString(Qt::ISODate))))
        << set.toStdString();
    EXPECT_TRUE(set.contains("<tt:TZ>CET-1CEST</tt:TZ>"));
    EXPECT_TRUE(set.contains("<tds:DaylightSavings>true</tds:DaylightSavings>"));
    EXPECT_TRUE(set.contains(QStringLiteral("<tt:Second>%1</tt:Second>").arg(want.time().second())));
    EXPECT_TRUE(set.contains(QStringLiteral("<tt:Minute>%1</tt:Minute>").arg(want.time().minute())));
    EXPECT_EQ(m_engine.get<qint64>([&] { return m_onvif->timeCheckDelay(); }), QOnvifCamera::RecheckMsec);
    EXPECT_EQ(m_camera.bodies("GetCapabilities").size(), 1);
}

TEST_F(CameraTest, SenderNotAuthorizedRepeatsSignedOnceThenRetriesLater)
{
    model();
    // The camera wants its time check signed.
    m_camera.control({ { "action", "security" }, { "exempt", QJsonArray {} } });
    create(0);
    connectCamera();
    ASSERT_TRUE(requested("GetCapabilities"));
    QStringList checks = m_camera.bodies("GetSystemDateAndTime");
    ASSERT_EQ(checks.size(), 2);
    EXPECT_FALSE(checks[0].contains("UsernameToken"));
    EXPECT_TRUE(checks[1].contains("UsernameToken"));

    // A camera that refuses the signed check as well: a failed check, retried in 60 s, no loop.
    m_engine.run([&] { delete m_onvif; });
    m_onvif = nullptr;
    m_camera.control({ { "action", "reset" } });
    model();
    m_camera.control({ { "action", "security" }, { "exempt", QJsonArray {} } });
    m_camera.control({ { "action", "login" }, { "user", "admin" }, { "password", "other" } });
    create(0);
    connectCamera();
    ASSERT_TRUE(waitUntil([&] { return state().message == "Unable to get the device configuration."; }));
    EXPECT_TRUE(state().error);
    settle();
    EXPECT_EQ(m_camera.bodies("GetSystemDateAndTime").size(), 2);
    EXPECT_EQ(m_engine.get<qint64>([&] { return m_onvif->timeCheckDelay(); }), QOnvifCamera::RetryMsec);
}

TEST_F(CameraTest, WithoutEventsTheSubscriptionNeverStarts)
{
    model({ { "capabilities",
        QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
            { "media", "http://127.0.0.1:{http}/onvif/media_service" } } } });
    create(0);
    connectCamera();
    ASSERT_TRUE(requested("GetStreamUri", 2));
    settle();
    EXPECT_TRUE(m_camera.bodies("CreatePullPointSubscription").isEmpty());
    EXPECT_TRUE(m_camera.bodies("GetDigitalInputs").isEmpty());
    EXPECT_LT(m_engine.get<int>([&] { return m_onvif->pendingLists(); }), 0);
}

TEST_F(CameraTest, AnAddressChangeNeverBlocksTheThread)
{
    model({ { "reboot_needed", true } });
    create(0);
    // Accepted, with a reboot: the first XAddr gets the new host and the camera reconnects in 180 s.
    std::atomic<int> result { -1 };
    m_engine.run([&] { m_onvif->changeAddress(QStringLiteral("127.0.0.1"), [&](bool ok) { result = ok; }); });
    ASSERT_TRUE(waitUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(requested("SystemReboot"));
    EXPECT_EQ(m_engine.get<qint64>([&] { return m_onvif->connectDelay(); }), 180000);
    EXPECT_EQ(state().message, "IP address was changed to 127.0.0.1. Reconnecting in several minutes.");
    const QString body = m_camera.bodies("SetNetworkInterfaces").value(0);
    EXPECT_TRUE(body.contains("<tt:Address>127.0.0.1</tt:Address>") && body.contains(">eth0<")) << body.toStdString();

    // A second camera is served while the first one's answer is held, and the first goes away.
    m_camera.script({ QJsonObject { { "kind", "model" }, { "hold", true }, { "op", "SetNetworkInterfaces" } } });
    result = -1;
    m_engine.run([&] { m_onvif->changeAddress(QStringLiteral("127.0.0.2"), [&](bool ok) { result = ok; }); });
    ASSERT_TRUE(requested("SetNetworkInterfaces", 2));
    QOnvifCamera* second = nullptr;
    m_engine.run([&] {
        second = new QOnvifCamera(QStringLiteral("onvif.8"), m_engine.app(), m_engine.manager(), m_group.get(),
            m_engine.scheduler(), m_engine.context());
        QOnvifCameraData data;
        data.address = QStringLiteral("127.0.0.1");
        data.xaddrs = QStringList { m_camera.url() };
        data.login = QStringLiteral("admin");
        data.password = QStringLiteral("secret");
        second->setCameraData(data);
        second->connectDevice();
    });
    ASSERT_TRUE(waitUntil([&] { return m_engine.manager()->hardwareState(QStringLiteral("onvif.8")).message == "Device connected"; }));
    EXPECT_EQ(result, -1);
    m_engine.run([&] { delete m_onvif; });
    m_onvif = nullptr;
    EXPECT_EQ(result, 0) << "the waiting change completes, refused, when its camera is removed";
    m_camera.control({ { "action", "release" } });
    m_engine.run([&] { delete second; });

    // Silence past the time-out is a refusal too. The held answer is the change's own: a request the
    // removed cameras still had on its way would otherwise take it.
    m_camera.script({ QJsonObject { { "kind", "model" }, { "hold", true }, { "op", "SetNetworkInterfaces" } } });
    create(0);
    result = -1;
    m_engine.run([&] {
        m_onvif->setChangeAddressTimeout(200);
        m_onvif->changeAddress(QStringLiteral("127.0.0.3"), [&](bool ok) { result = ok; });
    });
    ASSERT_TRUE(waitUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state().message, "Unable to change IP address");
    EXPECT_EQ(m_engine.get<qint64>([&] { return m_onvif->connectDelay(); }), 10000);
    m_camera.control({ { "action", "release" } });
}

TEST(OnvifCameraData, TheStoredFormScramblesThePasswordAndReadsPlainOnes)
{
    QOnvifCameraData data;
    data.hardwareId = QStringLiteral("onvif.1");
    data.address = QStringLiteral("10.0.0.1");
    data.password = QStringLiteral("p\u00e4ss");
    const QByteArray stored = QOnvifCamera::encodeCameraData(data);
    EXPECT_FALSE(stored.contains("p"));
    const QOnvifCameraData back = QOnvifCamera::decodeCameraData(stored);
    EXPECT_EQ(back.password, data.password);
    EXPECT_EQ(back.address, data.address);

    // A record stored with its password in the clear still loads.
    QOnvifCameraData plain = data;
    plain.password = QStringLiteral("secret");
    QBinIoWriter writer(binSize(plain));
    ASSERT_TRUE(writer.write(plain));
    EXPECT_EQ(QOnvifCamera::decodeCameraData(writer.bytes()).password, "secret");
    data.password.clear();
    EXPECT_TRUE(QOnvifCamera::decodeCameraData(QOnvifCamera::encodeCameraData(data)).password.isEmpty());
    // A truncated record keeps what it read.
    EXPECT_EQ(QOnvifCamera::decodeCameraData(stored.left(20)).hardwareId.isEmpty(), false);
}

// A record stored before the camera's texts were bounded, with a model of "&" 3,000,000 times (the
// stored form is unchanged): loaded, the texts are cut to a name's bound, so the published device
// and its schema stay small and the start goes on at once.
TEST(OnvifCameraData, AStoredRecordOfAnyLengthIsCutToTheNameBound)
{
    Engine engine;
    ASSERT_TRUE(engine.start());
    const QIfPtr<FakeSettings> group { new FakeSettings(QStringLiteral("OnvifDeviceManager")) };
    QOnvifCameraData data;
    data.hardwareId = kCamera;
    data.address = QStringLiteral("127.0.0.1");
    data.manufacturer = QString(3000000, QLatin1Char('<'));
    data.model = QString(3000000, QLatin1Char('&'));
    data.firmware = QString(15000000, QLatin1Char('1'));
    const QByteArray stored = QOnvifCamera::encodeCameraData(data);
    EXPECT_EQ(QOnvifCamera::decodeCameraData(stored).model, data.model) << "the stored form reads as it was";
    IfSettings* sub = nullptr;
    ASSERT_TRUE(group->subgroup(kCamera, &sub));
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(sub);
    sub->setValue(QStringLiteral("cameraData"), stored);
    QOnvifCamera* camera = nullptr;
    engine.run([&] {
        camera = new QOnvifCamera(
            kCamera, engine.app(), engine.manager(), group.get(), engine.scheduler(), engine.context());
        camera->loadSettings();
    });
    const int name = QOnvifMessageParser::MaxNameChars;
    const QOnvifCameraData loaded = engine.get<QOnvifCameraData>([&] { return camera->cameraData(); });
    EXPECT_EQ(loaded.model, QString(name, QLatin1Char('&')));
    EXPECT_EQ(loaded.manufacturer, QString(name, QLatin1Char('<')));
    EXPECT_EQ(loaded.firmware, QString(name, QLatin1Char('1')));
    const QHardwareDeviceData device
        = engine.get<QHardwareDeviceData>([&] { return camera->hardwareDevice(); });
    EXPECT_EQ(device.model, loaded.model);
    // The name "maker model", escaped, and the rest of the schema.
    EXPECT_LT(device.schema.size(), 8 * 1024) << device.schema.left(200).toStdString();
    QDomDocument schema;
    ASSERT_TRUE(schema.setContent(device.schema));
    EXPECT_EQ(
        schema.documentElement().attribute(QStringLiteral("name")), loaded.manufacturer + " " + loaded.model);
    engine.run([&] { delete camera; });
}

// A camera that takes the time check and never answers, and one whose four configuration answers
// are all unusable: neither reads "Device connected"; both are checked again in 60 s.
TEST_F(CameraTest, SilentOrUnreadableAnswersAreAFailedConfiguration)
{
    const QJsonObject answered { { "kind", "model" } };
    const struct
    {
        const char* name;
        QJsonArray answers;
    } cases[] = {
        { "silent", QJsonArray { QJsonObject { { "hold", true } } } },
        { "unreadable",
            QJsonArray { answered, QJsonObject { { "kind", "nonxml" } }, QJsonObject { { "kind", "deep" }, { "depth", 200000 } },
                QJsonObject { { "kind", "status" }, { "status", 200 }, { "body", "<a><b>cut" } },
                QJsonObject { { "kind", "empty" } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_camera.control({ { "action", "reset" } });
        model();
        m_camera.script(c.answers);
        create(0);
        m_engine.run([&] { m_onvif->setTransferTimeout(300); });
        connectCamera();
        EXPECT_TRUE(waitUntil([&] { return state().message == "Unable to get the device configuration."; }))
            << state().message.toStdString();
        EXPECT_TRUE(state().error);
        EXPECT_EQ(m_engine.get<qint64>([&] { return m_onvif->timeCheckDelay(); }), QOnvifCamera::RetryMsec);
        EXPECT_FALSE(m_engine.get<bool>([&] { return m_onvif->isConnected(); }));
        m_camera.control({ { "action", "release" } });
        m_engine.run([&] {
            delete m_onvif;
            m_onvif = nullptr;
        });
    }
}
