// The grid's desk itself: a camera of the desk's settings reaches the real screen in its colour.

#include "huxcolourdesk.h"

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

// The main window, told by its stored state to show the blue camera, shows it at the screen's
// centre once the program has connected the local profile and the camera its stream.
TEST(HuxColourDesk, TheStoredCameraOfTheMainWindowShowsItsColour)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const huxcolourdesk::Camera blue = huxcolourdesk::cameras()[2];
    desk.showInWindow(ColourDesk::cameraView(2));

    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    QImage shot;
    const QPoint centre(960, 560);
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { centre, blue.colour } }, 60000, &shot))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, centre)) << "\n"
        << (shot.save(desk.folder() + "/shot.png"), hux.texts().join("\n").toStdString());

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
