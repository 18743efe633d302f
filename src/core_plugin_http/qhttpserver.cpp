#include "qhttpserver.h"

#include "httplistener.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "qhttpserverstate.h"
#include "tasks/qthreadjoin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <openssl/crypto.h>

#include <chrono>

QHttpServer::QHttpServer(IfApp* app, const QHttpConfigData& config, const QString& deviceId,
    QHttpServerState& state, HttpHandlerFactory factory)
    : m_app(app)
    , m_state(state)
    , m_config(config)
    , m_deviceId(deviceId)
    , m_factory(std::move(factory))
    , m_maxConnections(HttpListener::MaxConnections)
{
    setObjectName("httpServer");
}

QHttpServer::~QHttpServer()
{
    // Its owner deletes only a server that stopped; one held past the wait ends the program rather
    // than free what its connections use.
    if (!stop())
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of the Http server"));
}

bool QHttpServer::stop()
{
    // A finished thread has no event loop left to wake: quitting it again would write to a gone one.
    if (isRunning())
        quit();
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_quitSent = true;
    }
    m_stopCondition.notify_all();
    if (!qthreadjoin::join(this, -1, QStringLiteral("Http server thread"),
            [] { return QStringLiteral("its listener and connections"); }, m_app ? m_app->log() : nullptr))
        return false;
    // QThread::wait is no hand-over to a thread checker: what run() did last reaches the caller
    // through the lock it took last.
    std::lock_guard<std::mutex> lock(m_mutex);
    return true;
}

bool QHttpServer::waitUntilListening(int timeoutMs)
{
    // Standard primitives, not Qt's: a thread checker sees this hand-over from run().
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto tried = [this] { return m_tried; };
    if (timeoutMs < 0)
        m_ready.wait(lock, tried);
    else
        m_ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), tried);
    return m_listening;
}

quint16 QHttpServer::boundPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boundPort;
}

void QHttpServer::run()
{
    const QString address = m_config.interfaceAddr.isEmpty()
        ? QString("port %1").arg(m_config.port)
        : QString("%1:%2").arg(m_config.interfaceAddr).arg(m_config.port);
    log("Starting Http server on " + address);
    HttpListener* listener
        = new HttpListener(m_deviceId, nullptr, m_config, m_state, m_app, m_factory, m_maxConnections);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tried = true;
        m_listening = listener->isListening();
        m_boundPort = m_listening ? listener->serverPort() : 0;
    }
    m_ready.notify_all();
    exec();
    {
        // The loop's wake-up descriptor goes with the thread; it must outlive the wake-up that quit
        // wrote into it (and this hand-over tells thread checkers so).
        std::unique_lock<std::mutex> lock(m_stopMutex);
        m_stopCondition.wait(lock, [this] { return m_quitSent; });
    }
    delete listener;
    // The connections the listener let go end here, on their own thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listening = false;
        m_boundPort = 0;
    }
    log("Stopping Http server on " + address);
    // The TLS library keeps per-thread state that only an explicit stop frees.
    OPENSSL_thread_stop();
    std::lock_guard<std::mutex> lock(m_mutex);
}

void QHttpServer::log(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->info(text, "Http server", "Core");
}
