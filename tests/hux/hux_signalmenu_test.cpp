// A signal while the application menu is open: the menu's own loop sees the program close and the
// header with it, and the program still ends as the signal asks, with exit code 0.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

TEST(HuxSignalMenu, ASignalWhileTheApplicationMenuIsOpenEndsTheProgramWithZero)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    // The menu opens under its button, its first entry ("Enter administrator mode") there.
    const bool open
        = hand::openPopupAt(display, kEnterAdministrator, [&] { return click(display, kApplicationMenu); });
    ASSERT_TRUE(open) << (keepShot(screen(openbox), "signalmenu", "menu"), "no application menu");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish()) << "still running after the signal";
    EXPECT_EQ(hux.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    expectInOrder(hux.texts(), { "> load", "> Exit application", " Core app exited" });
}
