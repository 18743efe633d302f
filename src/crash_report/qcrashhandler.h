#pragma once

#include "app/qappmakers.h"

#include <QtCore/QString>

#include <memory>

class IfApp;
class IfAppLog;
class IfCmdLine;
class QCrashReportStop;

// The crash handlers of the process (see platform/crash for the crash path itself).
//   installCrashHandlers logs the start lines ("%1 ver %2 build %3 arch %4", "OS is up for ...");
//   when enabled it names this start's report files "<log folder>/minidump-<application>-<version
//   with _>-<yyyy_MM_dd>-x64-<ms since 1970>" (".txt", ".dmp", ".log"), removes all but the newest
//   15 dumps, installs the Qt message handler and every crash handler, and with
//   "debug.<application>.restartAfterCrash" restarts the program after a crash.
//   uninstallCrashHandlers (enabled) puts Qt's previous message handler back and makes an exit a
//   normal end again.
void installCrashHandlers(IfAppLog* log, IfCmdLine* cmdLine, bool enabled);
void uninstallCrashHandlers(bool enabled);

// The stem of the report files prepared by the last install (empty before).
QString crashReportStem();
// How long after install a crash no longer restarts; 10000 ms unless a test sets it (before install).
void setCrashRestartGraceMsec(qint64 msec);
// At most this many dumps stay in the log folder at install.
constexpr int MaxCrashDumps = 15;
// Removes the oldest dumps of folder (with their ".txt" and ".log") beyond keep; sent reports stay.
void removeOldCrashDumps(const QString& folder, int keep);

// The engine root's crash handler: the functions above, the watchdog's restart and the report task.
class QCrashHandler : public IfAppCrashHandler
{
public:
    explicit QCrashHandler(IfApp* app);

    void install(IfAppLog* log, IfCmdLine* cmdLine, bool enabled) override;
    void uninstall(bool enabled) override;
    void restart() override;
    void startReportTask(const QString& folder, int delaySeconds) override;
    void stopReportTasks() override;

private:
    IfApp* m_app = nullptr;
    std::shared_ptr<QCrashReportStop> m_stop;
};
