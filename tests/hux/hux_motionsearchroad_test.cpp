// The motion-search view in the real program: with a camera current (its picture clicked), the
// archive cursor's menu on the "Playback" tab offers "Motion search..." below the bookmark search
// and opens the view in a window of its own, titled by the view's text, and its "Mask" opens the
// detection mask dialog over that camera. (The searches themselves need a motion-search engine,
// which no device of this desk serves yet.)

#include "huxcolourdesk.h"

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window: the header's "Playback" tab, the live
// camera's picture, the archive cursor's menu button and the menu's fourth entry, "Motion search...".
// The view shows the camera's name in its camera field (checked on the screenshots kept).
const QPoint kPlaybackTab(829, 17);
const QPoint kCameraPicture(1100, 300);
const QPoint kMenuButton(1864, 1048);
const QPoint kMotionSearchEntry(1760, 977);
// The view's window as the window manager places it (top left), with its "Mask" button.
const QPoint kMaskButton(820, 42);

const QString kViewTitle = QStringLiteral("^Motion search$");
const QString kMaskTitle = QStringLiteral("^Set motion detection mask$");

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

} // namespace

TEST(HuxMotionSearchRoad, TheArchiveCursorsMenuOpensTheViewAndItsMaskDialog)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(hux.waitFor("Connected to network camera.", 60000)) << describe(hux);

    // The camera is made current by a click on its picture, then the archive cursor's tab. On a loaded
    // machine the window is laid out some time after the connection: the click waits for the picture.
    QImage live;
    ASSERT_TRUE(huxcolourdesk::waitForColours(
        openbox, { { kCameraPicture, huxcolourdesk::cameras()[0].colour } }, 60000, &live))
        << (live.save(desk.folder() + "/live.png"), describe(hux));
    ASSERT_TRUE(hand::click(display, kCameraPicture));
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kPlaybackTab));
    QThread::msleep(2000);

    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt)
        opened = hand::chooseFromMenu(display, kMenuButton, kMotionSearchEntry)
            && hand::waitForWindow(display, kViewTitle, 10000);
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/menu.png"), describe(hux));
    openbox.screenshot().save(desk.folder() + "/view.png");

    // The view's window, placed at the top left: its "Mask" button opens the dialog over the camera.
    bool masked = false;
    for (int attempt = 0; attempt < 3 && !masked; ++attempt)
        masked = hand::click(display, kMaskButton) && hand::waitForWindow(display, kMaskTitle, 10000);
    ASSERT_TRUE(masked) << (openbox.screenshot().save(desk.folder() + "/mask.png"), describe(hux));
    openbox.screenshot().save(desk.folder() + "/maskdialog.png");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
}
