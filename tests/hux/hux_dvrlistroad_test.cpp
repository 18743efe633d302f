// The server list in the real program, logged in to the fake central server as its administrator:
// the administrator puts the "DVR list" panel item into the left panel, which shows the central
// server's groups and servers with the state icons of its two fake recorders (green for the
// running one, red for the stopped one); "Edit" opens "Edit DVR list", whose "Add DVR" runs the
// wizard for a passive server; the new server reaches the central server's list and the tree behind
// the dialog, and after a restart on the same server profile the panel shows it again, with no
// "Edit" button outside administrator mode.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakecentral/fakeeventserverobject.h"
#include "fakekolsserver.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// Beside the desk's places: the "DVR list" row under "Server" in the "Add a new tab" dialog's type
// chooser, and the panel's "DVR list" tab at its foot; the panel view's "Edit" button (on the
// header's second line, under the group chooser, in the panel's width).
const QPoint kDvrListTab(113, 1060);
const QPoint kEditButton(57, 178);
// The pencil of the "Edit" button: coloured while the button is shown.
const QRect kEditPencil(36, 171, 14, 14);
// "Edit DVR list": its "Add DVR" and "Close"; the wizard's type chooser with its "Passive" row,
// the first field of its second page and its Next / Finish button.
const QPoint kAddDvr(1154, 149);
const QPoint kCloseEdit(1411, 858);
const QPoint kTypeChooser(1002, 518);
const QPoint kPassiveType(830, 546);
const QPoint kAddressField(1002, 380);
const QPoint kNext(1112, 646);

// A passive recorder on this machine with the fake recorders' account.
QDvrInfo recorder(const QString& id, const QString& name, quint16 port)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = 1;
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.backupPort = 4000;
    info.adminLogin = info.userLogin = QStringLiteral("operator");
    info.adminPassword = info.userPassword = QStringLiteral("rec-pw");
    return info;
}

// The panel tree's rows of "North gate" and "East gate" (the running and the stopped recorder) and
// the row below them, where the new server appears (the root group's last row).
const QRect kNorthRow(40, 277, 1200, 14);
const QRect kEastRow(40, 296, 1200, 14);
const QRect kNewRow(50, 312, 120, 16);
// A place in the panel's tree below its rows, where the wheel scrolls the columns sideways.
const QPoint kTreeSpace(150, 500);

// A pixel of the state icons' colour in the rectangle: green (hue 80-160) or red (hue below 20 or
// above 340), strongly coloured.
bool hasStateColour(const QImage& shot, const QRect& rect, bool green)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!shot.valid(x, y))
                continue;
            const QColor c(shot.pixel(x, y));
            if (c.hsvSaturation() < 150 || c.value() < 120)
                continue;
            const int hue = c.hsvHue();
            if (green ? (hue >= 80 && hue <= 160) : (hue <= 20 || hue >= 340))
                return true;
        }
    return false;
}

// A coloured (not grey) pixel in the rectangle.
bool hasColour(const QImage& shot, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).hsvSaturation() > 80)
                return true;
    return false;
}

// The central server's list entry of that name, empty when there is none (waits up to msec).
QDvrInfo listed(FakeCentralServer& central, const QString& name, int msec)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        const QIfPtr<IfDvrGetList> list = central.make<IfDvrGetList>();
        if (list && central.send(list.get()) == IfCmdBase::Success)
            for (const QDvrInfo& info : list->res().dvrList)
                if (info.name == name)
                    return info;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return QDvrInfo();
}

} // namespace

TEST(HuxDvrListRoad, TheAdministratorAddsAPassiveServerThroughTheDvrList)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    // Two recorders: one running, one that was there once and whose port is free again.
    FakeKolsServer running;
    FakeKolsServer stopped;
    if (!running.start() || !stopped.start())
        HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
    running.configure(QStringLiteral("operator"), QStringLiteral("rec-pw"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 48 }, { "cameraMask", 1 } });
    const quint16 stoppedPort = stopped.port();
    stopped.stop();
    FakeCentralServer central;
    // The central server's event receiver, which the wizard asks for an active server's endpoint.
    central.addDeviceObject(QStringLiteral("object.events.server"));
    FakeEventServerObject events(central.app(), central.app()->mainThread());
    events.setServer(QStringLiteral("0.0.0.0"), 5544, QStringLiteral("receiver-pw"));
    events.setAddress(QStringLiteral("203.0.113.9"));
    ASSERT_TRUE(events.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    ASSERT_EQ(central.addGroup("group.g1", "group.root", "Depot"), IfCmdBase::Success);
    ASSERT_EQ(
        central.addServer("group.g1", recorder("kols.1", "North gate", running.port())), IfCmdBase::Success);
    ASSERT_EQ(
        central.addServer("group.g1", recorder("kols.2", "East gate", stoppedPort)), IfCmdBase::Success);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage shot;
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

        // Administrator mode from the application menu (no password is set); the first click takes
        // the start tip away. Then the left panel's "Add a new tab ...".
        QThread::msleep(2000);
        bool adding = false;
        for (int attempt = 0; attempt < 3 && !adding; ++attempt) {
            ASSERT_TRUE(click(display, kApplicationMenu));
            QThread::msleep(1000);
            ASSERT_TRUE(click(display, kApplicationMenu));
            QThread::msleep(1500);
            ASSERT_TRUE(click(display, kEnterAdministrator));
            QThread::msleep(1500);
            ASSERT_TRUE(click(display, kAddTab));
            adding = hand::waitForWindow(display, "Add a new tab", 5000);
        }
        ASSERT_TRUE(adding) << (openbox.screenshot().save(folder.path() + "/add.png"), "");
        QThread::msleep(500);
        ASSERT_TRUE(hand::chooseByText(display, kTabType, "DVR list"));
        QThread::msleep(1000);
        ASSERT_TRUE(click(display, kAddTabOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
        // The panel's new tab; the first click after the dialog may only give the window the focus.
        bool shown = false;
        for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
            ASSERT_TRUE(click(display, kDvrListTab));
            shot = screen(openbox);
            shown = hasColour(shot, kEditPencil);
        }
        ASSERT_TRUE(shown) << (shot.save(folder.path() + "/panel.png"), "");
        keepShot(shot, "dvrlist", "panel");
        EXPECT_TRUE(hasLightText(shot, kNorthRow)) << "the central server's North gate";
        EXPECT_TRUE(hasLightText(shot, kEastRow));
        EXPECT_FALSE(hasLightText(shot, kNewRow));

        // The panel's columns scrolled sideways (wheel buttons 7 and 6) until its state column
        // shows: the running recorder's row gets the green circle, the stopped one's the red
        // circle, and neither the other's.
        const auto scroll = [&](const char* button, int clicks) {
            return xdotool(display,
                { "mousemove", QString::number(kTreeSpace.x()), QString::number(kTreeSpace.y()), "sleep",
                    "0.2", "click", "--repeat", QString::number(clicks), "--delay", "30", button, "sleep",
                    "0.3" });
        };
        bool states = false;
        for (int round = 0; round < 4 && !states; ++round) {
            ASSERT_TRUE(scroll("6", 40));
            for (int step = 0; step < 25 && !states; ++step) {
                ASSERT_TRUE(scroll("7", 1));
                shot = screen(openbox);
                states = hasStateColour(shot, kNorthRow, true) && hasStateColour(shot, kEastRow, false)
                    && !hasStateColour(shot, kNorthRow, false) && !hasStateColour(shot, kEastRow, true);
            }
        }
        keepShot(shot, "dvrlist", "states");
        EXPECT_TRUE(states) << (shot.save(folder.path() + "/states.png"), "");
        ASSERT_TRUE(scroll("6", 40));
        EXPECT_TRUE(running.waitFor([&] {
            for (const QJsonObject& login : running.events(QStringLiteral("login")))
                if (login.value("ok").toBool())
                    return true;
            return false;
        })) << "the program logged in to the running recorder";

        // "Edit": the editor; "Add DVR": the wizard, a passive server named and addressed.
        ASSERT_TRUE(click(display, kEditButton));
        ASSERT_TRUE(hand::waitForWindow(display, "Edit DVR list"));
        ASSERT_TRUE(click(display, kAddDvr));
        ASSERT_TRUE(hand::waitForWindow(display, "DVR wizard"))
            << (openbox.screenshot().save(folder.path() + "/wizard.png"), "");
        EXPECT_EQ(events.getRequests(), 1) << "the wizard asked for the central server's receiver";
        QThread::msleep(500);
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "South gate" }));
        ASSERT_TRUE(click(display, kTypeChooser));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kPassiveType));
        QThread::msleep(800);
        ASSERT_TRUE(click(display, kNext));
        QThread::msleep(1000);
        ASSERT_TRUE(click(display, kAddressField));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "10.8.8.8" }));
        ASSERT_TRUE(click(display, kNext));
        // On a server-manager connection the new server's access rights are pointed out.
        ASSERT_TRUE(hand::waitForWindow(display, "Information"))
            << (openbox.screenshot().save(folder.path() + "/finish.png"), "");
        ASSERT_TRUE(xdotool(display,
            { "search", "--sync", "--onlyvisible", "--name", "Information", "windowactivate", "--sync" }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Information"));

        const QDvrInfo added = listed(central, "South gate", 15000);
        ASSERT_FALSE(added.dvrId.isEmpty());
        EXPECT_TRUE(added.dvrId.startsWith("kols.")) << added.dvrId.toStdString();
        EXPECT_EQ(added.type, 1);
        EXPECT_EQ(added.address, QStringLiteral("10.8.8.8"));
        // The panel's tree behind the editor shows it too.
        bool behind = false;
        for (int attempt = 0; attempt < 20 && !behind; ++attempt) {
            QThread::msleep(250);
            shot = screen(openbox);
            behind = hasLightText(shot, kNewRow);
        }
        EXPECT_TRUE(behind) << (shot.save(folder.path() + "/added.png"), "");
        ASSERT_TRUE(click(display, kCloseEdit));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Edit DVR list"));

        // Out of administrator mode (the menu's first entry again) the panel has no "Edit".
        QThread::msleep(1000);
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kEnterAdministrator));
        bool plain = false;
        for (int attempt = 0; attempt < 20 && !plain; ++attempt) {
            QThread::msleep(250);
            shot = screen(openbox);
            plain = !shot.isNull() && !hasColour(shot, kEditPencil);
        }
        EXPECT_TRUE(plain) << (shot.save(folder.path() + "/plain.png"), "");
        // Without the administrator's panel bar the tree sits one row higher.
        EXPECT_TRUE(hasLightText(shot, kNewRow.translated(0, -20)))
            << (shot.save(folder.path() + "/row.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        for (const QString& text : hux.texts()) {
            EXPECT_FALSE(text.contains("boss-pw")) << text.toStdString();
            EXPECT_FALSE(text.contains("receiver-pw")) << text.toStdString();
        }
    }
    {
        // After a restart on the same server profile (the kit's run writes the local profile
        // first) the server is still in the list the program reads, and the panel keeps its "DVR
        // list" tab, which shows it (outside administrator mode, one row higher).
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        EXPECT_FALSE(listed(central, "South gate", 5000).dvrId.isEmpty());
        // The settings of the server profile, not the local one's.
        QDeadlineTimer settled = hux_test::scaledDeadline(15000);
        while (!hux.runTexts().join("\n").contains(QStringLiteral("settings manager: connected to srv"))
            && !settled.hasExpired())
            QThread::msleep(100);
        EXPECT_TRUE(hux.runTexts().join("\n").contains(QStringLiteral("settings manager: connected to srv")))
            << hux.runTexts().join("\n").toStdString();
        bool kept = false;
        for (int attempt = 0; attempt < 20 && !kept; ++attempt) {
            QThread::msleep(500);
            ASSERT_TRUE(click(display, kDvrListTab));
            shot = screen(openbox);
            kept = hasLightText(shot, kNorthRow.translated(0, -20))
                && hasLightText(shot, kNewRow.translated(0, -20));
        }
        keepShot(shot, "dvrlist", "restart");
        EXPECT_TRUE(kept) << (shot.save(folder.path() + "/restart.png"), "");
        // No "Edit" outside administrator mode: no pencil (orange to yellow) in the panel's header row,
        // wherever the wider group chooser would put the button.
        bool pencil = false;
        for (int y = 105; y <= 140 && !pencil; ++y)
            for (int x = 20; x <= 320 && !pencil; ++x) {
                const QColor c(shot.pixel(x, y));
                pencil = c.hsvSaturation() > 150 && c.value() > 120 && c.hsvHue() >= 25 && c.hsvHue() <= 65;
            }
        EXPECT_FALSE(pencil) << (shot.save(folder.path() + "/restart.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
}
