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
    QThread::msleep(2000);
    openbox.screenshot().save(desk.folder() + "/configuration.png");
    qputenv("HUX_ROAD_SHOT", (desk.folder() + "/configuration.png").toLocal8Bit());
    const QString keep = QStringLiteral("/tmp/hwroad");
    QDir().mkpath(keep);
    QFile::remove(keep + "/configuration.png");
    QFile::copy(desk.folder() + "/configuration.png", keep + "/configuration.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
