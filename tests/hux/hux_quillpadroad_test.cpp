// Quillpad in the real program: hux registers its "ScriptCore" after the built-in GUI plugins and
// before the libraries of its "huxplugins" folder and loads the script editor library built there.
// The main menu offers "Script editor" only to the administrator, logged in through the real
// dialog; the editor runs a script typed into it, asks for its name and shows the exception's line;
// leaving administrator mode makes it read-only; the script is kept for the next start; at the top of
// a 5,000-line script its completion lists "core" below the cursor. On the
// colour desk a script calling gui.showLayout, stored without running, is listed in the toolbox's
// "Script actions", and a double click there turns the grid's cell from the red camera to the blue
// layout, which the next start keeps; there the script manager, opened twice over the editor kept
// on top, opens one script and then the other. A stored script that shows the blue layout and then
// loops for ever, run from the toolbox, leaves the program answering (the grid turns blue, the
// toolbox closes on its key) and SIGTERM ends the script and then the program with 0.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the local profile's maximised window: the application menu
// button, its first entry (enter or leave administrator mode) and, in administrator mode, its
// "Script editor" entry below "Application logs"; the editor window's "Execute script" button and
// its text area, relative to the window.
const QPoint kApplicationMenu(1701, 25);
const QPoint kAdministratorEntry(1760, 38);
// Under "Browse archive from disk...", which shows since the player program ships.
const QPoint kScriptEditorEntry(1713, 316);
const QPoint kExecuteButton(390, 24);
const QPoint kTextArea(400, 300);
const QPoint kManagerButton(88, 24);
const QPoint kSaveButton(240, 24);
// The script manager's second row and its "Edit script" button, relative to its window.
const QPoint kManagerSecondRow(40, 36);
const QPoint kManagerEditButton(317, 23);
const QString kPassword = QStringLiteral("gate-keeper");

// "name: text" of the GUI plugin manager's lines, in the order of the log.
QStringList guiPluginLines(const QString& logFile)
{
    QStringList lines;
    for (const QString& line : logLines(logFile)) {
        const QString text = line.section(" | ", 3).trimmed();
        if (line.section(" | ", 1, 1).trimmed() == "Gui" && text.startsWith("Plugin"))
            lines << line.section(" | ", 2, 2).trimmed() + ": " + text;
    }
    return lines;
}

// The application menu opened and one of its entries chosen once the menu lies over it (the kit's
// openPopupAt: a click that only took the start tip away, or came before the program takes clicks,
// is given again). What the entry opens is the caller's to wait for (a window it opens may lie over
// the entry).
bool chooseFromApplicationMenu(const QString& display, QPoint entry, QPoint menu = kApplicationMenu)
{
    return hand::openPopupAt(display, entry, [&] { return hand::click(display, menu); })
        && hand::click(display, entry);
}

bool inWindow(const QString& display, const QString& title, QPoint at)
{
    return xdotool(display,
        { "search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync", "mousemove",
            "--window", "%1", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1",
            "sleep", "0.5" });
}

bool typeInto(const QString& display, const QString& title, const QStringList& keys)
{
    if (!xdotool(
            display, { "search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync" }))
        return false;
    for (const QString& key : keys) {
        const bool ok = key.startsWith("key:") ? xdotool(display, { "key", key.mid(4) })
                                               : xdotool(display, { "type", "--delay", "40", key });
        if (!ok)
            return false;
    }
    return true;
}

// The clipboard's text once there is some (the copy reaches the X server after the key).
QString clipboard(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
    QString text;
    do {
        QProcess xclip;
        xclip.setProcessEnvironment(env);
        xclip.start("xclip", { "-o", "-selection", "clipboard" });
        xclip.waitForFinished(10000);
        text = QString::fromUtf8(xclip.readAllStandardOutput());
        if (text.isEmpty())
            QThread::msleep(100);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

// The stored scripts' group: a file of the connection's GUI settings whose map names the script.
bool storedSomewhere(const QString& settingsPath, const QString& name)
{
    QDirIterator it(settingsPath, { "ScriptCore.ini" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QSettings ini(it.next(), QSettings::IniFormat);
        for (const QString& key : ini.allKeys())
            if (ini.value(key).toMap().contains(name))
                return true;
    }
    return false;
}

// The administrator's password of the program's settings, asked by the administrator mode.
void setAdministratorPassword(const QString& settingsPath)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    ini.setValue("loginInfo/enabled", true);
    ini.setValue("loginInfo/password", QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5));
}

// Administrator mode through the password question, then the editor from the menu it offers; the
// menu's screenshot in shots when the editor does not come.
void openEditor(const QString& display, const WindowManagerProcess& openbox, const QString& shots)
{
    // A click on an entry of a menu that is still settling may be lost: the menu is opened and the
    // entry chosen again while no question came (the question is modal, so no second one can open).
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        ASSERT_TRUE(chooseFromApplicationMenu(display, kAdministratorEntry));
        asked = hand::waitForWindow(display, "Administrator verification");
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(shots + "/administrator.png"), shots.toStdString());
    ASSERT_TRUE(typeInto(display, "Administrator verification", { kPassword, "key:Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Administrator verification"));
    ASSERT_TRUE(chooseFromApplicationMenu(display, kScriptEditorEntry));
    ASSERT_TRUE(hand::waitForWindow(display, " - Javascript editor"))
        << (openbox.screenshot().save(shots + "/menu.png"), shots.toStdString());
}

TEST(HuxQuillpadRoad, TheAdministratorRunsATypedScriptInTheEditorOverScriptCore)
{
    for (const char* tool : { "openbox", "xdotool", "xclip" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    setAdministratorPassword(hux.settingsPath());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    {
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        const QStringList lines = guiPluginLines(hux.logFile());
        const int core = lines.indexOf("ScriptCore: Plugin was successfully loaded");
        ASSERT_GE(core, 0) << lines.join("\n").toStdString();
        ASSERT_GT(lines.indexOf("ScriptEditor: Plugin was successfully loaded"), core)
            << lines.join("\n").toStdString();
        QThread::msleep(2000);

        // Administrator mode through the password question; the menu then offers the editor.
        ASSERT_NO_FATAL_FAILURE(openEditor(display, openbox, hux.path()));

        // Three lines typed, "Execute script": the name is asked, then the exception's box.
        ASSERT_TRUE(inWindow(display, " - Javascript editor", kTextArea));
        ASSERT_TRUE(typeInto(display, " - Javascript editor",
            { "var a = 1;", "key:Return", "a = 2;", "key:Return", "throw \"x\";" }));
        ASSERT_TRUE(inWindow(display, " - Javascript editor", kExecuteButton));
        ASSERT_TRUE(hand::waitForWindow(display, "Save script"))
            << (openbox.screenshot().save(hux.path() + "/execute.png"), hux.path().toStdString());
        ASSERT_TRUE(typeInto(display, "Save script", { "door", "key:Return" }));
        ASSERT_TRUE(hand::waitForWindow(display, "Error!"))
            << (openbox.screenshot().save(hux.path() + "/error.png"), hux.path().toStdString());
        // The box copies its text on the copy key.
        ASSERT_TRUE(xdotool(display,
            { "search", "--sync", "--onlyvisible", "--name", "Error!", "windowactivate", "--sync", "sleep",
                "0.5", "key", "--delay", "100", "ctrl+c" }));
        const QString copied = clipboard(display);
        EXPECT_TRUE(copied.contains(" in line: 3")) << copied.toStdString();
        ASSERT_TRUE(typeInto(display, "Error!", { "key:Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Error!"));
        EXPECT_TRUE(hand::waitForWindow(display, "door - Javascript editor"));

        // Out of administrator mode the editor is read-only.
        ASSERT_TRUE(chooseFromApplicationMenu(display, kAdministratorEntry));
        EXPECT_TRUE(hand::waitForWindow(display, "Read only. Administrator must be logged in."))
            << (openbox.screenshot().save(hux.path() + "/readonly.png"), hux.path().toStdString());

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0)
            << errorReport(hux.process());
        const QStringList after = guiPluginLines(hux.logFile());
        EXPECT_GT(after.indexOf("ScriptEditor: Plugin exited"),
            after.indexOf("ScriptEditor: Plugin was successfully loaded"));
    }
    EXPECT_TRUE(storedSomewhere(hux.settingsPath(), "door"));

    // After a restart the manager lists the script: its first entry opens it with its text.
    HuxRun again(QStringLiteral(HUX_BINARY), folder.path());
    WindowManagerProcess openbox(again.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(again.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    QThread::msleep(2000);
    const QString screen = again.display();
    ASSERT_NO_FATAL_FAILURE(openEditor(screen, openbox, folder.path()));
    ASSERT_TRUE(inWindow(screen, " - Javascript editor", kManagerButton));
    ASSERT_TRUE(hand::waitForWindow(screen, "Script manager"))
        << (openbox.screenshot().save(folder.path() + "/manager.png"), folder.path().toStdString());
    // The list has the focus: its first entry, then "Edit script" beside it.
    ASSERT_TRUE(typeInto(screen, "Script manager", { "key:Home", "key:Tab", "key:space" }));
    ASSERT_TRUE(hand::waitForWindow(screen, "door - Javascript editor"))
        << (openbox.screenshot().save(folder.path() + "/again.png"), folder.path().toStdString());
    // The typed lines, as they were stored.
    ASSERT_TRUE(inWindow(screen, "door - Javascript editor", kTextArea));
    ASSERT_TRUE(typeInto(screen, "door - Javascript editor", { "key:ctrl+a", "key:ctrl+c" }));
    EXPECT_EQ(clipboard(screen), QStringLiteral("var a = 1;\na = 2;\nthrow \"x\";"));
    // SIGTERM over the plugin's error box: the box runs through hux's seam, the closing ends it
    // and the program exits with 0.
    ASSERT_TRUE(inWindow(screen, "door - Javascript editor", kExecuteButton));
    ASSERT_TRUE(hand::waitForWindow(screen, "Error!"))
        << (openbox.screenshot().save(folder.path() + "/error.png"), folder.path().toStdString());
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0) << errorReport(again.process());
}

// A stored script of 5,000 lines opened in the editor, ctrl+Home, "core." typed in front of its first
// line: the completion opens just below that line with core's members as its rows (it opened empty,
// at the place a list had before or at none, while the end of the script was right). The pasted
// script is the editor's own test; here the lines come through the script manager.
TEST(HuxQuillpadRoad, TheCompletionAtTheTopOfALongScriptListsCoreBelowTheCursor)
{
    for (const char* tool : { "openbox", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    setAdministratorPassword(hux.settingsPath());
    {
        QStringList lines;
        for (int n = 0; n < 5000; ++n)
            lines << QStringLiteral("var v%1 = \"text %1\"; core.log(v%1); // comment %1").arg(n);
        QSettings scripts(hux.settingsPath() + "/local/ScriptCore.ini", QSettings::IniFormat);
        scripts.setValue(
            "ScriptCore/scripts", QVariantMap { { "long", QVariantList { lines.join('\n'), QString() } } });
    }
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_NO_FATAL_FAILURE(openEditor(display, openbox, folder.path()));
    ASSERT_TRUE(inWindow(display, " - Javascript editor", kManagerButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Script manager"))
        << (openbox.screenshot().save(folder.path() + "/manager.png"), folder.path().toStdString());
    // The list has the focus: its first entry, then "Edit script" beside it.
    ASSERT_TRUE(typeInto(display, "Script manager", { "key:Home", "key:Tab", "key:space" }));
    ASSERT_TRUE(hand::waitForWindow(display, "long - Javascript editor", 60000))
        << (openbox.screenshot().save(folder.path() + "/long.png"), folder.path().toStdString());
    const QRect editor = hand::settledWindowPlace(display, "long - Javascript editor");
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_TRUE(inWindow(display, "long - Javascript editor", kTextArea));
    ASSERT_TRUE(typeInto(display, "long - Javascript editor", { "key:ctrl+End" }));
    const QVector<QRect> before = hand::programWindows(display);
    ASSERT_TRUE(typeInto(display, "long - Javascript editor", { "key:ctrl+Home", "core." }));

    // The popup is the program's window that was not there before the keys.
    QRect popup;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (popup.isEmpty() && !deadline.hasExpired()) {
        for (const QRect& w : hand::programWindows(display))
            if (!before.contains(w))
                popup = w;
        if (popup.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(popup.isEmpty()) << (openbox.screenshot().save(folder.path() + "/nopopup.png"),
        folder.path().toStdString());
    QThread::msleep(500);
    const QImage shot = hand::screenshotOf(openbox);
    shot.save(folder.path() + "/completion.png");
    // Below the text area's first line, near its left edge ("core." is five characters).
    const auto where = [&] {
        return QStringLiteral("the popup %1,%2 %3x%4, the editor %5,%6 %7x%8")
            .arg(popup.x())
            .arg(popup.y())
            .arg(popup.width())
            .arg(popup.height())
            .arg(editor.x())
            .arg(editor.y())
            .arg(editor.width())
            .arg(editor.height())
            .toStdString();
    };
    EXPECT_TRUE(editor.contains(popup.topLeft())) << where();
    EXPECT_LT(popup.top() - editor.top(), 150) << where();
    EXPECT_LT(popup.left() - editor.left(), 200) << where();
    // Its rows: core's three members ("log(String)", "objectName", "objectNameChanged(String)"), drawn
    // as text where it opened blank.
    EXPECT_GE(popup.height(), 3 * 12) << popup.height();
    EXPECT_TRUE(hand::hasText(shot, popup.adjusted(2, 2, -2, -2))) << folder.path().toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

// Places on the colour desk's screen, whose header holds more buttons: the application menu, its
// entries (the first, "Configuration tools" below it in administrator mode, "Script editor"), and
// the toolbox's "Actions" tab and its tree, where the window manager puts the toolbox (top left).
const QPoint kDeskMenu(1775, 26);
const QPoint kDeskAdministrator(1741, 50);
const QPoint kDeskTools(1715, 65);
const QPoint kDeskScriptEditor(1715, 270);
const QPoint kActionsTab(359, 82);
const QRect kActionsTree(15, 100, 490, 470);
const QString kBlueLayout = QStringLiteral("layout.grid1x1.blue");

// The rows of the tree the keyboard search chose: the first row, from the top, whose left part is
// painted in the selection's colour.
int selectedRowY(const QImage& shot, const QRect& tree)
{
    for (int y = tree.top(); y <= tree.bottom(); ++y) {
        int highlighted = 0;
        for (int x = tree.left(); x < tree.left() + 200 && x <= tree.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (c.blue() > 150 && c.red() < 120 && c.saturation() > 100)
                ++highlighted;
        }
        if (highlighted > 100)
            return y + 6;
    }
    return -1;
}

void logIn(const QString& display, const WindowManagerProcess& desk, const QString& shots)
{
    ASSERT_TRUE(chooseFromApplicationMenu(display, kDeskAdministrator, kDeskMenu));
    ASSERT_TRUE(hand::waitForWindow(display, "Administrator verification"))
        << (desk.screenshot().save(shots + "/login.png"), shots.toStdString());
    ASSERT_TRUE(typeInto(display, "Administrator verification", { kPassword, "key:Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Administrator verification"));
}

// The toolbox's "Actions" tab shown and its tree given the keyboard.
bool openActionsTab(const QString& display, const WindowManagerProcess& desk)
{
    return hand::click(display, kActionsTab)
        && hand::waitForText(desk, QRect(kActionsTree.topLeft(), QSize(200, 20)))
        && hand::click(display, kActionsTree.topLeft() + QPoint(40, 10));
}

// The row the tree's type-ahead search chose for the text (the screen's y of its middle); -1 when
// none is chosen in time.
int chosenRow(const QString& display, const WindowManagerProcess& desk, const QString& text)
{
    if (!typeInto(display, "User Interface Toolbox", { text }))
        return -1;
    int row = -1;
    QDeadlineTimer chosen = hux_test::scaledDeadline(10000);
    while ((row = selectedRowY(desk.screenshot(), kActionsTree)) < 0 && !chosen.hasExpired())
        QThread::msleep(200);
    return row;
}

TEST(HuxQuillpadRoad, AStoredScriptRunFromTheToolboxShowsTheBlueLayoutInTheGrid)
{
    huxcolourdesk::ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The copied program loads its libraries from its own folder, as an installation does.
    ASSERT_TRUE(QFile::link(QFileInfo(QStringLiteral(HUX_BINARY)).absolutePath() + "/huxplugins",
        desk.programFolder() + "/huxplugins"));
    // The window starts on the red camera; the blue layout is one cell of the blue camera.
    desk.showInWindow(huxcolourdesk::ColourDesk::cameraView(0));
    setAdministratorPassword(desk.settingsPath());
    {
        const QString group = QString(kBlueLayout).replace('.', '_');
        QSettings layout(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        layout.setValue(group + "/view_0", huxcolourdesk::ColourDesk::cameraView(2));
        // The script an earlier day stored.
        QSettings scripts(desk.settingsPath() + "/local/ScriptCore.ini", QSettings::IniFormat);
        scripts.setValue("ScriptCore/scripts",
            QVariantMap { { "door", QVariantList { QStringLiteral("var a = 1;"), QString() } } });
    }
    // Screenshots of a failed step, kept beside the settings.
    const QString shots = desk.folder();
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        const QPoint centre(960, 560);
        QImage shot;
        ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { centre, huxcolourdesk::cameras()[0].colour } }, 60000, &shot))
            << (shot.save(shots + "/red.png"), shots.toStdString());
        logIn(display, openbox, shots);
        if (HasFatalFailure())
            return;

        // A new script typed into the editor and stored under "blue" without running it.
        ASSERT_TRUE(hand::chooseFromMenu(display, kDeskMenu, kDeskScriptEditor));
        ASSERT_TRUE(hand::waitForWindow(display, " - Javascript editor"))
            << (openbox.screenshot().save(shots + "/menu.png"), shots.toStdString());
        ASSERT_TRUE(inWindow(display, " - Javascript editor", kTextArea));
        ASSERT_TRUE(typeInto(display, " - Javascript editor",
            { QStringLiteral("gui.showLayout(\"window.n0\", \"%1\");").arg(kBlueLayout) }));
        ASSERT_TRUE(inWindow(display, " - Javascript editor", kSaveButton));
        ASSERT_TRUE(hand::waitForWindow(display, "Save script"))
            << (openbox.screenshot().save(shots + "/save.png"), shots.toStdString());
        ASSERT_TRUE(typeInto(display, "Save script", { "blue", "key:Return" }));
        ASSERT_TRUE(hand::waitForWindow(display, "blue - Javascript editor"));
        // Closed, so that neither the editor nor its "on top" hint covers the grid.
        ASSERT_TRUE(typeInto(display, "blue - Javascript editor", { "key:alt+F4" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "blue - Javascript editor"));
        // Still red once the grid has painted the place the editor covered.
        EXPECT_TRUE(huxcolourdesk::waitForColours(
            openbox, { { centre, huxcolourdesk::cameras()[0].colour } }, 10000, &shot))
            << (shot.save(shots + "/closed.png"), shots.toStdString());

        // The toolbox lists it under "Script actions"; a double click runs it.
        ASSERT_TRUE(hand::chooseFromMenu(display, kDeskMenu, kDeskTools));
        ASSERT_TRUE(hand::waitForWindow(display, "User Interface Toolbox"))
            << (openbox.screenshot().save(shots + "/tools.png"), shots.toStdString());
        hand::settledWindowPlace(display, "User Interface Toolbox");
        const QRect tree = kActionsTree;
        ASSERT_TRUE(openActionsTab(display, openbox));
        const int row = chosenRow(display, openbox, "blue");
        ASSERT_GE(row, 0) << (openbox.screenshot().save(shots + "/chosen.png"), shots.toStdString());
        ASSERT_TRUE(huxdesktop::xdotool(display,
            { "mousemove", QString::number(tree.left() + 60), QString::number(row), "sleep", "0.3", "click",
                "--repeat", "2", "--delay", "80", "1" }));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { centre, huxcolourdesk::cameras()[2].colour } }, 60000, &shot))
            << (shot.save(shots + "/blue.png"), shots.toStdString());

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    EXPECT_TRUE(storedSomewhere(desk.settingsPath(), "blue"));
    EXPECT_TRUE(storedSomewhere(desk.settingsPath(), "door"));

    // After a restart the window keeps the blue layout and the script manager lists "blue" first.
    HuxRun again(desk.program(), desk.folder());
    const QString display = again.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(again.start(desk.arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    QImage shot;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { QPoint(960, 560), huxcolourdesk::cameras()[2].colour } }, 60000, &shot))
        << (shot.save(shots + "/again.png"), shots.toStdString());
    logIn(display, openbox, shots);
    if (HasFatalFailure())
        return;
    // The manager's list, sorted: its first entry opens "blue".
    ASSERT_TRUE(hand::chooseFromMenu(display, kDeskMenu, kDeskScriptEditor));
    ASSERT_TRUE(hand::waitForWindow(display, " - Javascript editor"));
    ASSERT_TRUE(inWindow(display, " - Javascript editor", kManagerButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Script manager"))
        << (openbox.screenshot().save(shots + "/manager.png"), shots.toStdString());
    ASSERT_TRUE(typeInto(display, "Script manager", { "key:Home", "key:Tab", "key:space" }));
    EXPECT_TRUE(hand::waitForWindow(display, "blue - Javascript editor"))
        << (openbox.screenshot().save(shots + "/listed.png"), shots.toStdString());
    // A second opening, over the editor kept on top: its last entry clicked, then "Edit script",
    // opens "door" with the text stored for it.
    ASSERT_TRUE(inWindow(display, "blue - Javascript editor", kManagerButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Script manager"))
        << (openbox.screenshot().save(shots + "/manager2.png"), shots.toStdString());
    ASSERT_TRUE(inWindow(display, "Script manager", kManagerSecondRow));
    ASSERT_TRUE(inWindow(display, "Script manager", kManagerEditButton));
    ASSERT_TRUE(hand::waitForWindow(display, "door - Javascript editor"))
        << (openbox.screenshot().save(shots + "/door.png"), shots.toStdString());
    EXPECT_TRUE(hand::waitForWindowGone(display, "Script manager"));
    ASSERT_TRUE(inWindow(display, "door - Javascript editor", kTextArea));
    ASSERT_TRUE(typeInto(display, "door - Javascript editor", { "key:ctrl+a", "key:ctrl+c" }));
    EXPECT_EQ(clipboard(display), QStringLiteral("var a = 1;"));
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}

TEST(HuxQuillpadRoad, AnEndlessScriptRunFromTheToolboxLeavesTheProgramAnsweringAndSigtermEndsIt)
{
    huxcolourdesk::ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The script actions come with the editor's library.
    ASSERT_TRUE(QFile::link(QFileInfo(QStringLiteral(HUX_BINARY)).absolutePath() + "/huxplugins",
        desk.programFolder() + "/huxplugins"));
    desk.showInWindow(huxcolourdesk::ColourDesk::cameraView(0));
    setAdministratorPassword(desk.settingsPath());
    {
        const QString group = QString(kBlueLayout).replace('.', '_');
        QSettings layout(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        layout.setValue(group + "/view_0", huxcolourdesk::ColourDesk::cameraView(2));
        QSettings scripts(desk.settingsPath() + "/local/ScriptCore.ini", QSettings::IniFormat);
        scripts.setValue("ScriptCore/scripts",
            QVariantMap { { "endless",
                QVariantList { QStringLiteral("gui.showLayout(\"window.n0\", \"%1\");\nwhile (true) {}").arg(kBlueLayout),
                    QString() } } });
    }
    const QString shots = desk.folder();
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const QPoint centre(960, 560);
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { centre, huxcolourdesk::cameras()[0].colour } }, 60000, &shot))
        << (shot.save(shots + "/red.png"), shots.toStdString());
    logIn(display, openbox, shots);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(hand::chooseFromMenu(display, kDeskMenu, kDeskTools));
    ASSERT_TRUE(hand::waitForWindow(display, "User Interface Toolbox"))
        << (openbox.screenshot().save(shots + "/tools.png"), shots.toStdString());
    hand::settledWindowPlace(display, "User Interface Toolbox");
    ASSERT_TRUE(openActionsTab(display, openbox));
    const int row = chosenRow(display, openbox, "endless");
    ASSERT_GE(row, 0) << (openbox.screenshot().save(shots + "/chosen.png"), shots.toStdString());
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "mousemove", QString::number(kActionsTree.left() + 60), QString::number(row), "sleep", "0.3", "click",
            "--repeat", "2", "--delay", "80", "1" }));
    // The script never ends: the grid paints what it asked for, and the toolbox takes its key.
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { centre, huxcolourdesk::cameras()[2].colour } }, 60000, &shot))
        << (shot.save(shots + "/blue.png"), shots.toStdString());
    ASSERT_TRUE(typeInto(display, "User Interface Toolbox", { "key:alt+F4" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "User Interface Toolbox"))
        << (openbox.screenshot().save(shots + "/toolbox.png"), shots.toStdString());

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish()) << hux.runTexts().join("\n").toStdString();
    EXPECT_EQ(hux.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    EXPECT_TRUE(hux.runTexts().contains("Script aborted: the program is closing"))
        << hux.runTexts().join("\n").toStdString();
}

} // namespace
