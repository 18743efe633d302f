#include "qonvifservice.h"

#include "fakelog.h"
#include "localhttppost.h"
#include "messagetestkit.h"
#include "onvif/qonvifrecords.h"
#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"
#include "requiretool.h"
#include "threadcall.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The fake camera process on a free port of 127.0.0.1.
class FakeCamera
{
public:
    bool start()
    {
        m_process.start("/usr/bin/python3", { ONVIF_FAKE_CAMERA });
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.waitForReadyRead(20000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                m_port = line.mid(6).toInt();
                return m_port > 0;
            }
        }
        return false;
    }
    ~FakeCamera()
    {
        m_process.closeWriteChannel(); // the camera ends when its input closes
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    QString url(const QString& path = "/onvif/device_service") const
    {
        return QString("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QJsonObject control(const QJsonObject& command) const
    {
        return QJsonDocument::fromJson(
            hux_test::postLocal(m_port, "/_control", QJsonDocument(command).toJson(QJsonDocument::Compact)))
            .object();
    }
    QJsonArray requests() const { return control({ { "action", "requests" } }).value("requests").toArray(); }

private:
    QProcess m_process;
    int m_port = 0;
};

struct Handled
{
    int kind = 0;
    QVariant extra;
    bool failed = false;
    QString response; // local name of the Body's first element
    QString model; // a device information's, at the bound of a name
};

// A service that records what reaches its dispatch.
class RecordingService : public QOnvifService
{
public:
    RecordingService(IfAppLog* log, const Options& options)
        : QOnvifService(log, options)
    {
        // Emitted once the reply is logged too, so a waiting test sees the whole outcome.
        connect(this, &QOnvifService::replyHandled, this, [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            changed.notify_all();
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    QList<Handled> handled;
    int finished = 0;

    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return finished >= count; });
    }

protected:
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply*,
        bool failed, QStringList&) override
    {
        Handled h { kind, extra, failed, parser.value("//SOAP-ENV:Body/*[1]/local-name()", false),
            parser.value(
                "//*:GetDeviceInformationResponse/*:Model", true, QOnvifMessageParser::MaxNameChars) };
        // Read again, as a handler may: the cut is still one line.
        parser.value("//*:GetDeviceInformationResponse/*:Model", true, QOnvifMessageParser::MaxNameChars);
        std::lock_guard<std::mutex> lock(mutex);
        handled << h;
    }
};

// The service lives on its own Qt thread, as on the Qt network thread of the engine.
class OnvifPosting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "curl not installed";
        ASSERT_TRUE(m_camera.start());
        m_context = new QThreadCallTarget;
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    void TearDown() override
    {
        if (!m_context)
            return;
        run([&] {
            delete m_service;
            delete m_context;
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs f on the service's thread and waits for it.
    template <class F> void run(F f)
    {
        m_context->call(f);
    }

    RecordingService* make(QOnvifService::Options options, bool trace = false)
    {
        run([&] {
            delete m_service;
            m_service = new RecordingService(&m_log, options);
            m_service->setAddress("127.0.0.1");
            m_service->creator().setCredentials("admin", "secret");
            m_service->setDebugTrace(trace);
            m_service->connectService();
        });
        return m_service;
    }

    void post(const QByteArray& body, int kind, const QVariant& extra = {},
        const QString& path = "/onvif/device_service")
    {
        const QString url = m_camera.url(path);
        run([&] { m_service->postRequest(body, url, kind, extra); });
    }

    QByteArray systemLog() const { return m_service->creator().getSystemLog("System"); }

    QStringList logTexts() const
    {
        QStringList texts;
        for (const FakeLog::Line& line : m_log.lines())
            texts << line.text;
        return texts;
    }

    FakeCamera m_camera;
    QThread m_thread;
    QThreadCallTarget* m_context = nullptr; // lives on m_thread
    FakeLog m_log;
    RecordingService* m_service = nullptr;
};

} // namespace

TEST_F(OnvifPosting, HeadersTagsAndSignedRequestsAccepted)
{
    struct Row
    {
        QOnvifService::Tagging tagging;
        int kind;
        QVariant extra;
        int expectedKind;
        QVariant expectedExtra;
    };
    const Row rows[] = {
        { QOnvifService::Tagging::ReplyType, 3, "x", 3, {} },
        { QOnvifService::Tagging::ReplyType, 0, {}, 0, {} },
        { QOnvifService::Tagging::ReplyTypeAlways, 0, {}, 0, {} },
        { QOnvifService::Tagging::CmdType, 4, "extra", 4, "extra" },
        { QOnvifService::Tagging::RequestAttribute, 5, 17, 5, 17 },
        { QOnvifService::Tagging::XAddr, 0, {}, 0, m_camera.url() },
    };
    int size = 0;
    for (const Row& row : rows) {
        make({ "OnvifCamera", row.tagging, false, false });
        const QByteArray body = systemLog();
        size = body.size(); // the same for every request: only nonce and digest differ
        post(body, row.kind, row.extra);
        ASSERT_TRUE(m_service->waitFor(1));
        const Handled h = m_service->handled.value(0);
        EXPECT_EQ(h.kind, row.expectedKind);
        EXPECT_EQ(h.extra, row.expectedExtra);
        EXPECT_FALSE(h.failed);
        EXPECT_EQ(h.response, QString("GetSystemLogResponse")); // the camera accepted the signature
        run([&] { delete m_service; });
        m_service = nullptr;
    }
    const QJsonArray requests = m_camera.requests();
    ASSERT_EQ(requests.size(), int(std::size(rows)));
    const QJsonObject headers = requests[0].toObject().value("headers").toObject();
    EXPECT_EQ(headers.value("Content-Type"), QString("application/soap+xml; charset=utf-8"));
    EXPECT_EQ(headers.value("Content-Length").toString().toInt(), size);
    for (const QString& key : headers.keys())
        EXPECT_NE(key.toLower(), QString("soapaction"));
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(OnvifPosting, EveryBuiltRequestIsAcceptedByTheCamera)
{
    make({ "OnvifMediaChannels", QOnvifService::Tagging::CmdType, false, false });
    QOnvifMessageCreator& c = m_service->creator();
    QOnvifVideoEncoder video;
    QOnvifAudioEncoder audio;
    QOnvifSerialPortConfig port;
    const QList<QByteArray> bodies = { c.getSystemLog("System"), c.setNetworkInterfaces("10.1.1.1", "eth0"),
        c.setSystemDateAndTime(QDateTime(), QDateTime::currentDateTimeUtc(), "UTC", "false"),
        c.createPullPointSubscription("x"), c.pullMessages("x", QDomNode(), "PT1S", 1),
        c.eventRequest("tev:GetEventProperties", "x"), c.focusAbsoluteMove("v", 0.5),
        c.focusContinuousMove("v", 1), c.imagingRequest("timg:GetOptions", "v"),
        c.sendReceiveSerialCommand("a", 1, 1, "b"),
        c.serialPortRequest("tmd:GetSerialPortConfiguration", "p"), c.setRelayOutputState("r", true),
        c.setRelayOutputSettings("r", "Bistable", 1, "open"), c.setSerialPortConfiguration(port),
        c.absoluteMovePanTilt("p", 1, 1), c.absoluteMoveZoom("p", 1), c.continuousMovePanTilt("p", 1, 1),
        c.continuousMoveZoom("p", 1), c.relativeMove("p", 1, 1, true), c.getNode("n"), c.getPresets("p"),
        c.getPresetTours("p"), c.gotoPreset("p", "1"), c.setPreset("p", "n"), c.removePreset("p", "1"),
        c.gotoHomePosition("p"), c.setHomePosition("p"), c.operatePresetTour("p", "t", "Start"),
        c.sendAuxiliaryCommand("p", "a"), c.getMediaConfiguration("trt:GetVideoEncoderConfiguration", "v"),
        c.getSnapshotUri("p"), c.getStreamUri("p", "RTP-Unicast", "RTSP"),
        c.setAudioEncoderConfiguration(audio), c.setVideoEncoderConfiguration(video),
        c.getReplayUri("r", "RTP-Unicast", "RTSP"), c.findRecordings("", "", "", 0, 60),
        c.getRecordingSearchResults("s", 1, 0, 0), c.unsubscribe("x", QDomNode()) };
    for (int i = 0; i < bodies.size(); ++i)
        post(bodies[i], i + 1);
    ASSERT_TRUE(m_service->waitFor(bodies.size()));
    for (const Handled& h : m_service->handled) {
        EXPECT_FALSE(h.failed) << h.kind;
        EXPECT_TRUE(h.response.endsWith("Response")) << h.kind << " " << h.response.toStdString();
    }
    EXPECT_TRUE(m_log.lines().isEmpty()) << logTexts().join('\n').toStdString();
}

TEST_F(OnvifPosting, FaultsAreLoggedWithSourceAndAddress)
{
    make({ "OnvifDeviceIO", QOnvifService::Tagging::CmdType, false, false });
    // A wrong password: the camera's own verification refuses the digest.
    m_camera.control({ { "action", "login" }, { "user", "admin" }, { "password", "other" } });
    post(systemLog(), 1);
    ASSERT_TRUE(m_service->waitFor(1));
    EXPECT_TRUE(m_service->handled[0].failed);
    // Scripted faults: SOAP 1.2 gives "%1 %2", SOAP 1.1 gives none; non-XML and empty bodies no
    // information line (non-XML is a warning, see below).
    m_camera.control({ { "action", "login" }, { "user", "admin" }, { "password", "secret" } });
    m_camera.control({ { "action", "script" },
        { "answers",
            QJsonArray { QJsonObject { { "kind", "fault12" }, { "reason", "Busy" }, { "detail", "later" } },
                QJsonObject { { "kind", "fault11" }, { "reason", "old style" } },
                QJsonObject { { "kind", "nonxml" } }, QJsonObject { { "kind", "empty" } } } } });
    for (int i = 0; i < 4; ++i) {
        post(systemLog(), 2 + i);
        ASSERT_TRUE(m_service->waitFor(2 + i));
    }
    QList<FakeLog::Line> lines = m_log.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const FakeLog::Line& l) { return l.warning; }), lines.end());
    ASSERT_EQ(lines.size(), 3) << logTexts().join('\n').toStdString();
    EXPECT_EQ(m_log.warnings().size(), 1);
    for (const FakeLog::Line& line : lines) {
        EXPECT_EQ(line.source, QString("OnvifDeviceIO"));
        EXPECT_EQ(line.category, QString("127.0.0.1"));
    }
    EXPECT_TRUE(lines[0].text.endsWith("\r\nSender not authorized bad digest"))
        << lines[0].text.toStdString();
    EXPECT_TRUE(lines[1].text.endsWith("\r\nBusy later")) << lines[1].text.toStdString();
    EXPECT_FALSE(lines[2].text.contains("old style"));
    EXPECT_FALSE(lines[2].text.contains("\r\n"));
    EXPECT_TRUE(m_service->handled[3].response.isEmpty());
    EXPECT_FALSE(m_service->handled[3].failed);
}

TEST_F(OnvifPosting, FourthChallengeAbortsOnce)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, true, true });
    m_camera.control({ { "action", "http_auth" }, { "mode", "digest" }, { "always_fail", true } });
    post(systemLog(), 1);
    ASSERT_TRUE(m_service->waitFor(1))
        << m_camera.control({ { "action", "stats" } }).value("challenges").toInt()
        << logTexts().join('\n').toStdString();
    EXPECT_TRUE(m_service->handled[0].failed);
    EXPECT_EQ(m_camera.control({ { "action", "stats" } }).value("challenges").toInt(), 4);
    EXPECT_EQ(logTexts().filter("Authentication failed!").size(), 1);

    // The right credentials pass the Digest challenge.
    m_camera.control({ { "action", "http_auth" }, { "mode", "digest" }, { "always_fail", false } });
    m_log.clear();
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, true, true });
    post(systemLog(), 2);
    ASSERT_TRUE(m_service->waitFor(1));
    EXPECT_FALSE(m_service->handled[0].failed);
    EXPECT_EQ(m_service->handled[0].response, QString("GetSystemLogResponse"));
    EXPECT_TRUE(logTexts().filter("Authentication failed!").isEmpty());
}

TEST_F(OnvifPosting, ReplyAfterDisconnectIsReleasedUnparsed)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, false, true });
    m_camera.control(
        { { "action", "script" }, { "answers", QJsonArray { QJsonObject { { "hold", true } } } } });
    post(systemLog(), 1);
    for (int i = 0; i < 2000 && m_camera.control({ { "action", "stats" } }).value("requests").toInt() < 1;
         ++i)
        QThread::yieldCurrentThread();
    run([&] { m_service->disconnectService(); });
    m_camera.control({ { "action", "release" } });
    // A second request on a new manager is the only one handled.
    run([&] { m_service->connectService(); });
    post(systemLog(), 2);
    ASSERT_TRUE(m_service->waitFor(1));
    run([] {}); // let the thread finish whatever it had queued
    EXPECT_EQ(m_service->handled.size(), 1);
    EXPECT_EQ(m_service->handled[0].kind, 2);
    // Without a manager nothing is sent and the precondition is reported.
    run([&] { m_service->disconnectService(); });
    run([&] { EXPECT_EQ(m_service->postRequest(systemLog(), m_camera.url(), 3), nullptr); });
    run([&] { EXPECT_EQ(m_service->postRequest(systemLog(), QString(), 3), nullptr); });
}

TEST_F(OnvifPosting, OversizedReplyIsANetworkError)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, false, true });
    m_camera.control({ { "action", "script" },
        { "answers", QJsonArray { QJsonObject { { "kind", "large" }, { "size", 17 * 1024 * 1024 } } } } });
    post(systemLog(), 1);
    ASSERT_TRUE(m_service->waitFor(1));
    EXPECT_TRUE(m_service->handled[0].failed);
    EXPECT_TRUE(m_service->handled[0].response.isEmpty());
    EXPECT_TRUE(logTexts().join('\n').contains(
        QStringLiteral("Reply from %1 larger than 16777216 bytes").arg(m_camera.url())))
        << logTexts().join('\n').toStdString();
}

// A body that never ends is cut at the cap as its bytes arrive, not when it ends nor when Qt next
// reports progress: the camera sends one byte past the cap and then holds the connection open, so
// that nothing arrives any more (what the kernel's and Qt's buffers take ahead of the reader varies
// with the load and is not measured). The line names the address and the camera.
TEST_F(OnvifPosting, AnEndlessReplyIsCutAtTheCapAsItArrives)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, false, true });
    run([&] { m_service->setCameraName("onvifcamera.3"); });
    m_camera.control({ { "action", "script" },
        { "answers",
            QJsonArray { QJsonObject { { "kind", "endless" }, { "bytes", double(QOnvifService::MaxReplyBytes + 1) } } } } });
    post(systemLog(), 1);
    ASSERT_TRUE(m_service->waitFor(1));
    EXPECT_TRUE(m_service->handled[0].failed);
    EXPECT_TRUE(m_service->handled[0].response.isEmpty());
    EXPECT_TRUE(logTexts().join('\n').contains(
        QStringLiteral("Reply from %1 of camera onvifcamera.3 larger than 16777216 bytes").arg(m_camera.url())))
        << logTexts().join('\n').toStdString();
}

TEST_F(OnvifPosting, TraceIndentsAndMasksSecrets)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, false, true }, true);
    const QByteArray body = systemLog();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(body, false));
    const QString nonce = doc.elementsByTagName("wsse:Nonce").item(0).toElement().text();
    const QString digest = doc.elementsByTagName("wsse:Password").item(0).toElement().text();
    m_camera.control(
        { { "action", "script" }, { "answers", QJsonArray { QJsonObject { { "kind", "nonxml" } } } } });
    post(body, 1);
    ASSERT_TRUE(m_service->waitFor(1));
    QStringList texts;
    for (const FakeLog::Line& line : m_log.lines())
        if (!line.warning)
            texts << line.text;
    ASSERT_EQ(texts.size(), 1) << texts.join('\n').toStdString(); // the request only: non-XML gives no trace
    const QString trace = texts[0];
    EXPECT_TRUE(trace.contains("\n <SOAP-ENV:Header>")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("\n  <wsse:Security>"));
    EXPECT_FALSE(trace.contains(nonce));
    EXPECT_FALSE(trace.contains(digest));
    EXPECT_TRUE(trace.contains(">***</wsse:Nonce>"));
    EXPECT_TRUE(trace.contains("admin"));

    // A password inside a URL is masked too.
    const QString urls = QOnvifService::traceText(
        "<a><u>rtsp://admin:s3cret@10.0.0.1:554/x</u><v>http://10.0.0.2/y</v><w>http://u:@h/</w></a>");
    EXPECT_FALSE(urls.contains("s3cret"));
    EXPECT_TRUE(urls.contains("rtsp://admin:***@10.0.0.1:554/x"));
    EXPECT_TRUE(urls.contains("http://10.0.0.2/y"));
    EXPECT_EQ(QOnvifService::traceText("not xml"), QString());
}

// The trace never loads a body into a recursive parser: a deep one gives no trace at all, a wide
// one a trace cut at its bound, with a password in a URL near the cut still masked.
TEST(OnvifTrace, DeepBodiesGiveNoTraceAndLongOnesAreCut)
{
    for (const int depth : { 65, 1000, 20000, 200000 }) {
        const QByteArray deep = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
        EXPECT_EQ(QOnvifService::traceText(deep), QString()) << depth;
    }
    EXPECT_EQ(QOnvifService::traceText("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), QString());
    const QString kept = QOnvifService::traceText(QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64));
    EXPECT_TRUE(kept.contains("\n" + QString(63, ' ') + "<a/>")) << kept.left(200).toStdString();
    EXPECT_TRUE(kept.startsWith("<a>")) << "no declaration, no empty line, where the body had none";

    const int filler = QOnvifService::MaxTraceChars - 40;
    const QByteArray wide = "<r><f>" + QByteArray(filler, 'x') + "</f><u>rtsp://admin:s3cret@10.0.0.1/x</u>"
        + QByteArray("<w>y</w>").repeated(30000) + "</r>";
    const QString cut = QOnvifService::traceText(wide);
    EXPECT_LE(cut.size(), QOnvifService::MaxTraceChars + 64);
    EXPECT_TRUE(cut.endsWith("[cut at 65536 characters]")) << cut.right(100).toStdString();
    EXPECT_FALSE(cut.contains("s3cret"));
}

// Every reply that cannot be read is one warning naming the service address and the camera;
// fault and empty replies are not unreadable.
TEST_F(OnvifPosting, UnreadableRepliesAreWarnedWithAddressAndCamera)
{
    make({ "OnvifDeviceIO", QOnvifService::Tagging::CmdType, false, false });
    run([&] { m_service->setCameraName("onvifcamera.3"); });
    const struct
    {
        QJsonObject answer;
        const char* reason; // empty: no warning
    } cases[] = {
        { QJsonObject { { "kind", "nonxml" } }, "not well-formed XML" },
        { QJsonObject { { "kind", "deep" }, { "depth", 200000 } }, "nests deeper than 64 levels" },
        { QJsonObject { { "kind", "wide" }, { "attributes", 1000000 } }, "holds more than 256 attributes on one element" },
        { QJsonObject { { "kind", "status" }, { "status", 200 }, { "body", "<a><b>cut" } }, "Premature end of document" },
        { QJsonObject { { "kind", "status" }, { "status", 200 },
              { "body", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>" } },
            "declares a document type" },
        { QJsonObject { { "kind", "fault12" }, { "reason", "Busy" } }, "" },
        { QJsonObject { { "kind", "empty" } }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.answer).toJson(QJsonDocument::Compact).toStdString());
        m_log.clear();
        const int before = m_service->finished;
        m_camera.control({ { "action", "script" }, { "answers", QJsonArray { c.answer } } });
        post(systemLog(), 1, {}, "/onvif/deviceio_service");
        ASSERT_TRUE(m_service->waitFor(before + 1));
        const QList<FakeLog::Line> warnings = m_log.warnings();
        if (*c.reason == 0) {
            EXPECT_TRUE(warnings.isEmpty()) << logTexts().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1) << logTexts().join('\n').toStdString();
        EXPECT_TRUE(warnings[0].text.startsWith(
            QString("Unreadable reply from %1 of camera onvifcamera.3: ").arg(m_camera.url("/onvif/deviceio_service"))))
            << warnings[0].text.toStdString();
        EXPECT_TRUE(warnings[0].text.contains(c.reason)) << warnings[0].text.toStdString();
        EXPECT_EQ(warnings[0].source, QString("OnvifDeviceIO"));
        EXPECT_EQ(warnings[0].category, QString("127.0.0.1"));
    }
}

// A device information whose Model holds "&amp;" 3,000,000 times (15 MB, under the reply cap and
// inside every markup bound) is read cut at the bound of a name, and the cut is the usual warning,
// once per path however often the handler reads it.
TEST_F(OnvifPosting, ATextLongerThanItsBoundIsCutAndWarnedOnce)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, true, true });
    run([&] { m_service->setCameraName("onvifcamera.4"); });
    for (const int repeat : { 3000000, QOnvifMessageParser::MaxNameChars }) {
        SCOPED_TRACE(repeat);
        m_log.clear();
        const int before = m_service->finished;
        m_camera.control({ { "action", "device" },
            { "info",
                QJsonObject { { "manufacturer", "Acme" }, { "model", "&" }, { "model_repeat", repeat } } } });
        post(m_service->creator().simpleRequest(
                 "tds:GetDeviceInformation", { { "tds", QOnvifNs::tds } }, true),
            1);
        ASSERT_TRUE(m_service->waitFor(before + 1));
        EXPECT_EQ(m_service->handled.last().model, QString(QOnvifMessageParser::MaxNameChars, '&'));
        const QList<FakeLog::Line> warnings = m_log.warnings();
        if (repeat == QOnvifMessageParser::MaxNameChars) {
            EXPECT_TRUE(warnings.isEmpty()) << logTexts().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1) << logTexts().join('\n').toStdString();
        EXPECT_EQ(warnings[0].text,
            QString("Unreadable reply from %1 of camera onvifcamera.4: holds a text longer than 256 "
                    "characters at "
                    "//*:GetDeviceInformationResponse/*:Model (cut)")
                .arg(m_camera.url()));
        EXPECT_EQ(warnings[0].source, QString("OnvifCamera"));
    }
}

// A camera whose every Digest challenge says stale=true makes Qt answer by itself, without asking
// the service: the sends are counted all the same, and the fourth challenge ends the request.
TEST_F(OnvifPosting, StaleChallengesCountTowardsTheThreeTries)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, true, true });
    m_camera.control({ { "action", "http_auth" }, { "mode", "digest" }, { "always_fail", true }, { "stale", true } });
    post(systemLog(), 1);
    ASSERT_TRUE(m_service->waitFor(1))
        << m_camera.control({ { "action", "stats" } }).value("challenges").toInt();
    EXPECT_TRUE(m_service->handled[0].failed);
    const int challenges = m_camera.control({ { "action", "stats" } }).value("challenges").toInt();
    EXPECT_GE(challenges, 4);
    EXPECT_LE(challenges, 5);
    EXPECT_EQ(logTexts().filter("Authentication failed!").size(), 1) << logTexts().join('\n').toStdString();
}

// A camera that takes the request and never answers: the transfer time-out ends it as a network
// error, which the service handles like any other; its line names the camera, the address and the
// time waited, not Qt's "Operation canceled".
TEST_F(OnvifPosting, ASilentCameraTimesOut)
{
    make({ "OnvifCamera", QOnvifService::Tagging::ReplyType, false, true });
    EXPECT_EQ(m_service->transferTimeout(), 30000);
    run([&] {
        m_service->setTransferTimeout(200);
        m_service->setCameraName("onvifcamera.3");
    });
    m_camera.control({ { "action", "script" }, { "answers", QJsonArray { QJsonObject { { "hold", true } } } } });
    post(systemLog(), 1);
    const bool ended = m_service->waitFor(1);
    m_camera.control({ { "action", "release" } });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(m_service->handled[0].failed);
    EXPECT_EQ(logTexts().size(), 1);
    EXPECT_EQ(logTexts().value(0),
        QString("No answer from %1 of camera onvifcamera.3 within 200 ms").arg(m_camera.url("/onvif/device_service")))
        << logTexts().join('\n').toStdString();
}
