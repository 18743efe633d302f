// The real revuon on a virtual X server with openbox: a missing folder or a copy with a cut index
// gives the "Error !" box and the program ends when it is answered; a folder recorded by the storage
// library opens with "-play" and is left exactly as it was; a writable folder opens read-only with
// the window titled "<folder> - Revuon", keeps the player's settings in "playerSettings" and ends
// with 0 when the window is closed; a backup folder plays through its START.sh, which starts the
// bundle's copy in the dark style without a failure in its log. The local archive folder the real
// hux recorded from an RTSP camera keeps an empty grid without "-play" and, with it, shows the
// camera's colour in the first cell of the last layout; hux's files stay as they were. An HD camera
// recorded so plays in its own colours (its stream names BT.709).
// A channels.ini giving a channel the number 2147483647 opens with little memory, the channel skipped.
// Hux's "Browse archive from disk..." starts the revuon built beside it. SIGINT and SIGTERM end a
// playing player with exit code 0 and its window's settings written, SIGTERM a player showing its
// error box or its folder chooser too. A killed X server ends the player under its error box, under
// its folder chooser or while it plays with the lost display's exit code, no crash report and the
// lost display's line (in its log once it has one); a quit signal over a frozen X server ends the
// engine without the GUI, with the late GUI's exit code, in every state of the player (an empty
// folder, its error box, its folder chooser) within the watchdog's bound.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "requiretool.h"
#include "threadstacks.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <utility>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QSize>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QVector>
#include <QtGui/QImage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

// The first window whose name matches, within the time; empty when none.
QString findWindow(const QString& display, const QString& name, int ms = 90000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
    while (!deadline.hasExpired()) {
        QByteArray out;
        if (xdotool(display, { "search", "--onlyvisible", "--name", name }, &out) && !out.trimmed().isEmpty())
            return QString::fromLatin1(out.trimmed().split('\n').first());
        QThread::msleep(200);
    }
    return QString();
}

QString windowName(const QString& display, const QString& id)
{
    QByteArray out;
    xdotool(display, { "getwindowname", id }, &out);
    return QString::fromUtf8(out.trimmed());
}

bool finished(QProcess& process, int ms = 60000)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

// Every file below the folder with its size and modification time, except the player's settings.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/playerSettings/")))
            continue;
        const QFileInfo info(path);
        files << QStringLiteral("%1 %2 %3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

// The player's grid on a screenshot: the rows and columns holding many pixels of an empty cell's
// background. An empty rectangle before the player's view is shown.
QRect gridArea(const QImage& shot)
{
    const QRgb emptyCell = qRgb(0xdc, 0xdc, 0xdc);
    QVector<int> columns(shot.width());
    QVector<int> rows(shot.height());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == (emptyCell & 0xffffff)) {
                ++columns[x];
                ++rows[y];
            }
    const auto span = [](const QVector<int>& counts, int* first, int* last) {
        *first = -1;
        for (int i = 0; i < counts.size(); ++i)
            if (counts.at(i) > 100) {
                if (*first < 0)
                    *first = i;
                *last = i;
            }
        return *first >= 0;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!span(columns, &left, &right) || !span(rows, &top, &bottom))
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Some pixel of the rectangle has the colour (every other pixel looked at).
bool showsColour(const QImage& shot, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(x, y)), colour))
                return true;
    return false;
}

// The log's text once it holds the line, or as it stands when the time is up.
QByteArray logWithLine(const QString& logFile, const QByteArray& line, int ms = 60000)
{
    QByteArray log;
    QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
    while (!log.contains(line) && !deadline.hasExpired()) {
        QThread::msleep(200);
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
    }
    return log;
}

// The rows of text of the layout tree in the panel left of the grid ("DVRs" alone before a folder is
// open, then the folder's device and its pages).
int treeRows(const QImage& shot, const QRect& grid)
{
    return huxcolourdesk::hand::menuEntryRows(shot, QRect(22, 132, grid.left() - 44, 320)).size();
}

class RevuonRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : { "Xvfb", "openbox", "xdotool", "xprop" })
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                m_skip = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        if (!m_skip.isEmpty())
            return;
        xvfb = std::make_unique<XvfbServer>(QStringList { QStringLiteral("1920x1080") });
        ASSERT_FALSE(xvfb->display().isEmpty());
        openbox = std::make_unique<WindowManagerProcess>(xvfb->display());
        ASSERT_TRUE(openbox->waitReady()) << openbox->report();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        if (player && player->state() != QProcess::NotRunning) {
            player->kill();
            player->waitForFinished(10000);
        }
        // A failed road leaves its folder (archives, logs, screenshots) behind and names it.
        if (HasFailure()) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "the road's folder is kept: %s\n", qPrintable(dir.path()));
        }
    }
    // A case of a table: every one after the first gets an X server and a window manager of its own
    // (the one before killed or frozen them), and none finds the logs of the one before.
    void startCase(bool first)
    {
        if (!first) {
            openbox.reset();
            xvfb = std::make_unique<XvfbServer>(QStringList { QStringLiteral("1920x1080") });
            ASSERT_FALSE(xvfb->display().isEmpty());
            openbox = std::make_unique<WindowManagerProcess>(xvfb->display());
            ASSERT_TRUE(openbox->waitReady()) << openbox->report();
        }
        QDir(dir.path() + "/logs").removeRecursively();
        QFile::remove(dir.path() + "/revuon.out");
    }
    // Starts the program with its logs in the test's folder.
    void run(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = xvfb->environment(huxdesktop::glEnvironment());
        env.insert(QStringLiteral("HOME"), dir.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/home/.config"));
        player = std::make_unique<ChildProcess>();
        player->setProcessEnvironment(env);
        player->setProcessChannelMode(QProcess::MergedChannels);
        player->setStandardOutputFile(dir.path() + QStringLiteral("/revuon.out"), QIODevice::Append);
        player->start(program, arguments + QStringList { "-log_path", dir.path() + "/logs" });
        ASSERT_TRUE(player->waitForStarted(30000));
    }
    std::string output() const
    {
        QFile out(dir.path() + QStringLiteral("/revuon.out"));
        QFile log(dir.path() + QStringLiteral("/logs/log1.txt"));
        QByteArray text = out.open(QIODevice::ReadOnly) ? out.readAll().right(2000) : QByteArray();
        if (log.open(QIODevice::ReadOnly))
            text += "\nlog: " + log.readAll().right(3000);
        return text.toStdString();
    }
    // The window is closed as the user closes it: openbox's close, which asks the window. A key that
    // reached the opening's progress dialog instead is given again, as a user would.
    void closeWindow(const QString& id)
    {
        for (int attempt = 0; attempt < 3 && player->state() != QProcess::NotRunning; ++attempt) {
            xdotool(xvfb->display(), { "windowactivate", "--sync", id });
            xdotool(xvfb->display(), { "key", "--window", id, "alt+F4" });
            player->waitForFinished(15000);
        }
    }

    // The road of a seek past a cut of hux's newest media file; with `neverClosed` its segment is
    // made one the recorder never closed first (its data chunk without a length, no final key list
    // or map), as a copy taken while it was written or a power loss leaves it.
    void seekPastACut(bool neverClosed);

    // An archive folder "loc" over the data path "p0", recorded by the storage library's recording
    // program: one channel (or more), 500 frames each.
    QString record(const QString& top, int channels = 1)
    {
        QDir().mkpath(top + "/loc");
        QDir().mkpath(top + "/p0");
        QDir().mkpath(top + "/bin");
        const auto write = [](const QString& path, const QByteArray& text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        if (!write(top + "/loc/archive.vini", "\"" + QFile::encodeName(top) + "/p0\",10,0\r\n")
            || !write(top + "/loc/location.ini", "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n")
            || !write(top + "/bin/kols.ini", "[KOLS]\r\nREC_ASYNC_MODE=0\r\n")
            || !QFile::copy(QStringLiteral(STRONGBOX_RECORDER), top + "/bin/sbrecorder"))
            return QString();
        QFile::setPermissions(top + "/bin/sbrecorder", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess recorder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        recorder.setProcessEnvironment(env);
        recorder.start(top + "/bin/sbrecorder",
            { QStringLiteral(STRONGBOX_SO), "record", top + "/loc", QString::number(channels), "500", "0" });
        if (!recorder.waitForFinished(60000) || !recorder.readAllStandardOutput().contains("close 1"))
            return QString();
        return top + "/loc";
    }

    // The local archive folder of a real hux that recorded RTSP camera "rtspcamera.1" (one colour, of
    // the test server's size unless one is given) with local recording "Always" for some seconds and
    // was then stopped; empty on failure (reported).
    QString recordWithHux(const QString& top, const QString& colour, const QSize& size = QSize())
    {
        RtspTestServer server;
        QStringList options { QStringLiteral("--colour=") + colour };
        if (size.isValid())
            options << QStringLiteral("--colour-size=%1x%2").arg(size.width()).arg(size.height());
        if (!server.start(options)) {
            ADD_FAILURE() << server.output().constData();
            return QString();
        }
        const int port = freePort();
        enableHttpApi(top, port);
        {
            QSettings cameras(top + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
            const QString s = "rtspHardwareManager.rtspcamera.1/";
            cameras.setValue(s + "address", "127.0.0.1");
            cameras.setValue(s + "enabled", true);
            cameras.setValue(s + "stream1.uri", "/colour/" + colour + "/0");
            cameras.setValue(s + "stream1.port", server.port());
            cameras.setValue(s + "stream1.transport", 1);
        }
        const QString data = top + "/rec";
        const QString archivePath = top + "/settings/core/local/local/archive";
        QDir().mkpath(data);
        HuxRun hux(QStringLiteral(HUX_BINARY), top);
        if (!hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" })) {
            ADD_FAILURE() << "hux did not start";
            return QString();
        }
        const int number = videoChannelOnceListed(port, "rtspcamera.1");
        if (number < 0) {
            ADD_FAILURE() << "the camera was not listed";
            return QString();
        }
        addArchiveChannel(port, data, archivePath, 4, number);
        if (::testing::Test::HasFatalFailure())
            return QString();
        addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number));
        if (::testing::Test::HasFatalFailure())
            return QString();
        int http = 0;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        QJsonObject state;
        while (!deadline.hasExpired() && !state.value("isRecOk").toBool()) {
            QThread::msleep(200);
            state = archiveCall(port, "object.archive.local.status", "ArchiveGetStatus", {}, &http);
        }
        if (!state.value("isRecOk").toBool()) {
            ADD_FAILURE() << "not recording: " << QJsonDocument(state).toJson().toStdString();
            return QString();
        }
        // Long enough for several key frames and a finished stretch in the index.
        QThread::sleep(15);
        hux.signal(SIGTERM);
        if (!hux.finish() || hux.process().exitCode() != 0) {
            ADD_FAILURE() << "hux did not stop cleanly";
            return QString();
        }
        server.stop();
        return archivePath;
    }
    QString m_skip;
    QTemporaryDir dir;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<WindowManagerProcess> openbox;
    std::unique_ptr<ChildProcess> player;
};

} // namespace

TEST_F(RevuonRoad, AMissingFolderShowsTheErrorBoxAndEnds)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    run(QStringLiteral(REVUON_BINARY), { "-path", dir.path() + "/missing", "-play" });
    const QString box = findWindow(xvfb->display(), QStringLiteral("^Error !$"));
    ASSERT_FALSE(box.isEmpty()) << output();
    xdotool(xvfb->display(), { "windowactivate", "--sync", box });
    xdotool(xvfb->display(), { "key", "--window", box, "Return" });
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing")) << "nothing is made in its place";
}

TEST_F(RevuonRoad, ARecordedFolderPlaysReadOnlyAndACopyWithACutIndexShowsTheErrorBox)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    const QStringList before = snapshot(dir.path() + "/rec");
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    EXPECT_EQ(windowName(xvfb->display(), window), folder + " - Revuon");
    // Opened: no error box comes.
    EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 5000).isEmpty());
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ(snapshot(dir.path() + "/rec").join('\n').toStdString(), before.join('\n').toStdString())
        << "every file of the archive is as it was";

    // A copy whose index is cut: reported, and not rebuilt in the folder.
    const QString broken = dir.path() + "/broken";
    QDir().mkpath(broken);
    for (const char* name : { "archive.vini", "location.ini", "index.vdb" })
        ASSERT_TRUE(QFile::copy(folder + "/" + name, broken + "/" + name));
    QFile index(broken + "/index.vdb");
    ASSERT_TRUE(index.resize(1000));
    run(QStringLiteral(REVUON_BINARY), { "-path", broken });
    const QString box = findWindow(xvfb->display(), QStringLiteral("^Error !$"));
    ASSERT_FALSE(box.isEmpty()) << output();
    xdotool(xvfb->display(), { "windowactivate", "--sync", box });
    xdotool(xvfb->display(), { "key", "--window", box, "Return" });
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ(QFileInfo(broken + "/index.vdb").size(), 1000);
}

// The files below the folder that hold the key, as a settings file writes it ("...key=").
QStringList filesWithKey(const QString& folder, const QByteArray& key)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(key + "="))
            found << file.fileName();
    }
    return found;
}

// SIGINT and SIGTERM end a playing player as closing its window does: the window's settings are
// written (its geometry, which the close stores), and the exit code is 0, within a bound.
TEST_F(RevuonRoad, SigintAndSigtermEndThePlayingPlayerAsClosingItsWindowDoes)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    for (int number : { SIGINT, SIGTERM }) {
        SCOPED_TRACE(number == SIGINT ? "SIGINT" : "SIGTERM");
        QDir(folder + "/playerSettings").removeRecursively();
        run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
        const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
        ASSERT_FALSE(window.isEmpty()) << output();
        ::kill(static_cast<pid_t>(player->processId()), number);
        ASSERT_TRUE(player->waitForFinished(hux_test::scaledMsec(30000))) << "still running; " << output();
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(player->exitCode(), 0) << output();
        EXPECT_FALSE(filesWithKey(folder + "/playerSettings", "geometry").isEmpty())
            << "the window's settings were not written";
    }
}

// SIGTERM while a box or the folder chooser is open ends the player as closing does: the box's or the
// chooser's loop is ended first, the engine stops in order and the exit code is 0 within a bound.
// Over the box of a copy with a cut index the window's settings are written in the folder; the
// chooser ends as its Cancel does, with no folder to keep settings in (and none written elsewhere).
TEST_F(RevuonRoad, SigtermOverTheErrorBoxOrTheFolderChooserEndsThePlayerAsClosingDoes)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    const QString broken = dir.path() + "/broken";
    QDir().mkpath(broken);
    for (const char* name : { "archive.vini", "location.ini", "index.vdb" })
        ASSERT_TRUE(QFile::copy(folder + "/" + name, broken + "/" + name));
    QFile index(broken + "/index.vdb");
    ASSERT_TRUE(index.resize(1000));
    const struct
    {
        const char* name;
        QStringList arguments;
        QString window;
        QString settings;
    } cases[] = {
        { "the error box", { "-path", broken }, QStringLiteral("^Error !$"), broken + "/playerSettings" },
        { "the folder chooser", {}, QStringLiteral("^Open video logs$"), QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.settings.isEmpty())
            QDir(c.settings).removeRecursively();
        QFile::remove(dir.path() + "/logs/log1.txt");
        run(QStringLiteral(REVUON_BINARY), c.arguments);
        const QString window = findWindow(xvfb->display(), c.window);
        ASSERT_FALSE(window.isEmpty()) << output();
        ::kill(static_cast<pid_t>(player->processId()), SIGTERM);
        ASSERT_TRUE(player->waitForFinished(hux_test::scaledMsec(30000))) << "still running; " << output();
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(player->exitCode(), 0) << output();
        QFile log(dir.path() + "/logs/log1.txt");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output();
        EXPECT_TRUE(log.readAll().contains("Core app exited")) << output();
        if (!c.settings.isEmpty())
            EXPECT_FALSE(filesWithKey(c.settings, "geometry").isEmpty())
                << "the window's settings were not written; " << output();
    }
}

// Under the folder chooser the engine has not started: no log exists yet, and the lost display's line
// is in the error output.
TEST_F(RevuonRoad, AKilledXServerEndsThePlayerWithItsExitCodeAndNoCrashReport)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    const struct {
        const char* name;
        QStringList arguments;
        QString window;
        bool logged;
    } cases[] = {
        { "under the error box", { "-path", dir.path() + "/missing", "-play" }, QStringLiteral("^Error !$"), true },
        { "playing", { "-path", folder, "-play" }, QStringLiteral(" - Revuon$"), true },
        { "under the folder chooser", {}, QStringLiteral("^Open video logs$"), false },
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startCase(std::exchange(first, false)));
        const QString display = xvfb->display();
        run(QStringLiteral(REVUON_BINARY), c.arguments);
        ASSERT_FALSE(findWindow(display, c.window).isEmpty()) << output();
        xvfb->kill();
        ASSERT_TRUE(player->waitForFinished(hux_test::scaledMsec(30000))) << "still running; " << output();
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(player->exitCode(), 3) << output();
        for (const QString& report : QDir(dir.path() + "/logs").entryList({ QStringLiteral("minidump-*.txt") })) {
            QFile file(dir.path() + "/logs/" + report);
            file.open(QIODevice::ReadOnly);
            ADD_FAILURE() << report.toStdString() << ":\n" << file.read(6000).toStdString();
        }
        const QByteArray lost = "The X display " + display.toLatin1()
            + " was lost: Revuon ends with exit code 3 without its orderly end";
        QFile out(dir.path() + "/revuon.out");
        QFile log(dir.path() + "/logs/log1.txt");
        if (!c.logged) {
            ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << output();
            EXPECT_TRUE(out.readAll().contains(lost)) << output();
            EXPECT_FALSE(log.exists()) << output();
            continue;
        }
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output();
        const QByteArray text = log.readAll();
        EXPECT_TRUE(text.contains(lost)) << output();
        EXPECT_TRUE(text.contains("Core app exited")) << output();
    }
}

// A frozen X server (SIGSTOP) holds the playing player's GUI thread in a wait for its answer, where
// the quit signal's pipe is never read: the end's watchdog stops the engine itself, and the player
// ends with the late GUI's exit code and lines in its log, no crash report.
TEST_F(RevuonRoad, ASignalOverAFrozenDisplayEndsTheEngineWithoutTheGui)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play", "-debug.test.signalTakeMsec", "3000" });
    ASSERT_FALSE(findWindow(xvfb->display(), QStringLiteral(" - Revuon$")).isEmpty()) << output();
    xvfb->signal(SIGSTOP);
    struct Thaw
    {
        XvfbServer& xvfb;
        ~Thaw() { xvfb.signal(SIGCONT); }
    } thaw { *xvfb };
    // The playing view repaints, so its GUI thread soon waits for the frozen server and uses no more
    // CPU; a signal taken before that holds the GUI's end instead, which the watchdog's second wait bounds.
    QDeadlineTimer still = hux_test::scaledDeadline(20000);
    for (qint64 last = -1, same = 0; same < 5 && !still.hasExpired(); QThread::msleep(200)) {
        const qint64 now = cpuTicksOf(player->processId(), player->processId());
        same = now == last ? same + 1 : 0;
        last = now;
    }
    ::kill(static_cast<pid_t>(player->processId()), SIGTERM);
    const bool ended = player->waitForFinished(hux_test::scaledMsec(120000));
    if (!ended)
        xvfb->signal(SIGCONT);
    ASSERT_TRUE(ended || player->waitForFinished(30000)) << "still running after SIGTERM; " << output();
    EXPECT_TRUE(ended) << "it ended only once the display went on; " << output();
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(player->exitCode(), 6) << output();
    for (const QString& report : QDir(dir.path() + "/logs").entryList({ QStringLiteral("minidump-*.txt") }))
        ADD_FAILURE() << "crash report " << report.toStdString();
    QFile log(dir.path() + "/logs/log1.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output();
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("The GUI thread did not take the quit signal within 3000 ms: the engine ends "
                              "without it, and Revuon ends with exit code 6")
        || text.contains("The GUI thread did not reach the engine's exit within 60000 ms of the quit signal: "
                         "the engine ends without it, and Revuon ends with exit code 6"))
        << output();
    // The engine's orderly stop ran, its last step logged.
    for (const char* line : { "Core app stopped ...", "Revuon ended without its GUI's end" })
        EXPECT_TRUE(text.contains(line)) << line << "; " << output();
}

// Every state of the player after its signal handlers exist ends within the end's watchdog's bound over a
// frozen X server (SIGSTOP): over an empty media folder (its GUI thread takes the signal and its closing
// then waits for the server), its error box and its folder chooser (no engine yet: the line goes to the
// error output). Each ends with the late GUI's exit code well within the GUI's end wait of a minute, the
// engine's orderly stop run where there is one, no crash report.
TEST_F(RevuonRoad, EveryStateEndsOverAFrozenDisplayWithinTheWatchdogsBound)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    QDir().mkpath(dir.path() + "/empty");
    const struct
    {
        const char* name;
        QStringList arguments;
        QString window;
        bool engine;
    } cases[] = {
        { "an empty folder", { "-path", dir.path() + "/empty", "-play" }, QStringLiteral(" - Revuon$"), true },
        { "the error box", { "-path", dir.path() + "/missing", "-play" }, QStringLiteral("^Error !$"), true },
        { "the folder chooser", {}, QStringLiteral("^Open video logs$"), false },
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startCase(std::exchange(first, false)));
        run(QStringLiteral(REVUON_BINARY), c.arguments + QStringList { "-debug.test.signalTakeMsec", "3000" });
        ASSERT_FALSE(findWindow(xvfb->display(), c.window).isEmpty()) << output();
        xvfb->signal(SIGSTOP);
        struct Thaw
        {
            XvfbServer& xvfb;
            ~Thaw() { xvfb.signal(SIGCONT); }
        } thaw { *xvfb };
        ::kill(static_cast<pid_t>(player->processId()), SIGTERM);
        const bool ended = player->waitForFinished(hux_test::scaledMsec(25000));
        if (!ended)
            xvfb->signal(SIGCONT);
        ASSERT_TRUE(ended || player->waitForFinished(90000)) << "still running after SIGTERM; " << output();
        EXPECT_TRUE(ended) << "not within the watchdog's bound; " << output();
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(player->exitCode(), 6) << output();
        EXPECT_TRUE(QDir(dir.path() + "/logs").entryList({ QStringLiteral("minidump-*") }, QDir::Files).isEmpty());
        if (!c.engine) {
            QFile out(dir.path() + "/revuon.out");
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            const QByteArray text = out.readAll();
            EXPECT_TRUE(text.contains("The GUI thread did not take the quit signal within 3000 ms: Revuon ends with exit code 6")
                || text.contains("of the quit signal, and its X server does not answer: Revuon ends with exit code 6"))
                << output();
            continue;
        }
        QFile log(dir.path() + "/logs/log1.txt");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output();
        const QByteArray text = log.readAll();
        EXPECT_TRUE(text.contains("The GUI thread did not take the quit signal within 3000 ms: the engine ends "
                                  "without it, and Revuon ends with exit code 6")
            || (text.contains("of the quit signal, and its X server does not answer: the engine ends without it, "
                              "and Revuon ends with exit code 6")))
            << output();
        for (const char* line : { "Core app stopped ...", "Revuon ended without its GUI's end" })
            EXPECT_TRUE(text.contains(line)) << line << "; " << output();
    }
}

// A folder of two channels whose second channel's media file holds random bytes under its intact
// header and key table: the player opens the folder as ever, names that file in one log line and
// reads the first channel's file without a word about it.
TEST_F(RevuonRoad, AMediaFileThatCannotBeReadIsNamedAndTheRestOpens)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec", 2);
    ASSERT_FALSE(folder.isEmpty());
    const QStringList files = QDir(dir.path() + "/rec/p0").entryList({ QStringLiteral("*.vsd") }, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    ASSERT_TRUE(files[1].startsWith("m001.")) << files[1].toStdString();
    const QString damaged = dir.path() + "/rec/p0/" + files[1];
    {
        // A file of one segment keeps its header, lists, segment block and key table in its first
        // 10 KiB and its maps in its last 1 KiB; what lies between is its pictures.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 64 * 1024);
        QByteArray noise(int(file.size()) - 32 * 1024, Qt::Uninitialized);
        quint32 seed = 2027;
        for (char& byte : noise)
            byte = char((seed = seed * 1103515245u + 12345u) >> 24);
        ASSERT_TRUE(file.seek(16 * 1024));
        ASSERT_EQ(file.write(noise), noise.size());
    }
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    const QByteArray line = "Media file " + QFile::encodeName(damaged) + " cannot be read: the record at offset ";
    const QByteArray log = logWithLine(dir.path() + "/logs/log1.txt", line);
    EXPECT_TRUE(log.contains(line)) << output();
    EXPECT_FALSE(log.contains("m000.")) << "the first channel's file is read: " << output();
    EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 3000).isEmpty()) << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    QFile file(dir.path() + "/logs/log1.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count(line), 1) << "named once";
}

// The resident memory of a process in MB from /proc; -1 when it is gone.
qint64 residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// A channels.ini that gives one channel the library number 2147483647: the channel is skipped with
// one log line, the folder opens with its recorded channel, and the player's memory stays small.
TEST_F(RevuonRoad, AStoredChannelNumberFarAboveTheRangeIsSkipped)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    {
        QFile ini(folder + "/channels.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[numbers]\nvideo..arch..0..hux..1=2147483647\n[names]\nvideo..arch..0..hux..1=Far\n");
    }
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    // The seconds in which the old table took gigabytes; stopped at once past the bound.
    constexpr qint64 BoundMb = 1500;
    qint64 peak = 0;
    QDeadlineTimer watch = hux_test::scaledDeadline(15000);
    while (!watch.hasExpired() && peak <= BoundMb && player->state() == QProcess::Running) {
        peak = qMax(peak, residentMb(player->processId()));
        QThread::msleep(200);
    }
    if (peak > BoundMb)
        player->kill();
    ASSERT_LE(peak, BoundMb) << output();
    EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 1000).isEmpty()) << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    QFile log(dir.path() + QStringLiteral("/logs/log1.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output();
    EXPECT_EQ(log.readAll().count("channel number above 4095 skipped (1 channels)"), 1) << output();
}

TEST_F(RevuonRoad, AWritableFolderOpensReadOnlyKeepsTheSettingsInsideAndEndsWhenClosed)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = dir.path() + QStringLiteral("/videos");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    {
        QFile file(folder + "/sub/clip.bin");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QStringList before = snapshot(folder);
    run(QStringLiteral(REVUON_BINARY), { "-path", folder });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    EXPECT_EQ(windowName(xvfb->display(), window), folder + " - Revuon");
    // The engine's and the GUI's settings are below the folder; nothing else in it changed.
    QDeadlineTimer settle = hux_test::scaledDeadline(30000);
    while (!QFileInfo(folder + "/playerSettings").isDir() && !settle.hasExpired())
        QThread::msleep(200);
    EXPECT_TRUE(QFileInfo(folder + "/playerSettings").isDir());
    QThread::sleep(2);
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ(snapshot(folder).join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_FALSE(QDir(folder + "/playerSettings").isEmpty()) << "the settings were written there";
}

TEST_F(RevuonRoad, ABackupPlaysThroughItsStartScript)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    // A backup as the backup task lays it out: the bundle in "player", START.sh on top, "data".
    const QString backup = dir.path() + QStringLiteral("/backup 1");
    ASSERT_TRUE(QDir().mkpath(backup + "/data"));
    ASSERT_TRUE(QDir().mkpath(backup + "/player"));
    const QString bundle = QStringLiteral(REVUON_BUNDLE);
    for (QDirIterator it(bundle, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        const QString to = backup + "/player/" + QDir(bundle).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        QFile::setPermissions(to, QFile(from).permissions());
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(START_SCRIPT), backup + "/START.sh"));
    QFile::setPermissions(backup + "/START.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The bundle holds the style sheets, and no plugin library the player cannot start.
    for (const char* sheet : { "hux_style.qss", "win_style.qss" })
        EXPECT_TRUE(QFileInfo::exists(backup + "/player/styles/" + sheet)) << sheet;
    EXPECT_FALSE(QFileInfo::exists(backup + "/player/huxplugins"));
    run(backup + "/START.sh", {});
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    EXPECT_EQ(windowName(xvfb->display(), window), backup + "/data - Revuon");
    QThread::sleep(2);
    // The dark style, the player's first choice: the server tree on the left is drawn dark.
    const QImage shot = openbox->screenshot();
    int dark = 0, seen = 0;
    for (int y = 200; y < 600; y += 4)
        for (int x = 30; x < 280; x += 4, ++seen)
            dark += qGray(shot.pixel(x, y)) < 64;
    EXPECT_GT(dark, seen * 9 / 10) << (shot.save(dir.path() + "/backup.png"), dir.path().toStdString());
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    // A normal start: no failed lookup and no plugin that could not start.
    QFile log(dir.path() + "/logs/log1.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    for (const QByteArray& line : log.readAll().split('\n'))
        for (const char* failure : { "Q_VERIFYL", "Q_ASSERTL", "Unable to" })
            EXPECT_FALSE(line.contains(failure)) << line.toStdString();
}

TEST_F(RevuonRoad, AFolderRecordedByHuxShowsItsCameraWithPlayOnlyAndStaysAsItWas)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const QRgb camera = qRgb(0x33, 0x66, 0xcc);
    const QString folder = recordWithHux(dir.path() + "/hux", QStringLiteral("3366cc"));
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(folder + "/archive.vini"));
    ASSERT_TRUE(QDirIterator(dir.path() + "/hux/rec", { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories).hasNext())
        << "hux recorded nothing";
    const QStringList before = snapshot(dir.path() + "/hux/rec") + snapshot(folder);

    // Without "-play": once the folder is open (its device in the tree, the opening dialog gone) the
    // grid keeps its empty cell.
    run(QStringLiteral(REVUON_BINARY), { "-path", folder });
    QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    EXPECT_EQ(windowName(xvfb->display(), window), folder + " - Revuon");
    QImage shot;
    const bool open = huxcolourdesk::waitForShot(*openbox, 90000, &shot, [&](const QImage& s) {
        const QRect grid = gridArea(s);
        return !grid.isEmpty() && treeRows(s, grid) >= 2
            && !huxcolourdesk::hand::windowShown(xvfb->display(), QStringLiteral("Please wait"));
    });
    shot.save(dir.path() + "/open.png");
    ASSERT_TRUE(open) << "the folder's device is not listed; " << output();
    EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 1000).isEmpty()) << output();
    // An absence: looked for over the seconds in which "-play" shows the picture.
    QDeadlineTimer watch = hux_test::scaledDeadline(8000);
    while (!watch.hasExpired()) {
        shot = openbox->screenshot();
        ASSERT_FALSE(showsColour(shot, gridArea(shot), camera))
            << "a picture without -play (" << (dir.path() + "/open.png").toStdString() << ")";
        QThread::msleep(500);
    }
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();

    // With "-play": the last layout of the folder's device, its first cell showing the camera.
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    EXPECT_EQ(windowName(xvfb->display(), window), folder + " - Revuon");
    QPoint centre;
    const bool shown = huxcolourdesk::waitForShot(*openbox, 90000, &shot, [&](const QImage& s) {
        const QRect grid = gridArea(s);
        if (grid.isEmpty())
            return false;
        centre = huxcolourdesk::quadrantCentres(grid).first();
        return huxcolourdesk::nearColour(huxcolourdesk::colourAt(s, centre), camera);
    });
    shot.save(dir.path() + "/play.png");
    ASSERT_TRUE(shown) << "the cell at (" << centre.x() << ", " << centre.y() << ") shows "
                       << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, centre)) << "; " << output();
    // One camera: the layout's other cells stay empty.
    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(gridArea(shot));
    for (int i = 1; i < cells.size(); ++i)
        EXPECT_FALSE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, cells.at(i)), camera)) << i;
    EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 1000).isEmpty()) << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ((snapshot(dir.path() + "/hux/rec") + snapshot(folder)).join('\n').toStdString(),
        before.join('\n').toStdString())
        << "every file hux recorded is as it was";
}

// An HD camera's stream names BT.709 (GStreamer's H.264 at 1280x720 does, as HD cameras' do), and so
// does what hux recorded of it: the player shows the camera's green as it is, where BT.601's
// coefficients showed (15, 226, 7) for its (0, 192, 0).
TEST_F(RevuonRoad, AnHdCameraRecordedByHuxPlaysInItsOwnColours)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const QRgb camera = qRgb(0x00, 0xc0, 0x00);
    const QString folder = recordWithHux(dir.path() + "/hux", QStringLiteral("00c000"), QSize(1280, 720));
    ASSERT_FALSE(folder.isEmpty());
    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    QImage shot;
    QPoint centre;
    // What the cell showed of the recording (it ends after some seconds, and the cell with it).
    QRgb seen = 0;
    const bool shown = huxcolourdesk::waitForShot(*openbox, 90000, &shot, [&](const QImage& s) {
        const QRect grid = gridArea(s);
        if (grid.isEmpty())
            return false;
        centre = huxcolourdesk::quadrantCentres(grid).first();
        const QRgb colour = huxcolourdesk::colourAt(s, centre);
        if (qGray(colour) > 16 && (colour & 0xffffff) != 0xdcdcdc)
            seen = colour;
        return huxcolourdesk::nearColour(colour, camera, 4);
    });
    shot.save(dir.path() + "/hd.png");
    ASSERT_TRUE(shown) << "the cell at (" << centre.x() << ", " << centre.y() << ") showed "
                       << huxcolourdesk::colourName(seen) << "; " << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
}

// Revuon opened on the data folder hux records into keeps its settings there ("playerSettings"):
// hux's next start finds its index in order and rebuilds nothing. The player starts more than 10 s
// after hux's last index write, so that the folder's new entry is newer than the index by more than
// the check's slack (it made hux rebuild the whole index, "Change detected").
TEST_F(RevuonRoad, ThePlayersSettingsInHuxsDataFolderCauseNoRebuildAtHuxsNextStart)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const QString top = dir.path() + "/hux";
    const QString folder = recordWithHux(top, QStringLiteral("33cc66"));
    ASSERT_FALSE(folder.isEmpty());
    const QString data = top + "/rec";
    const QDateTime indexed = QFileInfo(folder + "/index.vdb").lastModified();
    ASSERT_TRUE(indexed.isValid());
    const QDeadlineTimer aged(qMax<qint64>(0, QDateTime::currentDateTime().msecsTo(indexed.addSecs(12))));
    while (!aged.hasExpired())
        QThread::msleep(200);

    run(QStringLiteral(REVUON_BINARY), { "-path", data });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    QDeadlineTimer settle = hux_test::scaledDeadline(30000);
    while (!QFileInfo(data + "/playerSettings").isDir() && !settle.hasExpired())
        QThread::msleep(200);
    ASSERT_TRUE(QFileInfo(data + "/playerSettings").isDir()) << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    ASSERT_GT(QFileInfo(data).lastModified(), indexed.addSecs(10)) << "the folder changed after the index";

    HuxRun hux(QStringLiteral(HUX_BINARY), top);
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("> load"), 60000)) << hux.runTexts().join('\n').toStdString();
    // The lines of this run: the log file holds the recording run's too.
    const auto checked = [&] {
        return !hux.runTexts().filter(QStringLiteral("Repair:: Archive database ok.")).isEmpty()
            || !hux.runTexts().filter(QStringLiteral("Repair:: Rebuilding")).isEmpty();
    };
    QDeadlineTimer opened = hux_test::scaledDeadline(60000);
    while (!checked() && !opened.hasExpired())
        QThread::msleep(200);
    EXPECT_FALSE(hux.runTexts().filter(QStringLiteral("Repair:: Archive database ok.")).isEmpty())
        << hux.runTexts().filter(QStringLiteral("::")).join('\n').toStdString();
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("Change detected")).isEmpty())
        << hux.runTexts().filter(QStringLiteral("Change detected")).join('\n').toStdString();
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("Rebuilding archive index")).isEmpty());
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

// Hux's application menu, opened from its button, lists "Browse archive from disk..." under "PTZ
// Control" (1920 x 1080, hux's first start).
const QPoint kApplicationMenu(1701, 25);
const QPoint kBrowseArchiveEntry(1760, 227);

// The process that shows the window, from the window's _NET_WM_PID; 0 when unknown.
qint64 windowProcess(const QString& display, const QString& id)
{
    QByteArray out;
    return xdotool(display, { "getwindowpid", id }, &out) ? out.trimmed().toLongLong() : 0;
}

TEST_F(RevuonRoad, HuxsBrowseArchiveEntryStartsTheBuiltPlayer)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const QString folder = record(dir.path() + "/rec");
    ASSERT_FALSE(folder.isEmpty());
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path() + "/gui");
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess wm(display);
    ASSERT_TRUE(wm.waitReady()) << wm.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    // The first click may only take the start tip away; the entry is chosen once the menu shows (the
    // kit's openPopupAt), and the player it starts asks for its folder.
    ASSERT_TRUE(huxcolourdesk::hand::openPopupAt(display, kBrowseArchiveEntry, [&] {
        return huxcolourdesk::hand::click(display, kApplicationMenu);
    })) << "no application menu";
    ASSERT_TRUE(huxcolourdesk::hand::click(display, kBrowseArchiveEntry));
    const QString chooser = findWindow(display, QStringLiteral("^Open video logs$"), 60000);
    wm.screenshot().save(dir.path() + "/chooser.png");
    ASSERT_FALSE(chooser.isEmpty()) << "no folder chooser (" << (dir.path() + "/chooser.png").toStdString() << ")";
    // Started with no arguments, the player asks for the folder; it is the program built beside hux.
    const qint64 pid = windowProcess(display, chooser);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
        QFileInfo(QStringLiteral(REVUON_BINARY)).canonicalFilePath());
    EXPECT_NE(pid, hux.process().processId());

    // The folder typed into the chooser opens in the player's window.
    xdotool(display, { "windowactivate", "--sync", chooser });
    xdotool(display, { "key", "ctrl+a" });
    xdotool(display, { "type", "--delay", "20", folder });
    xdotool(display, { "key", "Return" });
    const QString window = findWindow(display, QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << (wm.screenshot().save(dir.path() + "/typed.png"), dir.path().toStdString());
    EXPECT_EQ(windowName(display, window), folder + " - Revuon");
    EXPECT_EQ(windowProcess(display, window), pid);
    EXPECT_TRUE(findWindow(display, QStringLiteral("^Error !$"), 3000).isEmpty());

    // Closed as a user closes it, the player ends; hux goes on until it is stopped.
    for (int attempt = 0; attempt < 3 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); ++attempt) {
        xdotool(display, { "windowactivate", "--sync", window });
        xdotool(display, { "key", "--window", window, "alt+F4" });
        QDeadlineTimer wait = hux_test::scaledDeadline(15000);
        while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && !wait.hasExpired())
            QThread::msleep(200);
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) << "the player did not end";
    EXPECT_EQ(hux.process().state(), QProcess::Running);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

namespace {

// The chunks of a media file's first segment as the independent reader sees them: kind to
// { absolute start, length } (offsets well inside a double's exact range).
QMap<int, QPair<qint64, qint64>> chunksOf(const QString& file)
{
    QProcess dump;
    dump.start(QStringLiteral("python3"), { QStringLiteral(SBFILES_PY), "dump-vsd", file, "--md5" });
    QMap<int, QPair<qint64, qint64>> chunks;
    if (!dump.waitForFinished(60000))
        return chunks;
    const QJsonObject segment
        = QJsonDocument::fromJson(dump.readAllStandardOutput()).object().value("segments").toArray().first().toObject();
    const qint64 base = qint64(segment.value("offset").toDouble());
    for (const QJsonValue& c : segment.value("chunks").toArray())
        chunks.insert(c.toObject().value("kind").toInt(),
            { base + qint64(c.toObject().value("offset").toDouble()), qint64(c.toObject().value("length").toDouble()) });
    return chunks;
}

// Whether a view of the grid says the text as its status (the camera layer's text, white on the
// tile), in the fonts the views write it in.
bool viewSays(const QString& display, const QImage& shot, const QRect& grid, const QString& text)
{
    for (int points : { 9, 10, 12, 14, 16, 18 }) {
        const QImage picture = huxconfigtree::textPicture(display, text, "Arial", points);
        if (!picture.isNull() && !huxconfigtree::textPlaces(shot, grid, picture, true).isEmpty())
            return true;
    }
    return false;
}

} // namespace

// A folder whose media file cannot be read: cut where its key table begins, its first 4 KiB random,
// or deleted with its index kept. With "-play" the cursor reaches it at once: the view names the
// file in its status (on the screen) and the log names it once, with why; the program ends as
// always.
TEST_F(RevuonRoad, AMediaFileThatCannotBeReadIsNamedOnTheViewAndOnceInTheLog)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    const struct
    {
        const char* name;
        std::function<bool(const QString& file)> damage;
        const char* why;
    } rows[] = {
        { "cut where its key table begins",
            [](const QString& file) {
                const auto chunks = chunksOf(file);
                const int keys = chunks.contains(3) ? 3 : 2;
                return chunks.contains(keys) && QFile::resize(file, chunks.value(keys).first);
            },
            "its data lies past its end" },
        { "its first 4 KiB random",
            [](const QString& file) {
                QFile f(file);
                if (!f.open(QIODevice::ReadWrite))
                    return false;
                QByteArray noise(4096, Qt::Uninitialized);
                quint32 seed = 4096;
                for (char& byte : noise)
                    byte = char((seed = seed * 1103515245u + 12345u) >> 24);
                return f.write(noise) == noise.size();
            },
            "it has no media header" },
        { "deleted with its index kept", [](const QString& file) { return QFile::remove(file); }, "it is missing" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString top = dir.path() + "/row" + QString::number(&row - rows);
        const QString folder = record(top);
        ASSERT_FALSE(folder.isEmpty());
        const QStringList files = QDir(top + "/p0").entryList({ QStringLiteral("*.vsd") }, QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        const QString damaged = top + "/p0/" + files.first();
        // The damage keeps the file's and its folder's times: a change newer than the index would
        // make the open rebuild it from the files, and the time a road takes must not decide that.
        struct stat fileTimes {};
        struct stat folderTimes {};
        ASSERT_EQ(::stat(QFile::encodeName(damaged).constData(), &fileTimes), 0);
        ASSERT_EQ(::stat(QFile::encodeName(top + "/p0").constData(), &folderTimes), 0);
        ASSERT_TRUE(row.damage(damaged));
        const timespec keptFile[2] = { fileTimes.st_atim, fileTimes.st_mtim };
        const timespec keptFolder[2] = { folderTimes.st_atim, folderTimes.st_mtim };
        if (QFileInfo::exists(damaged))
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(damaged).constData(), keptFile, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(top + "/p0").constData(), keptFolder, 0), 0);
        QFile::remove(dir.path() + "/logs/log1.txt");
        run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
        const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
        ASSERT_FALSE(window.isEmpty()) << output();
        const QByteArray line = "Media file " + QFile::encodeName(damaged) + " cannot be read: " + row.why;
        EXPECT_TRUE(logWithLine(dir.path() + "/logs/log1.txt", line).contains(line)) << output();
        const QString said = "Media file " + files.first() + " cannot be read";
        QImage shot;
        const bool named = huxcolourdesk::waitForShot(*openbox, 60000, &shot, [&](const QImage& s) {
            const QRect grid = gridArea(s);
            return !grid.isEmpty() && viewSays(xvfb->display(), s, grid, said);
        });
        shot.save(top + "/named.png");
        EXPECT_TRUE(named) << "the view does not name the file (" << (top + "/named.png").toStdString() << "); "
                           << output();
        EXPECT_TRUE(findWindow(xvfb->display(), QStringLiteral("^Error !$"), 1000).isEmpty()) << output();
        closeWindow(window);
        ASSERT_TRUE(finished(*player)) << output();
        EXPECT_EQ(player->exitCode(), 0) << output();
        QFile file(dir.path() + "/logs/log1.txt");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count(line), 1) << "named once";
    }
}

namespace {

// The player's menu button at the time bar's right end and its "Go to position..." entry (1920 x
// 1080), and its Play button.
const QPoint kPlayerMenu(1803, 1050);
const QPoint kGoToEntry(1754, 928);
const QPoint kPlayButton(1059, 1050);

struct Record
{
    qint64 offset; // in the file
    qint64 time;   // the archive's local file time
};

// The pictures of a media file's first segment as the independent reader sees them.
QVector<Record> recordsOf(const QString& file)
{
    QProcess dump;
    dump.start(QStringLiteral("python3"), { QStringLiteral(SBFILES_PY), "dump-vsd", file, "--md5" });
    QVector<Record> records;
    if (!dump.waitForFinished(60000))
        return records;
    const QJsonObject segment
        = QJsonDocument::fromJson(dump.readAllStandardOutput()).object().value("segments").toArray().first().toObject();
    qint64 data = -1;
    for (const QJsonValue& c : segment.value("chunks").toArray())
        if (c.toObject().value("kind").toInt() == 1)
            data = qint64(segment.value("offset").toDouble()) + qint64(c.toObject().value("offset").toDouble());
    for (const QJsonValue& r : segment.value("records").toArray())
        if (data >= 0)
            records.push_back({ data + qint64(r.toObject().value("offset").toDouble()),
                qint64(r.toObject().value("time").toDouble()) });
    return records;
}

// An archive time as the "Go to ..." field takes it, typed from its first section: the archive
// keeps local wall-clock times.
QString typedTime(qint64 fileTime)
{
    return QDateTime::fromMSecsSinceEpoch((fileTime - 116444736000000000LL) / 10000, Qt::UTC)
        .toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The camera's strip on the time bar below the grid: the row with the most pixels of the bar's
// "recorded" (green) and "nothing recorded" (blue) colours; along it, where the strip begins and
// ends and the last pixel shown as recorded (green, or yellow for a mark).
struct Strip
{
    int y = -1;
    int left = -1;
    int right = -1;
    int lastRecorded = -1;
    int firstRecorded = -1;
};

Strip stripOf(const QImage& shot, const QRect& grid)
{
    const auto recorded = [](QRgb c) {
        return huxcolourdesk::nearColour(c, qRgb(0, 255, 0), 40) || huxcolourdesk::nearColour(c, qRgb(255, 255, 0), 40);
    };
    const auto nothing = [](QRgb c) { return huxcolourdesk::nearColour(c, qRgb(0, 0, 255), 40); };
    Strip strip;
    int most = 0;
    for (int y = grid.bottom() + 1; y < shot.height(); ++y) {
        int n = 0;
        for (int x = 0; x < shot.width(); ++x)
            n += recorded(shot.pixel(x, y)) || nothing(shot.pixel(x, y));
        if (n > most) {
            most = n;
            strip.y = y;
        }
    }
    for (int x = 0; strip.y >= 0 && x < shot.width(); ++x) {
        const QRgb c = shot.pixel(x, strip.y);
        if (!recorded(c) && !nothing(c))
            continue;
        strip.left = strip.left < 0 ? x : strip.left;
        strip.right = x;
        if (recorded(c)) {
            strip.firstRecorded = strip.firstRecorded < 0 ? x : strip.firstRecorded;
            strip.lastRecorded = x;
        }
    }
    return strip;
}

std::string describe(const Strip& s)
{
    return QStringLiteral("strip at y %1 from %2 to %3, recorded from %4 to %5")
        .arg(s.y)
        .arg(s.left)
        .arg(s.right)
        .arg(s.firstRecorded)
        .arg(s.lastRecorded)
        .toStdString();
}

} // namespace

namespace {

// Makes the first segment of a media file one the recorder never closed: its data chunk loses its
// length, its final key list and its map their entries; its interim key list stays as last written.
bool leaveOpen(const QString& file)
{
    QProcess dump;
    dump.start(QStringLiteral("python3"), { QStringLiteral(SBFILES_PY), "dump-vsd", file });
    if (!dump.waitForFinished(60000))
        return false;
    const QJsonArray segments = QJsonDocument::fromJson(dump.readAllStandardOutput()).object().value("segments").toArray();
    if (segments.isEmpty())
        return false;
    const qint64 block = qint64(segments.first().toObject().value("offset").toDouble());
    QFile f(file);
    if (block <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(block))
        return false;
    QByteArray bytes = f.read(1032);
    if (bytes.size() != 1032 || !bytes.startsWith("VSEG"))
        return false;
    // The chunk table after the block's 32 bytes: kind, offset, length and 8 bytes each.
    for (int i = 0; i < 50; ++i) {
        char* entry = bytes.data() + 32 + 20 * i;
        qint32 kind = 0;
        std::memcpy(&kind, entry, 4);
        if (kind == 1)
            std::memset(entry + 8, 0, 4);
        else if (kind == 2 || kind == 4)
            std::memset(entry, 0, 12);
    }
    return f.seek(block) && f.write(bytes) == bytes.size();
}

} // namespace

// A folder the real hux recorded, its media file cut short in the middle of its pictures (a copy
// that ended early). With "-play" the camera's picture shows and play reaches the cut (the log names
// the file once); the time bar shows the time after the cut as not recorded. "Go to position..." of a
// time before the cut shows the camera again; one past the cut names the file, and neither it nor
// Play then shows a picture (the last one before the cut stood under the time sought).
TEST_F(RevuonRoad, ASeekPastACutNamesTheFileAndShowsNoPictureOfAnotherTime)
{
    seekPastACut(false);
}

// The same of a newest file whose segment the recorder never closed (cut by a power loss, or copied
// while it was written), cut inside a picture: its end said, the bar recorded up to the cut only, and
// no picture of another time past it.
TEST_F(RevuonRoad, ACutSegmentNeverClosedNamesTheFileAndShowsNoPictureOfAnotherTime)
{
    seekPastACut(true);
}

void RevuonRoad::seekPastACut(bool neverClosed)
{
    if (!m_skip.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << m_skip.toStdString();
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const QRgb camera = qRgb(0x33, 0xcc, 0x66);
    const QString top = dir.path() + "/hux";
    const QString folder = recordWithHux(top, QStringLiteral("33cc66"));
    ASSERT_FALSE(folder.isEmpty());
    QStringList files;
    for (QDirIterator it(top + "/rec", { "m0*.vsd" }, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    std::sort(files.begin(), files.end(),
        [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
    ASSERT_FALSE(files.isEmpty()) << "hux recorded nothing";
    const QString cut = files.last();
    const QVector<Record> records = recordsOf(cut);
    ASSERT_GE(records.size(), 40) << cut.toStdString();
    // Cut where the middle picture begins, keeping the file's and its folder's times (a change newer
    // than the index would make the open rebuild the index from the files).
    const int kept = records.size() / 2;
    struct stat fileTimes {};
    struct stat folderTimes {};
    const QString parent = QFileInfo(cut).path();
    ASSERT_EQ(::stat(QFile::encodeName(cut).constData(), &fileTimes), 0);
    ASSERT_EQ(::stat(QFile::encodeName(parent).constData(), &folderTimes), 0);
    // A segment never closed is cut inside the picture: where a record begins, it would end as one
    // whose writer stopped there.
    if (neverClosed)
        ASSERT_TRUE(leaveOpen(cut)) << cut.toStdString();
    ASSERT_TRUE(QFile::resize(cut, records[kept].offset + (neverClosed ? 30 : 0)));
    // Changed a moment ago, as when Revuon opens the archive right after hux stopped: its last change
    // a few seconds ahead, so that the bar's first reads pass it over (its segment never closed may
    // still be written) however soon they come, and the bar must be read again once it settles.
    if (neverClosed)
        fileTimes.st_mtim.tv_sec = ::time(nullptr) + 6;
    const timespec keptFile[2] = { fileTimes.st_atim, fileTimes.st_mtim };
    const timespec keptFolder[2] = { folderTimes.st_atim, folderTimes.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cut).constData(), keptFile, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(parent).constData(), keptFolder, 0), 0);

    run(QStringLiteral(REVUON_BINARY), { "-path", folder, "-play" });
    const QString window = findWindow(xvfb->display(), QStringLiteral(" - Revuon$"));
    ASSERT_FALSE(window.isEmpty()) << output();
    const QString display = xvfb->display();
    const QString said = "Media file " + QFileInfo(cut).fileName() + " cannot be read";
    QImage shot;
    QPoint centre;
    const auto showsCamera = [&](const QImage& s) {
        const QRect grid = gridArea(s);
        if (grid.isEmpty())
            return false;
        centre = huxcolourdesk::quadrantCentres(grid).first();
        return huxcolourdesk::nearColour(huxcolourdesk::colourAt(s, centre), camera);
    };
    const auto namesTheFile = [&](const QImage& s) {
        const QRect grid = gridArea(s);
        return !grid.isEmpty() && viewSays(display, s, grid, said);
    };
    // The screen looked at as a person looks, every second or two: screenshots taken back to back
    // (each one a grab of the X server) kept the player's view from drawing the status that came
    // after its last picture.
    const auto lookAt = [&](int ms, const std::function<bool(const QImage&)>& condition) {
        QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
        do {
            shot = openbox->screenshot();
            if (condition(shot))
                return true;
            QThread::msleep(1500);
        } while (!deadline.hasExpired());
        return false;
    };
    ASSERT_TRUE(lookAt(90000, showsCamera))
        << (shot.save(top + "/playing.png"), "the camera is not shown; ") << output();
    const QByteArray line = "Media file " + QFile::encodeName(cut) + " cannot be read: it ends at byte ";
    EXPECT_TRUE(logWithLine(dir.path() + "/logs/log1.txt", line).contains(line)) << output();
    // On the roads' X server the last scene of a view whose play had ended (its status drawn and
    // presented) was at times not on the screen; once it came after the player's menu had been
    // opened over it. The menu is opened and closed between looks.
    const auto exposed = [&](const std::function<bool(const QImage&)>& condition) {
        return lookAt(30000, [&](const QImage& s) {
            if (condition(s))
                return true;
            huxcolourdesk::hand::click(display, kPlayerMenu);
            QThread::msleep(1000);
            xdotool(display, { "key", "Escape" });
            QThread::msleep(500);
            return false;
        });
    };
    // Once play has reached the cut, the bar shows the time up to it as recorded, the rest of the
    // recording (half of it) not.
    const auto stripShown = [&](const QImage& s) {
        const Strip strip = stripOf(s, gridArea(s));
        return strip.lastRecorded > strip.firstRecorded
            && strip.right - strip.lastRecorded >= (strip.right - strip.firstRecorded) / 4;
    };
    const bool cutOnTheBar = lookAt(30000, stripShown);
    shot.save(top + "/bar.png");
    const Strip strip = stripOf(shot, gridArea(shot));
    EXPECT_TRUE(cutOnTheBar) << "the time after the cut is shown as recorded: " << describe(strip) << " ("
                             << (top + "/bar.png").toStdString() << ")";

    // The menu's entry once its popup lies over it, and the dialog it opens holding the keyboard.
    const auto goTo = [&](qint64 time) {
        bool open = false;
        for (int attempt = 0; attempt < 3 && !open; ++attempt) {
            open = huxcolourdesk::hand::click(display, kPlayerMenu) && (QThread::msleep(1500), true)
                && huxcolourdesk::hand::click(display, kGoToEntry)
                && !findWindow(display, QStringLiteral("^Go to"), 15000).isEmpty()
                && huxcolourdesk::hand::activateWindow(display, QStringLiteral("^Go to"));
            if (!open)
                xdotool(display, { "key", "Escape" });
        }
        return open && xdotool(display, { "type", "--delay", "150", typedTime(time) })
            && xdotool(display, { "key", "Return" });
    };
    // Before the cut: the camera again.
    ASSERT_TRUE(goTo(records[kept / 2].time)) << (openbox->screenshot().save(top + "/goto1.png"), output());
    EXPECT_TRUE(lookAt(30000, showsCamera)) << (shot.save(top + "/before.png"), "no picture before the cut; ") << output();
    // Past it: no picture there or after Play, and the file named.
    ASSERT_TRUE(goTo(records[kept + (records.size() - kept) / 2].time))
        << (openbox->screenshot().save(top + "/goto2.png"), output());
    ASSERT_TRUE(huxcolourdesk::hand::click(display, kPlayButton));
    QDeadlineTimer watch = hux_test::scaledDeadline(6000);
    while (!watch.hasExpired()) {
        shot = openbox->screenshot();
        ASSERT_FALSE(showsCamera(shot)) << "a picture of another time past the cut ("
                                        << (shot.save(top + "/stale.png"), top + "/stale.png").toStdString() << ")";
        QThread::msleep(1000);
    }
    const bool named = exposed(namesTheFile);
    shot.save(top + "/past.png");
    EXPECT_TRUE(named) << "a seek past the cut does not name the file (" << (top + "/past.png").toStdString() << "); "
                       << output();
    EXPECT_FALSE(showsCamera(shot)) << "a picture of another time past the cut";
    EXPECT_TRUE(findWindow(display, QStringLiteral("^Error !$"), 1000).isEmpty()) << output();
    closeWindow(window);
    ASSERT_TRUE(finished(*player)) << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    QFile log(dir.path() + "/logs/log1.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count(line), 1) << "named once";
}
