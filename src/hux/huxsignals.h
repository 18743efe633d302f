#pragma once

#include <QtCore/QByteArray>

#include <functional>

class IfAppLog;
class QObject;

// SIGINT and SIGTERM end hux and Revuon as closing their last window does. The handler only writes a
// byte to a pipe; the main thread reads it through a socket notifier and does the closing there.
namespace huxsignals {

// The byte a quit signal writes; other bytes are free for the test builds' own signals.
constexpr char QuitByte = 1;

// Makes the pipe and routes SIGINT and SIGTERM to it; false when the pipe cannot be made. Before any
// thread starts, so that every thread inherits the handlers.
bool install();
// Writes the byte to the pipe: safe in a signal handler.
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
// A quit signal also wakes a watchdog thread: when the GUI thread does not take the signal within
// takeMsec (a frozen X server holds it in a wait for the server), or does not reach the engine's exit
// within GuiEndWaitMsec after, the watchdog logs so, runs engineExit itself (the engine's orderly
// stop: the archive closed, the engine's settings written), logs the end and ends the process with
// GuiLateExitCode. Once the engine and its log exist.
void watchEnd(IfAppLog* log, std::function<void()> engineExit, int takeMsec = TakeWaitMsec);
// The GUI thread's marks: it has taken the quit signal, and it goes on to the engine's exit. Either
// parks the calling thread for good when the watchdog has begun the end meanwhile.
void guiTookEnd();
void guiEndDone();
// Ends the watchdog thread; after the engine's exit.
void stopWatchingEnd();

// The exit code of an end on a lost X display.
constexpr int DisplayLostExitCode = 3;
// Takes an exit while the X display is gone for the expected end it is: Qt's X platform calls exit
// when its connection to the server breaks, which the crash handler would report as a crash. Such
// an exit writes no crash report; it logs that the display was lost and "Core app exited", and
// ends with DisplayLostExitCode. Once the application object exists; only on the X platform.
void expectDisplayLoss();

} // namespace huxsignals
