#include "app/qsystemwatchdog.h"

#include "platform/crash/crashstate.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "tasks/qtaskevent.h"
#include "tasks/qthreadjoin.h"
#include "texts/qtimestamp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <atomic>

// The heartbeat: running it only marks it done. A new one starts done, so that the first check posts it.
class QSystemWatchdogTask : public QRefCounted<IfTask>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_done.store(true, std::memory_order_release); }

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    void setDone(bool done) { m_done.store(done, std::memory_order_release); }

private:
    std::atomic<bool> m_done { true };
};

// Lives in the watchdog thread, so that a task event posted to it runs checkTimers there.
class QSystemWatchdogEventProxy : public QObject
{
public:
    explicit QSystemWatchdogEventProxy(QSystemWatchdog* watchdog)
        : m_watchdog(watchdog)
    {
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QTaskEvent::eventType())
            return QObject::event(event);
        m_watchdog->checkTimers();
        return true;
    }

private:
    QSystemWatchdog* m_watchdog;
};

namespace {

const QString Source = QStringLiteral("Watchdog");
const QString Category = QStringLiteral("!!! Warning !!!");

int intOption(IfCmdLine* cmdLine, const char* key, int defaultValue)
{
    return cmdLine ? cmdLine->value(QLatin1String(key), defaultValue).toInt() : defaultValue;
}

} // namespace

QSystemWatchdog::QSystemWatchdog(IfApp* app, QObject* parent)
    : QThread(parent)
    , m_clock(&QTimestamp::now)
{
    setObjectName(QStringLiteral("watchdogThread"));
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    m_log = app ? app->log() : nullptr;
    m_threadTimeoutSec = intOption(cmdLine, "systemWatchdog.threadTimeoutSec", 20);
    m_operationTimeoutSec = intOption(cmdLine, "systemWatchdog.operationTimeoutSec", 5);
    m_restartIfHung = cmdLine
        ? cmdLine->value(QStringLiteral("systemWatchdog.restartIfThreadHung"), false).toBool()
        : false;
    m_restartTimeoutMin = intOption(cmdLine, "systemWatchdog.restartThreadTimeoutMin", 15);

    m_proxy = new QSystemWatchdogEventProxy(this);
    m_proxy->moveToThread(this);
}

QSystemWatchdog::~QSystemWatchdog()
{
    // The proxy lives on the thread: one left running ends the program rather than lose it under it.
    if (!stop())
        qthreadjoin::endIfLeft(QStringLiteral("the watchdog's destruction"));
    delete m_proxy;
}

void QSystemWatchdog::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock ? std::move(clock) : Clock(&QTimestamp::now);
}

void QSystemWatchdog::setRestartHook(RestartHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restartHook = std::move(hook);
}

void QSystemWatchdog::setCheckIntervals(int operationMsec, int threadMsec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operationCheckMsec = qMax(1, operationMsec);
    m_threadCheckMsec = qMax(1, threadMsec);
}

bool QSystemWatchdog::stop()
{
    if (!isRunning())
        return true;
    quit();
    // Its checks only take the lock and write lines; a log write held by the disk holds them too.
    return qthreadjoin::join(this, -1, QStringLiteral("Watchdog thread"),
        [] { return QStringLiteral("its check in progress"); }, m_log);
}

qint64 QSystemWatchdog::now() const { return m_clock(); }

void QSystemWatchdog::wake() { QCoreApplication::postEvent(m_proxy, new QTaskEvent(-1)); }

void QSystemWatchdog::warn(const QStringList& texts)
{
    if (!m_log)
        return;
    for (const QString& text : texts)
        m_log->warning(text, Source, Category);
}

bool QSystemWatchdog::hasThreads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_threads.isEmpty();
}

bool QSystemWatchdog::hasOperations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_operations.isEmpty();
}

void QSystemWatchdog::addThread(IfTaskQueue* queue, const QString& name, int timeoutSec)
{
    if (!queue)
        return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Thread entry;
        entry.name = name;
        entry.timeoutMsec = qint64(timeoutSec > 0 ? timeoutSec : m_threadTimeoutSec) * 1000;
        m_threads.insert(queue, entry);
        first = m_threads.size() == 1;
    }
    if (first)
        wake();
}

void QSystemWatchdog::removeThread(IfTaskQueue* queue)
{
    QIfPtr<QSystemWatchdogTask> heartbeat;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        heartbeat = m_threads.take(queue).heartbeat;
    }
}

bool QSystemWatchdog::isThreadHung(IfTaskQueue* queue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.value(queue).hung;
}

void QSystemWatchdog::beginOperation(const QString& name, int timeoutSec)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Operation entry;
        entry.started = now();
        entry.timeoutMsec = qint64(timeoutSec > 0 ? timeoutSec : m_operationTimeoutSec) * 1000;
        m_operations.insert(name, entry);
        first = m_operations.size() == 1;
    }
    if (first)
        wake();
}

void QSystemWatchdog::endOperation(const QString& name)
{
    QStringList texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_operations.find(name);
        if (it == m_operations.end())
            return;
        const qint64 elapsed = now() - it->started;
        if (elapsed > it->timeoutMsec)
            texts << QStringLiteral("`%1` took %2").arg(name, durationText(elapsed));
        m_operations.erase(it);
    }
    warn(texts);
}

void QSystemWatchdog::checkThreads()
{
    QStringList texts;
    bool restart = false;
    RestartHook hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 current = now();
        for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
            Thread& thread = it.value();
            if (!thread.heartbeat)
                thread.heartbeat = QIfPtr<QSystemWatchdogTask>(new QSystemWatchdogTask());
            const qint64 elapsed = current - thread.posted;
            if (thread.heartbeat->isDone()) {
                if (thread.hung) {
                    thread.hung = false;
                    thread.restartAsked = false;
                    texts << QStringLiteral("Thread `%1` is working again! Thread was hunged for %2!")
                                 .arg(thread.name, durationText(elapsed));
                }
                thread.heartbeat->setDone(false);
                thread.posted = current;
                // A heartbeat that does not run is never posted again: a hung queue gets no pile of them.
                it.key()->queue(thread.heartbeat.get());
            } else if (elapsed > thread.timeoutMsec) {
                thread.hung = true;
                texts << QStringLiteral("Thread `%1` is hunged for %2!")
                             .arg(thread.name, durationText(elapsed));
                const qint64 limit
                    = qMax<qint64>(qint64(m_restartTimeoutMin) * 60000, 3 * thread.timeoutMsec);
                if (m_restartIfHung && elapsed > limit && !thread.restartAsked) {
                    thread.restartAsked = true;
                    restart = true;
                }
            }
        }
        hook = m_restartHook;
    }
    warn(texts);
    if (restart) {
        if (m_log)
            m_log->warning(QStringLiteral("Thread hung detected! Restarting application ..."), Category,
                QStringLiteral("Core"));
        if (hook)
            hook();
    }
}

void QSystemWatchdog::checkOperations()
{
    QStringList texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 current = now();
        for (auto it = m_operations.cbegin(); it != m_operations.cend(); ++it) {
            const qint64 elapsed = current - it->started;
            if (elapsed > it->timeoutMsec)
                texts << QStringLiteral("`%1` lasts for %2 ...").arg(it.key(), durationText(elapsed));
        }
    }
    warn(texts);
}

void QSystemWatchdog::checkTimers()
{
    // Only the watchdog thread touches its timers; before run has made them there is nothing to start.
    if (QThread::currentThread() != this || !m_threadTimer || !m_operationTimer)
        return;
    const bool operations = hasOperations();
    const bool threads = hasThreads();
    if (operations && !m_operationTimer->isActive())
        m_operationTimer->start();
    if (threads && !m_threadTimer->isActive())
        m_threadTimer->start();
}

void QSystemWatchdog::onThreadTimer()
{
    checkThreads();
    if (hasThreads())
        m_threadTimer->start();
}

void QSystemWatchdog::onOperationTimer()
{
    checkOperations();
    if (hasOperations())
        m_operationTimer->start();
}

void QSystemWatchdog::run()
{
    // A stack overflow in this thread is reported too.
    crash::prepareThread();
    int operationMsec = 0;
    int threadMsec = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        operationMsec = m_operationCheckMsec;
        threadMsec = m_threadCheckMsec;
    }
    QTimer operationTimer;
    QTimer threadTimer;
    operationTimer.setSingleShot(true);
    operationTimer.setInterval(operationMsec);
    threadTimer.setSingleShot(true);
    threadTimer.setInterval(threadMsec);
    // The timers' own context keeps the calls in this thread.
    connect(&operationTimer, &QTimer::timeout, &operationTimer, [this] { onOperationTimer(); });
    connect(&threadTimer, &QTimer::timeout, &threadTimer, [this] { onThreadTimer(); });
    m_operationTimer = &operationTimer;
    m_threadTimer = &threadTimer;

    if (hasOperations())
        onOperationTimer();
    if (hasThreads())
        onThreadTimer();
    exec();

    m_operationTimer = nullptr;
    m_threadTimer = nullptr;
}

QString QSystemWatchdog::durationText(qint64 msec)
{
    if (msec <= 0)
        return QString();
    QString text;
    qint64 rest = msec;
    if (rest > 86400000) {
        text += QStringLiteral(" %1d").arg(rest / 86400000);
        rest %= 86400000;
    }
    if (rest > 3600000 || !text.isEmpty()) {
        text += QStringLiteral(" %1h").arg(rest / 3600000);
        rest %= 3600000;
    }
    if (rest > 60000 || !text.isEmpty()) {
        text += QStringLiteral(" %1m").arg(rest / 60000);
        rest %= 60000;
    }
    text += QStringLiteral(" %1s").arg(rest / 1000);
    return text;
}
