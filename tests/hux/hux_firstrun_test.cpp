// A new user's first runs of the real program on the shipped program folder, from an empty HOME:
// the first-run wizard, a server profile typed into the profile dialog, a restart; and a signal
// while the wizard, the connection dialog or the login holds the program.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "testtime.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <memory>

using huxdesktop::WindowManagerProcess;
using huxdesktop::glEnvironment;
using huxdesktop::xdotool;

namespace {

// The program as installed (its build folder, "styles" beside it) under an empty HOME: no
// settings or log folder given, no XDG folders set, so every folder is the program's own choice.
class FreshRun
{
public:
    FreshRun() { m_home.setAutoRemove(true); }
    ~FreshRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QString home() const { return m_home.path(); }
    QString display() const { return m_xvfb.display(); }
    QString settingsFile() const { return m_home.path() + "/.config/hux/gui/hux.ini"; }
    QString logFile() const { return m_home.path() + "/.local/state/hux/log/log1.txt"; }
    QStringList texts() const { return m_log.texts(); }
    bool start(const QStringList& arguments = {})
    {
        if (m_xvfb.display().isEmpty())
            return false;
        QProcessEnvironment env = glEnvironment();
        env.insert("HOME", m_home.path());
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            env.remove(name);
        m_process.setProcessEnvironment(m_xvfb.environment(env));
        m_log.mark();
        m_process.start(QStringLiteral(HUX_BINARY), arguments);
        return m_process.waitForStarted(10000);
    }
    bool running() { return m_process.state() == QProcess::Running; }
    bool waitFor(const QString& text, int msec = 60000)
    {
        return m_log.waitFor(text, 1, hux_test::scaledDeadline(msec), [this] { return running(); });
    }
    // Waits for a window of this title (a part of it) on the display.
    bool waitForWindow(const QString& title, int msec = 60000)
    {
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        while (!deadline.hasExpired() && running()) {
            if (xdotool(display(), { "search", "--onlyvisible", "--name", title }))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Keys typed into the window of that title, once it is the active one.
    bool keys(const QString& title, const QStringList& keys)
    {
        return xdotool(display(), { "search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync" })
            && xdotool(display(), QStringList { "key", "--delay", "150" } + keys);
    }
    bool type(const QString& text) { return xdotool(display(), { "type", "--delay", "60", text }); }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    bool finish(int msec = 30000) { return m_process.waitForFinished(msec); }
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_home;
    XvfbServer m_xvfb;
    QProcess m_process;
    RunLog m_log { m_home.path() + "/.local/state/hux/log/log1.txt" };
};

bool toolsPresent() { return !QStandardPaths::findExecutable("openbox").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty() && !QStandardPaths::findExecutable("import").isEmpty(); }

// The wizard's own settings for a run that skips it, with one server profile.
void seedServerProfile(const FreshRun& run, const QString& address, int port, const QString& login, const QString& password)
{
    QDir().mkpath(QFileInfo(run.settingsFile()).path());
    QSettings ini(run.settingsFile(), QSettings::IniFormat);
    ini.setValue("wizardSettings/showWizard", false);
    QVariantMap server;
    server.insert("id", "srv");
    server.insert("description", "Central");
    server.insert("serverManager", true);
    server.insert("address", address);
    server.insert("port", port);
    server.insert("login", login);
    server.insert("password", password);
    ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    ini.setValue("connectionAddressBook/version", 1);
}

// Share of the pixels of a rectangle of the shot that have this colour.
double shareOf(const QImage& shot, const QRect& area, QColor colour)
{
    int hits = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            ++all;
            hits += QColor(shot.pixel(x, y)) == colour ? 1 : 0;
        }
    }
    return all ? double(hits) / all : 0.0;
}

// The geometry of the window of that title, as xdotool reads it; empty when there is none.
QRect windowGeometry(const QString& display, const QString& title)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start("xdotool", { "search", "--onlyvisible", "--name", title, "getwindowgeometry", "--shell" });
    tool.waitForFinished(30000);
    QHash<QString, int> values;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
    }
    if (!values.contains("WIDTH"))
        return QRect();
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

} // namespace

// A signal while the program waits in a loop of its own before the application's: the first-run
// wizard, the connection dialog of a profile without a password, the login to a central server
// that never answers. Each ends at the signal, with exit code 0 and no minidump.
TEST(HuxFirstRun, ASignalEndsTheWizardTheConnectionDialogAndTheLogin)
{
    if (!toolsPresent())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, xdotool and imagemagick are needed";
    // Accepts connections (the kernel does) and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case
    {
        const char* name;
        int signal;
    };
    for (const Case c : { Case { "wizard", SIGTERM }, Case { "dialog", SIGINT }, Case { "login", SIGTERM } }) {
        SCOPED_TRACE(c.name);
        FreshRun run;
        std::unique_ptr<QTcpSocket> held;
        ASSERT_FALSE(run.display().isEmpty());
        WindowManagerProcess openbox(run.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        const QString name = QString::fromLatin1(c.name);
        if (name == "dialog")
            seedServerProfile(run, "127.0.0.1", silent.serverPort(), "boss", QString());
        else if (name == "login")
            seedServerProfile(run, "127.0.0.1", silent.serverPort(), "boss", "boss-pw");
        ASSERT_TRUE(run.start(name == "wizard" ? QStringList() : QStringList { "-s", "1" }));
        if (name == "wizard") {
            ASSERT_TRUE(run.waitForWindow("Hux wizard")) << run.texts().join("\n").toStdString();
        } else if (name == "dialog") {
            ASSERT_TRUE(run.waitForWindow("Connecting to")) << run.texts().join("\n").toStdString();
        } else {
            ASSERT_TRUE(silent.waitForNewConnection(60000)) << run.texts().join("\n").toStdString();
            held.reset(silent.nextPendingConnection());
        }
        run.signal(c.signal);
        ASSERT_TRUE(run.finish()) << "still running after the signal";
        EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process().exitCode(), 0) << errorReport(run.process());
        const QStringList dumps
            = QDir(QFileInfo(run.logFile()).path()).entryList({ QStringLiteral("minidump-*") }, QDir::Files);
        EXPECT_TRUE(dumps.isEmpty()) << dumps.join(", ").toStdString();
        EXPECT_FALSE(run.texts().contains("> load"));
    }
}

namespace {
// Where a road's screenshots go for a person to look at, when HUX_ROAD_SHOTS names a folder.
void keepShot(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
}

// Polls screenshots until ready says the shot shows what is awaited, or 30 s pass.
QImage awaitShot(WindowManagerProcess& desk, const std::function<bool(const QImage&)>& ready)
{
    QImage shot;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        shot = desk.screenshot();
    } while (!ready(shot) && !deadline.hasExpired() && (QThread::msleep(100), true));
    return shot;
}
} // namespace

// From an empty HOME on the shipped program folder: the wizard (Light, then Dark chosen, each sheet
// applied on screen; the first profile opened at start), a server profile typed into the profile
// dialog, which connects; a restart opens it again with the stored password, which the central
// server sees. No warning reaches the error log on the way but the missing sound server's.
TEST(HuxFirstRun, NewUserFromAnEmptyHomeKeepsTheServerPasswordAndTheDarkStyle)
{
    if (!toolsPresent())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, xdotool and imagemagick are needed";
    ASSERT_TRUE(QFile::exists(QFileInfo(HUX_BINARY).path() + "/styles/hux_style.qss"));
    ASSERT_TRUE(QFile::exists(QFileInfo(HUX_BINARY).path() + "/styles/win_style.qss"));
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    FreshRun run;
    ASSERT_FALSE(run.display().isEmpty());
    WindowManagerProcess openbox(run.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(run.start());

    // The wizard: language, administrator password, then the style page, the focus on "Dark".
    ASSERT_TRUE(run.waitForWindow("Hux wizard")) << run.texts().join("\n").toStdString();
    ASSERT_TRUE(run.keys("Hux wizard", { "Return", "Return" }));
    QThread::msleep(500);
    const auto wizardShows = [&](QColor colour) {
        return [&run, colour](const QImage& shot) {
            const QRect area = windowGeometry(run.display(), "Hux wizard");
            return !area.isEmpty() && shot.rect().contains(area) && shareOf(shot, area, colour) > 0.5;
        };
    };
    ASSERT_TRUE(run.keys("Hux wizard", { "Down" }));
    QImage shot = awaitShot(openbox, wizardShows(QColor("#f3f3f3")));
    keepShot(shot, "firstrun-wizard-light");
    EXPECT_TRUE(wizardShows(QColor("#f3f3f3"))(shot)) << "the light sheet is not applied";
    ASSERT_TRUE(run.keys("Hux wizard", { "Up" }));
    shot = awaitShot(openbox, wizardShows(QColor("#2b2b2b")));
    keepShot(shot, "firstrun-wizard-dark");
    EXPECT_TRUE(wizardShows(QColor("#2b2b2b"))(shot)) << "the dark sheet is not applied";
    // The windows page, the finish page.
    ASSERT_TRUE(run.keys("Hux wizard", { "Return" }));
    QThread::msleep(500);
    ASSERT_TRUE(run.keys("Hux wizard", { "Return" }));
    QThread::msleep(500);
    ASSERT_TRUE(run.keys("Hux wizard", { "Return" }));
    {
        QSettings ini(run.settingsFile(), QSettings::IniFormat);
        QDeadlineTimer saved = hux_test::scaledDeadline(30000);
        while (ini.value("wizardSettings/showWizard", true).toBool() && !saved.hasExpired()) {
            QThread::msleep(100);
            ini.sync();
        }
        EXPECT_FALSE(ini.value("wizardSettings/showWizard", true).toBool());
        EXPECT_EQ(ini.value("styleSettings/styleSheet").toString(), "hux");
    }

    // The wizard gone (a pointer moved while the window manager takes a frame down makes Qt ask X
    // about a window that is no more), the start page's add tile, under the branding's demonstration
    // profile in the list centred in the maximised window, opens the profile dialog.
    {
        QDeadlineTimer gone = hux_test::scaledDeadline(30000);
        while (xdotool(run.display(), { "search", "--name", "Hux wizard" }) && !gone.hasExpired())
            QThread::msleep(100);
        QThread::msleep(1000);
    }
    const QPoint tile(760, 538);
    bool dialog = false;
    for (int attempt = 0; attempt < 20 && !dialog; ++attempt) {
        ASSERT_TRUE(xdotool(run.display(), { "mousemove", QString::number(tile.x()), QString::number(tile.y()),
                                               "sleep", "0.3", "mousedown", "1", "sleep", "0.2", "mouseup", "1" }));
        QDeadlineTimer shown = hux_test::scaledDeadline(2000);
        while (!(dialog = xdotool(run.display(), { "search", "--onlyvisible", "--name", "Editing" })) && !shown.hasExpired())
            QThread::msleep(100);
    }
    ASSERT_TRUE(dialog) << run.texts().join("\n").toStdString();
    // "Connect with Hux VUR" is before the description in the focus chain; from it, backwards, the
    // password, the login and the port, then the address; forwards from there to "Save changes".
    ASSERT_TRUE(run.keys("Editing", { "shift+Tab", "space", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab" }));
    ASSERT_TRUE(run.type("boss-pw"));
    ASSERT_TRUE(run.keys("Editing", { "shift+Tab" }));
    ASSERT_TRUE(run.type("boss"));
    ASSERT_TRUE(run.keys("Editing", { "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a" }));
    ASSERT_TRUE(run.type(QString::number(central.port())));
    ASSERT_TRUE(run.keys("Editing", { "shift+Tab" }));
    ASSERT_TRUE(run.type("127.0.0.1"));
    keepShot(openbox.screenshot(), "firstrun-profile-dialog");
    ASSERT_TRUE(run.keys("Editing", { "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space" }));
    // The new profile's tile, under the demonstration profile's, connects at a click.
    const QPoint profileTile(791, 501);
    bool loaded = false;
    for (int attempt = 0; attempt < 10 && !loaded; ++attempt) {
        ASSERT_TRUE(xdotool(run.display(), { "mousemove", QString::number(profileTile.x()),
                                               QString::number(profileTile.y()), "sleep", "0.3", "mousedown", "1",
                                               "sleep", "0.2", "mouseup", "1" }));
        loaded = run.waitFor("> load", 5000);
    }
    ASSERT_TRUE(loaded) << run.texts().join("\n").toStdString();
    const int firstLogins = central.authorizeCalls();
    EXPECT_GE(firstLogins, 1);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.process().exitCode(), 0) << errorReport(run.process());

    // The password is in the settings only sealed, under a key in an owner-only folder of its own.
    {
        QFile ini(run.settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ini.readAll().contains("boss-pw"));
        const QVariantList profiles
            = QSettings(run.settingsFile(), QSettings::IniFormat).value("connectionAddressBook/addressList").toList();
        ASSERT_EQ(profiles.size(), 2);
        const QVariantMap typed = profiles.at(1).toMap();
        EXPECT_EQ(typed.value("address").toString(), "127.0.0.1");
        EXPECT_EQ(typed.value("login").toString(), "boss");
        EXPECT_TRUE(typed.value("password").toByteArray().startsWith("HXS1")) << "no password kept";
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(run.home() + "/.config/hux/keys").constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // The restart opens the profile (the second: the branding's demonstration profile is the
    // first) and logs in with the stored password.
    ASSERT_TRUE(run.start({ "-s", "2" }));
    ASSERT_TRUE(run.waitFor("> load")) << run.texts().join("\n").toStdString();
    EXPECT_GT(central.authorizeCalls(), firstLogins);
    EXPECT_FALSE(xdotool(run.display(), { "search", "--onlyvisible", "--name", "Connecting to" }));
    // The main view: the dark style's black window border, its header above the grid.
    const auto mainView = [](const QImage& s) {
        return s.size() == QSize(1920, 1080) && QColor(s.pixel(0, 540)) == QColor(Qt::black)
            && s.pixel(1000, 30) != s.pixel(1000, 300);
    };
    shot = awaitShot(openbox, mainView);
    keepShot(shot, "firstrun-main-window");
    EXPECT_TRUE(mainView(shot)) << QColor(shot.pixel(0, 540)).name().toStdString();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.process().exitCode(), 0);

    // The error log holds the start and stop banners and the warnings: only the sound server's.
    // Qt's X platform asks X where windows are while it walks the window tree under the pointer;
    // when the window manager takes a frame down meanwhile, X answers "BadWindow" to that query
    // (TranslateCoords, major code 40) and Qt logs it. That race is between Qt and the window
    // manager, not the program's, and is not counted.
    for (const QString& line : logLines(run.home() + "/.local/state/hux/log/errors1.txt")) {
        const QString text = line.section(" | ", 3);
        const bool xQueryRace = text.startsWith("QXcbConnection: XCB error: 3 (BadWindow)")
            && text.contains("major code: 40 (TranslateCoords)");
        if (line.section(" | ", 2, 2).trimmed() == "!!! Warning !!!" && !text.startsWith("PulseAudioService:")
            && !xQueryRace)
            ADD_FAILURE() << line.toStdString();
    }
}
