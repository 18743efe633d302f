#include "qrtspthread.h"

#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qrtspenvironment.h"
#include "qrtspsession.h"
#include "qrtspsessionmanager.h"
#include "qrtsptaskscheduler.h"
#include "tasks/qthreadjoin.h"

#include <clocale>
#include <locale.h>

QRtspThread::QRtspThread(
    IfApp* app, int threadId, QRtspSessionManager* manager, int minSessionId, int maxSessionId)
    : m_app(app)
    , m_threadId(threadId)
    , m_minSessionId(minSessionId)
    , m_maxSessionId(maxSessionId)
    , m_manager(manager)
{
    Q_ASSERTL(m_maxSessionId >= m_minSessionId);
    m_sessions.fill(nullptr, qMax(0, m_maxSessionId - m_minSessionId + 1));
    setObjectName(QStringLiteral("rtspThread"));
    std::unique_lock<std::mutex> lock(m_startMutex);
    start(QThread::InheritPriority);
    m_started.wait(lock, [this] { return m_startSignalled; });
}

QRtspThread::~QRtspThread()
{
    setRunning(false);
    // The owner deletes it once a join ended it; one still held past the wait ends the program
    // rather than free what its loop uses.
    if (!qthreadjoin::join(this, stopWait(), QStringLiteral("RTSP thread %1").arg(m_threadId),
            [this] { return QStringLiteral("%1 sessions").arg(sessionCount()); }))
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of RTSP thread %1").arg(m_threadId));
    // QThread::wait of an ended thread orders nothing that ThreadSanitizer sees (the hand-over is
    // inside Qt): this load does, before the members that run's clean-up reset are destroyed.
    m_ended.load(std::memory_order_acquire);
}

int QRtspThread::stopWait() const
{
    // The loop ends only once its sessions have closed, at the latest by their close time-out.
    return m_stopWaitMsec >= 0 ? m_stopWaitMsec : QRtspSession::CloseTimeoutMsec + qthreadjoin::stopWaitMsec();
}

IfTaskScheduler* QRtspThread::scheduler()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    return m_wakeTarget;
}

void QRtspThread::setRunning(bool on)
{
    m_running.store(on);
    if (on)
        return;
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    if (m_wakeTarget)
        m_wakeTarget->wakeUp();
}

void QRtspThread::forward(IfNetworkRtspSessionStateNotify* param)
{
    if (!Q_ASSERTL(param && isOurSession(param->sessionId())))
        return;
    m_notify.notify(param, param->sessionId());
}

void QRtspThread::run()
{
    // Numbers in the library's texts and in parsed values always use the C conventions.
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    locale_t previous = cLocale ? uselocale(cLocale) : locale_t(nullptr);

    m_scheduler = std::make_unique<QRtspTaskScheduler>();
    m_environment = std::make_unique<QRtspEnvironment>(*m_scheduler, m_app);
    m_callback = std::make_unique<QCoreCallback>(static_cast<IfTaskScheduler*>(m_scheduler.get()));
    m_callback->connect(&m_notify, this, &QRtspThread::onState);
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wakeTarget = m_scheduler.get();
    }
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_startSignalled = true;
        m_started.notify_all();
    }
    while (m_running.load())
        m_scheduler->SingleStep(0);
    cleanup();
    m_ended.store(true, std::memory_order_release);

    if (cLocale) {
        uselocale(previous);
        freelocale(cLocale);
    }
}

bool QRtspThread::anySessionOpen() const
{
    for (QRtspSession* s : m_sessions)
        if (s && !s->isClosed())
            return true;
    return false;
}

void QRtspThread::cleanup()
{
    for (QRtspSession* s : m_sessions)
        if (s)
            s->close();
    // A session is closed at the latest when its close time-out fires; short steps notice the last
    // close at once instead of a whole wait later.
    while (anySessionOpen())
        m_scheduler->SingleStep(CleanupStepUs);
    for (QRtspSession*& s : m_sessions) {
        delete s;
        s = nullptr;
    }
    m_sessionCount.store(0);
    m_sessions.clear();
    m_callback->disconnectAll();
    m_callback.reset();
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wakeTarget = nullptr;
    }
    m_environment.reset();
    m_scheduler.reset();
}

void QRtspThread::onState(IfNetworkRtspSessionStateNotify* session, int)
{
    if (!Q_ASSERTL(session) || !Q_ASSERTL(isOurSession(session->sessionId())))
        return;
    if (!m_running.load())
        return;
    const int id = session->sessionId();
    QRtspSession*& entry = m_sessions[id - m_minSessionId];
    switch (session->state()) {
    case IfNetworkRtsp::Created:
        if (!Q_ASSERTL(m_sessions[id - m_minSessionId] == 0))
            return;
        entry = new QRtspSession(m_app, id, m_manager, m_scheduler.get(), m_environment.get());
        ++m_sessionCount;
        break;
    case IfNetworkRtsp::Closing:
        if (!Q_ASSERTL(m_sessions[id - m_minSessionId] != 0))
            return;
        entry->close();
        break;
    case IfNetworkRtsp::Closed:
        if (!Q_ASSERTL(m_sessions[id - m_minSessionId] != 0))
            return;
        delete entry;
        entry = nullptr;
        --m_sessionCount;
        break;
    default:
        break;
    }
}
