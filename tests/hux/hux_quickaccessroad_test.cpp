// Quick access in the real program on the grid's desk, as an operator reaches it: a key bound in the
// profile's shortcut settings opens the quick-access dialog on the window list, a typed number
// minimises or restores that openbox window, the dialog dragged elsewhere opens there again after the
// program is ended and started anew; and a key bound to a virtual output switches it with the wait's
// log line, the outputs list showing the state the output reported. The current device's popup ends
// with the automatic logout.

#include "huxcolourdesk.h"
#include "huxinactivity.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

const QString kDialogTitle = QStringLiteral("^Dialog$");

// Runs an X tool on the display; its standard output, empty when it failed.
QByteArray xtool(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

// The X windows of that title (a regular expression, as xdotool takes it), visible ones only when asked.
QStringList windowIds(const QString& display, const QString& title, bool visible)
{
    QStringList arguments { "search" };
    if (visible)
        arguments << "--onlyvisible";
    arguments << "--name" << title;
    return QString::fromLatin1(xtool(display, "xdotool", arguments)).split('\n', Qt::SkipEmptyParts);
}

// The ICCCM state openbox gave the managed window of that title: "Normal", "Iconic", or empty (also
// when the search met a window that went away while it ran, so callers poll).
QString wmState(const QString& display, const QString& title)
{
    // The program's windows by their names, as windowsOf lists them: a search by the whole title
    // now and then answered nothing for a window that had it.
    for (const QString& id : windowIds(display, "Desk", false)) {
        if (!QString::fromUtf8(xtool(display, "xdotool", { "getwindowname", id })).contains(title))
            continue;
        const QString text = QString::fromLatin1(xtool(display, "xprop", { "-id", id, "WM_STATE" }));
        const QRegularExpressionMatch m = QRegularExpression("window state: (\\w+)").match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

bool waitForState(const QString& display, const QString& title, const QString& state, int msec = 15000)
{
    // Seen once is enough: a window that is just being restacked can be missed by one search.
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        if (wmState(display, title) == state)
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

// The top-left corner of the shown quick-access dialog; null while none shows.
QPoint dialogCorner(const QString& display)
{
    const QStringList ids = windowIds(display, kDialogTitle, true);
    if (ids.isEmpty())
        return {};
    const QString text = QString::fromLatin1(xtool(display, "xdotool", { "getwindowgeometry", ids.first() }));
    const QRegularExpressionMatch m = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(text);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
}

// Seen once is enough, as for the window states: a second search right after a match now and then
// misses a window that is there, so the answer is the search that matched.
bool waitForDialog(const QString& display, bool shown, int msec = 15000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    bool seen = false;
    while ((seen = !windowIds(display, kDialogTitle, true).isEmpty()) != shown && !deadline.hasExpired())
        QThread::msleep(100);
    return seen == shown;
}

// Desk 1 takes the keyboard, then the key goes to it.
bool keyOnDesk1(const QString& display, const QString& key)
{
    return huxdesktop::activateWindow(display, "Desk 1")
        && xdotool(display, { "key", key });
}

// The name of the window that has the keyboard, for a failure's message.
std::string activeWindow(const QString& display)
{
    return xtool(display, "xdotool", { "getactivewindow", "getwindowname" }).trimmed().toStdString();
}

// A quick-access key on Desk 1, and the dialog shown. Now and then the other window takes the
// activation back just after Desk 1 took it, and the key then reaches no shortcut: it is pressed
// again, after the whole wait, when no dialog came (a second press on a dialog that is only late
// would close it).
bool openDialog(const QString& display, const QString& key = QStringLiteral("F12"))
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (keyOnDesk1(display, key) && waitForDialog(display, true))
            return true;
    }
    return false;
}

// Typed into the shown dialog: once it is mapped, the program holds its pop-up and sends it the keys.
bool typeInDialog(const QString& display, const QString& text)
{
    return xdotool(display, { "type", "--delay", "100", text });
}

// What the local settings of hux.ini hold for a key (the file is written by the program as it goes).
QVariant localValue(const QString& settingsPath, const QString& key)
{
    return QSettings(settingsPath + "/hux.ini", QSettings::IniFormat).value(key);
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The names and states of the program's windows, for a failure's message.
std::string windowsOf(const QString& display)
{
    std::string text;
    for (const QString& id : windowIds(display, "Desk", false)) {
        text += xtool(display, "xdotool", { "getwindowname", id }).trimmed().toStdString() + ": "
            + xtool(display, "xprop", { "-id", id, "WM_STATE" }).simplified().toStdString() + "\n";
    }
    return text;
}

// The program of this run has connected its profile, both windows are managed and shown, and its
// four cameras are up: before that a window asked to minimise while openbox is still placing it
// can stay as it is, and a key can come before the shortcuts are read.
::testing::AssertionResult waitForDesk(HuxRun& hux, const QString& display)
{
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << "no load\n" << describe(hux);
    for (const QString& title : { QStringLiteral("Desk 1"), QStringLiteral("Desk 2") }) {
        if (!waitForState(display, title, "Normal", 30000))
            return ::testing::AssertionFailure() << title.toStdString() << " not shown\n" << windowsOf(display);
    }
    if (!hux.waitFor("Connected to network camera.", 30000, 4))
        return ::testing::AssertionFailure() << "cameras not up\n" << describe(hux);
    return ::testing::AssertionSuccess();
}

// The pictures of the output's two states: no other part of the desk has these colours.
const QRgb kOnColour = qRgb(255, 0, 255);
const QRgb kOffColour = qRgb(0, 255, 255);

// An icon of that colour within the rectangle of the screen: at least half of a 20 x 20 picture.
bool waitForIcon(const WindowManagerProcess& openbox, const QRect& area, QRgb colour, int msec = 15000)
{
    const auto shown = [&](const QImage& shot) {
        int pixels = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (shot.valid(x, y) && huxcolourdesk::nearColour(shot.pixel(x, y), colour))
                    ++pixels;
            }
        }
        return pixels >= 200;
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QImage shot = openbox.screenshot();
    while (!shown(shot) && !deadline.hasExpired()) {
        QThread::msleep(200);
        shot = openbox.screenshot();
    }
    return shown(shot);
}

// The dialog shown with its corner there (a corner read while it hides would read as none); the
// answer is the read that matched, as in waitForDialog.
bool waitForCorner(const QString& display, QPoint corner, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QPoint seen;
    while ((seen = dialogCorner(display)) != corner && !deadline.hasExpired())
        QThread::msleep(100);
    return seen == corner;
}

} // namespace

// The grid's desk with camera 0 in window n0 and the profile's two windows, "Desk 1" and "Desk 2".
class HuxQuickAccessRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xprop").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xprop is needed";
        if (!desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
        ASSERT_TRUE(desk.start()) << desk.error().toStdString();
        desk.showInWindow(ColourDesk::cameraView(0));
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("startupWindows/count", 2);
        for (int i = 0; i < 2; ++i) {
            ini.setValue(QString("startupWindows.window%1/enabled").arg(i), true);
            ini.setValue(QString("startupWindows.window%1/title").arg(i), QString("Desk %1").arg(i + 1));
        }
    }

    ColourDesk desk;
};

TEST_F(HuxQuickAccessRoad, AKeyOpensTheWindowListWhoseNumbersActOnTheWindowsAndTheDialogKeepsItsPlace)
{
    {
        QSettings outputs(desk.settingsPath() + "/core/VirtualOutputs.ini", QSettings::IniFormat);
        outputs.setValue("VirtualOutputs/outputCount", 1);
    }
    // The profile's own keys: its GUI settings are the folder named after the connection ("local"),
    // beside the engine's settings under core/, which hold no shortcuts.
    const QString output = QStringLiteral("output..live..0..hux..0");
    {
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F12), "QuickAccessAction.monitors" },
                { QString::number(Qt::Key_F10), "QuickAccessAction.quickoutputs" },
                { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" },
                { QString::number(Qt::Key_F11), output } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    // The output's two state pictures, as an installation may ship them in the program's icons.
    ASSERT_TRUE(QDir().mkpath(desk.programFolder() + "/icons"));
    for (const auto& picture : { qMakePair(QStringLiteral("on_output"), kOnColour),
             qMakePair(QStringLiteral("off_output"), kOffColour) }) {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(picture.second);
        ASSERT_TRUE(image.save(desk.programFolder() + "/icons/" + picture.first + ".png"));
    }

    QPoint moved;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(waitForDesk(hux, display));

        // Entry 2 of the list is the second window: it is minimised once the typed number has
        // waited out the delay, and the first stays.
        ASSERT_TRUE(openDialog(display)) << activeWindow(display) << "\n" << describe(hux);
        ASSERT_TRUE(typeInDialog(display, "2"));
        EXPECT_TRUE(waitForState(display, "Desk 2", "Iconic")) << describe(hux);
        EXPECT_TRUE(waitForDialog(display, false));
        EXPECT_TRUE(waitForState(display, "Desk 1", "Normal")) << windowsOf(display);

        // The same number on the minimised window brings it back; Return runs it at once.
        ASSERT_TRUE(openDialog(display)) << activeWindow(display);
        ASSERT_TRUE(typeInDialog(display, "2"));
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "100", "Return" }));
        EXPECT_TRUE(waitForState(display, "Desk 2", "Normal")) << windowsOf(display);
        EXPECT_TRUE(waitForState(display, "Desk 1", "Normal")) << windowsOf(display);

        // There is no third window: its number changes nothing.
        ASSERT_TRUE(openDialog(display)) << activeWindow(display);
        ASSERT_TRUE(typeInDialog(display, "3"));
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "100", "Return" }));
        EXPECT_TRUE(waitForDialog(display, false));
        EXPECT_TRUE(waitForState(display, "Desk 1", "Normal")) << windowsOf(display);
        EXPECT_TRUE(waitForState(display, "Desk 2", "Normal")) << windowsOf(display);

        // Dragged by its title strip: a click first closes the list under it, then the drag.
        ASSERT_TRUE(openDialog(display)) << activeWindow(display);
        const QPoint start = dialogCorner(display);
        const QPoint grip = start + QPoint(200, 8);
        const QPoint target(700, 500);
        ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(grip.x()), QString::number(grip.y()), "sleep",
                                         "0.3", "click", "1", "sleep", "0.3", "mousedown", "1", "sleep", "0.3" }));
        for (const QPoint& p : { grip + QPoint(20, 10), (grip + target) / 2, target }) {
            ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.3" }));
        }
        ASSERT_TRUE(xdotool(display, { "mouseup", "1" }));
        // The grip stays under the pointer; the program may still be catching up with the moves.
        moved = target - QPoint(200, 8);
        EXPECT_TRUE(waitForCorner(display, moved)) << "from " << start.x() << "," << start.y();
        // Stored half a second after the last move.
        QDeadlineTimer stored = hux_test::scaledDeadline(10000);
        while (localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint() != moved && !stored.hasExpired())
            QThread::msleep(100);
        EXPECT_EQ(localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint(), moved);
        ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
        EXPECT_TRUE(waitForDialog(display, false));
        EXPECT_TRUE(waitForState(display, "Desk 2", "Normal")) << "Escape runs nothing";

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    }
    ASSERT_FALSE(moved.isNull());

    // A new start opens the dialog where it was left.
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(waitForDesk(hux, display));
        ASSERT_TRUE(openDialog(display)) << activeWindow(display) << "\n" << describe(hux);
        EXPECT_TRUE(waitForCorner(display, moved))
            << "shown at " << dialogCorner(display).x() << "," << dialogCorner(display).y() << ", stored "
            << localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint().x() << ","
            << localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint().y() << "\n"
            << describe(hux);
        // Its grey title strip is on the screen there.
        QImage shot;
        const QPoint strip = moved + QPoint(380, 4);
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { strip, qRgb(105, 105, 105) } }, 15000, &shot, 2))
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, strip));
        ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
        ASSERT_TRUE(waitForDialog(display, false));

        // The outputs list is the current server's: the local device, entry 1 of the devices list.
        ASSERT_TRUE(openDialog(display, "F9")) << describe(hux);
        ASSERT_TRUE(typeInDialog(display, "1"));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(waitForDialog(display, false));
        // The output's key sends "SetOutput" and waits for it, its result in the GUI log, at each
        // press: on, then off again; the outputs list shows the state the virtual output reported.
        // A press whose line did not come in the whole wait reached no window (as in openDialog)
        // and is made again.
        const QString line = QStringLiteral("Command 'SetOutput', result code is %1 ")
                                 .arg(QStringLiteral("The operation completed successfully."));
        const QRect list(moved + QPoint(-10, 40), QSize(420, 120));
        for (int press = 0; press <= 2; ++press) {
            if (press > 0) {
                bool logged = false;
                for (int attempt = 0; attempt < 3 && !logged; ++attempt)
                    logged = keyOnDesk1(display, "F11") && hux.waitFor(line, 15000, press);
                EXPECT_TRUE(logged) << "press " << press << "\n" << describe(hux);
            }
            ASSERT_TRUE(openDialog(display, "F10")) << describe(hux);
            EXPECT_TRUE(waitForIcon(openbox, list, press == 1 ? kOnColour : kOffColour)) << "press " << press;
            ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
            ASSERT_TRUE(waitForDialog(display, false));
        }

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}

// The F9 "Set current device" popup, left open and untouched until the automatic logout: the
// logout's closing ends it (and the list over it) with its lines, and the program runs on.
TEST_F(HuxQuickAccessRoad, TheCurrentDevicePopupEndsWithTheAutomaticLogout)
{
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        // Logged out after 200 of the test configuration's seconds without input (the window's wait
        // before the first key within them).
        ini.setValue("userPresence/enabled", true);
        ini.setValue("userPresence/timeout", 200);
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + huxinactivity::quickLogout(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(waitForState(display, "Desk 1", "Normal", 30000)) << windowsOf(display);
    ASSERT_TRUE(openDialog(display, "F9")) << activeWindow(display) << "\n" << describe(hux);
    const char* const logout = "Disconnecting `Idle user was automatically logged out by the system...`";
    ASSERT_TRUE(hux.waitFor(logout, 60000)) << describe(hux);
    EXPECT_TRUE(waitForDialog(display, false)) << "the popup outlived the logout";
    const QStringList texts = hux.runTexts();
    const int closing = texts.indexOf(QStringLiteral("Closing popup quickAccessDialog (QQuickAccessDialog)"));
    EXPECT_GE(closing, 0) << describe(hux);
    EXPECT_LT(closing, texts.indexOf(QString::fromLatin1(logout))) << describe(hux);
    QThread::msleep(1000);
    EXPECT_EQ(hux.process().state(), QProcess::Running) << errorReport(hux.process());
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
