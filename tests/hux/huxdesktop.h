// The desk around the real program on a virtual X server: a window manager, screenshots of the
// whole screen, Mesa's software OpenGL, and xdotool for the user's keys and mouse. The tools of each
// step are spawned, not forked (see spawnedtool.h).
#pragma once

#include "childprocess.h"
#include "spawnedtool.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace huxdesktop {

// openbox on a virtual display, so that maximised and full-screen states are applied as on a desk.
class WindowManagerProcess
{
public:
    explicit WindowManagerProcess(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        // As for the programs shown on the server: no session bus to launch.
        if (!env.contains("DBUS_SESSION_BUS_ADDRESS"))
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        m_env = env;
        start();
    }
    ~WindowManagerProcess() { stop(); }
    // True once openbox has taken the screen (it names its check window on the root window). Under a
    // full test run a start now and then never takes the screen; such a start is ended and made again.
    bool waitReady()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                stop();
                start();
            }
            QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
            while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
                QProcess prop;
                prop.setProcessEnvironment(m_env);
                prop.start("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" });
                prop.waitForFinished(10000);
                if (prop.readAllStandardOutput().contains("window id"))
                    return true;
                m_lastProbe = prop.readAllStandardError();
                QThread::msleep(50);
            }
        }
        return false;
    }
    // What openbox and the last probe said, and whether openbox still runs, for a failure message.
    std::string report()
    {
        QByteArray text = m_process.state() == QProcess::NotRunning
            ? "openbox ended with " + QByteArray::number(m_process.exitCode()) + ": "
            : QByteArray("openbox still starting: ");
        QFile log(m_log.filePath("openbox.log"));
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll();
        text += "; xprop: " + m_lastProbe;
        return text.toStdString();
    }
    // Uncompressed: roads take many shots, and a PNG of the screen cost more than hux's own drawing.
    QImage screenshot() const
    {
        return QImage::fromData(
            hux_test::runSpawned("import", { "-window", "root", "-depth", "8", "ppm:-" }, 20000, m_env).output, "PPM");
    }

private:
    void start()
    {
        m_process.setProcessEnvironment(m_env);
        // A file, not a pipe nobody reads: a talkative start cannot fill the pipe and stall.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_log.filePath("openbox.log"), QIODevice::Append);
        m_process.start("openbox", { "--sm-disable" });
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    QTemporaryDir m_log;
    ChildProcess m_process;
    QProcessEnvironment m_env;
    QByteArray m_lastProbe;
};

// The main views' grid draws with OpenGL: Mesa's software driver through Qt's GLX integration.
inline QProcessEnvironment glEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_XCB_GL_INTEGRATION", "xcb_glx");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    // Mesa's drivers are unloaded at exit, so the leak checker cannot name what they keep.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    return env;
}

// Runs xdotool on the display; whether it succeeded, and what it wrote in *output. A search is run
// again when a window it listed went away before the chained command reached it (a menu just closing):
// xdotool stops on that window's X error, and the program's other windows would go unseen.
inline bool xdotool(const QString& display, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    hux_test::SpawnedRun run = hux_test::runSpawned("xdotool", arguments, 30000, env);
    for (int again = 0; again < 5 && !run.succeeded() && arguments.value(0) == "search"
         && run.errors.contains("BadWindow");
         ++again)
        run = hux_test::runSpawned("xdotool", arguments, 30000, env);
    if (output)
        *output = run.output;
    return run.succeeded();
}

// Whether a window of that title is mapped.
inline bool windowShown(const QString& display, const QString& title)
{
    return xdotool(display, { "search", "--onlyvisible", "--name", title });
}

// Whether the window was seen within the time. A window seen once counts: looking again after the loop
// could miss it for a moment while the window manager maps it anew (a dialog restoring its state).
inline bool waitForWindow(const QString& display, const QString& title, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        if (windowShown(display, title))
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

inline bool waitForWindowGone(const QString& display, const QString& title, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (windowShown(display, title) && !deadline.hasExpired())
        QThread::msleep(100);
    return !windowShown(display, title);
}

// The window of that title raised and given the keyboard once it is mapped. A search alone also
// finds a window not mapped yet (a program just started, a dialog being shown), and activating that
// fails at once; a window just mapped may refuse activation a moment too.
inline bool activateWindow(const QString& display, const QString& title, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!windowShown(display, title)
        || !xdotool(display, { "search", "--onlyvisible", "--name", title, "windowactivate", "--sync" })) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The program started on its own display with openbox ready there first, as on a session's desk, up
// to its profile's load ("> load"); *openbox keeps the window manager. Run is the roads' HuxRun.
template <class Run>
::testing::AssertionResult startWithWindowManager(
    Run& hux, std::unique_ptr<WindowManagerProcess>* openbox, const QStringList& options = { "-s", "1" })
{
    if (hux.display().isEmpty())
        return ::testing::AssertionFailure() << "no display";
    openbox->reset(new WindowManagerProcess(hux.display()));
    if (!(*openbox)->waitReady())
        return ::testing::AssertionFailure() << (*openbox)->report();
    if (!hux.start(options, glEnvironment()))
        return ::testing::AssertionFailure() << "hux did not start";
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << hux.texts().join("\n").toStdString();
    return ::testing::AssertionSuccess();
}

// The program's main window made active. Its title names the current device, layout and camera, or
// nothing ("Hux"), so it is found by its size instead: the program's window that covers the screen's
// width. (A wait for a title the desk never shows sat out its whole time at every use.)
inline bool activateMainWindow(const QString& display)
{
    QByteArray ids;
    if (!xdotool(display, { "search", "--onlyvisible", "--class", "hux" }, &ids))
        return false;
    static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
    for (const QByteArray& line : ids.split('\n')) {
        const QString id = QString::fromLatin1(line.trimmed());
        QByteArray geometry;
        if (id.isEmpty() || !xdotool(display, { "getwindowgeometry", id }, &geometry))
            continue;
        if (size.match(QString::fromLatin1(geometry)).captured(1).toInt() >= 1800)
            return xdotool(display, { "windowactivate", "--sync", id });
    }
    return false;
}

} // namespace huxdesktop
