#include "taskscheduler.h"

#include "qassert.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <QtCore/QDebug>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rtsp {

TaskScheduler::TaskScheduler()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Q_ASSERTL(m_wakeFd >= 0);
}

TaskScheduler::~TaskScheduler()
{
    if (m_wakeFd >= 0)
        Q_VERIFY(::close(m_wakeFd) == 0);
}

qint64 TaskScheduler::nowUs() const
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TaskScheduler::TaskToken TaskScheduler::scheduleDelayedTask(
    qint64 microseconds, TaskFunc proc, void* clientData)
{
    if (!proc)
        return 0;
    const TaskToken token = m_nextToken++;
    const auto it
        = m_delayed.emplace(nowUs() + qMax<qint64>(0, microseconds), Delayed { token, proc, clientData });
    m_tokens.emplace(token, it);
    return token;
}

void TaskScheduler::unscheduleDelayedTask(TaskToken& token)
{
    const auto it = m_tokens.find(token);
    if (it != m_tokens.end()) {
        m_delayed.erase(it->second);
        m_tokens.erase(it);
    }
    token = 0;
}

void TaskScheduler::rescheduleDelayedTask(
    TaskToken& token, qint64 microseconds, TaskFunc proc, void* clientData)
{
    unscheduleDelayedTask(token);
    token = scheduleDelayedTask(microseconds, proc, clientData);
}

void TaskScheduler::handleAlarm()
{
    if (m_delayed.empty() || m_delayed.begin()->first > nowUs())
        return;
    const Delayed task = m_delayed.begin()->second;
    m_tokens.erase(task.token);
    m_delayed.erase(m_delayed.begin());
    task.proc(task.clientData);
}

qint64 TaskScheduler::timeToNextAlarmUs() const
{
    if (m_delayed.empty())
        return -1;
    return qMax<qint64>(0, m_delayed.begin()->first - nowUs());
}

qint64 TaskScheduler::stepWaitUs(qint64 maxDelayUs) const
{
    qint64 wait = maxDelayUs <= 0 || maxDelayUs > MaxWaitUs ? MaxWaitUs : maxDelayUs;
    const qint64 engine = timeToNextPendingTaskUs();
    if (engine >= 0)
        wait = qMin(wait, engine);
    const qint64 alarm = timeToNextAlarmUs();
    if (alarm >= 0)
        wait = qMin(wait, alarm);
    return wait;
}

void TaskScheduler::setBackgroundHandling(
    int socketNum, int conditionSet, BackgroundHandlerProc proc, void* clientData)
{
    if (socketNum < 0)
        return;
    conditionSet &= SocketReadable | SocketWritable | SocketException;
    if (conditionSet == 0) {
        m_handlers.erase(socketNum);
        return;
    }
    m_handlers[socketNum] = Handler { conditionSet, proc, clientData };
}

void TaskScheduler::moveSocketHandling(int oldSocketNum, int newSocketNum)
{
    if (oldSocketNum < 0 || newSocketNum < 0)
        return;
    const auto it = m_handlers.find(oldSocketNum);
    if (it == m_handlers.end())
        return;
    const Handler h = it->second;
    m_handlers.erase(it);
    setBackgroundHandling(newSocketNum, h.conditions, h.proc, h.clientData);
}

int TaskScheduler::conditionSet(int socketNum) const
{
    const auto it = m_handlers.find(socketNum);
    return it == m_handlers.end() ? 0 : it->second.conditions;
}

void TaskScheduler::wakeUp()
{
    const quint64 one = 1;
    // A full counter already wakes the loop, so a failed write needs no handling.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void TaskScheduler::stopEventLoop()
{
    m_stop.store(true);
    wakeUp();
}

void TaskScheduler::doEventLoop(std::atomic<int>* watchVariable)
{
    while ((!watchVariable || watchVariable->load() == 0) && !m_stop.load())
        SingleStep(0);
}

void TaskScheduler::SingleStep(qint64 maxDelayUs)
{
    handleAlarm();
    runPendingTasks();
    // A stop asked for by the work just run needs no wait; sockets are still served once.
    waitAndDispatch(m_stop.load() ? 0 : stepWaitUs(maxDelayUs));
}

void TaskScheduler::waitAndDispatch(qint64 timeoutUs)
{
    std::vector<pollfd> fds;
    fds.reserve(m_handlers.size() + 1);
    fds.push_back(pollfd { m_wakeFd, POLLIN, 0 });
    for (const auto& h : m_handlers) {
        short events = 0;
        if (h.second.conditions & SocketReadable)
            events |= POLLIN;
        if (h.second.conditions & SocketWritable)
            events |= POLLOUT;
        if (h.second.conditions & SocketException)
            events |= POLLPRI;
        fds.push_back(pollfd { h.first, events, 0 });
    }
    // Round up so that a task due in less than a millisecond is not spun for.
    const int timeoutMs = int(qBound<qint64>(0, (timeoutUs + 999) / 1000, MaxWaitUs / 1000));
    const int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n < 0) {
        if (errno != EINTR)
            qWarning().noquote() << QStringLiteral("RtspTaskScheduler poll() call error %1").arg(errno);
        return;
    }
    if (n == 0)
        return;
    if (fds[0].revents) {
        quint64 value = 0;
        [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &value, sizeof value);
    }
    // Writable first, then readable, then exceptions; each call looks the handler up again, so a
    // handler removed by an earlier call of the same step is not called.
    static const struct
    {
        int condition;
        short events;
    } phases[] = { { SocketWritable, POLLOUT | POLLERR | POLLHUP },
        { SocketReadable, POLLIN | POLLERR | POLLHUP }, { SocketException, POLLPRI } };
    for (const auto& phase : phases)
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & phase.events))
                continue;
            if (fds[i].revents & POLLNVAL)
                continue;
            const auto it = m_handlers.find(fds[i].fd);
            if (it == m_handlers.end() || !(it->second.conditions & phase.condition) || !it->second.proc)
                continue;
            // An error or hang-up is reported to the read handler only, when there is one.
            if (phase.condition == SocketWritable && !(fds[i].revents & POLLOUT)
                && (it->second.conditions & SocketReadable))
                continue;
            it->second.proc(it->second.clientData, phase.condition);
        }
}

} // namespace rtsp
