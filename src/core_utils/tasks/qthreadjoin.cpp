#include "tasks/qthreadjoin.h"

#include "ifapplog.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace qthreadjoin {

namespace {

const QString Source = QStringLiteral("Threads");
const QString Category = QStringLiteral("Core");

struct Left
{
    QPointer<QThread> thread;
    QString name;
};

std::atomic<int> g_waitMsec { StopWaitMsec };
std::atomic<int> g_endCode { LeftThreadsExitCode };
std::mutex g_mutex;
std::vector<Left> g_left;
std::function<void(const QStringList&, int)> g_end;
std::function<void()> g_finalWrites;

void warn(IfAppLog* log, const QString& text)
{
    if (log)
        log->warning(text, Source, Category);
    else
        qWarning("%s", qPrintable(text));
}

} // namespace

int stopWaitMsec() { return g_waitMsec.load(); }

void setStopWaitMsec(int msec) { g_waitMsec.store(msec > 0 ? msec : StopWaitMsec); }

bool join(QThread* thread, int msec, const QString& what, const std::function<QString()>& left, IfAppLog* log)
{
    if (!thread)
        return true;
    const int wait = msec < 0 ? stopWaitMsec() : msec;
    if (thread->wait(QDeadlineTimer(wait)))
        return true;
    const QString rest = left ? left() : QString();
    warn(log, QStringLiteral("%1 not stopped within %2 ms, left running: %3").arg(what).arg(wait).arg(rest));
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Left& entry : g_left)
        if (entry.thread == thread)
            return false;
    g_left.push_back({ thread, rest.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, rest) });
    return false;
}

QStringList leftRunning()
{
    QStringList names;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Owners never free a thread object that still runs, so asking a live one is safe.
    for (auto it = g_left.begin(); it != g_left.end();) {
        if (!it->thread || it->thread->isFinished()) {
            it = g_left.erase(it);
            continue;
        }
        names << it->name;
        ++it;
    }
    return names;
}

void endIfLeft(const QString& stage, IfAppLog* log)
{
    if (leftRunning().isEmpty())
        return;
    std::function<void()> writes;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        writes = g_finalWrites;
    }
    // The engine's stop may end the program itself (its own stages ask here too), or find the
    // threads ended meanwhile.
    if (writes)
        writes();
    const QStringList names = leftRunning();
    if (names.isEmpty())
        return;
    const int code = endCode();
    const QStringList lines { QStringLiteral("Threads left running at %1: %2").arg(stage, names.join(QStringLiteral(", "))),
        QStringLiteral("The program ends with exit code %1 without its teardown, which would free what they use")
            .arg(code) };
    for (const QString& line : lines)
        warn(log, line);
    std::function<void(const QStringList&, int)> end;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        end = g_end;
    }
    if (end) {
        end(lines, code);
        return;
    }
    // The log writes each line as it comes; nothing else is flushed: the static destructors and the
    // exit handlers would run under the left threads.
    std::fflush(stderr);
    ::_exit(code);
}

void setEndCode(int code) { g_endCode.store(code > 0 ? code : LeftThreadsExitCode); }

int endCode() { return g_endCode.load(); }

void setEnd(std::function<void(const QStringList& lines, int code)> end)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_end = std::move(end);
}

void setFinalWrites(std::function<void()> writes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_finalWrites = std::move(writes);
}

} // namespace qthreadjoin
