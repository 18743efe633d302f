// The hardware manager's road in the real program on the grid's desk: the administrator opens the
// "I/O boards & other hardware" page of the configuration and sees the desk's RTSP cameras with
// their video channels and links.
#include "huxcolourdesk.h"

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
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
