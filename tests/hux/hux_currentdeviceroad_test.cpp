// The current device over a restart in the real program, with the fake recording server as it is:
// it sends no device document at login. The server "Gate" chosen through the quick access to
// devices is named in the main window's title and kept in the profile's settings; after a restart
// the title names it again without a click, once its connection has waited for the document.
#include "huxdoorserver.h"

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdoorserver::DoorServer;

namespace {

QString storedDevice(const ColourDesk& desk)
{
    return QSettings(desk.settingsPath() + "/local/CurrentItem.ini", QSettings::IniFormat)
        .value("CurrentItem/device")
        .toString();
}

} // namespace

TEST(HuxCurrentDeviceRoad, TheServerChosenLastIsCurrentAgainAfterARestartWithoutItsDocument)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    DoorServer::bindQuickDeviceKey(desk);
    // A camera of the workstation in the window: its layout's text names no server.
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        HuxRun first(desk.program(), desk.folder());
        const QString display = first.display();
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(first.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        ASSERT_NE(waitForEventLogin(desk.kols(), 60000), 0) << "the server did not log in";
        EXPECT_FALSE(huxdesktop::windowShown(display, "Gate")) << "current before it was chosen";
        bool chosen = false;
        for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
            DoorServer::chooseServer(display);
            chosen = huxdesktop::waitForWindow(display, "Gate", 10000);
        }
        ASSERT_TRUE(chosen) << (openbox.screenshot().save(desk.folder() + "/notchosen.png"), "")
                            << "the chosen server is not in the title";
        QDeadlineTimer kept = hux_test::scaledDeadline(10000);
        while (storedDevice(desk) != ColourDesk::kolsId() && !kept.hasExpired())
            QThread::msleep(100);
        ASSERT_EQ(storedDevice(desk), ColourDesk::kolsId());
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }

    // Restarted: no click, no document from the server; the server comes back as the current device.
    HuxRun second(desk.program(), desk.folder());
    const QString display = second.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(second.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(second.waitFor("> load")) << second.texts().join("\n").toStdString();
    ASSERT_NE(waitForEventLogin(desk.kols(), 60000), 0) << "the server did not log in again";
    EXPECT_TRUE(huxdesktop::waitForWindow(display, "Gate", 60000))
        << (openbox.screenshot().save(desk.folder() + "/notback.png"), "")
        << "the server chosen last is not current after the restart";
    EXPECT_EQ(storedDevice(desk), ColourDesk::kolsId());
    second.signal(SIGTERM);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.process().exitCode(), 0);
}
