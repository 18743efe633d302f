// The hardware manager's road in the real program on the grid's desk: the administrator opens the
// "I/O boards & other hardware" page of the configuration and sees the desk's RTSP cameras with
// their video channels and links.
#include "huxcolourdesk.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

bool click(const QString& display, QPoint at, int count = 1)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "--repeat",
            QString::number(count), "1", "sleep", "0.7" });
}

} // namespace

TEST(HuxHardwareManagerRoad, TheConfigurationShowsTheNetworkCamerasWithTheirLinks)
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

    // Configuration → "Enter administrator mode" of the application menu (no password is set).
    ASSERT_TRUE(click(display, { 928, 17 }));
    ASSERT_TRUE(hand::chooseFromMenu(display, { 1775, 26 }, { 1779, 38 }));
    // "I/O boards & other hardware" under "Hardware configuration" of the tree: the page's grey
    // header and the light grey row of the "NETWORK CAMERAS" category, which only a category with
    // devices shows (the other categories stay hidden).
    const QRect page(340, 80, 1560, 900);
    auto shows = [&](QImage* shot) {
        *shot = openbox.screenshot();
        bool header = false;
        bool category = false;
        for (int y = page.top(); y < page.bottom() && !(header && category); y += 2) {
            const QRgb left = shot->pixel(page.left() + 40, y);
            const QRgb right = shot->pixel(page.right() - 40, y);
            header = header || (huxcolourdesk::nearColour(left, qRgb(105, 105, 105), 4)
                                   && huxcolourdesk::nearColour(right, qRgb(105, 105, 105), 4));
            category = category || (huxcolourdesk::nearColour(left, qRgb(192, 192, 192), 4)
                                       && huxcolourdesk::nearColour(right, qRgb(192, 192, 192), 4));
        }
        return header && category;
    };
    QImage shot;
    bool shown = false;
    for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
        ASSERT_TRUE(click(display, { 125, 361 }));
        QDeadlineTimer deadline(5000);
        while (!(shown = shows(&shot)) && !deadline.hasExpired())
            QThread::msleep(200);
    }
    shot.save(desk.folder() + "/hardware.png");
    const QString keep = QStringLiteral("/tmp/hwroad");
    QDir().mkpath(keep);
    QFile::remove(keep + "/hardware.png");
    shot.save(keep + "/hardware.png");
    EXPECT_TRUE(shown) << "no device list on the page";

    // The first camera's row opened, its video channel's DVR cell double-clicked: the channel dialog,
    // centred on the page. Its fifth row is "CAMERA 3" (after "(Turn off)", the add-new row and two
    // cameras), device channel 2; a double click there moves the camera onto it.
    ASSERT_TRUE(click(display, { 353, 203 }));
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
    QDeadlineTimer deadline(20000);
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
    QThread::msleep(3000);
    openbox.screenshot().save(keep + "/moved.png");
    EXPECT_TRUE(moved) << body.toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
