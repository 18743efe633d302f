// Quick access in the real program on the grid's desk, as an operator reaches it: a key bound in the
// profile's shortcut settings opens the quick-access dialog on the window list, a typed number
// minimises or restores that openbox window, the dialog dragged elsewhere opens there again after the
// program is ended and started anew; and a key bound to a virtual output switches it with the wait's
// log line.

#include "huxcolourdesk.h"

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
    QDeadlineTimer deadline(msec);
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

bool waitForDialog(const QString& display, bool shown, int msec = 15000)
{
    QDeadlineTimer deadline(msec);
    while (!windowIds(display, kDialogTitle, true).isEmpty() != shown && !deadline.hasExpired())
        QThread::msleep(100);
    return !windowIds(display, kDialogTitle, true).isEmpty() == shown;
}

// Desk 1 takes the keyboard, then the key goes to it.
bool keyOnDesk1(const QString& display, const QString& key)
{
    return xdotool(display, { "search", "--sync", "--name", "Desk 1", "windowactivate", "--sync" })
        && xdotool(display, { "key", key });
}

// The name of the window that has the keyboard, for a failure's message.
std::string activeWindow(const QString& display)
{
    return xtool(display, "xdotool", { "getactivewindow", "getwindowname" }).trimmed().toStdString();
}

// The quick-access key on Desk 1 until the dialog shows. Under a loaded X server a key sent while
// the window manager is still handing the focus over can reach no window; the key is then sent
// again, as an operator would press it again.
bool openDialog(const QString& display)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (keyOnDesk1(display, "F12") && waitForDialog(display, true, 5000))
            return true;
    }
    return false;
}

// Types into the shown dialog after an operator's pause: the pop-up takes the keyboard only once
// the program has handled its mapping, and keys before that go to the window behind it.
bool typeInDialog(const QString& display, const QString& text)
{
    return xdotool(display, { "sleep", "0.5", "type", "--delay", "100", text });
}

// What the local settings of hux.ini hold for a key (the file is written by the program as it goes).
QVariant localValue(const QString& settingsPath, const QString& key)
{
    return QSettings(settingsPath + "/hux.ini", QSettings::IniFormat).value(key);
}

std::string describe(HuxRun& hux) { return hux.texts().join("\n").right(6000).toStdString(); }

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

} // namespace

TEST(HuxQuickAccessRoad, AKeyOpensTheWindowListWhoseNumbersActOnTheWindowsAndTheDialogKeepsItsPlace)
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xprop is needed";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("startupWindows/count", 2);
        for (int i = 0; i < 2; ++i) {
            ini.setValue(QString("startupWindows.window%1/enabled").arg(i), true);
            ini.setValue(QString("startupWindows.window%1/title").arg(i), QString("Desk %1").arg(i + 1));
        }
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
                { QString::number(Qt::Key_F11), output } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }

    QPoint moved;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        ASSERT_TRUE(waitForState(display, "Desk 1", "Normal", 30000)) << windowsOf(display);
        ASSERT_TRUE(waitForState(display, "Desk 2", "Normal", 30000)) << windowsOf(display);
        // The desk settles first: the four cameras are up (a window asked to minimise while openbox
        // is still placing it can stay as it is).
        QDeadlineTimer settled(30000);
        while (hux.texts().count("Connected to network camera.") < 4 && !settled.hasExpired())
            QThread::msleep(100);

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
        QDeadlineTimer placed(10000);
        while (dialogCorner(display) != moved && !placed.hasExpired())
            QThread::msleep(100);
        EXPECT_EQ(dialogCorner(display), moved) << "from " << start.x() << "," << start.y();
        // Stored half a second after the last move.
        QDeadlineTimer stored(10000);
        while (localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint() != moved && !stored.hasExpired())
            QThread::msleep(100);
        EXPECT_EQ(localValue(hux.settingsPath(), "quickAccessDialog/position").toPoint(), moved);
        ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
        EXPECT_TRUE(waitForDialog(display, false));
        EXPECT_TRUE(waitForState(display, "Desk 2", "Normal")) << "Escape runs nothing";

        // The output's key: "SetOutput" is sent and waited for, its result in the GUI log.
        ASSERT_TRUE(keyOnDesk1(display, "F11"));
        const QString line = QStringLiteral("Command 'SetOutput', result code is %1 ")
                                 .arg(QStringLiteral("The operation completed successfully."));
        EXPECT_TRUE(hux.waitFor(line, 15000)) << describe(hux);

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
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
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        ASSERT_TRUE(waitForState(display, "Desk 1", "Normal")) << windowsOf(display);
        ASSERT_TRUE(openDialog(display)) << activeWindow(display) << "\n" << describe(hux);
        EXPECT_EQ(dialogCorner(display), moved);
        // Its grey title strip is on the screen there.
        QImage shot;
        const QPoint strip = moved + QPoint(380, 4);
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { strip, qRgb(105, 105, 105) } }, 15000, &shot, 2))
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, strip));
        ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
