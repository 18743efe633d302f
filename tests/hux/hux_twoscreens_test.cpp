// The real program on an X server of two screens, a window on each: the question a window's close
// button asks opens on that window's screen, and a signal while it is open ends the program.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "xvfbserver.h"

using huxdesktop::glEnvironment;
using huxdesktop::xdotool;

namespace {

// What a screen of the display shows.
QImage screenshotOf(const QString& screen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", screen);
    QProcess grab;
    grab.setProcessEnvironment(env);
    grab.start("import", { "-window", "root", "-depth", "8", "ppm:-" });
    grab.waitForFinished(20000);
    return QImage::fromData(grab.readAllStandardOutput(), "PPM");
}

// The window geometry of the first window of that name on a screen of the display; empty when none.
QRect windowOn(const QString& screen, const QString& name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", screen);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start("xdotool", { "search", "--onlyvisible", "--screen", screen.section('.', -1), "--name", name,
                              "getwindowgeometry", "--shell" });
    tool.waitForFinished(30000);
    QHash<QString, int> values;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && !values.contains(QString::fromLatin1(line.left(eq))))
            values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
    }
    if (!values.contains("WIDTH"))
        return QRect();
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

void keepShot(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
}

} // namespace

// Two start-up windows, "Monitor 1" on screen 0 and "Monitor 2" on screen 1. The close button of
// "Monitor 2" asks "Close the application?" on screen 1, painted; SIGTERM while it is open ends the
// program with exit code 0.
TEST(HuxTwoScreens, TheCloseQuestionOpensOnItsWindowsScreenAndASignalEndsIt)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, xdotool and imagemagick are needed";
    XvfbServer xvfb({ "1366x768", "1366x768" });
    ASSERT_FALSE(xvfb.display().isEmpty());
    huxdesktop::WindowManagerProcess first(xvfb.screen(0));
    ASSERT_TRUE(first.waitReady()) << first.report();
    huxdesktop::WindowManagerProcess second(xvfb.screen(1));
    ASSERT_TRUE(second.waitReady()) << second.report();

    QTemporaryDir dir;
    {
        QSettings ini(dir.filePath("settings/hux.ini"), QSettings::IniFormat);
        ini.setValue("wizardSettings/showWizard", false);
        ini.setValue("connectionAddressBook/addressList", QVariantList());
        ini.setValue("connectionAddressBook/version", 1);
        ini.setValue("startupWindows/count", 2);
        for (int i = 0; i < 2; ++i) {
            ini.setValue(QString("startupWindows.window%1/enabled").arg(i), true);
            ini.setValue(QString("startupWindows.window%1/monitor").arg(i), i);
            ini.setValue(QString("startupWindows.window%1/title").arg(i), QString("Monitor %1").arg(i + 1));
        }
        withoutAdministratorTip(dir.filePath("settings"));
    }
    QProcessEnvironment env = glEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("DISPLAY", xvfb.screen(0));
    env.remove("QT_QPA_PLATFORM");
    env.insert("QT_XCB_GL_INTEGRATION", "xcb_glx");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    QProcess hux;
    hux.setProcessEnvironment(env);
    hux.start(HUX_BINARY, { "-settings_path", dir.filePath("settings"), "-log_path", dir.filePath("logs") });
    ASSERT_TRUE(hux.waitForStarted(10000));

    QRect monitor2;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while ((monitor2 = windowOn(xvfb.screen(1), "Monitor 2")).isEmpty() && !deadline.hasExpired()
        && hux.state() == QProcess::Running)
        QThread::msleep(200);
    ASSERT_FALSE(monitor2.isEmpty()) << logTexts(dir.filePath("logs/log1.txt")).join("\n").toStdString();
    QThread::msleep(2000);
    keepShot(screenshotOf(xvfb.screen(1)), "twoscreens-monitor2");

    // The window's close button, at the right end of its top bar.
    const QPoint close(monitor2.right() - 18, monitor2.top() + 20);
    QRect box;
    for (int attempt = 0; attempt < 10 && box.isEmpty(); ++attempt) {
        ASSERT_TRUE(xdotool(xvfb.screen(1), { "mousemove", "--screen", "1", QString::number(close.x()),
                                                 QString::number(close.y()), "sleep", "0.3", "click", "1" }));
        QDeadlineTimer shown = hux_test::scaledDeadline(3000);
        while ((box = windowOn(xvfb.screen(1), "^Hux$")).isEmpty() && !shown.hasExpired())
            QThread::msleep(100);
    }
    ASSERT_FALSE(box.isEmpty()) << "no question on screen 1";
    EXPECT_TRUE(windowOn(xvfb.screen(0), "^Hux$").isEmpty()) << "the question is on screen 0";
    // Painted: the box's middle is not one flat colour.
    QThread::msleep(1000);
    const QImage shot = screenshotOf(xvfb.screen(1));
    keepShot(shot, "twoscreens-question");
    ASSERT_EQ(shot.size(), QSize(1366, 768));
    QSet<QRgb> colours;
    const QRect inside = box.adjusted(4, 4, -4, -4) & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the question is not painted";

    ::kill(static_cast<pid_t>(hux.processId()), SIGTERM);
    const bool ended = hux.waitForFinished(30000);
    if (!ended)
        hux.kill();
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(hux.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.exitCode(), 0) << hux.readAllStandardError().right(4000).toStdString();
}
