#pragma once

#include "http/qhttpmessages.h"
#include "httphandler.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>
#include <QtNetwork/QSslKey>

#include <memory>

class HttpClientLog;
class IfApp;
class HttpRequest;
class HttpResponse;
class QSslSocket;
class QTcpSocket;

using tSocketDescriptor = qint64;

// The TLS identity a listener loaded once for all its connections.
struct HttpTlsIdentity
{
    QSslKey key;
    QSslCertificate certificate;
};

// Serves one accepted connection: reads requests, answers the transport errors itself, hands each
// complete request to a handler of the factory and keeps the connection alive between requests.
class HttpConnectionHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 20000;
    // A client must have sent a whole request head this soon after it connected (or after the first
    // byte of a next request), so that idle connections cannot hold the listener's places.
    static constexpr int DefaultHeadTimeoutMs = 5000;
    // How long a refused client is drained after our reply (or, with TLS, how long the close may
    // take) before the connection is dropped.
    static constexpr int LingerMs = 2000;

    // tls (not owned, read at construction) is used when the configuration asks for HTTPS; the log
    // lines of the connection, its requests and handlers are counted to the client by clientLog.
    HttpConnectionHandler(const QString& deviceId, IfApp* app, const QHttpConfigData& config,
        HttpHandlerFactory factory, const HttpTlsIdentity* tls = nullptr,
        std::shared_ptr<HttpClientLog> clientLog = nullptr);
    ~HttpConnectionHandler() override;

    int readRequestTimeout() const { return m_readRequestTimeout; }
    int keepAliveTimeout() const { return m_keepAliveTimeout; }
    int requestHeadTimeout() const { return m_requestHeadTimeout; }

    // Numbers requests for their log sources, process-wide.
    static int nextRequestNumber();

    // No request head has arrived whole (a new connection, one kept alive between requests, or one
    // still sending its head) and no request is served: the listener may take such a place back.
    bool isWaitingForHead() const;
    // Closes the connection without an answer.
    void closeIdle();

signals:
    void connectionFinished(HttpConnectionHandler* handler);

public slots:
    void handleConnection(tSocketDescriptor descriptor);
    void readTimeout();
    void read();
    void disconnected();
    void requestFinished();
    void sslErrors(const QList<QSslError>& errors);
    void error(QAbstractSocket::SocketError code);

private:
    void log(const QString& text) const;
    void abortConnection(const QByteArray& reply);
    void serveRequest();
    // Releases the handler, and with it (once it is gone) the request and response it used.
    void retireHandler();
    void closeConnection();
    void shutdownWhenSent();

    QTcpSocket* m_tcpSocket = nullptr;
    QSslSocket* m_sslSocket = nullptr;
    QTimer m_timer;
    std::unique_ptr<HttpRequest> m_request;
    std::unique_ptr<HttpResponse> m_response;
    QPointer<HttpHandler> m_handler;
    IfApp* m_app;
    std::shared_ptr<HttpClientLog> m_clientLog;
    QString m_deviceId;
    // The peer's address as the log counts its lines, kept past the socket's end.
    QString m_client;
    QCoreTaskScheduler2 m_scheduler;
    QHttpConfigData m_config;
    int m_readRequestTimeout = DefaultTimeoutMs;
    int m_keepAliveTimeout = DefaultTimeoutMs;
    int m_requestHeadTimeout = DefaultHeadTimeoutMs;
    HttpHandlerFactory m_factory;
    // After a transport error reply nothing more is read from the client.
    bool m_closing = false;
    bool m_finished = false;
    bool m_lingering = false;
    // The request being read has had its head time set.
    bool m_headTimed = false;
};
