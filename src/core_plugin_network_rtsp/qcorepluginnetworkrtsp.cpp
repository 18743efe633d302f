#include "qcorepluginnetworkrtsp.h"

#include "ifapp.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qrtspthread.h"
#include "tasks/qthreadjoin.h"

QCorePluginNetworkRtsp::QCorePluginNetworkRtsp() = default;

QCorePluginNetworkRtsp::~QCorePluginNetworkRtsp()
{
    // A plugin destroyed without stop still ends its threads before the table goes.
    if (m_callback)
        m_callback->disconnectAll();
    for (int i = 0; i < m_sessionThreads.size(); ++i)
        stopThread(i);
    // The session table goes with this object: a thread still left on it ends the program first;
    // one that has ended since goes.
    for (QRtspThread* t : qAsConst(m_leftThreads))
        if (t->isRunning())
            qthreadjoin::endIfLeft(QStringLiteral("the destruction of NetworkRtsp"));
    qDeleteAll(m_leftThreads);
}

bool QCorePluginNetworkRtsp::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfUnknownInterface::IID || iid == IfUnknownDeleteable::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfNetworkRtsp::IID)
        *out = static_cast<IfNetworkRtsp*>(this);
    return *out != nullptr;
}

bool QCorePluginNetworkRtsp::init(IfApp* app, const QString&)
{
    if (!app || !app->mainThread())
        return false;
    m_app = app;
    m_callback = std::make_unique<QCoreCallback>(app->mainThread());
    return true;
}

void QCorePluginNetworkRtsp::start()
{
    if (!Q_ASSERTL(m_callback))
        return;
    m_callback->connect(m_manager.notifier(), this, &QCorePluginNetworkRtsp::onSessionState);
    m_started.store(true);
}

void QCorePluginNetworkRtsp::stop()
{
    m_started.store(false);
    if (m_callback)
        m_callback->disconnectAll();
    for (int i = 0; i < m_sessionThreads.size(); ++i)
        stopThread(i);
}

void QCorePluginNetworkRtsp::exit() { m_callback.reset(); }

void QCorePluginNetworkRtsp::stopThread(int threadId)
{
    QRtspThread*& t = m_sessionThreads[threadId];
    if (!t)
        return;
    t->setRunning(false);
    const int sessions = t->sessionCount();
    if (!qthreadjoin::join(t, t->stopWait(), QStringLiteral("RTSP thread %1").arg(threadId),
            [sessions] { return QStringLiteral("%1 sessions").arg(sessions); }, m_app ? m_app->log() : nullptr))
        m_leftThreads.append(t);
    else
        delete t;
    t = nullptr;
}

int QCorePluginNetworkRtsp::createSession(const QRtspSessionOptions& options)
{
    if (!Q_ASSERTL(m_started))
        return -1;
    return m_manager.createSession(options);
}

bool QCorePluginNetworkRtsp::closeSession(int sessionId)
{
    Q_ASSERTL(m_started);
    return m_manager.closeSession(sessionId);
}

QRtspSessionOptions QCorePluginNetworkRtsp::sessionOptions(int sessionId)
{
    Q_ASSERTL(m_started);
    return m_manager.sessionOptions(sessionId);
}

int QCorePluginNetworkRtsp::sessionState(int sessionId)
{
    Q_ASSERTL(m_started);
    return m_manager.sessionState(sessionId);
}

bool QCorePluginNetworkRtsp::isSessionCreated(int sessionId)
{
    Q_ASSERTL(m_started);
    return m_manager.isSessionCreated(sessionId);
}

IfNotify* QCorePluginNetworkRtsp::notifier()
{
    Q_ASSERTL(m_started);
    return m_manager.notifier();
}

int QCorePluginNetworkRtsp::threadCount() const
{
    int n = 0;
    for (QRtspThread* t : m_sessionThreads)
        n += t ? 1 : 0;
    return n;
}

QRtspThread* QCorePluginNetworkRtsp::thread(int threadId) const
{
    return threadId >= 0 && threadId < m_sessionThreads.size() ? m_sessionThreads[threadId] : nullptr;
}

void QCorePluginNetworkRtsp::onSessionState(IfNetworkRtspSessionStateNotify* param, int)
{
    if (!param)
        return;
    const int threadId = param->sessionId() / SessionsPerThread;
    const int first = threadId * SessionsPerThread;
    const int last = first + SessionsPerThread - 1;
    if (!thread(threadId)) {
        // Notifications reach this thread after the fact: when every session of the block closed
        // before this one was handed on (its thread ended with the last of them, or never started),
        // there is nothing left to tell.
        if (!m_manager.anyCreated(first, last))
            return;
        if (m_sessionThreads.size() < threadId + 1)
            m_sessionThreads.resize(threadId + 1);
        m_sessionThreads[threadId] = new QRtspThread(m_app, threadId, &m_manager, first, last);
        m_sessionThreads[threadId]->setStopWait(m_stopWaitMsec);
    }
    m_sessionThreads[threadId]->forward(param);
    if (!m_manager.anyCreated(first, last))
        stopThread(threadId);
}
