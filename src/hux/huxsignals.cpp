#include "huxsignals.h"

#include "app/qappmessagehandler.h"
#include "ifapplog.h"
#include "platform/crash/crashstate.h"

#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace huxsignals {

namespace {
int g_pipe[2] = { -1, -1 };
// The end watchdog's own pipe: blocking reads on its thread, written by the handler.
int g_endPipe[2] = { -1, -1 };
constexpr char StopByte = 0;

void onQuitSignal(int)
{
    post(QuitByte);
    if (g_endPipe[1] >= 0) {
        const char byte = QuitByte;
        [[maybe_unused]] ssize_t written = ::write(g_endPipe[1], &byte, 1);
    }
}

// Who ends the program after a quit signal.
enum Stage { Idle, Signalled, Taken, GuiDone, WatchdogEnds };
std::mutex g_endMutex;
std::condition_variable g_endCondition;
Stage g_stage = Idle;
std::thread g_endThread;

[[noreturn]] void park()
{
    for (;;)
        ::pause();
}

// Moves the GUI thread's stage forward; parks it when the watchdog ends the program.
void guiMark(Stage stage)
{
    std::unique_lock<std::mutex> lock(g_endMutex);
    if (g_stage == WatchdogEnds) {
        lock.unlock();
        park();
    }
    if (g_stage < stage)
        g_stage = stage;
    g_endCondition.notify_all();
}

void endWithoutGui(IfAppLog* log, const std::function<void()>& engineExit, const QString& why)
{
    const QString program = QCoreApplication::applicationName();
    if (log)
        log->warning(QStringLiteral("The GUI thread %1: the engine ends without it, and %2 ends with exit code %3")
                         .arg(why, program)
                         .arg(GuiLateExitCode),
            QString(), QStringLiteral("Core"));
    if (engineExit)
        engineExit();
    if (log)
        log->warning(QStringLiteral("%1 ended without its GUI's end").arg(program), QString(), QStringLiteral("Core"));
    std::fflush(stderr);
    ::_exit(GuiLateExitCode);
}

void watchLoop(IfAppLog* log, std::function<void()> engineExit, int takeMsec)
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(g_endPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == StopByte)
            return;
        std::unique_lock<std::mutex> lock(g_endMutex);
        if (g_stage == Idle)
            g_stage = Signalled;
        // A second signal while the first one's end runs changes nothing.
        if (!g_endCondition.wait_for(
                lock, std::chrono::milliseconds(takeMsec), [] { return g_stage >= Taken; })) {
            g_stage = WatchdogEnds;
            lock.unlock();
            endWithoutGui(log, engineExit,
                QStringLiteral("did not take the quit signal within %1 ms").arg(takeMsec));
        }
        if (!g_endCondition.wait_for(
                lock, std::chrono::milliseconds(GuiEndWaitMsec), [] { return g_stage >= GuiDone; })) {
            g_stage = WatchdogEnds;
            lock.unlock();
            endWithoutGui(log, engineExit,
                QStringLiteral("did not reach the engine's exit within %1 ms of the quit signal").arg(GuiEndWaitMsec));
        }
        // The GUI thread ends the program itself; the thread waits for its stop.
    }
}

std::string g_display;
// Set once Qt said that the program's own connection broke.
std::atomic<bool> g_connectionBroke { false };

// Whether the display is gone: Qt said the program's own connection broke, or a new connection to
// the display fails. A new connection alone is no proof: another X server may take the display's
// number at once (test displays are handed out again as soon as they are free).
bool displayGone()
{
    if (g_connectionBroke.load())
        return true;
    xcb_connection_t* connection = xcb_connect(g_display.empty() ? nullptr : g_display.c_str(), nullptr);
    const bool gone = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return gone;
}
// Qt's X platform says this just before it calls exit on its broken connection, which it cannot
// use again: ending here, before the exit runs the static destructors under the other threads,
// keeps them from crashing into it.
void onWarning(const QString& text)
{
    if (text.startsWith(QLatin1String("The X11 connection broke"))) {
        g_connectionBroke.store(true);
        crash::endExpected();
    }
}

std::string g_lostLine;
QtMessageHandler g_qtHandler = nullptr;
// Qt's messages while the engine's handler does not take them (before the engine starts: Revuon's
// folder chooser). There is no log yet, so the lost display's line goes to the error output.
void beforeEngine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_qtHandler)
        g_qtHandler(type, context, text);
    if (type == QtDebugMsg || type == QtFatalMsg || QAppMessageHandler::isInstalled())
        return;
    if (text.startsWith(QLatin1String("The X11 connection broke"))) {
        std::fprintf(stderr, "%s\n", g_lostLine.c_str());
        std::fflush(stderr);
    }
    onWarning(text);
}
} // namespace

bool install()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (g_endPipe[0] < 0) {
        if (::pipe2(g_endPipe, O_CLOEXEC) != 0)
            return false;
        // The handler never blocks on a full pipe; the watchdog's reads do.
        ::fcntl(g_endPipe[1], F_SETFL, ::fcntl(g_endPipe[1], F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

void post(char byte)
{
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
}

void watch(QObject* owner, std::function<void(const QByteArray& bytes)> received)
{
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [received = std::move(received)] {
        QByteArray bytes;
        char byte = 0;
        while (::read(g_pipe[0], &byte, 1) > 0)
            bytes.append(byte);
        if (!bytes.isEmpty())
            received(bytes);
    });
}

void watchEnd(IfAppLog* log, std::function<void()> engineExit, int takeMsec)
{
    if (g_endThread.joinable() || g_endPipe[0] < 0)
        return;
    g_endThread = std::thread(&watchLoop, log, std::move(engineExit), takeMsec > 0 ? takeMsec : TakeWaitMsec);
}

void guiTookEnd() { guiMark(Taken); }

void guiEndDone() { guiMark(GuiDone); }

void stopWatchingEnd()
{
    if (!g_endThread.joinable())
        return;
    const char byte = StopByte;
    [[maybe_unused]] ssize_t written = ::write(g_endPipe[1], &byte, 1);
    // Its waits end at once: the GUI's end is done.
    guiMark(GuiDone);
    g_endThread.join();
}

void expectDisplayLoss()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const char* display = std::getenv("DISPLAY");
    g_display = display ? display : "";
    const std::string program = QCoreApplication::applicationName().toStdString();
    g_lostLine = "The X display " + g_display + " was lost: " + program + " ends with exit code "
        + std::to_string(DisplayLostExitCode) + " without its orderly end";
    crash::setExpectedExit(&displayGone,
        { g_lostLine,
            // As the engine log writes the orderly end's last line.
            "-----------------", " Core app exited", "-----------------" },
        DisplayLostExitCode);
    QAppMessageHandler::setWarningHook(&onWarning);
    // The engine's handler, once installed, keeps this one as its previous and hands it only what
    // it does not log itself.
    g_qtHandler = qInstallMessageHandler(&beforeEngine);
}

} // namespace huxsignals
