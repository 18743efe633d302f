#pragma once

#include "http/qhttpmessages.h"
#include "httpconnectionhandler.h"
#include "httpclientlog.h"
#include "httphandler.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

#include <memory>

class IfApp;
class QHttpServerState;

// Listens on the configured address and port and hands every accepted connection to a connection
// handler of its own, at most maxConnections at a time.
class HttpListener : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 1000;
    // One peer address holds at most this many of the places ("httpServer.maxConnectionsPerPeer"),
    // so that a single client cannot lock the others out.
    static constexpr int MaxConnectionsPerPeer = 100;

    // Starts listening at once; the outcome shows in the state record and in isListening().
    HttpListener(const QString& deviceId, QObject* parent, const QHttpConfigData& config,
        QHttpServerState& state, IfApp* app, HttpHandlerFactory factory, int maxConnections = MaxConnections);
    ~HttpListener() override;

    int connectionCount() const { return m_handlers.size(); }
    int maxConnectionsPerPeer() const { return m_maxPerPeer; }

signals:
    void handleConnection(tSocketDescriptor descriptor);

public slots:
    void connectionFinished(HttpConnectionHandler* handler);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool loadTlsIdentity(QString* error);
    void fail(const QString& state1, const QString& state2);
    void log(const QString& text, const QString& source = "Http server") const;
    void refuse(qintptr descriptor);
    // Closes the oldest connection (of the peer, when given) that holds no request head; false
    // when there is none.
    bool closeWaiting(const QHostAddress* peer);

    QString m_deviceId;
    QHttpServerState& m_state;
    QHttpConfigData m_config;
    IfApp* m_app;
    QList<HttpConnectionHandler*> m_handlers;
    // The peer address of every open handler, and how many handlers each address holds.
    QHash<HttpConnectionHandler*, QHostAddress> m_peers;
    QHash<QHostAddress, int> m_perPeer;
    int m_maxPerPeer = MaxConnectionsPerPeer;
    HttpHandlerFactory m_factory;
    int m_maxConnections;
    // Only made for HTTPS: the TLS classes set up the TLS library for the thread.
    std::unique_ptr<HttpTlsIdentity> m_tls;
    // The listener's clients' log lines, counted across their connections.
    const std::shared_ptr<HttpClientLog> m_clientLog = std::make_shared<HttpClientLog>();
};
