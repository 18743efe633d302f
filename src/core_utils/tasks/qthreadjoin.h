#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class IfAppLog;
class QThread;

// Joins that give up. A thread not ended within its wait is left running with everything it uses:
// its owner frees none of it (the thread object included) and goes on. Every thread left so is
// named here, so that the end can leave the process instead of tearing down under it.
namespace qthreadjoin {

// The wait of the joins that take no wait of their own.
constexpr int StopWaitMsec = 5000;
// The exit code of an end that skipped the teardown because threads were left running.
constexpr int LeftThreadsExitCode = 5;

int stopWaitMsec();
// A test injects a stall and shortens the wait, so that the case does not sit through it; 0 or less
// gives the default back.
void setStopWaitMsec(int msec);

// Waits for thread to end for at most msec (stopWaitMsec() when negative). False when it did not:
// the warning "<what> not stopped within <msec> ms, left running: <left()>" goes to log (to Qt's
// warning output without one), and the thread counts as left until it ends.
bool join(QThread* thread, int msec, const QString& what, const std::function<QString()>& left,
    IfAppLog* log = nullptr);

// What joins left and still runs, as "<what> (<left>)"; a left thread that ended since, or that a
// test freed once it ended, no longer counts.
QStringList leftRunning();

// The end of a process whose teardown would free what a left thread uses: the lines (and a last one
// naming the left threads and the exit code) go to the log, and the process ends with
// LeftThreadsExitCode (or the code of the end under way, below) at once. Returns only when nothing is
// left running (or to a test's end).
void endIfLeft(const QString& stage, IfAppLog* log = nullptr);
// An end under way that a left thread may cut short keeps its own exit code, so that one code stands
// for one kind of end (the end's watchdog over a late GUI thread sets its own). 0 or less gives
// LeftThreadsExitCode back.
void setEndCode(int code);
int endCode();
// Where that end goes; tests record it (and return) in place of the exit. Null gives the exit back.
void setEnd(std::function<void(const QStringList& lines, int code)> end);
// What runs first when such an end comes from outside the engine's own end (a GUI object's
// destructor meeting a held thread): the engine's orderly stop, so that what must be written is.
// The engine sets it while it lives; null takes it back.
void setFinalWrites(std::function<void()> writes);

} // namespace qthreadjoin
