// The camera plugins' road in the real program: the administrator adds an ONVIF camera found by the
// discovery and an RTSP camera by its URL through "Add device ..." of the hardware manager, sees
// their pictures (the RTSP form's refusal of a URL as its address answered first, the form open with
// its input), applies "Dual stream" on the ONVIF camera's video channel page, and finds both
// cameras back after a restart. The fake ONVIF camera answers WS-Discovery on the multicast group,
// so the test runs itself again in a network namespace of its own (loopback only, the group routed
// to it), like the ONVIF road.
#include "childprocess.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const char* const kInNamespace = "HUX_CAMERAS_ROAD_NAMESPACE";

bool click(const QString& display, QPoint at, int count = 1)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "--repeat",
            QString::number(count), "1", "sleep", "0.7" });
}

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

bool setUpNamespace()
{
    return run("ip", { "link", "set", "lo", "up" }) && run("ip", { "link", "set", "lo", "multicast", "on" })
        && run("ip", { "route", "add", "239.0.0.0/8", "dev", "lo" });
}

// The fake ONVIF camera: its first profile streams the desk's solid colour, its second its own
// "/second", whose SETUP requests it records.
class OnvifCamera
{
public:
    ~OnvifCamera()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool start()
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(ONVIF_FAKE_CAMERA), QStringLiteral("--discovery=multicast"),
                QStringLiteral("--rtsp") });
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.canReadLine() || m_process.waitForReadyRead(20000)) {
            if (!m_process.canReadLine())
                continue;
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.value(0) == "READY") {
                m_port = words.value(1).toInt();
                return m_port > 0 && words.value(2).toInt() > 0;
            }
        }
        return false;
    }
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
    bool model(const QString& colourUrl) const
    {
        const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
        const QJsonObject encoder { { "encoding", "H264" }, { "width", 320 }, { "height", 240 },
            { "rate", 25 } };
        return control({ { "action", "login" }, { "user", "admin" }, { "password", "secret" } })
            && control({ { "action", "security" },
                { "exempt", QJsonArray { "GetSystemDateAndTime", "GetDeviceInformation" } } })
            && control({ { "action", "device" },
                { "clock",
                    QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
                        { "tz", "UTC0" } } },
                { "info",
                    QJsonObject { { "manufacturer", "Acme" }, { "model", "FC-1" }, { "firmware", "2.5" } } },
                { "capabilities",
                    QJsonObject {
                        { "device", http + "device_service" }, { "media", http + "media_service" } } },
                { "protocols", QJsonArray { QJsonValue(QJsonArray { "RTSP", true, 554 }) } },
                { "video_sources", QJsonArray { "VS1" } },
                { "encoders", QJsonObject { { "E1", encoder }, { "E2", encoder } } },
                { "profiles",
                    QJsonArray { QJsonObject { { "token", "P1" }, { "name", "Main" },
                                     { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", colourUrl } },
                        QJsonObject { { "token", "P2" }, { "name", "Sub" }, { "video_source", "VS1" },
                            { "encoder", "E2" }, { "uri", "/second" } } } } });
    }
    // The paths of the SETUP requests the camera's own RTSP server took.
    QStringList setups() const
    {
        QJsonObject reply;
        control({ { "action", "rtsp" } }, &reply);
        QStringList paths;
        for (const QJsonValue& r : reply.value("rtsp").toArray())
            if (r.toObject().value("method").toString() == "SETUP")
                paths << r.toObject().value("path").toString();
        return paths;
    }

private:
    ChildProcess m_process;
    int m_port = 0;
};

// The mean colour of the first picture of device channel n's MJPEG over the HTTP API; black when none came.
QRgb mjpegColour(int port, int n)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-f", "mpjpeg", "-i",
            QStringLiteral("http://127.0.0.1:%1/api/mjpeg?channel=%2").arg(port).arg(n), "-frames:v", "1",
            "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    if (!ffmpeg.waitForFinished(30000))
        ffmpeg.kill();
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    return rgb.size() == 3 ? qRgb(uchar(rgb[0]), uchar(rgb[1]), uchar(rgb[2])) : qRgb(0, 0, 0);
}

bool waitForMjpegColour(int port, int channel, QRgb wanted, QRgb* seen, int msec = 60000)
{
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(msec); !deadline.hasExpired();) {
        *seen = mjpegColour(port, channel);
        if (huxcolourdesk::nearColour(*seen, wanted, 16))
            return true;
        QThread::msleep(300);
    }
    return false;
}

// The devices of the hardware manager by hardware id, and the video channel of one.
QHash<QString, QJsonObject> devices(int port)
{
    QByteArray body;
    apiStatus(QStringLiteral("127.0.0.1"), port, "object.hardware", "HardwareDeviceList", "{}", &body);
    QHash<QString, QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("hardwareDeviceList").toArray())
        out.insert(v.toObject().value("hardwareId").toString(), v.toObject());
    return out;
}

int videoChannel(int port, const QString& hardwareId)
{
    QByteArray body;
    apiStatus(QStringLiteral("127.0.0.1"), port, "object.hardware", "HardwareChannelList", "{}", &body);
    for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("channelList").toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value("channelType").toString() == "video" && c.value("hardwareId").toString() == hardwareId
            && c.value("hardwareChannel").toInt() == 0)
            return c.value("deviceChannel").toInt();
    }
    return -1;
}

QString firstWithPrefix(const QHash<QString, QJsonObject>& list, const QString& prefix)
{
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        if (it.key().startsWith(prefix))
            return it.key();
    return QString();
}

bool waitUntilTrue(const std::function<bool()>& condition, int msec = 60000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

// The device list's grey header across the page.
bool showsDeviceList(const QImage& shot)
{
    return huxcolourdesk::nearColour(shot.pixel(380, 83), qRgb(105, 105, 105), 4)
        && huxcolourdesk::nearColour(shot.pixel(1860, 83), qRgb(105, 105, 105), 4);
}

// The configuration tree's "I/O boards & other hardware" under "Hardware configuration", and the
// first two cameras under "Video" below it (their rows begin with their channel numbers).
const huxconfigtree::RowText kHardwareRow("I/O boards & other hardware");
const huxconfigtree::RowText kFirstCameraRow = huxconfigtree::RowText::startingWith("C1");
const huxconfigtree::RowText kSecondCameraRow = huxconfigtree::RowText::startingWith("C2");

// Configuration, administrator mode, then "I/O boards & other hardware": the device list's page.
bool openDeviceList(const QString& display, const WindowManagerProcess& openbox, QImage* shot)
{
    if (!click(display, { 928, 17 }) || !hand::chooseFromMenu(display, { 1775, 26 }, { 1779, 38 }))
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!huxconfigtree::chooseRow(display, openbox, kHardwareRow))
            continue;
        QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
        do {
            *shot = openbox.screenshot();
            if (showsDeviceList(*shot))
                return true;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
    }
    return false;
}

// "Add device ...", the network cameras' category, the type in row `type` of the second page.
bool openAddView(const QString& display, const WindowManagerProcess& openbox, const QString& keep, int type)
{
    if (!click(display, { 1643, 1013 }) || !hand::waitForWindow(display, "Add a new device", 10000))
        return false;
    QThread::msleep(500);
    if (!xdotool(display, { "key", "Return", "sleep", "1" }))
        return false;
    openbox.screenshot().save(keep + QStringLiteral("/wizard-types-%1.png").arg(type));
    if (!click(display, { 840, 472 + 20 * type }) || !xdotool(display, { "key", "Return", "sleep", "1" }))
        return false;
    return hand::waitForWindow(display, "Add new", 10000);
}

void camerasAreAddedShownAndKept()
{
    ASSERT_TRUE(setUpNamespace());
    ColourDesk desk;
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // No desk cameras: the program's four camera channels are for the cameras this road adds.
    const QString local = desk.settingsPath() + "/core/local/local/";
    QFile::remove(local + "rtspHardwareManager.ini");
    QFile::remove(local + "hardwareManager.ini");
    OnvifCamera onvif;
    ASSERT_TRUE(onvif.start());
    const QString greenUrl = QStringLiteral("rtsp://127.0.0.1:%1/colour/%2/0")
                                 .arg(desk.rtspPort())
                                 .arg(QLatin1String(huxcolourdesk::cameras()[1].rgb));
    ASSERT_TRUE(onvif.model(greenUrl));
    const int port = desk.httpPort();
    // The screenshots go with the desk's folder unless the environment names one to keep them in.
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
    QImage shot;
    ASSERT_TRUE(openDeviceList(display, openbox, &shot)) << (shot.save(keep + "/list.png"), "no device list");
    shot.save(keep + "/list.png");

    // ONVIF: the add view lists the discovered camera within a few polls.
    ASSERT_TRUE(openAddView(display, openbox, keep, 0))
        << (openbox.screenshot().save(keep + "/onvif-add.png"), "no add view");
    // The dialog is centred on the screen at its view's size: the first row's box, the login fields, OK.
    // Listed once the discovery has ended: the busy bar (blue) gone, the row's address drawn.
    ASSERT_TRUE(waitUntilTrue(
        [&] {
            shot = openbox.screenshot();
            const QRgb bar = shot.pixel(950, 641);
            return !(qBlue(bar) > 150 && qRed(bar) < 120)
                && !huxcolourdesk::nearColour(shot.pixel(586, 363), shot.pixel(666, 401), 40);
        },
        30000))
        << (openbox.screenshot().save(keep + "/onvif-add.png"), "no camera listed");
    ASSERT_TRUE(hand::waitForText(openbox, QRect(536, 356, 60, 14), 20000));
    openbox.screenshot().save(keep + "/onvif-add.png");
    ASSERT_TRUE(click(display, { 524, 363 }));
    ASSERT_TRUE(click(display, { 667, 314 }) && xdotool(display, { "type", "admin" }));
    ASSERT_TRUE(click(display, { 887, 314 }) && xdotool(display, { "type", "secret" }));
    openbox.screenshot().save(keep + "/onvif-ticked.png");
    ASSERT_TRUE(click(display, { 1296, 722 }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add new"));
    QString onvifId;
    ASSERT_TRUE(
        waitUntilTrue([&] { return !(onvifId = firstWithPrefix(devices(port), "onvifcamera.")).isEmpty(); }));
    int onvifChannel = -1;
    ASSERT_TRUE(waitUntilTrue([&] { return (onvifChannel = videoChannel(port, onvifId)) >= 0; }));
    QRgb seen = 0;
    EXPECT_TRUE(waitForMjpegColour(port, onvifChannel, huxcolourdesk::cameras()[1].colour, &seen, 90000))
        << huxcolourdesk::colourName(seen);
    QThread::msleep(1000);
    openbox.screenshot().save(keep + "/onvif-listed.png");

    // The camera's video channel page under "Video" of the tree.
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, kFirstCameraRow));
    // The live view of the channel shows the camera's colour.
    const QRgb green = huxcolourdesk::cameras()[1].colour;
    const QVector<QPair<QPoint, QRgb>> centre { { QPoint(1485, 574), green } };
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, centre, 60000, &shot, 16))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, QPoint(1485, 574)));
    shot.save(keep + "/onvif-page.png");
    // The engine took both profiles: "Single stream" applied, then "Dual stream" applied opens the
    // second session again, whose SETUP the camera records.
    const QPoint mode(516, 295);
    const QPoint apply(1833, 1038);
    ASSERT_TRUE(click(display, mode) && xdotool(display, { "key", "Up", "key", "Return", "sleep", "0.5" }));
    ASSERT_TRUE(click(display, apply));
    QThread::msleep(3000);
    openbox.screenshot().save(keep + "/onvif-single.png");
    const auto secondSetups
        = [&] { return onvif.setups().filter(QRegularExpression("^/second(/|$)")).size(); };
    const int secondBefore = secondSetups();
    ASSERT_TRUE(click(display, mode) && xdotool(display, { "key", "Down", "key", "Return", "sleep", "0.5" }));
    ASSERT_TRUE(click(display, apply));
    EXPECT_TRUE(waitUntilTrue([&] { return secondSetups() > secondBefore; }, 60000))
        << onvif.setups().join(' ').toStdString();
    openbox.screenshot().save(keep + "/onvif-dual.png");

    // RTSP: the add view by its URL on the desk's server, the dialog at its view's size (every field in
    // sight): the address, the stream's URL and port, OK.
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, kHardwareRow));
    ASSERT_TRUE(waitUntilTrue([&] { return showsDeviceList(shot = openbox.screenshot()); }, 20000))
        << (shot.save(keep + "/list2.png"), "no device list");
    ASSERT_TRUE(openAddView(display, openbox, keep, 1))
        << (openbox.screenshot().save(keep + "/rtsp-add.png"), "no add view");
    QThread::msleep(1000);
    openbox.screenshot().save(keep + "/rtsp-add.png");
    const QString redUrl = QStringLiteral("/colour/%1/0").arg(QLatin1String(huxcolourdesk::cameras()[0].rgb));
    ASSERT_TRUE(click(display, { 940, 538 }) && xdotool(display, { "key", "ctrl+a", "type", redUrl }));
    ASSERT_TRUE(click(display, { 940, 568 })
        && xdotool(display, { "key", "ctrl+a", "type", QString::number(desk.rtspPort()) }));
    // A whole URL in the network address is refused; the box answered, the form is still open with
    // what was typed, and the address is mended there.
    const QString asUrl = QStringLiteral("rtsp://127.0.0.1:%1/x").arg(desk.rtspPort());
    ASSERT_TRUE(click(display, { 944, 358 }) && xdotool(display, { "key", "ctrl+a", "type", asUrl }));
    ASSERT_TRUE(click(display, { 1112, 678 }));
    ASSERT_TRUE(hand::waitForWindow(display, "Rtsp configuration", 20000))
        << (openbox.screenshot().save(keep + "/rtsp-norefusal.png"), "no refusal");
    const QRect refusal = hand::settledWindowPlace(display, "Rtsp configuration").adjusted(-10, -60, 10, 10);
    EXPECT_TRUE(waitUntilTrue(
        [&] {
            return !huxconfigtree::programTextPlaces(display, shot = openbox.screenshot(), refusal,
                QStringLiteral("The network address is no host name or IP address !"), true)
                        .isEmpty();
        },
        10000))
        << (shot.save(keep + "/rtsp-refusal.png"), "the refusal's text");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Rtsp configuration"));
    QThread::msleep(1000);
    ASSERT_TRUE(hand::windowShown(display, "Add new")) << "the form stays open";
    const QRect form = hand::settledWindowPlace(display, "Add new").adjusted(-10, -60, 10, 10);
    shot = openbox.screenshot();
    shot.save(keep + "/rtsp-refused.png");
    EXPECT_FALSE(huxconfigtree::programTextPlaces(display, shot, form, asUrl, true).isEmpty()) << "the address typed";
    EXPECT_FALSE(huxconfigtree::programTextPlaces(display, shot, form, redUrl, true).isEmpty()) << "the stream's URL";
    ASSERT_TRUE(click(display, { 944, 358 }) && xdotool(display, { "key", "ctrl+a", "type", "127.0.0.1" }));
    openbox.screenshot().save(keep + "/rtsp-filled.png");
    ASSERT_TRUE(click(display, { 1112, 678 }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add new"));
    QString rtspId;
    ASSERT_TRUE(
        waitUntilTrue([&] { return !(rtspId = firstWithPrefix(devices(port), "rtspcamera.")).isEmpty(); }));
    int rtspChannel = -1;
    ASSERT_TRUE(waitUntilTrue([&] { return (rtspChannel = videoChannel(port, rtspId)) >= 0; }));
    const QRgb red = huxcolourdesk::cameras()[0].colour;
    EXPECT_TRUE(waitForMjpegColour(port, rtspChannel, red, &seen, 90000)) << huxcolourdesk::colourName(seen);
    openbox.screenshot().save(keep + "/rtsp-listed.png");
    // Its channel page, the second entry under "Video": the RTSP view in configure mode.
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, kSecondCameraRow));
    const QVector<QPair<QPoint, QRgb>> rtspCentre { { QPoint(1514, 554), red } };
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, rtspCentre, 60000, &shot, 16))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, QPoint(1514, 554)));
    shot.save(keep + "/rtsp-page.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());

    // After a restart both cameras are back on their channels with their settings.
    const int secondBeforeRestart = secondSetups();
    HuxRun again(desk.program(), desk.folder());
    WindowManagerProcess openbox2(again.display());
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    QHash<QString, QJsonObject> after;
    ASSERT_TRUE(waitUntilTrue([&] {
        after = devices(port);
        return after.contains(onvifId) && after.contains(rtspId);
    }));
    EXPECT_TRUE(waitUntilTrue([&] { return videoChannel(port, onvifId) == onvifChannel; }));
    EXPECT_TRUE(waitUntilTrue([&] { return videoChannel(port, rtspId) == rtspChannel; }));
    EXPECT_TRUE(waitForMjpegColour(port, onvifChannel, green, &seen, 90000))
        << huxcolourdesk::colourName(seen);
    EXPECT_TRUE(waitForMjpegColour(port, rtspChannel, red, &seen, 90000)) << huxcolourdesk::colourName(seen);
    // The ONVIF camera's second stream is opened again; the RTSP camera keeps its URL and port.
    EXPECT_TRUE(waitUntilTrue([&] { return secondSetups() > secondBeforeRestart; }, 60000));
    again.signal(SIGTERM);
    EXPECT_TRUE(again.finish());
    QSettings stored(local + "rtspHardwareManager.ini", QSettings::IniFormat);
    const QString group = QStringLiteral("rtspHardwareManager.%1/").arg(rtspId);
    EXPECT_EQ(stored.value(group + "stream1.uri").toString(), redUrl);
    EXPECT_EQ(stored.value(group + "stream1.port").toInt(), desk.rtspPort());
    EXPECT_EQ(stored.value(group + "address").toString(), "127.0.0.1");
}
} // namespace

TEST(HuxCamerasRoad, OnvifAndRtspCamerasAreAddedShownAndKept)
{
    if (qEnvironmentVariableIsSet(kInNamespace)) {
        camerasAreAddedShownAndKept();
        return;
    }
    for (const char* tool : { "unshare", "ip", "curl", "ffmpeg", "xdotool" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is missing";
    {
        ColourDesk desk;
        if (!desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    }
    if (QProcess::execute("unshare", { "--net", "--map-root-user", "true" }) != 0)
        HUX_SKIP_WITHOUT_TOOL() << "no network namespace may be made here";
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInNamespace, "1");
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare",
        { "--net", "--map-root-user", QCoreApplication::applicationFilePath(),
            "--gtest_filter=HuxCamerasRoad.OnvifAndRtspCamerasAreAddedShownAndKept" });
    ASSERT_TRUE(inner.waitForStarted(10000));
    const bool ended = inner.waitForFinished(900000);
    const QByteArray output = inner.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
