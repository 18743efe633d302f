#pragma once

#include "interfaces/ifsystemwatchdog.h"
#include "interfaces/iftask.h"

#include <QtCore/QHash>
#include <QtCore/QThread>

#include <functional>
#include <mutex>

class IfApp;
class IfAppLog;
class QTimer;
class QSystemWatchdogEventProxy;
class QSystemWatchdogTask;

// The watchdog thread: posts a heartbeat to every registered thread and reports those that do not run
// it within their timeout ("hunged"), and operations that last longer than theirs. With
// "systemWatchdog.restartIfThreadHung" a thread hung long enough hands the program to the restart
// hook (the crash handler's restart). It only reports: it never interrupts the watched work.
class QSystemWatchdog : public QThread, public IfSystemWatchdog
{
    Q_OBJECT

public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;
    using RestartHook = std::function<void()>;

    static constexpr int OperationCheckMsec = 5000;
    static constexpr int ThreadCheckMsec = 10000;

    // Reads the options from app's command line (defaults without one) and logs through app's log.
    explicit QSystemWatchdog(IfApp* app, QObject* parent = nullptr);
    // Stops the thread when it still runs.
    ~QSystemWatchdog() override;

    void setClock(Clock clock);
    // Called, outside the watchdog's lock, once per hang of a thread that asks for a restart. Without a
    // hook the restart warning is still written.
    void setRestartHook(RestartHook hook);
    // The check periods; set before start.
    void setCheckIntervals(int operationMsec, int threadMsec);

    // Ends the event loop and waits for the thread, for at most qthreadjoin's wait: false then, with a
    // warning, and the thread is left running (its checks write through the log).
    bool stop();

    void addThread(IfTaskQueue* queue, const QString& name, int timeoutSec) override;
    void removeThread(IfTaskQueue* queue) override;
    void beginOperation(const QString& name, int timeoutSec) override;
    void endOperation(const QString& name) override;

    int threadTimeoutSec() const { return m_threadTimeoutSec; }
    int operationTimeoutSec() const { return m_operationTimeoutSec; }
    bool restartIfThreadHung() const { return m_restartIfHung; }
    int restartThreadTimeoutMin() const { return m_restartTimeoutMin; }
    bool isThreadHung(IfTaskQueue* queue) const;

    // " 1m 5s": each part with a blank before it; empty for 0 or less.
    static QString durationText(qint64 msec);

public slots:
    // One round of each check; the watchdog thread runs them from its timers, tests may call them.
    void checkThreads();
    void checkOperations();
    // Starts the timers that have something to watch (watchdog thread only).
    void checkTimers();

protected:
    void run() override;

private:
    void onThreadTimer();
    void onOperationTimer();

    struct Thread
    {
        QString name;
        qint64 timeoutMsec = 0;
        qint64 posted = 0;
        bool hung = false;
        // The restart is asked for once per hang.
        bool restartAsked = false;
        QIfPtr<QSystemWatchdogTask> heartbeat;
    };
    struct Operation
    {
        qint64 started = 0;
        qint64 timeoutMsec = 0;
    };

    qint64 now() const;
    void wake();
    void warn(const QStringList& texts);
    bool hasThreads() const;
    bool hasOperations() const;

    IfAppLog* m_log = nullptr;
    int m_threadTimeoutSec = 20;
    int m_operationTimeoutSec = 5;
    bool m_restartIfHung = false;
    int m_restartTimeoutMin = 15;
    int m_operationCheckMsec = OperationCheckMsec;
    int m_threadCheckMsec = ThreadCheckMsec;

    Clock m_clock;
    RestartHook m_restartHook;

    mutable std::mutex m_mutex;
    QHash<IfTaskQueue*, Thread> m_threads;
    QHash<QString, Operation> m_operations;

    QSystemWatchdogEventProxy* m_proxy = nullptr;
    // Live in the watchdog thread while it runs.
    QTimer* m_operationTimer = nullptr;
    QTimer* m_threadTimer = nullptr;
};
