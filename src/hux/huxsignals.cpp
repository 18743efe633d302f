#include "huxsignals.h"

#include "app/qappmessagehandler.h"
#include "ifapplog.h"
#include "platform/crash/crashstate.h"
#include "tasks/qthreadjoin.h"

#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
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
#include <memory>
#include <unistd.h>

namespace huxsignals {

namespace {
int g_pipe[2] = { -1, -1 };
// The end watchdog's own pipe: blocking reads on its thread, written by the handler.
int g_endPipe[2] = { -1, -1 };
constexpr char StopByte = 0;
// Written by the GUI thread when its X display went: the watchdog ends the engine and the process.
constexpr char LostByte = 2;

void onQuitSignal(int)
{
    // The interrupted code may be about to read errno: a write into a full pipe sets it.
    const int saved = errno;
    post(QuitByte);
    if (g_endPipe[1] >= 0) {
        const char byte = QuitByte;
        [[maybe_unused]] ssize_t written = ::write(g_endPipe[1], &byte, 1);
    }
    errno = saved;
}

// Who ends the program after a quit signal.
enum Stage { Idle, Signalled, Taken, GuiDone, WatchdogEnds };
std::mutex g_endMutex;
std::condition_variable g_endCondition;
Stage g_stage = Idle;
std::thread g_endThread;
// What the watchdog ends with, under g_endMutex: the engine's log and exit once they exist, the GUI
// thread's wait to take a signal, and the X display whose server is asked.
IfAppLog* g_log = nullptr;
std::function<void()> g_engineExit;
int g_takeMsec = TakeWaitMsec;
std::string g_askedDisplay;
bool g_asksDisplay = false;
// Set when the GUI thread's X display went: the watchdog ends the program, whatever it waits for.
bool g_displayLost = false;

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

// The lock is held; it is let go here. The display went: the engine is saved and ends as in a late
// GUI's end, and the process ends as the lost display's expected exit (its lines, its code).
[[noreturn]] void endOnLostDisplay(std::unique_lock<std::mutex>& lock)
{
    g_stage = WatchdogEnds;
    IfAppLog* const log = g_log;
    const std::function<void()> engineExit = g_engineExit;
    lock.unlock();
    if (log)
        log->warning(QStringLiteral("The X display was lost: the engine is saved and ends"), QString(), QStringLiteral("Core"));
    qthreadjoin::setEndCode(DisplayLostExitCode);
    if (engineExit)
        engineExit();
    crash::endExpected();
}

// The lock is held; it is let go here. The process ends with GuiLateExitCode.
[[noreturn]] void endWithoutGui(std::unique_lock<std::mutex>& lock, const QString& why)
{
    g_stage = WatchdogEnds;
    IfAppLog* const log = g_log;
    const std::function<void()> engineExit = g_engineExit;
    lock.unlock();
    const QString program = QCoreApplication::applicationName();
    const QString first = engineExit
        ? QStringLiteral("The GUI thread %1: the engine ends without it, and %2 ends with exit code %3")
        : QStringLiteral("The GUI thread %1: %2 ends with exit code %3");
    const QString line = first.arg(why, program).arg(GuiLateExitCode);
    // Before the engine there is no log: the line goes to the error output.
    if (log)
        log->warning(line, QString(), QStringLiteral("Core"));
    else
        std::fprintf(stderr, "%s\n", qPrintable(line));
    // A thread the engine's exit leaves ends this end, with its code.
    qthreadjoin::setEndCode(GuiLateExitCode);
    if (engineExit)
        engineExit();
    if (log)
        log->warning(QStringLiteral("%1 ended without its GUI's end").arg(program), QString(), QStringLiteral("Core"));
    std::fflush(stderr);
    ::_exit(GuiLateExitCode);
}

// The GUI thread took the signal: its end closes the windows, which waits for the X server. It has
// takeMsec to reach the engine's exit while that server does not answer, and GuiEndWaitMsec in all.
void watchGuiEnd(std::unique_lock<std::mutex>& lock)
{
    const auto reached = [] { return g_stage >= GuiDone; };
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(GuiEndWaitMsec);
    for (;;) {
        const int takeMsec = g_takeMsec;
        // The server is asked at the end of each take wait, within the last part of it.
        const int askMsec = std::clamp(takeMsec / 2, 100, XAnswerWaitMsec);
        const auto ask
            = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, takeMsec - askMsec)));
        if (g_endCondition.wait_until(lock, ask, [&reached] { return reached() || g_displayLost; }) && !g_displayLost)
            return;
        if (g_displayLost)
            endOnLostDisplay(lock);
        if (std::chrono::steady_clock::now() >= end)
            endWithoutGui(lock,
                QStringLiteral("did not reach the engine's exit within %1 ms of the quit signal").arg(GuiEndWaitMsec));
        if (!g_asksDisplay)
            continue;
        const std::string display = g_askedDisplay;
        lock.unlock();
        const XAnswer answer = askXServer(display, askMsec);
        lock.lock();
        if (reached())
            return;
        if (answer == XAnswer::Silent) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            endWithoutGui(lock,
                QStringLiteral("did not reach the engine's exit within %1 ms of the quit signal, and its X server "
                               "does not answer")
                    .arg(waited.count()));
        }
    }
}

void watchLoop()
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(g_endPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == StopByte)
            return;
        std::unique_lock<std::mutex> lock(g_endMutex);
        if (g_displayLost)
            endOnLostDisplay(lock);
        if (g_stage == Idle)
            g_stage = Signalled;
        // A second signal while the first one's end runs changes nothing.
        const int takeMsec = g_takeMsec;
        if (!g_endCondition.wait_for(
                lock, std::chrono::milliseconds(takeMsec), [] { return g_stage >= Taken || g_displayLost; }))
            endWithoutGui(lock, QStringLiteral("did not take the quit signal within %1 ms").arg(takeMsec));
        if (g_displayLost)
            endOnLostDisplay(lock);
        watchGuiEnd(lock);
        // The GUI thread ends the program itself; the thread waits for its stop.
    }
}

void startWatchdog(int takeMsec)
{
    std::lock_guard<std::mutex> lock(g_endMutex);
    if (takeMsec > 0)
        g_takeMsec = takeMsec;
    if (g_endThread.joinable() || g_endPipe[0] < 0)
        return;
    g_endThread = std::thread(&watchLoop);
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
    if (!text.startsWith(QLatin1String("The X11 connection broke")))
        return;
    g_connectionBroke.store(true);
    // With an engine, the watchdog's thread saves it and closes its archive within the bounds of its
    // end, and ends the process; this thread, whose next step is Qt's exit, waits parked.
    std::unique_lock<std::mutex> lock(g_endMutex);
    bool handed = g_stage == WatchdogEnds;
    if (!handed && g_engineExit && g_endThread.joinable()) {
        // The byte wakes a watchdog that waits for a signal, the flag one that waits for an end.
        g_displayLost = true;
        g_endCondition.notify_all();
        handed = ::write(g_endPipe[1], &LostByte, 1) == 1 || g_stage != Idle;
    }
    lock.unlock();
    if (handed)
        park();
    crash::endExpected();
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
    // A closed terminal or an ended session (SIGHUP) ends the program as SIGTERM does.
    for (const int number : QuitSignals)
        ::sigaction(number, &action, nullptr);
    return true;
}

void post(char byte)
{
    const int saved = errno;
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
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

void watchStart(int takeMsec) { startWatchdog(takeMsec); }

void watchEnd(IfAppLog* log, std::function<void()> engineExit, int takeMsec)
{
    {
        std::lock_guard<std::mutex> lock(g_endMutex);
        g_log = log;
        g_engineExit = std::move(engineExit);
    }
    startWatchdog(takeMsec);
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
    std::lock_guard<std::mutex> lock(g_endMutex);
    g_log = nullptr;
    g_engineExit = nullptr;
}

namespace {
// A watchdog a path out of main did not stop (a start refused before the engine) is stopped at the
// exit: a thread still joinable there would end the process with std::terminate.
struct StopAtExit
{
    ~StopAtExit() { stopWatchingEnd(); }
} g_stopAtExit;
} // namespace

XAnswer askXServer(const std::string& display, int msec)
{
    // On a helper thread of its own: a frozen server holds the connection's setup or the request's
    // reply for ever, and the helper with it (the watchdog ends the process soon after).
    struct Asked
    {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        bool gone = false;
    };
    auto asked = std::make_shared<Asked>();
    std::thread([asked, display] {
        xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
        bool gone = xcb_connection_has_error(connection) != 0;
        if (!gone) {
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            gone = xcb_connection_has_error(connection) != 0;
        }
        xcb_disconnect(connection);
        std::lock_guard<std::mutex> lock(asked->mutex);
        asked->answered = true;
        asked->gone = gone;
        asked->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(asked->mutex);
    if (!asked->done.wait_for(lock, std::chrono::milliseconds(std::max(0, msec)), [&] { return asked->answered; }))
        return XAnswer::Silent;
    return asked->gone ? XAnswer::Gone : XAnswer::Answers;
}

void expectDisplayLoss()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const char* display = std::getenv("DISPLAY");
    g_display = display ? display : "";
    {
        std::lock_guard<std::mutex> lock(g_endMutex);
        g_askedDisplay = g_display;
        g_asksDisplay = true;
    }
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
