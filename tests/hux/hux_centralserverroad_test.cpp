// The central-server road through a real hux logged in to the fake central server as its
// administrator. The server announces its console object with the view "CesConsoleView" ("System
// logs") and its own command server, mirrored with the real QCmdServer's handlers, with
// "CmdServerConfigView" ("Network server"): both are entries of the central server's configuration
// tree. The console shows three lines the fake appends; the command-server page lists the test's own
// login, and "Add blockade" there blocks a second account, whose next login the fake refuses.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "../core_plugin_dvrs_controller/clientengine.h"
#include "qcentralserverconnection.h"

#include "centralserver/qcentralservermessages.h"
#include "fakecentral/fakecmdservermirror.h"
#include "fakecentral/fakeconsoleobject.h"
#include "fakecentralserver.h"
#include "fakequeue.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// Beside the desk's places: the second row of the central server's configuration tree.
const QPoint kSecondRow(60, 140);
// On the command-server page: the "Blocked users" tab and its "Add blockade" button; in the
// "Add blockade" dialog the login field and OK. The first row's login cell of either table; the
// console's second to fourth lines and the fifth, which stays empty.
const QPoint kBlockedTab(508, 320);
const QPoint kAddBlockade(380, 1017);
const QPoint kDialogLogin(989, 480);
const QPoint kDialogOk(1003, 549);
const QRect kFirstLogin(356, 383, 40, 14);
const QRect kConsoleLines(340, 80, 200, 50);
const QRect kConsoleFifth(340, 133, 300, 14);

} // namespace

TEST(HuxCentralServerRoad, SystemLogsAndTheCommandServerPageOfTheCentralServer)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerCentralServerMessages(central.app()->ioManager());
    central.addDeviceObject(
        QStringLiteral("object.console"), QStringLiteral("CesConsoleView"), QStringLiteral("System logs"));
    central.addDeviceObject(QStringLiteral("object.network.server"), QStringLiteral("CmdServerConfigView"),
        QStringLiteral("Network server"));
    FakeConsoleObject console(central.app(), central.app()->mainThread());
    ASSERT_TRUE(console.bind());
    console.append({ "server started" });
    QFakeThreadQueue mirrorQueue;
    FakeCmdServerMirror mirror(central.app(), &mirrorQueue);
    ASSERT_TRUE(mirror.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    central.addAccount("anna", central.administrator("anna-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = qEnvironmentVariableIsSet("HUX_KEEP_SHOTS")
        ? qEnvironmentVariable("HUX_KEEP_SHOTS")
        : folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(waitForLogins(central, 1));

    const bool administrator = enterAdministrator(display);
    ASSERT_TRUE(administrator);
    // The configuration opens on the central server's first entry, "System logs".
    ASSERT_TRUE(click(display, kConfiguration));
    ASSERT_TRUE(waitFor([&] { return !console.startLines().isEmpty(); }));
    const QImage before
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kConsoleLines) == 0; });
    EXPECT_EQ(lightPixels(before, kConsoleLines), 0) << "only the first line yet";
    console.append(
        { "10:00:01 camera 1 connected", "10:00:02 recording started", "10:00:03 user boss logged in" });
    const QImage logs
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kConsoleLines) > 300; });
    logs.save(keep + "/console.png");
    EXPECT_GT(lightPixels(logs, kConsoleLines), 300) << "the three lines";
    EXPECT_EQ(lightPixels(logs, kConsoleFifth), 0);

    // "Network server": the real command server lists the test's own login.
    ASSERT_TRUE(click(display, kSecondRow));
    ASSERT_TRUE(waitFor([&] { return mirror.forwarded() >= 3; }));
    const QImage page
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kFirstLogin) > 10; });
    page.save(keep + "/page.png");
    EXPECT_GT(lightPixels(page, kFirstLogin), 10) << "boss among the logged users";

    // "Add blockade" for anna.
    ASSERT_TRUE(click(display, kBlockedTab));
    const QImage empty = screen(openbox);
    EXPECT_EQ(lightPixels(empty, kFirstLogin), 0) << "no blockade yet";
    ASSERT_TRUE(click(display, kAddBlockade));
    ASSERT_TRUE(hand::waitForWindow(display, "Add blockade"));
    ASSERT_TRUE(click(display, kDialogLogin));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "anna" }));
    screen(openbox).save(keep + "/dialog.png");
    ASSERT_TRUE(click(display, kDialogOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add blockade"));
    const QImage blockade
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kFirstLogin) > 10; });
    blockade.save(keep + "/blockade.png");
    EXPECT_GT(lightPixels(blockade, kFirstLogin), 10) << "anna's blockade listed";

    // Anna's next login is refused.
    const int calls = central.authorizeCalls();
    ClientEngine second;
    QCentralServerConnection refused(QStringLiteral("centralServer"));
    ASSERT_TRUE(refused.init(&second.app, QString()));
    second.start();
    refused.connectToServer(
        central.address(), central.port(), QStringLiteral("anna"), QStringLiteral("anna-pw"), 0);
    EXPECT_TRUE(waitUntil([&] {
        return central.authorizeCalls() > calls && !refused.errorString().isEmpty();
    })) << refused.errorString().toStdString();
    EXPECT_NE(refused.state(), IfCmdClient::Connected);
    refused.stop();
    refused.exit();
    second.stop();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    for (const QString& text : hux.texts())
        EXPECT_FALSE(text.contains("boss-pw")) << text.toStdString();
    mirror.observer.disconnect();
    console.observer.disconnect();
}
