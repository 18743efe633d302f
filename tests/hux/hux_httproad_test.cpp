// The HTTP API of the real program on the colour desk: /api/mjpeg shows each camera in the colours
// ffmpeg decodes from the camera itself, and the RTSP camera plugin's own object takes commands and
// says why it refuses one.

#include "huxcolourdesk.h"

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
        QByteArray served;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        while (served.isEmpty() && !deadline.hasExpired()) {
            served = firstPictureRgb({ "-f", "mpjpeg", "-i",
                QStringLiteral("http://127.0.0.1:%1/api/mjpeg?channel=%2").arg(port).arg(i) });
            if (served.isEmpty())
                QThread::msleep(200);
        }
        ASSERT_FALSE(served.isEmpty()) << hux.texts().join("\n").toStdString();
        const std::array<double, 3> want = meanRgb(source);
        const std::array<double, 3> got = meanRgb(served);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 4.0) << "component " << c;
    }

    // The plugin's own object takes its command; a body without a field is told which one.
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1",
            QJsonObject { { "uri", "/colour/ffffff/0" }, { "port", desk.rtspPort() }, { "transport", 1 } } },
        { "stream2", none }, { "stream3", none }, { "enabled", true }, { "checkVisibility", false },
        { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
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

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
