// The real program's windows on a virtual X server with openbox: maximised and current-window
// borders, titles, and a new user's way from the start page to a connected main view.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "placedprogram.h"

#include <QtCore/QRegularExpression>

using huxdesktop::WindowManagerProcess;
using huxdesktop::glEnvironment;
using huxdesktop::xdotool;

// A new user's first start after the wizard: one window, maximised on screen 0 by the window manager,
// with the 2-px black border of style "hux" at the screen's edge; its main view follows the
// connection, and a close while connected disconnects first.
TEST(HuxWindows, FirstStartOpensOneMaximisedWindowThatFollowsTheConnection)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox and imagemagick are needed";
    QTemporaryDir program;
    ASSERT_TRUE(placeProgram(HUX_BINARY, program.filePath("hux")));
    QDir().mkpath(program.filePath("huxplugins"));
    ASSERT_TRUE(QFile::copy(HUX_GUI_PLUGIN_VIEWS, program.filePath("huxplugins/libtestviewsplugin.so")));
    // The style "hux" (the one a fresh settings folder asks for) as an installation ships it.
    QDir().mkpath(program.filePath("styles"));
    {
        QFile qss(program.filePath("styles/hux_style.qss"));
        ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
        qss.write("QToolTip { color: #ffffff; }\n");
    }

    HuxRun hux(program.filePath("hux"));
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    // The window fills the 1920x1080 screen: black 2-px border, the live view's left panel inside it.
    QImage shot;
    auto framed = [&shot] {
        if (shot.size() != QSize(1920, 1080))
            return false;
        for (QPoint p : { QPoint(0, 540), QPoint(1, 540), QPoint(1919, 540), QPoint(960, 0), QPoint(960, 1079) }) {
            if (QColor(shot.pixel(p)) != QColor(Qt::black))
                return false;
        }
        // The main view: its header above the grid.
        return QColor(shot.pixel(2, 540)) != QColor(Qt::black) && shot.pixel(1000, 30) != shot.pixel(1000, 300);
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
    } while (!framed() && !deadline.hasExpired() && (QThread::msleep(100), true));
    EXPECT_TRUE(framed()) << shot.width() << "x" << shot.height();

    // The program closes its windows at the signal: the window disconnects first, then goes.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().toStdString();
    const QStringList texts = hux.texts();
    // The connection pages and the main views are the program's own (they say nothing in the log).
    expectInOrder(texts, { "> load", "> save", "Disconnecting ``", "> Exit application" });
    // The geometry of the one-screen layout was saved at the close: maximised.
    QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("windown0/geometry1.state").toInt(), 2);
    EXPECT_EQ(ini.value("startupWindows/count").toInt(), 0);
}

// Two enabled windows on the one screen: the one on top is the current one, with the 2-px
// RGB(175,103,0) border, and connected titles start with a blank and the window's title.
TEST(HuxWindows, TwoWindowsMarkTheCurrentOneAndTitleThemselves)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xwininfo").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, imagemagick and xwininfo are needed";
    QTemporaryDir program;
    ASSERT_TRUE(placeProgram(HUX_BINARY, program.filePath("hux")));
    QDir().mkpath(program.filePath("huxplugins"));
    ASSERT_TRUE(QFile::copy(HUX_GUI_PLUGIN_VIEWS, program.filePath("huxplugins/libtestviewsplugin.so")));

    HuxRun hux(program.filePath("hux"));
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("startupWindows/count", 2);
        for (int i = 0; i < 2; ++i) {
            ini.setValue(QString("startupWindows.window%1/enabled").arg(i), true);
            ini.setValue(QString("startupWindows.window%1/title").arg(i), QString("Desk %1").arg(i + 1));
        }
    }
    {
        // The administrator tip is a pop-up that holds the input while it shows, so no window would
        // be the active one; it is shown once per installation, and this one has had it.
        withoutAdministratorTip(hux.settingsPath());
    }
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    // The window on top is the active one, and so the current one: its border is orange-brown.
    QImage shot;
    auto marked = [&shot] {
        if (shot.size() != QSize(1920, 1080))
            return false;
        for (QPoint p : { QPoint(0, 540), QPoint(1, 540), QPoint(1919, 540), QPoint(960, 1079) }) {
            if (QColor(shot.pixel(p)) != QColor(175, 103, 0))
                return false;
        }
        return QColor(shot.pixel(2, 540)) != QColor(175, 103, 0) && shot.pixel(1000, 30) != shot.pixel(1000, 300);
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
    } while (!marked() && !deadline.hasExpired() && (QThread::msleep(100), true));
    EXPECT_TRUE(marked()) << QColor(shot.pixel(0, 540)).name().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", hux.display());
    QProcess tree;
    tree.setProcessEnvironment(env);
    tree.start("xwininfo", { "-root", "-tree" });
    ASSERT_TRUE(tree.waitForFinished(20000));
    const QByteArray windows = tree.readAllStandardOutput();
    EXPECT_TRUE(windows.contains("\" Desk 1\"")) << windows.toStdString();
    EXPECT_TRUE(windows.contains("\" Desk 2\"")) << windows.toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    expectInOrder(hux.texts(), { "> load", "Disconnecting ``", "> Exit application" });
}

// A new user on a fresh settings folder: the start page offers only the add tile; clicking it opens
// the profile dialog, and saving the local profile it proposes connects at once.
TEST(HuxWindows, NewUserAddsALocalProfileFromTheStartPageAndIsConnected)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox and xdotool are needed";
    QTemporaryDir program;
    ASSERT_TRUE(placeProgram(HUX_BINARY, program.filePath("hux")));
    QDir().mkpath(program.filePath("huxplugins"));
    ASSERT_TRUE(QFile::copy(HUX_GUI_PLUGIN_VIEWS, program.filePath("huxplugins/libtestviewsplugin.so")));
    QDir().mkpath(program.filePath("styles"));
    {
        QFile qss(program.filePath("styles/hux_style.qss"));
        ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
        qss.write("QToolTip { color: #ffffff; }\n");
    }

    HuxRun hux(program.filePath("hux"));
    {
        // No profile at all (the book's version keeps the branding's demonstration profile out).
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("connectionAddressBook/addressList", QVariantList());
    }
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({}, glEnvironment()));
    // The one window, maximised on the 1920 x 1080 screen, with its black border.
    QDeadlineTimer settled = hux_test::scaledDeadline(30000);
    QImage shot;
    const auto framed = [&shot] {
        return shot.size() == QSize(1920, 1080) && QColor(shot.pixel(0, 540)) == QColor(Qt::black)
            && QColor(shot.pixel(1919, 540)) == QColor(Qt::black);
    };
    do {
        shot = openbox.screenshot();
    } while (!framed() && !settled.hasExpired() && (QThread::msleep(100), true));
    ASSERT_TRUE(framed());
    EXPECT_FALSE(hux.texts().contains("> load"));

    // The add tile is the list's only tile, centred in the room between the top bar and the clock.
    const QPoint tile(960, (2 + 53 + 1080 - 2 - 150) / 2);
    // The window may still be settling into its maximised place: the click is repeated until the
    // profile dialog is there.
    bool dialog = false;
    for (int attempt = 0; attempt < 20 && !dialog; ++attempt) {
        ASSERT_TRUE(xdotool(hux.display(), { "mousemove", QString::number(tile.x()), QString::number(tile.y()),
                                               "sleep", "0.3", "mousedown", "1", "sleep", "0.2", "mouseup", "1" }));
        QDeadlineTimer shown = hux_test::scaledDeadline(2000);
        while (!(dialog = xdotool(hux.display(), { "search", "--name", "Editing" })) && !shown.hasExpired())
            QThread::msleep(100);
    }
    ASSERT_TRUE(dialog) << hux.texts().join("\n").toStdString();
    // Behind the dialog, the connection page: its 53-px top bar and the page under it in the
    // window's one colour, so rows 50 to 54 are still the top bar's.
    shot = openbox.screenshot();
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    const QColor topBar(shot.pixel(100, 2));
    EXPECT_NE(topBar, QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(100, 54)), topBar);
    // The profile dialog proposes a local profile; focus runs from the description over the
    // picture field and its button and Cancel to "Save changes".
    ASSERT_TRUE(huxdesktop::activateWindow(hux.display(), "Editing"));
    ASSERT_TRUE(xdotool(hux.display(), { "key", "--delay", "100", "Tab", "Tab", "Tab", "Tab", "space" }));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    // Connected, the 48-px header of the main view stands where the 53-px top bar of the start
    // page was: below the border, the header's colour ends at row 48 (49 once the grid has drawn
    // its layout, whose top pixel row is left in the window's colour), above the top bar's 53.
    const auto row = [&shot](int y) { return QColor(shot.pixel(1000, 2 + y)); };
    const auto edge = [&] {
        for (int y = 11; y < 60; ++y) {
            if (row(y) != row(10))
                return y;
        }
        return -1;
    };
    const auto header = [&] { return shot.size() == QSize(1920, 1080) && (edge() == 48 || edge() == 49); };
    // The header's strip is the top bar's colour in columns clear of the tabs and of the
    // administrator tip under the tool bar, with the tool bar's buttons on it.
    const auto headed = [&shot, topBar] {
        if (shot.size() != QSize(1920, 1080))
            return false;
        for (int x : { 400, 1450 }) {
            for (int y = 2; y < 50; ++y) {
                if (QColor(shot.pixel(x, y)) != topBar)
                    return false;
            }
        }
        for (int x = 1600; x < 1880; ++x) {
            for (int y = 2; y < 50; ++y) {
                if (QColor(shot.pixel(x, y)).value() < 128)
                    return true;
            }
        }
        return false;
    };
    QDeadlineTimer connected = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
    } while (!(header() && headed()) && !connected.hasExpired() && (QThread::msleep(100), true));
    EXPECT_TRUE(header()) << edge() << " " << row(10).name().toStdString() << "\n"
                          << hux.texts().join("\n").toStdString();
    EXPECT_TRUE(headed()) << QColor(shot.pixel(960, 49)).name().toStdString() << " " << topBar.name().toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().toStdString();
    QFile ini(hux.settingsPath() + "/hux.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(QRegularExpression("connection[0-9a-f]{32}").match(text).hasMatch()) << text.toStdString();
}
