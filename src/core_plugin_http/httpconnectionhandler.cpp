#include "httpconnectionhandler.h"

#include "httpclientlog.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "qassert.h"

#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <atomic>
#include <exception>

#include <sys/socket.h>

namespace {

// Several servers (each on its own thread) may run in one process.
std::atomic<int> g_requestCounter { 0 };

// Bytes a client may send ahead while a handler works; reading stops there until the handler is done.
constexpr qint64 ReadBufferSize = 1 << 20;

QByteArray errorReply(int status)
{
    switch (status) {
    case 400:
        return "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\nBad request\r\n";
    case 411:
        return "HTTP/1.1 411 length required\r\nConnection: close\r\n\r\nLength required\r\n";
    case 431:
        return "HTTP/1.1 431 request header fields too large\r\nConnection: close\r\n\r\n"
               "Request header fields too large\r\n";
    case 501:
        return "HTTP/1.1 501 not implemented\r\nConnection: close\r\n\r\nNot implemented\r\n";
    case 505:
        return "HTTP/1.1 505 HTTP version not supported\r\nConnection: close\r\n\r\n"
               "HTTP version not supported\r\n";
    default:
        return "HTTP/1.1 413 entity too large\r\nConnection: close\r\n\r\n413 Entity too large\r\n";
    }
}

int timeoutSetting(IfApp* app, const QString& key, int defaultValue = HttpConnectionHandler::DefaultTimeoutMs)
{
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    if (!cmdLine)
        return defaultValue;
    bool ok = false;
    const int value = cmdLine->value(key, defaultValue).toInt(&ok);
    // A garbage or non-positive value would make every connection time out at once.
    return ok && value > 0 ? value : defaultValue;
}

} // namespace

HttpConnectionHandler::HttpConnectionHandler(const QString& deviceId, IfApp* app,
    const QHttpConfigData& config, HttpHandlerFactory factory, const HttpTlsIdentity* tls,
    std::shared_ptr<HttpClientLog> clientLog)
    : m_app(app)
    , m_clientLog(std::move(clientLog))
    , m_deviceId(deviceId)
    , m_config(config)
    , m_factory(std::move(factory))
{
    m_keepAliveTimeout = timeoutSetting(app, "httpServer.keepAliveTimeout");
    m_readRequestTimeout = timeoutSetting(app, "httpServer.readRequestTimeout");
    m_requestHeadTimeout = timeoutSetting(app, "httpServer.requestHeadTimeout", DefaultHeadTimeoutMs);
    if (m_config.https) {
        m_sslSocket = new QSslSocket(this);
        m_tcpSocket = m_sslSocket;
        connect(m_sslSocket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this,
            &HttpConnectionHandler::sslErrors);
        m_sslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        if (tls) {
            m_sslSocket->setPrivateKey(tls->key);
            m_sslSocket->setLocalCertificate(tls->certificate);
        }
    } else {
        m_tcpSocket = new QTcpSocket(this);
    }
    m_tcpSocket->setReadBufferSize(ReadBufferSize);
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this, &HttpConnectionHandler::error);
    connect(m_tcpSocket, &QIODevice::readyRead, this, &HttpConnectionHandler::read);
    connect(m_tcpSocket, &QAbstractSocket::disconnected, this, &HttpConnectionHandler::disconnected);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnectionHandler::readTimeout);
    m_timer.setSingleShot(true);
}

HttpConnectionHandler::~HttpConnectionHandler()
{
    m_timer.stop();
    if (m_response)
        m_response->setDrainHandler(nullptr);
    delete m_handler.data();
    m_response.reset();
    m_request.reset();
    m_scheduler.clear();
    if (m_tcpSocket) {
        m_tcpSocket->disconnect(this);
        m_tcpSocket->abort();
    }
}

int HttpConnectionHandler::nextRequestNumber() { return g_requestCounter++; }

void HttpConnectionHandler::handleConnection(tSocketDescriptor descriptor)
{
    if (!Q_ASSERTL(m_tcpSocket->state() == QAbstractSocket::UnconnectedState))
        return;
    if (!m_tcpSocket->setSocketDescriptor(
            qintptr(descriptor), QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        log(m_tcpSocket->errorString());
        m_finished = true;
        emit connectionFinished(this);
        return;
    }
    m_client = m_tcpSocket->peerAddress().toString();
    if (m_sslSocket)
        m_sslSocket->startServerEncryption();
    m_timer.start(qMin(m_readRequestTimeout, m_requestHeadTimeout));
    m_request.reset();
}

void HttpConnectionHandler::read()
{
    if (m_closing) {
        // What a refused client still sends is dropped, so that closing does not reset the
        // connection before it has read our reply.
        if (m_tcpSocket->isOpen())
            m_tcpSocket->readAll();
        return;
    }
    if (m_handler || !m_tcpSocket->isOpen())
        return;
    if (!m_request) {
        m_request.reset(new HttpRequest(nextRequestNumber(), m_app));
        m_request->setPeer(m_tcpSocket->peerAddress(), m_tcpSocket->peerPort());
        m_request->setClientLog(m_clientLog);
        m_request->setSecure(m_sslSocket != nullptr);
        m_headTimed = false;
    }
    // A next request on a kept-alive connection has its head time from its first byte on.
    if (!m_headTimed && m_tcpSocket->bytesAvailable() > 0) {
        m_headTimed = true;
        if (!m_timer.isActive() || m_timer.remainingTime() > m_requestHeadTimeout)
            m_timer.start(m_requestHeadTimeout);
    }
    while (m_tcpSocket->bytesAvailable() > 0 && m_request->state() != HttpRequest::complete
        && m_request->state() != HttpRequest::aborted) {
        m_request->consume(m_tcpSocket);
        if (m_request->state() == HttpRequest::readingBody)
            m_timer.start(m_readRequestTimeout);
    }
    if (m_request->state() == HttpRequest::aborted) {
        const int status = m_request->errorStatus();
        m_request.reset();
        abortConnection(errorReply(status));
        return;
    }
    if (m_request->state() == HttpRequest::complete)
        serveRequest();
}

void HttpConnectionHandler::serveRequest()
{
    m_timer.stop();
    if (m_response)
        m_response->setDrainHandler(nullptr);
    retireHandler();
    // The response and the handler log under the request's own number.
    m_response.reset(new HttpResponse(m_request->number(), m_app, m_tcpSocket));
    m_response->setClientLog(m_clientLog.get(), m_client);

    HttpHandlerContext context;
    context.number = m_request->number();
    context.deviceId = m_deviceId;
    context.parent = this;
    context.app = m_app;
    context.scheduler = &m_scheduler;
    context.config = m_config;
    HttpHandler* handler = nullptr;
    try {
        handler = m_factory ? m_factory(context, *m_request) : nullptr;
    } catch (...) {
        log("An uncatched exception occured in the request handler");
        handler = nullptr;
    }
    if (!handler) {
        m_response->setStatus(403, "Forbidden");
        m_response->write(QByteArray(), true);
        requestFinished();
        return;
    }
    if (handler->parent() != this)
        handler->setParent(this);
    m_handler = handler;
    connect(handler, &HttpHandler::requestFinished, this, &HttpConnectionHandler::requestFinished);
    try {
        handler->serve(m_request.get(), m_response.get());
    } catch (...) {
        log("An uncatched exception occured in the request handler");
        // The handler is in an unknown state: it goes, the client learns of the failure when nothing
        // has been sent yet, and the connection ends cleanly.
        if (m_handler == handler && m_response) {
            m_response->setDrainHandler(nullptr);
            if (!m_response->hasSentHeaders()) {
                m_response->setStatus(500, "Internal server error");
                m_response->setHeader("Connection", "close");
                m_response->setHeader("Content-Length", "0");
            }
            if (!m_response->hasSentLastPart())
                m_response->write(QByteArray(), true);
        }
        retireHandler();
        closeConnection();
    }
}

void HttpConnectionHandler::retireHandler()
{
    if (!m_handler)
        return;
    HttpHandler* handler = m_handler.data();
    m_handler.clear();
    handler->disconnect(this);
    // The request and the response may still be looked at while the handler unwinds; they go with it.
    std::shared_ptr<HttpRequest> request(m_request.release());
    std::shared_ptr<HttpResponse> response(m_response.release());
    if (response)
        response->setDrainHandler(nullptr);
    connect(handler, &QObject::destroyed, [request, response] {});
    handler->deleteLater();
}

void HttpConnectionHandler::requestFinished()
{
    if (m_handler && m_response && m_request) {
        if (!m_response->hasSentLastPart())
            m_response->write(QByteArray(), true);
        const bool close = m_request->getHeader("Connection").toLower() == "close";
        if (!close) {
            m_timer.start(m_keepAliveTimeout);
            retireHandler();
            m_response.reset();
            m_request.reset();
            // Queued: a run of pipelined requests answered at once must not nest one call per request.
            QMetaObject::invokeMethod(this, &HttpConnectionHandler::read, Qt::QueuedConnection);
            return;
        }
    }
    retireHandler();
    closeConnection();
}

void HttpConnectionHandler::closeConnection()
{
    m_closing = true;
    m_timer.stop();
    if (m_tcpSocket->state() != QAbstractSocket::UnconnectedState)
        m_tcpSocket->disconnectFromHost();
    else
        disconnected();
}

void HttpConnectionHandler::abortConnection(const QByteArray& reply)
{
    m_closing = true;
    m_timer.stop();
    m_tcpSocket->readAll();
    if (m_sslSocket) {
        // A client that never finished its handshake cannot read a reply, and a polite TLS close
        // would wait for it forever: such a connection is dropped at once.
        if (!m_sslSocket->isEncrypted()) {
            m_tcpSocket->abort();
            disconnected();
            return;
        }
        m_tcpSocket->write(reply);
        // The polite close gets a short grace; a client that does not take part is then dropped.
        m_lingering = true;
        m_timer.start(LingerMs);
        if (m_tcpSocket->state() != QAbstractSocket::UnconnectedState)
            m_tcpSocket->disconnectFromHost();
        return;
    }
    m_tcpSocket->write(reply);
    // Half-close once the reply is out and drain the client for a moment: closing with unread input
    // would reset the connection and could destroy the reply on its way.
    m_lingering = true;
    m_timer.start(LingerMs);
    connect(m_tcpSocket, &QIODevice::bytesWritten, this, &HttpConnectionHandler::shutdownWhenSent,
        Qt::UniqueConnection);
    shutdownWhenSent();
}

void HttpConnectionHandler::shutdownWhenSent()
{
    if (!m_lingering || m_tcpSocket->bytesToWrite() > 0
        || m_tcpSocket->state() != QAbstractSocket::ConnectedState)
        return;
    m_tcpSocket->flush();
    ::shutdown(int(m_tcpSocket->socketDescriptor()), SHUT_WR);
}

bool HttpConnectionHandler::isWaitingForHead() const
{
    if (m_closing || m_finished || m_handler)
        return false;
    return !m_request || m_request->state() == HttpRequest::readingRequestLine
        || m_request->state() == HttpRequest::readingHeaders;
}

void HttpConnectionHandler::closeIdle()
{
    m_request.reset();
    closeConnection();
}

void HttpConnectionHandler::readTimeout()
{
    if (m_lingering) {
        m_tcpSocket->abort();
        disconnected();
        return;
    }
    // Nothing of a request has come: the connection is closed without an answer. A 408 here would
    // race the next request a keep-alive client may be sending, which would then take it as its answer.
    if (!m_request || !m_headTimed) {
        log("Idle connection closed");
        closeIdle();
        return;
    }
    log("Socket timeout");
    m_request.reset();
    abortConnection("HTTP/1.1 408 request timeout\r\nConnection: close\r\n\r\nRequest timeout\r\n");
}

void HttpConnectionHandler::disconnected()
{
    if (m_finished)
        return;
    m_finished = true;
    log("Socket disconnected");
    m_closing = true;
    m_timer.stop();
    // A handler streaming to this client stops here, not after the listener's deferred deletion.
    // Deferred: the handler may be the one whose write noticed the end of the connection.
    retireHandler();
    m_tcpSocket->close();
    emit connectionFinished(this);
}

void HttpConnectionHandler::sslErrors(const QList<QSslError>& errors)
{
    for (const QSslError& e : errors)
        log(QString("SSL error `%1`").arg(e.errorString()));
}

void HttpConnectionHandler::error(QAbstractSocket::SocketError code)
{
    // A client hanging up is how a connection normally ends; "Socket disconnected" says so.
    if (code == QAbstractSocket::RemoteHostClosedError)
        return;
    log(QString("Socket error `%1`").arg(m_tcpSocket->errorString()));
}

void HttpConnectionHandler::log(const QString& text) const
{
    if (m_app)
        HttpClientLog::info(m_clientLog.get(), m_app->log(), m_client, text, "Http server", "Core");
}
