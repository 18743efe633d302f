// The ship navigation road through a real hux logged in to the fake central server as its
// administrator. The server's device announces "object.nautrel.nmea", served by the fake navigation
// device of the tests (the device outside this program that reads the ship's NMEA port): the
// administrator drags "Ship navigation data" from the toolbox's views onto the main window, picks the
// device in the panel, the device posts a depth of 123456 and its winds, and the panel shows 12.3 m
// and the winds (read back from the program's own copy of each field, and seen on the screenshot).
// The panel's configuration button opens the port page, where "COM3" is chosen and taken with OK:
// the device receives NautrelNavigationSetConfig for it.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakenautreldevice.h"
#include "nautrel/qnautrelmessages.h"

#include <QtCore/QProcess>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

const QString kDevice = QStringLiteral("centralServer");
// Beside the desk's places: the application menu's "Configuration tools ..."; the toolbox, which its
// window manager puts at the top left, with its "Views" tab and the tab's tree (at the toolbox's
// 524 px its tab row is longer than the window is wide, so the tabs stand on its left, "Views" the
// second from the top); the main window's video area, where the panel is dropped.
const QPoint kConfigurationTools(1760, 65);
const QPoint kToolboxViewsTab(34, 205);
const QRect kToolboxTree(62, 70, 446, 510);
const QPoint kToolboxClose(514, 9);
const QPoint kWindowCentre(1120, 560);
// The panel's places in the window's one cell: the device box, the configuration button, the depth
// field, the true wind's angle and speed, the relative wind's angle and speed.
const QPoint kDeviceCombo(750, 78);
const QPoint kConfigButton(1115, 78);
const QPoint kDepth(590, 111);
const QPoint kTrueAngle(590, 142);
const QPoint kTrueSpeed(925, 142);
const QPoint kRelativeAngle(590, 173);
const QPoint kRelativeSpeed(925, 173);
const QRect kDepthField(430, 100, 325, 22);
const QPoint kPanelBackground(1500, 700);
// The port page's window (its title names the device), its port box and its OK button from the top
// left of its window, which opens at its view's size (886 x 374).
const QString kConfigTitle = QStringLiteral("communication configuration");
const QPoint kPortCombo(275, 56);
const QPoint kPageOk(666, 329);
const QString kLayout = QStringLiteral("layout.grid1x1.navigation");

// The first row, from the top, of the tree whose left part is painted in the selection's colour (the
// row the tree's type-ahead search chose; the dark style's orange); -1 when there is none.
int selectedRowY(const QImage& shot, const QRect& tree)
{
    for (int y = tree.top(); y <= tree.bottom(); ++y) {
        int highlighted = 0;
        for (int x = tree.left(); x < tree.left() + 200 && x <= tree.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (c.red() > 150 && c.blue() < 90 && c.saturation() > 150)
                ++highlighted;
        }
        if (highlighted > 100)
            return y + 6;
    }
    return -1;
}

QProcessEnvironment displayEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    return env;
}

// The text of the field under the point as the program copies it to the clipboard (a click, Ctrl+A,
// Ctrl+C, read with xclip); empty when none came.
QString fieldText(const QString& display, QPoint field)
{
    QProcess clear;
    clear.setProcessEnvironment(displayEnvironment(display));
    clear.start("xclip", { "-selection", "clipboard", "-i", "/dev/null" });
    clear.waitForFinished(10000);
    if (!hand::click(display, field) || !xdotool(display, { "key", "--delay", "100", "ctrl+a", "ctrl+c" }))
        return {};
    QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
    QString text;
    do {
        QProcess read;
        read.setProcessEnvironment(displayEnvironment(display));
        read.start("xclip", { "-o", "-selection", "clipboard" });
        read.waitForFinished(10000);
        text = QString::fromUtf8(read.readAllStandardOutput()).trimmed();
        if (text.isEmpty())
            QThread::msleep(100);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

QNautrelNavigationData shipData()
{
    QNautrelNavigationData data;
    data.depth = 123456;
    data.wind1.directionTrue = 2255000;
    data.wind1.speedKnots = 143000;
    data.wind2.isRelative = true;
    data.wind2.angle = 451000;
    data.wind2.speed = 87000;
    data.wind2.speedUnit = QStringLiteral("m/s");
    return data;
}

} // namespace

TEST(HuxBmsNavigationRoad, TheToolboxPanelShowsTheDevicesDepthAndWindsAndItsPortPageTakesCom3)
{
    for (const char* tool : { "xdotool", "openbox", "xclip" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    FakeCentralServer central;
    registerNautrelMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.nautrel.nmea"));
    FakeNautrelDevice nmea(central.app(), central.app()->mainThread(), kDevice);
    nmea.ports = { { QStringLiteral("COM1"), QStringLiteral("COM1") }, { QStringLiteral("COM2"), QStringLiteral("COM2") },
        { QStringLiteral("COM3"), QStringLiteral("COM3") } };
    nmea.serialPort = QStringLiteral("COM1");
    ASSERT_TRUE(nmea.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    {
        // The main window of the central profile ("srv") starts on an empty one-cell layout, where
        // views are dropped.
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue(QStringLiteral("windowssrv.window.n0/currView"), kLayout);
    }
    std::unique_ptr<WindowManagerProcess> openbox;
    ASSERT_TRUE(startOnDesk(hux, central, &openbox));
    const QString display = hux.display();
    const auto shot = [&](const char* name) {
        keepShot(screen(*openbox), "bmsnav", name, keep);
        return keep.toStdString();
    };
    ASSERT_TRUE(enterAdministrator(display)) << shot("menu");

    // The toolbox's "Views" tab; the tree's type-ahead search finds the panel's row by its text.
    bool tools = false;
    for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
        tools = hand::chooseFromMenu(display, kApplicationMenu, kConfigurationTools)
            && hand::waitForWindow(display, "User Interface Toolbox", 30000);
        if (!tools)
            xdotool(display, { "key", "Escape" });
    }
    ASSERT_TRUE(tools) << shot("tools");
    ASSERT_TRUE(hand::settledWindowPlace(display, QStringLiteral("User Interface Toolbox")).isValid());
    int row = -1;
    for (int attempt = 0; attempt < 5 && row < 0; ++attempt) {
        ASSERT_TRUE(hand::click(display, kToolboxViewsTab));
        QThread::msleep(500);
        ASSERT_TRUE(hand::click(display, kToolboxTree.topLeft() + QPoint(40, 10)));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "Ship navigation" }));
        QDeadlineTimer chosen = hux_test::scaledDeadline(5000);
        while ((row = selectedRowY(screen(*openbox), kToolboxTree)) < 0 && !chosen.hasExpired())
            QThread::msleep(200);
    }
    ASSERT_GE(row, 0) << shot("views");
    shot("views");
    ASSERT_TRUE(hand::drag(display, QPoint(100, row), kWindowCentre));
    QThread::msleep(2000);
    shot("dropped");
    ASSERT_TRUE(hand::click(display, kToolboxClose));
    ASSERT_TRUE(hand::waitForWindowGone(display, "User Interface Toolbox"));
    QThread::msleep(1000);
    shot("panel");
    // The device box lists the server's device, which announces the navigation object; it is taken
    // from the box's list (it is the one shown already, so the panel stays on it).
    ASSERT_TRUE(hand::chooseByText(display, kDeviceCombo, QStringLiteral("Hux")));
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kPanelBackground));
    QThread::msleep(500);
    const QImage emptyShot = screen(*openbox);

    // The device posts its values until the panel shows them: the depth's 1/10000 m as 12.3, the
    // winds with one decimal (the program copies a field's number without its unit).
    QString depth;
    QDeadlineTimer shown = hux_test::scaledDeadline(60000);
    while (depth != "12.3" && !shown.hasExpired()) {
        ASSERT_TRUE(nmea.post(shipData()));
        QThread::msleep(300);
        depth = fieldText(display, kDepth);
    }
    EXPECT_EQ(depth, "12.3") << shot("depth");
    EXPECT_EQ(fieldText(display, kTrueAngle), "225.5");
    EXPECT_EQ(fieldText(display, kTrueSpeed), "14.3");
    EXPECT_EQ(fieldText(display, kRelativeAngle), "45.1");
    EXPECT_EQ(fieldText(display, kRelativeSpeed), "8.7");
    // On the screen, with no field chosen: "12.3 m" drawn where "0.0 m" was.
    ASSERT_TRUE(hand::click(display, kPanelBackground));
    QThread::msleep(500);
    const QImage values = screen(*openbox);
    keepShot(values, "bmsnav", "values", keep);
    EXPECT_TRUE(hasLightText(values, kDepthField)) << keep.toStdString();
    EXPECT_NE(values.copy(kDepthField), emptyShot.copy(kDepthField)) << keep.toStdString();

    // The configuration button opens the port page, which asks the device for its ports.
    ASSERT_TRUE(hand::click(display, kConfigButton));
    ASSERT_TRUE(hand::waitForWindow(display, kConfigTitle, 30000)) << shot("config");
    const QRect page = hand::settledWindowPlace(display, kConfigTitle);
    EXPECT_TRUE(nmea.received().contains("NautrelNavigationGetConfig"));
    shot("page");

    // "COM3" taken from the port box by its text, then OK: the device is told to read it.
    ASSERT_TRUE(hand::chooseByText(display, page.topLeft() + kPortCombo, QStringLiteral("COM3")));
    QThread::msleep(500);
    shot("com3");
    ASSERT_TRUE(hand::click(display, page.topLeft() + kPageOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, kConfigTitle)) << shot("ok");
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(nmea.mutex());
        return !nmea.sets.isEmpty();
    })) << shot("set");
    {
        std::lock_guard<std::mutex> lock(nmea.mutex());
        ASSERT_EQ(nmea.sets.size(), 1);
        EXPECT_EQ(nmea.sets.first().serialPort, "COM3");
        EXPECT_EQ(nmea.serialPort, "COM3");
    }
    EXPECT_TRUE(nmea.received().contains("NautrelNavigationSetConfig"));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
