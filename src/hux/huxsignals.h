#pragma once

#include <QtCore/QByteArray>

#include <csignal>

#include <functional>
#include <string>

class IfAppLog;
class QObject;

// SIGINT, SIGTERM and SIGHUP end hux and Revuon as closing their last window does. The handler only
// writes a byte to a pipe; the main thread reads it through a socket notifier and does the closing there.
namespace huxsignals {

// The quit signals: a terminal's key, the system's end, and a closed terminal or ended session.
constexpr int QuitSignals[] = { SIGINT, SIGTERM, SIGHUP };

// The byte a quit signal writes; other bytes are free for the test builds' own signals.
constexpr char QuitByte = 1;

// Makes the pipe and routes the quit signals to it; false when the pipe cannot be made. Before any
// thread starts, so that every thread inherits the handlers. The handler keeps errno as it found it.
bool install();
// Writes the byte to the pipe: safe in a signal handler, and keeps errno.
void post(char byte);
// From now on, whenever bytes arrive, hands them all to received on the main thread; the notifier
// is a child of owner and goes with it.
void watch(QObject* owner, std::function<void(const QByteArray& bytes)> received);

// The exit code of an end that the GUI thread did not take (see watchEnd).
constexpr int GuiLateExitCode = 6;
// How long the GUI thread has from a quit signal to take it (its notifier runs), and from then to
// the engine's exit (its windows closed and its plugins ended).
constexpr int TakeWaitMsec = 10000;
constexpr int GuiEndWaitMsec = 60000;
// How long the end's watchdog waits for an X server's answer before it counts as frozen.
constexpr int XAnswerWaitMsec = 2000;
// A quit signal also wakes a watchdog thread: when the GUI thread does not take the signal within
// takeMsec (a frozen X server holds it in a wait for the server), or took it but does not reach the
// engine's exit within takeMsec while its X server does not answer (the end's closing of the windows
// waits for that server then), or does not reach the engine's exit within GuiEndWaitMsec at all, the
// watchdog logs so, runs engineExit itself (the engine's save and orderly stop: the archive closed,
// the engine's settings written), logs the end and ends the process with GuiLateExitCode (which a
// thread the engine's exit leaves keeps too). watchStart starts it right after install, before the
// engine exists: an end then has nothing to write, and its line goes to the error output.
void watchStart(int takeMsec = TakeWaitMsec);
// Hands the watchdog the engine's log and exit (starts it when watchStart did not). Once the engine
// and its log exist.
void watchEnd(IfAppLog* log, std::function<void()> engineExit, int takeMsec = TakeWaitMsec);
// The GUI thread's marks: it has taken the quit signal, and it goes on to the engine's exit. Either
// parks the calling thread for good when the watchdog has begun the end meanwhile.
void guiTookEnd();
void guiEndDone();
// Ends the watchdog thread; after the engine's exit.
void stopWatchingEnd();

// Whether the X server of the display answers a request within msec; Gone when no connection to it
// can be made (it is not there). Blocks at most msec: a frozen server holds only a helper thread.
enum class XAnswer { Answers, Silent, Gone };
XAnswer askXServer(const std::string& display, int msec);

// The exit code of an end on a lost X display.
constexpr int DisplayLostExitCode = 3;
// Takes an exit while the X display is gone for the expected end it is: Qt's X platform calls exit
// when its connection to the server breaks, which the crash handler would report as a crash. Such
// an exit writes no crash report: once watchEnd handed over the engine, the watchdog's thread runs
// its save and orderly stop (the archive closed, the engine's settings written) as in a late GUI's
// end, while the GUI thread waits; then it logs that the display was lost and "Core app exited",
// and ends with DisplayLostExitCode. Once the application object exists; only on the X platform.
void expectDisplayLoss();

} // namespace huxsignals
