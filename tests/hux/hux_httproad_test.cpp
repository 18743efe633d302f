// The HTTP API of the real program on the colour desk: /api/mjpeg shows each camera in the colours
// ffmpeg decodes from the camera itself, and the RTSP camera plugin's own object takes commands and
// says why it refuses one, a malformed body and an unknown name too; hostile request lines reach
// the program's log file escaped, each on its own line. H.264 High 4:4:4 cameras added with RtspAddCamera
// show their pictures there too, at their own odd sizes.

#include "huxcolourdesk.h"

#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpSocket>

#include <array>

using huxcolourdesk::ColourDesk;

namespace {

// One picture's RGB, as ffmpeg decodes it from url; empty when none came.
QByteArray firstPictureRgb(const QStringList& input)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { "-v", "error" } + input
            + QStringList { "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    if (!ffmpeg.waitForFinished(30000))
        ffmpeg.kill();
    return ffmpeg.readAllStandardOutput();
}

std::array<double, 3> meanRgb(const QByteArray& rgb)
{
    std::array<double, 3> sum { 0, 0, 0 };
    for (int i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[size_t(c)] += uchar(rgb[i + c]);
    const double pixels = qMax(1, rgb.size() / 3);
    for (double& v : sum)
        v /= pixels;
    return sum;
}

QByteArray curlStatusAndBody(int port, const QString& target, const QByteArray& body)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", "5", "-w", "\n%{http_code}", "--data-binary", QString::fromUtf8(body), "-H",
            "Accept: application/json", QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target) });
    if (!curl.waitForFinished(10000))
        curl.kill();
    return curl.readAllStandardOutput();
}

// The answer's status line to a request written as it is (bytes curl would not send).
QByteArray rawStatusLine(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(10000))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
    while (!answer.contains("\r\n") && !deadline.hasExpired()
        && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

// The RTSP camera plugin's configuration of a camera with one stream.
QJsonObject cameraConfig(const QString& uri, int port)
{
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    return { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", uri }, { "port", port }, { "transport", 1 } } }, { "stream2", none },
        { "stream3", none }, { "enabled", true }, { "checkVisibility", false }, { "debugTrace", false },
        { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
}

// One picture of /api/mjpeg for the channel within a minute, as RGB; empty when none came.
QByteArray servedPictureRgb(int port, int channel)
{
    QByteArray served;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (served.isEmpty() && !deadline.hasExpired()) {
        served = firstPictureRgb(
            { "-f", "mpjpeg", "-i", QStringLiteral("http://127.0.0.1:%1/api/mjpeg?channel=%2").arg(port).arg(channel) });
        if (served.isEmpty())
            QThread::msleep(200);
    }
    return served;
}

} // namespace

TEST(HuxHttpRoad, MjpegPicturesKeepTheCamerasColoursAndThePluginObjectTakesCommands)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()
        || QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg, curl";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    ASSERT_TRUE(hux.start(ColourDesk::arguments()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const int port = desk.httpPort();

    for (size_t i = 0; i < huxcolourdesk::cameras().size(); ++i) {
        const huxcolourdesk::Camera& camera = huxcolourdesk::cameras()[i];
        SCOPED_TRACE(camera.name);
        const QByteArray source = firstPictureRgb({ "-rtsp_transport", "tcp", "-i",
            QStringLiteral("rtsp://127.0.0.1:%1/colour/%2/0")
                .arg(desk.rtspPort())
                .arg(QLatin1String(camera.rgb)) });
        ASSERT_FALSE(source.isEmpty());
        const QByteArray served = servedPictureRgb(port, int(i));
        ASSERT_FALSE(served.isEmpty()) << hux.texts().join("\n").toStdString();
        const std::array<double, 3> want = meanRgb(source);
        const std::array<double, 3> got = meanRgb(served);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 4.0) << "component " << c;
    }

    // The plugin's own object takes its command; a body without a field is told which one.
    const QJsonObject config = cameraConfig(QStringLiteral("/colour/ffffff/0"), desk.rtspPort());
    const QByteArray added
        = apiCall(port, QStringLiteral("object.rtsp.camera"), QStringLiteral("RtspAddCamera"),
            QJsonDocument(QJsonObject { { "config", config } }).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(
        QJsonDocument::fromJson(added).object().value("hardwareId").toString().startsWith("rtspcamera."))
        << added.constData();
    QJsonObject lacking = config;
    lacking.remove("address");
    const QByteArray refused = curlStatusAndBody(port, "/api/RtspAddCamera?object=object.rtsp.camera",
        QJsonDocument(QJsonObject { { "config", lacking } }).toJson(QJsonDocument::Compact));
    EXPECT_EQ(refused, QByteArray("Missing field \"config.address\"\r\n\n400"));
    EXPECT_TRUE(hux.texts().join("\n").contains("Missing field \"config.address\""));
    // An address the plugin refuses is answered with the reason.
    QJsonObject url = config;
    url.insert("address", "rtsp://127.0.0.1/colour");
    const QByteArray refusedAddress = curlStatusAndBody(port, "/api/RtspAddCamera?object=object.rtsp.camera",
        QJsonDocument(QJsonObject { { "config", url } }).toJson(QJsonDocument::Compact));
    EXPECT_EQ(refusedAddress,
        QByteArray("Camera address refused: The network address is no host name or IP address.\r\n\n400"));
    QJsonObject empty = config;
    empty.insert("address", "");
    const QByteArray refusedEmpty = curlStatusAndBody(port, "/api/RtspAddCamera?object=object.rtsp.camera",
        QJsonDocument(QJsonObject { { "config", empty } }).toJson(QJsonDocument::Compact));
    EXPECT_EQ(refusedEmpty, QByteArray("Camera address refused: The network address is empty.\r\n\n400"));
    // A malformed body names where its parser stopped, an unknown name names itself.
    EXPECT_EQ(
        curlStatusAndBody(port, "/api/RtspAddCamera?object=object.rtsp.camera", R"({"config":{"address":)"),
        QByteArray("Malformed JSON body at offset 21: unterminated object\r\n\n400"));
    EXPECT_EQ(curlStatusAndBody(port, "/api/NoSuchCommand?object=object.rtsp.camera", "{}"),
        QByteArray("No command or notification named \"NoSuchCommand\"\r\n\n400"));

    // Request lines that would clear a terminal, end a line early or hold a NUL, and a name with a
    // line break of its own: answered, and each logged on its own line with its control characters
    // escaped.
    EXPECT_TRUE(rawStatusLine(port, "GET /\x1b[2J\x1b[31mESCAPED HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 "));
    EXPECT_EQ(
        rawStatusLine(port, "GET /a\rFORGEDCR HTTP/1.1\r\n\r\n"), QByteArray("HTTP/1.1 400 bad request"));
    EXPECT_EQ(rawStatusLine(port, "GET /a" + QByteArray(1, '\0') + "b HTTP/1.1\r\n\r\n"),
        QByteArray("HTTP/1.1 400 bad request"));
    EXPECT_TRUE(
        curlStatusAndBody(port, "/api/No%0A2027-01-01%2000:00:00%20FORGED?object=object.rtsp.camera", "{}")
            .endsWith("\n400"));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("GET /a\\x00b HTTP/1.1")));
    ASSERT_TRUE(hux.waitFor(
        QStringLiteral("No\\n2027-01-01 00:00:00 FORGED refused: No command or notification named "
                       "\"No\\n2027-01-01 00:00:00 FORGED\"")));
    const QStringList texts = hux.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("GET /\\x1b[2J\\x1b[31mESCAPED HTTP/1.1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("GET /a\\rFORGEDCR HTTP/1.1")));
    QFile log(hux.logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    const QRegularExpression head(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} \\| "));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        EXPECT_TRUE(head.match(QString::fromLatin1(line)).hasMatch())
            << "an entry of its own: " << line.constData();
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        for (int k = 0; k + 1 < line.size(); ++k) {
            const uchar b = uchar(line.at(k));
            ASSERT_FALSE((b < 0x20 && b != '\t') || (b >= 0x7f && b <= 0x9f))
                << "byte " << int(b) << " in " << line.constData();
        }
    }

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

// Cameras of H.264 High 4:4:4 (the server's solid 0x3366cc) added through RtspAddCamera at 321x241,
// one pixel and 2047x683 beside a red 4:2:0 camera (the licence's four channels): /api/mjpeg shows
// each one's picture at its size in its colour, and no camera's format is said to be unshowable. The
// colour is the known one, and pictures are taken until one has it: a stream's first pictures may
// lack packets of a large picture sent before the client joined (ffmpeg's own first one too).
TEST(HuxHttpRoad, HighFourFourFourCamerasShowTheirPicturesOnMjpeg)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty()
        || QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg, ffprobe, curl";
    const QList<QPair<QString, QRgb>> mounts { { "/y444/321x241", qRgb(0x33, 0x66, 0xcc) },
        { "/y444/1x1", qRgb(0x33, 0x66, 0xcc) }, { "/y444/2047x683", qRgb(0x33, 0x66, 0xcc) },
        { "/colour/ff0000/0", qRgb(0xff, 0, 0) } };
    RtspTestServer cameras({ "--y444=321x241", "--y444=1x1", "--y444=2047x683", "--colour=ff0000" });
    ASSERT_TRUE(cameras.start()) << cameras.output().constData();
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(top.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), top.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));

    for (const auto& mount : mounts) {
        const QString& uri = mount.first;
        SCOPED_TRACE(uri.toStdString());
        const QByteArray body = QJsonDocument(QJsonObject { { "config", cameraConfig(uri, cameras.port()) } })
                                    .toJson(QJsonDocument::Compact);
        QString id;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        while (id.isEmpty() && !deadline.hasExpired()) {
            id = QJsonDocument::fromJson(apiCall(port, "object.rtsp.camera", "RtspAddCamera", body))
                     .object()
                     .value("hardwareId")
                     .toString();
            if (id.isEmpty())
                QThread::msleep(200);
        }
        ASSERT_TRUE(id.startsWith("rtspcamera.")) << hux.texts().join("\n").toStdString();
        const int channel = videoChannelOnceListed(port, id);
        ASSERT_GE(channel, 0);
        const std::array<double, 3> want { double(qRed(mount.second)), double(qGreen(mount.second)),
            double(qBlue(mount.second)) };
        // The tolerance of the colour checks elsewhere: the encoders' and JPEG's rounding of a solid
        // colour (at 2047x683 the served mean is 5 off where ffmpeg's own decode is 1 off).
        constexpr double tolerance = 8;
        const auto near = [&want](const std::array<double, 3>& got) {
            return std::abs(got[0] - want[0]) <= tolerance && std::abs(got[1] - want[1]) <= tolerance
                && std::abs(got[2] - want[2]) <= tolerance;
        };
        std::array<double, 3> got {};
        QDeadlineTimer showing = hux_test::scaledDeadline(60000);
        do {
            const QByteArray served = servedPictureRgb(port, channel);
            ASSERT_FALSE(served.isEmpty()) << hux.texts().join("\n").toStdString();
            got = meanRgb(served);
        } while (!near(got) && !showing.hasExpired());
        if (uri.startsWith("/y444/")) {
            QSize shown;
            EXPECT_GT(mjpegPictures(port, channel, &shown), 0);
            EXPECT_EQ(QStringLiteral("/y444/%1x%2").arg(shown.width()).arg(shown.height()), uri);
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], tolerance) << "component " << c;
    }
    EXPECT_FALSE(hux.texts().join("\n").contains("cannot be shown")) << hux.texts().join("\n").toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
