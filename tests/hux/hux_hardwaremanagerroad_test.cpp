// The hardware manager's road in the real program on the grid's desk: the administrator opens the
// "I/O boards & other hardware" page of the configuration and sees the desk's RTSP cameras with
// their video channels and links, moves the red camera onto device channel 2 (whose MJPEG then shows
// red), walks "Add device ..." to the RTSP camera's add view, and sets three virtual outputs, which
// the list and the output count page show again after a restart.
#include "huxcolourdesk.h"
#include "huxhardwarelist.h"
#include "testtime.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using huxhardwarelist::click;
using huxhardwarelist::openDeviceList;
using huxhardwarelist::showsDeviceList;

namespace {

// The text of the virtual outputs page's count box.
const QRect kCountText(463, 155, 22, 17);
// A device or channel row of the device list, in pixels.
constexpr int kRowHeight = 19;

// The mean colour of the first picture of device channel n's MJPEG over the HTTP API, as ffmpeg
// decodes and scales it to one pixel; black when none came.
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

// The count the virtual outputs keep, over the HTTP API; -1 without an answer.
int virtualOutputCount(int port)
{
    QByteArray body;
    if (apiStatus(QStringLiteral("127.0.0.1"), port, "object.virtualOutputs", "HardwareGetVirtualOutputCount",
            "{}", &body)
        != 200)
        return -1;
    return QJsonDocument::fromJson(body).object().value("count").toInt(-1);
}

// The red of the error dot ("circle_red") in the Status column.
const QRgb kErrorRed = qRgb(217, 59, 48);

// The pixels near the error dot's red in the device list's page right of its first two columns,
// whose camera icons carry a red light of their own.
QVector<QPoint> redPixels(const QImage& shot)
{
    QVector<QPoint> found;
    const QRect page = QRect(640, 80, 1260, 900).intersected(shot.rect());
    for (int y = page.top(); y <= page.bottom(); ++y)
        for (int x = page.left(); x <= page.right(); ++x)
            if (huxcolourdesk::nearColour(shot.pixel(x, y), kErrorRed, 40))
                found << QPoint(x, y);
    return found;
}

// The device-wide state the engine lists for a device, over the HTTP API.
QJsonObject deviceState(int port, const QString& hardwareId)
{
    QByteArray body;
    const QByteArray request = QJsonDocument(QJsonObject { { "hardwareId", hardwareId }, { "channelType", "" },
                                                 { "channel", -1 } })
                                   .toJson(QJsonDocument::Compact);
    if (apiStatus(QStringLiteral("127.0.0.1"), port, "object.hardware", "HardwareStateList", request, &body) != 200)
        return {};
    for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("stateList").toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonObject channel = entry.value("channel").toObject();
        if (channel.value("hardwareId").toString() == hardwareId && channel.value("channelType").toString().isEmpty())
            return entry.value("state").toObject();
    }
    return {};
}

} // namespace

TEST(HuxHardwareManagerRoad, CamerasMoveTheWizardOpensTheAddViewAndVirtualOutputsStay)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();

    // The screenshots go with the desk's folder: roads run side by side.
    const QString keep = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    QImage shot;
    const bool shown = openDeviceList(display, openbox, &shot);
    shot.save(desk.folder() + "/hardware.png");
    shot.save(keep + "/hardware.png");
    EXPECT_TRUE(shown) << "no device list on the page";

    // The first camera's row opened, its video channel's DVR cell double-clicked: the channel dialog,
    // centred on the page. Its fifth row is "CAMERA 3" (after "(Turn off)", the add-new row and two
    // cameras), device channel 2; a double click there moves the camera onto it.
    ASSERT_TRUE(click(display, { 353, 203 }));
    // Its two channels show under it, the video channel's DVR cell "CAMERA 1". "Show full information"
    // of the tree's menu shows every state in the Status column, not only the errors.
    EXPECT_TRUE(hand::waitForText(openbox, QRect(560, 234, 70, 14), 10000))
        << "no DVR channel on the video row";
    ASSERT_TRUE(hand::chooseFromMenu(display, { 1000, 700 }, { 1040, 712 }, 3));
    QThread::msleep(1000);
    openbox.screenshot().save(keep + "/expanded.png");
    ASSERT_TRUE(click(display, { 578, 241 }, 2));
    ASSERT_TRUE(hand::waitForWindow(display, "Assign DVR channel", 10000))
        << (openbox.screenshot().save(keep + "/assign.png"), "no channel dialog");
    QThread::msleep(500);
    openbox.screenshot().save(keep + "/assign.png");
    ASSERT_TRUE(click(display, { 831, 478 }, 2));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Assign DVR channel"));

    // The engine's channel list, over the HTTP API: the first camera's video feeds device channel 2.
    const int port = desk.httpPort();
    QByteArray body;
    bool moved = false;
    QDeadlineTimer deadline = hux_test::scaledDeadline(20000);
    while (!moved && !deadline.hasExpired()) {
        ASSERT_EQ(apiStatus(QStringLiteral("127.0.0.1"), port, "object.hardware", "HardwareChannelList", "{}", &body),
            200);
        for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("channelList").toArray()) {
            const QJsonObject c = v.toObject();
            moved = moved || (c.value("channelType").toString() == "video" && c.value("hardwareChannel").toInt() == 0
                                 && c.value("deviceChannel").toInt() == 2
                                 && c.value("hardwareId").toString() == "rtspcamera.1");
        }
        if (!moved)
            QThread::msleep(300);
    }
    EXPECT_TRUE(moved) << body.toStdString();
    // Device channel 2's MJPEG shows the red camera now (the blue one fed it before).
    const QRgb red = huxcolourdesk::cameras()[0].colour;
    QRgb seen = qRgb(0, 0, 0);
    for (QDeadlineTimer pictures = hux_test::scaledDeadline(60000);
         !pictures.hasExpired() && !huxcolourdesk::nearColour(seen, red, 16);) {
        seen = mjpegColour(port, 2);
        if (!huxcolourdesk::nearColour(seen, red, 16))
            QThread::msleep(300);
    }
    EXPECT_TRUE(huxcolourdesk::nearColour(seen, red, 16)) << huxcolourdesk::colourName(seen);
    openbox.screenshot().save(keep + "/moved.png");

    // A camera that cannot connect, added over the HTTP API at a port nothing listens on: the engine
    // lists "Connection refused" as its state, and its row of the list shows the error dot with the
    // text beside it in the Status column (the connected cameras' states carry no dot).
    const QVector<QPoint> redBefore = redPixels(openbox.screenshot());
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject refusedConfig { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", "/refused" }, { "port", freePort() }, { "transport", 1 } } },
        { "stream2", none }, { "stream3", none }, { "enabled", true }, { "checkVisibility", false },
        { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
    const QString refused = QJsonDocument::fromJson(post(port, "RtspAddCamera",
                                                        QJsonDocument(QJsonObject { { "config", refusedConfig } })
                                                            .toJson(QJsonDocument::Compact)))
                                .object()
                                .value("hardwareId")
                                .toString();
    ASSERT_FALSE(refused.isEmpty()) << "the camera was not added";
    QJsonObject state;
    for (QDeadlineTimer told = hux_test::scaledDeadline(30000); !told.hasExpired() && !state.value("error").toBool();) {
        state = deviceState(port, refused);
        if (!state.value("error").toBool())
            QThread::msleep(300);
    }
    EXPECT_TRUE(state.value("message").toString().contains("Connection refused"))
        << QJsonDocument(state).toJson().toStdString();
    QVector<QPoint> dot;
    for (QDeadlineTimer drawn = hux_test::scaledDeadline(20000); !drawn.hasExpired() && dot.size() < 30;) {
        dot.clear();
        shot = openbox.screenshot();
        for (const QPoint& p : redPixels(shot))
            if (!redBefore.contains(p))
                dot << p;
        if (dot.size() < 30)
            QThread::msleep(300);
    }
    shot.save(keep + "/refused.png");
    ASSERT_GE(dot.size(), 30) << "no error dot on the list";
    QRect dotRect(dot.first(), QSize(1, 1));
    for (const QPoint& p : dot)
        dotRect |= QRect(p, QSize(1, 1));
    EXPECT_LE(dotRect.width(), 20) << "one dot, not a red area";
    EXPECT_TRUE(hand::hasText(shot, QRect(dotRect.right() + 3, dotRect.top() - 3, 160, dotRect.height() + 6)))
        << "no text beside the dot";

    // "Add device ...": the wizard (the one category with an add view starts chosen), Return, the
    // second of the two camera types (ONVIF, RTSP), Return: the RTSP camera's add view by its name.
    ASSERT_TRUE(click(display, { 1643, 1013 }));
    ASSERT_TRUE(hand::waitForWindow(display, "Add a new device", 10000))
        << (openbox.screenshot().save(keep + "/wizard.png"), "no wizard");
    QThread::msleep(500);
    openbox.screenshot().save(keep + "/wizard.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return", "sleep", "1" }));
    openbox.screenshot().save(keep + "/wizard2.png");
    ASSERT_TRUE(click(display, { 840, 492 }));
    ASSERT_TRUE(xdotool(display, { "key", "Return", "sleep", "1" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Add new", 10000))
        << (openbox.screenshot().save(keep + "/addview.png"), "no add view");
    QThread::msleep(500);
    openbox.screenshot().save(keep + "/addview.png");
    ASSERT_TRUE(xdotool(display, { "key", "Escape", "sleep", "1" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "Add new"));

    // "Virtual outputs" of the tree: the count typed over the 0 and applied; the engine keeps 3.
    EXPECT_EQ(virtualOutputCount(port), 0);
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Virtual outputs"));
    ASSERT_TRUE(hand::waitForText(openbox, kCountText, 10000));
    QThread::msleep(500);
    shot = openbox.screenshot();
    shot.save(keep + "/virtual.png");
    const QImage zero = shot.copy(kCountText);
    ASSERT_TRUE(click(display, kCountText.center(), 3));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "3" }));
    ASSERT_TRUE(xdotool(display, { "sleep", "0.7" }));
    shot = openbox.screenshot();
    EXPECT_NE(shot.copy(kCountText), zero) << "the typed count shows";
    ASSERT_TRUE(click(display, { 1832, 1038 }));
    QDeadlineTimer applied = hux_test::scaledDeadline(20000);
    while (virtualOutputCount(port) != 3 && !applied.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(virtualOutputCount(port), 3);
    // The field as the page shows it after Apply, which took the focus: while the field had it, its
    // caret blinked beside the 3 (a slow run took the picture with it on).
    shot = openbox.screenshot();
    shot.save(keep + "/virtual3.png");
    const QImage three = shot.copy(kCountText);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());

    // After a restart: the virtual outputs device holds three outputs, and the page shows 3 again.
    HuxRun again(desk.program(), desk.folder());
    const QString display2 = again.display();
    ASSERT_FALSE(display2.isEmpty());
    WindowManagerProcess openbox2(display2);
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    ASSERT_TRUE(openDeviceList(display2, openbox2, &shot))
        << (shot.save(keep + "/restart.png"), "no device list");
    EXPECT_EQ(virtualOutputCount(port), 3);
    QVector<int> before;
    ASSERT_TRUE(showsDeviceList(shot, &before));
    shot.save(keep + "/restart.png");
    ASSERT_EQ(before.size(), 2) << "I/O boards and network cameras: " << before.value(0) << " "
                                << before.value(1) << " " << before.value(2);
    // The arrow of the device row just above the cameras' band opens its outputs: the band moves down
    // by three rows.
    ASSERT_TRUE(click(display2, { 353, before[1] - kRowHeight / 2 }));
    QVector<int> after;
    QDeadlineTimer opened = hux_test::scaledDeadline(10000);
    do {
        shot = openbox2.screenshot();
        showsDeviceList(shot, &after);
    } while (after.value(1) == before[1] && !opened.hasExpired() && (QThread::msleep(200), true));
    shot.save(keep + "/outputs.png");
    ASSERT_EQ(after.size(), 2);
    const int rows = qRound((after[1] - before[1]) / double(kRowHeight));
    EXPECT_EQ(rows, 3) << after[1] - before[1] << " px";
    ASSERT_TRUE(huxconfigtree::chooseRow(display2, openbox2, "Virtual outputs"));
    ASSERT_TRUE(hand::waitForText(openbox2, kCountText, 10000));
    QThread::msleep(500);
    shot = openbox2.screenshot();
    shot.save(keep + "/virtual-again.png");
    EXPECT_EQ(shot.copy(kCountText), three) << "the spin box shows 3";
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}
