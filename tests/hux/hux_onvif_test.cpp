// An ONVIF camera found by the real hux: the fake camera answers WS-Discovery on the multicast group,
// the HTTP API starts the discovery and adds the camera it found through the hardware manager's
// object, and ffprobe reads its pictures as MJPEG; the next run keeps the camera. The test runs itself again in a network namespace of its own
// (loopback only, multicast routed to it), so the probes and the fixed discovery port stay private.

#include "huxtestkit.h"
#include "onvif/qonvifrecords.h"
#include "qbinio.h"
#include "requiretool.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QSize>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kInNamespace = "HUX_ONVIF_TEST_NAMESPACE";
// An address of the namespace outside 127.0.0.0/8: callers from it have no local rights.
const QString kOutside = QStringLiteral("10.25.0.1");
// A range a year ahead: no camera has recorded it, so it waits.
const qint64 kEdgeFrom = QDateTime::currentMSecsSinceEpoch() + 365LL * 24 * 3600000;

// A JSON command to an object of the HTTP API at host:port: the HTTP status (0 when curl failed).
int api(const QString& host, int port, const QString& object, const QString& command, const QJsonObject& body,
    QJsonObject* answer = nullptr)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", "10", "--data-binary", QJsonDocument(body).toJson(QJsonDocument::Compact), "-H",
            "Accept: application/json", "-w", "\n%{http_code}",
            QStringLiteral("http://%1:%2/api/%3?object=%4").arg(host).arg(port).arg(command, object) });
    if (!curl.waitForFinished(20000) || curl.exitCode() != 0)
        return 0;
    const QByteArray out = curl.readAllStandardOutput();
    const int cut = out.lastIndexOf('\n');
    if (answer)
        *answer = QJsonDocument::fromJson(out.left(cut)).object();
    return out.mid(cut + 1).toInt();
}

int local(int port, const QString& object, const QString& command, const QJsonObject& body, QJsonObject* answer = nullptr)
{
    return api(QStringLiteral("127.0.0.1"), port, object, command, body, answer);
}

// The fake ONVIF camera with its RTSP server, answering probes on 239.255.255.250:3702.
class Camera
{
public:
    ~Camera()
    {
        m_process.closeWriteChannel(); // the camera ends when its input closes
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool start(const QStringList& options = { QStringLiteral("--discovery=multicast"), QStringLiteral("--rtsp") })
    {
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList { QStringLiteral(ONVIF_FAKE_CAMERA) } + options);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.canReadLine() || m_process.waitForReadyRead(20000)) {
            if (!m_process.canReadLine())
                continue;
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.value(0) == "READY") {
                m_port = words.value(1).toInt();
                m_rtspPort = words.value(2).toInt();
                return m_port > 0 && (m_rtspPort > 0 || !options.contains(QStringLiteral("--rtsp")));
            }
        }
        return false;
    }
    QString deviceService() const { return QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(m_port); }
    int port() const { return m_port; }
    int rtspPort() const { return m_rtspPort; }
    bool control(const QJsonObject& command, QJsonObject* reply = nullptr) const
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            { "-s", "-X", "POST", "--data-binary", QJsonDocument(command).toJson(QJsonDocument::Compact),
                QStringLiteral("http://127.0.0.1:%1/_control").arg(m_port) });
        if (!curl.waitForFinished(20000) || curl.exitCode() != 0)
            return false;
        if (reply)
            *reply = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
        return true;
    }
    // One video profile on the RTSP server, the clock at now (set again before each run, so the
    // workstation never needs to set it), and device information without a login, as discovery asks.
    bool model() const
    {
        const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
        return control({ { "action", "security" }, { "exempt", QJsonArray { "GetSystemDateAndTime", "GetDeviceInformation" } } })
            && control({ { "action", "device" },
                { "clock",
                    QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } },
                { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "FC-1" }, { "firmware", "2.5" } } },
                { "capabilities",
                    QJsonObject { { "device", http + "device_service" }, { "media", http + "media_service" } } },
                // One protocol, ["RTSP", true, port]: a lone array in braces is copied, not nested, by clang.
                { "protocols", QJsonArray { QJsonValue(QJsonArray { "RTSP", true, m_rtspPort }) } },
                { "video_sources", QJsonArray { "VS1" } },
                { "profiles",
                    QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" },
                        { "uri", "/h264" } } } } });
    }

private:
    QProcess m_process;
    int m_port = 0;
    int m_rtspPort = 0;
};

bool waitUntil(const std::function<bool()>& condition, int msec = 60000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The record OnvifAddCameras is given for the fake camera on 127.0.0.1.
QOnvifCameraData cameraRecord(const Camera& camera)
{
    QOnvifCameraData made;
    made.address = QStringLiteral("127.0.0.1");
    made.xaddrs = QStringList { camera.deviceService() };
    made.manufacturer = QStringLiteral("Acme");
    made.model = QStringLiteral("FC-1");
    made.login = QStringLiteral("admin");
    made.password = QStringLiteral("secret");
    return made;
}

// The ONVIF cameras HardwareDeviceList names, by hardware id.
QHash<QString, QJsonObject> onvifCameras(int port)
{
    QJsonObject reply;
    local(port, "object.hardware", "HardwareDeviceList", {}, &reply);
    QHash<QString, QJsonObject> out;
    for (const QJsonValue& value : reply.value("hardwareDeviceList").toArray())
        if (value.toObject().value("hardwareId").toString().startsWith("onvifcamera."))
            out.insert(value.toObject().value("hardwareId").toString(), value.toObject());
    return out;
}

// Adds the camera through OnvifAddCameras once the API answers: its hardware id, empty on failure.
QString addCamera(int port, const QOnvifCameraData& made)
{
    QHash<QString, QJsonObject> cameras;
    const bool added = waitUntil([&] {
        return local(
                   port, "object.hardware", "OnvifAddCameras", { { "cameras", QJsonArray { toJson(made) } } })
            == 200;
    }) && waitUntil([&] { return !(cameras = onvifCameras(port)).isEmpty(); });
    return added ? cameras.keys().value(0) : QString();
}

// The first video device channel of a hardware device; -1 while it has none.
int videoChannel(int port, const QString& hardwareId)
{
    QJsonObject reply;
    local(port, "object.hardware", "HardwareChannelList", {}, &reply);
    for (const QJsonValue& value : reply.value("channelList").toArray()) {
        const QJsonObject c = value.toObject();
        if (c.value("channelType").toString() == "video" && c.value("hardwareId").toString() == hardwareId)
            return c.value("deviceChannel").toInt();
    }
    return -1;
}

QString parameter(const QJsonObject& device, const QString& name)
{
    for (const QJsonValue& p : device.value("parameters").toArray())
        if (p.toObject().value("name").toString() == name)
            return p.toObject().value("value").toString();
    return QString();
}

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Loopback up with multicast, the group routed to it, and a second address for callers without rights.
bool setUpNamespace()
{
    return run("ip", { "link", "set", "lo", "up" }) && run("ip", { "link", "set", "lo", "multicast", "on" })
        && run("ip", { "route", "add", "239.0.0.0/8", "dev", "lo" })
        && run("ip", { "addr", "add", kOutside + "/32", "dev", "lo" });
}

// The ranges waiting on edge-recording playback channel 0, as "from-to state" texts; empty on failure.
QStringList waitingRanges(int port)
{
    QJsonObject reply;
    if (local(port, "object.onvif.edgeRecording", "OnvifGetScheduledPlaybacks", { { "playbackChannel", 0 } }, &reply)
        != 200)
        return {};
    QStringList out;
    for (const QJsonValue& v : reply.value("playbacks").toArray()) {
        const QJsonObject options = v.toObject().value("options").toObject();
        out << QStringLiteral("%1-%2 %3")
                   .arg(qint64(options.value("from").toDouble()))
                   .arg(qint64(options.value("to").toDouble()))
                   .arg(v.toObject().value("state").toString());
    }
    return out;
}

// The body of the test, inside the namespace.
void discoveredCameraStreamsAndComesBack()
{
    ASSERT_TRUE(setUpNamespace());
    Camera camera;
    ASSERT_TRUE(camera.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    QString hardwareId;
    int channel = -1;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(camera.model());
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        if (round == 0) {
            const QJsonObject network { { "categoryId", "NetworkCamera" } };
            ASSERT_TRUE(waitUntil([&] { return local(port, "object.hardware", "HardwareDiscoveryStart", network) == 200; }));
            QJsonObject data;
            ASSERT_TRUE(waitUntil([&] {
                return local(port, "object.hardware", "HardwareDiscoveryData", network, &data) == 200
                    && !data.value("running").toBool(true);
            }));
            const QJsonArray found = data.value("discoveredHardware").toArray();
            ASSERT_EQ(found.size(), 1) << QJsonDocument(data).toJson().toStdString();
            const QJsonObject entry = found.at(0).toObject();
            EXPECT_EQ(entry.value("address").toString(), "127.0.0.1");
            EXPECT_EQ(entry.value("manufacturer").toString(), "Acme");
            EXPECT_EQ(parameter(entry, "firmware"), "2.5");
            EXPECT_EQ(parameter(entry, "XAddrs"), camera.deviceService());
            // The probes that reached the group were well formed, all of one run.
            QJsonObject probes;
            ASSERT_TRUE(camera.control({ { "action", "probes" } }, &probes));
            QSet<QString> runs;
            for (const QJsonValue& p : probes.value("probes").toArray()) {
                EXPECT_TRUE(p.toObject().value("problems").toArray().isEmpty())
                    << QJsonDocument(p.toObject()).toJson().toStdString();
                runs.insert(p.toObject().value("message_id").toString());
            }
            EXPECT_GE(probes.value("probes").toArray().size(), 4);
            EXPECT_EQ(runs.size(), 1);

            // The state texts of the hardware, as they happen.
            QProcess monitor;
            monitor.start("curl", { "-s", "-N", "--max-time", "60",
                                      QStringLiteral("http://127.0.0.1:%1/api/monitor?object=object.hardware").arg(port) });
            ASSERT_TRUE(monitor.waitForStarted(10000));
            QOnvifCameraData made;
            made.address = entry.value("address").toString();
            made.xaddrs = parameter(entry, "XAddrs").split(' ');
            made.manufacturer = entry.value("manufacturer").toString();
            made.model = entry.value("model").toString();
            made.firmware = parameter(entry, "firmware");
            made.login = QStringLiteral("admin");
            made.password = QStringLiteral("secret");
            const QJsonObject record = toJson(made);
            QJsonObject added;
            ASSERT_EQ(local(port, "object.hardware", "OnvifAddCameras", { { "cameras", QJsonArray { record } } }, &added),
                200);
            QHash<QString, QJsonObject> cameras;
            ASSERT_TRUE(waitUntil([&] { return !(cameras = onvifCameras(port)).isEmpty(); }));
            ASSERT_EQ(cameras.size(), 1);
            hardwareId = cameras.keys().value(0);
            // Anyone who lists the devices reads the login, never the password.
            EXPECT_EQ(cameras.value(hardwareId).value("login").toString(), "admin");
            EXPECT_TRUE(cameras.value(hardwareId).value("password").toString().isEmpty());
            // The discovery entry now names the camera made from it.
            ASSERT_EQ(local(port, "object.hardware", "HardwareDiscoveryData", network, &data), 200);
            EXPECT_EQ(data.value("discoveredHardware").toArray().at(0).toObject().value("hardwareId").toString(), hardwareId);
            ASSERT_TRUE(waitUntil([&] { return (channel = videoChannel(port, hardwareId)) >= 0; }));
            QByteArray states;
            EXPECT_TRUE(waitUntil([&] {
                monitor.waitForReadyRead(100);
                states += monitor.readAllStandardOutput();
                return states.contains("Device connected");
            })) << states.toStdString();
            monitor.kill();
            monitor.waitForFinished(10000);

            // A caller without rights (not from 127.0.0.0/8) is refused the record.
            EXPECT_EQ(api(kOutside, port, "object.hardware", "OnvifGetCameraData", { { "hardwareId", hardwareId } }),
                403);
            // The administrator gets it, without the password.
            QJsonObject got;
            ASSERT_EQ(local(port, "object.hardware", "OnvifGetCameraData", { { "hardwareId", hardwareId } }, &got),
                200);
            EXPECT_EQ(got.value("cameraData").toObject().value("login").toString(), "admin");
            EXPECT_TRUE(got.value("cameraData").toObject().value("password").toString().isEmpty());

            // Edge recordings: a range the camera has not recorded yet waits on playback channel 0,
            // and stays across the restart. A caller without the right is refused the recordings.
            const QJsonObject edgeCamera { { "address", "127.0.0.1" }, { "login", "admin" }, { "password", "secret" },
                { "playbackChannel", 0 }, { "httpPort", camera.port() }, { "rtspPort", camera.rtspPort() } };
            const QJsonObject options { { "from", double(kEdgeFrom) }, { "to", double(kEdgeFrom + 60000) },
                { "rateControl", true }, { "intraOnly", false }, { "reversePlayback", false }, { "immediate", false } };
            EXPECT_EQ(local(port, "object.onvif.edgeRecording", "OnvifStartPlayback",
                          { { "channelInfo", edgeCamera }, { "options", options }, { "debugTrace", false } }),
                200);
            EXPECT_EQ(waitingRanges(port), QStringList { QStringLiteral("%1-%2 Waiting...").arg(kEdgeFrom).arg(kEdgeFrom + 60000) });
            EXPECT_EQ(local(port, "object.onvif.edgeRecording", "OnvifGetRecordings", { { "playbackChannel", 0 } }), 200);
            EXPECT_EQ(api(kOutside, port, "object.onvif.edgeRecording", "OnvifGetRecordings", { { "playbackChannel", 0 } }),
                403);
        } else {
            const QStringList waiting { QStringLiteral("%1-%2 Waiting...").arg(kEdgeFrom).arg(kEdgeFrom + 60000) };
            EXPECT_TRUE(waitUntil([&] { return waitingRanges(port) == waiting; })) << waitingRanges(port).join(' ').toStdString();
            QHash<QString, QJsonObject> cameras;
            ASSERT_TRUE(waitUntil([&] { return !(cameras = onvifCameras(port)).isEmpty(); }));
            EXPECT_EQ(cameras.keys(), QStringList { hardwareId });
            int again = -1;
            ASSERT_TRUE(waitUntil([&] { return (again = videoChannel(port, hardwareId)) >= 0; }));
            EXPECT_EQ(again, channel);
        }
        QSize size;
        int pictures = 0;
        // The stream starts once the camera's configuration is read: ask until pictures come.
        waitUntil([&] { return (pictures = mjpegPictures(port, channel, &size)) >= 25; }, 90000);
        EXPECT_GE(pictures, 25);
        EXPECT_EQ(size, QSize(320, 240));
        hux.signal(SIGTERM);
        EXPECT_TRUE(hux.finish() && hux.process().exitStatus() == QProcess::NormalExit && hux.process().exitCode() == 0);
        if (round == 0) {
            // The refusal is the command's own status 4, not the HTTP layer's.
            const QStringList answers = hux.texts().filter(QStringLiteral("`OnvifGetCameraData`"));
            EXPECT_EQ(answers.filter(QStringLiteral("Permission denied!")).size(), 1) << answers.join('\n').toStdString();
        }
    }
    for (const char* file : { "OnvifDeviceManager.ini", "OnvifEdgeRecordingManager.ini" })
        EXPECT_EQ(QFile::permissions(dir.path() + "/settings/core/local/local/" + file) & 0x0777,
            QFileDevice::ReadUser | QFileDevice::WriteUser)
            << file;
}

// A camera whose subscription answer nests its reference parameters 200000 levels deep, with the
// camera's debug trace on: the answer is refused with a warning, and the program runs on.
void deepSubscriptionAnswerIsRefused()
{
    Camera camera;
    ASSERT_TRUE(camera.start({}));
    const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
    ASSERT_TRUE(camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetSystemDateAndTime" } } }));
    ASSERT_TRUE(camera.control({ { "action", "device" },
        { "clock", QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } },
        { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "FC-1" }, { "firmware", "2.5" } } },
        { "capabilities",
            QJsonObject { { "device", http + "device_service" }, { "media", http + "media_service" },
                { "events", http + "events_service" }, { "deviceio", http + "deviceio_service" } } },
        { "video_sources", QJsonArray { "VS1" } },
        { "profiles",
            QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", "/h264" } } } },
        { "inputs", QJsonArray { "I1" } }, { "relays", QJsonArray { QJsonObject { { "token", "R1" }, { "mode", "Bistable" } } } },
        { "events", true }, { "deep_reference", 200000 } }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    const QOnvifCameraData made = cameraRecord(camera);
    const auto subscriptions = [&] {
        QJsonObject requests;
        camera.control({ { "action", "requests" } }, &requests);
        int n = 0;
        for (const QJsonValue& r : requests.value("requests").toArray())
            n += r.toObject().value("body").toString().contains("CreatePullPointSubscription") ? 1 : 0;
        return n;
    };
    QString hardwareId;
    // The second run starts with the camera stored and its trace on.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        const int before = subscriptions();
        if (round == 0) {
            hardwareId = addCamera(port, made);
            ASSERT_FALSE(hardwareId.isEmpty());
            EXPECT_EQ(local(port, "object.hardware", "OnvifSetDebugTrace", { { "hardwareId", hardwareId }, { "trace", true } }),
                200);
        }
        ASSERT_TRUE(waitUntil([&] { return subscriptions() > before; }, 120000));
        EXPECT_TRUE(hux.waitFor(QStringLiteral("Unreadable reply from http://127.0.0.1:%1/onvif/events_service of camera %2: "
                                               "nests deeper than 64 levels")
                                    .arg(camera.port())
                                    .arg(hardwareId),
            60000))
            << hux.runTexts().filter("Onvif").join('\n').toStdString();
        if (round == 1) {
            EXPECT_FALSE(hux.runTexts().filter("<tds:GetSystemDateAndTime").isEmpty()) << "the trace is on from the start";
        }
        EXPECT_EQ(hux.process().state(), QProcess::Running);
        EXPECT_EQ(local(port, "object.hardware", "HardwareDeviceList", {}), 200);
        hux.signal(SIGTERM);
        EXPECT_TRUE(hux.finish() && hux.process().exitStatus() == QProcess::NormalExit && hux.process().exitCode() == 0);
    }
}

// A camera whose device information holds a Model with a million attributes (11.9 MB, under the
// cap) at every ask: each answer is refused at once with a warning, the engine still answers, and
// SIGTERM ends the program within its bound while the camera goes on answering so.
void wideDeviceAnswerIsRefused()
{
    Camera camera;
    ASSERT_TRUE(camera.start({}));
    const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
    ASSERT_TRUE(camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetSystemDateAndTime" } } }));
    ASSERT_TRUE(camera.control({ { "action", "device" },
        { "clock", QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } },
        { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "FC-1" }, { "firmware", "2.5" } } },
        { "capabilities", QJsonObject { { "device", http + "device_service" }, { "media", http + "media_service" } } },
        { "video_sources", QJsonArray { "VS1" } },
        { "profiles",
            QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", "/h264" } } } } }));
    QJsonArray wide;
    for (int i = 0; i < 20; ++i)
        wide << QJsonObject { { "kind", "wide" }, { "attributes", 1000000 }, { "op", "GetDeviceInformation" } };
    ASSERT_TRUE(camera.control({ { "action", "script" }, { "answers", wide } }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    const QOnvifCameraData made = cameraRecord(camera);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    const QString hardwareId = addCamera(port, made);
    ASSERT_FALSE(hardwareId.isEmpty());
    EXPECT_TRUE(hux.waitFor(QStringLiteral("Unreadable reply from http://127.0.0.1:%1/onvif/device_service of camera %2: "
                                           "holds more than 256 attributes on one element")
                                .arg(camera.port())
                                .arg(hardwareId),
        60000))
        << hux.runTexts().filter("Onvif").join('\n').toStdString();
    // The network thread is free: another command it answers comes back.
    EXPECT_EQ(local(port, "object.hardware", "OnvifGetCameraData", { { "hardwareId", hardwareId } }), 200);
    EXPECT_EQ(hux.process().state(), QProcess::Running);
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish() && hux.process().exitStatus() == QProcess::NormalExit && hux.process().exitCode() == 0);
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("is hunged")).isEmpty()) << hux.runTexts().filter("hunged").join('\n').toStdString();
}

// A camera whose device information holds a Model of "&amp;" 3,000,000 times (15 MB, under the
// cap and inside every markup bound) at every ask: the model is cut to a name's bound with the usual
// warning, the network thread goes on answering, and SIGTERM ends the program within its bound. The
// next start reads a record stored with the whole model, as the program stored it before the
// bound: it answers at once, with the model cut again.
void denseDeviceInformationIsCut()
{
    Camera camera;
    ASSERT_TRUE(camera.start({}));
    const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
    const int name = 256;
    const QString dense(3000000, QLatin1Char('&'));
    ASSERT_TRUE(camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetSystemDateAndTime" } } }));
    ASSERT_TRUE(camera.control({ { "action", "device" },
        { "clock", QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } },
        { "info",
            QJsonObject { { "manufacturer", "Acme" }, { "model", "&" }, { "model_repeat", dense.size() }, { "firmware", "2.5" } } },
        { "capabilities", QJsonObject { { "device", http + "device_service" }, { "media", http + "media_service" } } },
        { "video_sources", QJsonArray { "VS1" } },
        { "profiles",
            QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", "/h264" } } } } }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    const QOnvifCameraData made = cameraRecord(camera);
    const QString stored = dir.path() + "/settings/core/local/local/OnvifDeviceManager.ini";
    QString hardwareId;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        if (round == 0) {
            hardwareId = addCamera(port, made);
            ASSERT_FALSE(hardwareId.isEmpty());
        } else {
            // Answered at once: the stored model is cut before anything is written of it.
            QJsonObject got;
            ASSERT_TRUE(waitUntil([&] {
                return local(port, "object.hardware", "OnvifGetCameraData", { { "hardwareId", hardwareId } }, &got) == 200;
            }));
            EXPECT_EQ(got.value("cameraData").toObject().value("model").toString(), QString(name, QLatin1Char('&')));
        }
        EXPECT_TRUE(hux.waitFor(QStringLiteral("Unreadable reply from http://127.0.0.1:%1/onvif/device_service of camera %2: "
                                               "holds a text longer than %3 characters at "
                                               "//*:GetDeviceInformationResponse/*:Model (cut)")
                                    .arg(camera.port())
                                    .arg(hardwareId)
                                    .arg(name),
            60000))
            << hux.runTexts().filter("Onvif").join('\n').toStdString();
        // The network thread is free: another command it answers comes back, with the model cut.
        QJsonObject got;
        EXPECT_EQ(local(port, "object.hardware", "OnvifGetCameraData", { { "hardwareId", hardwareId } }, &got), 200);
        EXPECT_EQ(got.value("cameraData").toObject().value("model").toString(), QString(name, QLatin1Char('&')));
        EXPECT_TRUE(waitUntil([&] {
            return onvifCameras(port).value(hardwareId).value("model").toString() == QString(name, QLatin1Char('&'));
        })) << QJsonDocument(onvifCameras(port).value(hardwareId)).toJson().left(400).toStdString();
        EXPECT_EQ(hux.process().state(), QProcess::Running);
        hux.signal(SIGTERM);
        EXPECT_TRUE(hux.finish() && hux.process().exitStatus() == QProcess::NormalExit && hux.process().exitCode() == 0);
        EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("is hunged")).isEmpty())
            << hux.runTexts().filter("hunged").join('\n').toStdString();
        EXPECT_LT(QFileInfo(stored).size(), 64 * 1024) << "the stored record holds the cut model";
        if (round == 0) {
            // The record as the program stored it before the bound: the whole model, in the same form.
            QSettings ini(stored, QSettings::IniFormat);
            const QString key = "OnvifDeviceManager." + hardwareId + "/cameraData";
            QOnvifCameraData record;
            const QByteArray bytes = ini.value(key).toByteArray();
            ASSERT_FALSE(bytes.isEmpty()) << ini.allKeys().join(' ').toStdString();
            QBinIoReader reader(bytes);
            ASSERT_TRUE(reader.read(record));
            ASSERT_EQ(record.model, QString(name, QLatin1Char('&')));
            record.model = dense;
            QBinIoWriter writer(binSize(record));
            ASSERT_TRUE(writer.write(record));
            ini.setValue(key, writer.bytes());
            ini.sync();
            ASSERT_EQ(ini.status(), QSettings::NoError);
            ASSERT_GT(QFileInfo(stored).size(), dense.size());
        }
    }
}

} // namespace

TEST(HuxOnvif, ADenseDeviceInformationIsCutAndTheNextStartAnswersAtOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is missing";
    denseDeviceInformationIsCut();
}

TEST(HuxOnvif, ADeepSubscriptionAnswerLeavesTheProgramRunning)
{
    for (const char* tool : { "curl" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is missing";
    deepSubscriptionAnswerIsRefused();
}

TEST(HuxOnvif, AWideDeviceAnswerIsRefusedAndTheProgramEndsAtOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is missing";
    wideDeviceAnswerIsRefused();
}

TEST(HuxOnvif, ADiscoveredCameraStreamsAndComesBackInTheNextRun)
{
    if (qEnvironmentVariableIsSet(kInNamespace)) {
        discoveredCameraStreamsAndComesBack();
        return;
    }
    for (const char* tool : { "unshare", "ip", "curl", "ffprobe" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is missing";
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QProcess::execute("unshare", { "--net", "--map-root-user", "true" }) != 0)
        HUX_SKIP_WITHOUT_TOOL() << "no network namespace may be made here";
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInNamespace, "1");
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare",
        { "--net", "--map-root-user", QCoreApplication::applicationFilePath(),
            "--gtest_filter=HuxOnvif.ADiscoveredCameraStreamsAndComesBackInTheNextRun" });
    ASSERT_TRUE(inner.waitForStarted(10000));
    const bool ended = inner.waitForFinished(600000);
    const QByteArray output = inner.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
