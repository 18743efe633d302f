#include "httplistener.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "qhttpserverstate.h"
#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <sys/socket.h>

namespace {

QString cmdLineText(IfApp* app, const QString& key, const QString& defaultValue)
{
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    return cmdLine ? cmdLine->value(key, defaultValue).toString() : defaultValue;
}

} // namespace

HttpListener::HttpListener(const QString& deviceId, QObject* parent, const QHttpConfigData& config,
    QHttpServerState& state, IfApp* app, HttpHandlerFactory factory, int maxConnections)
    : QTcpServer(parent)
    , m_deviceId(deviceId)
    , m_state(state)
    , m_config(config)
    , m_app(app)
    , m_factory(std::move(factory))
    , m_maxConnections(maxConnections)
{
    qRegisterMetaType<tSocketDescriptor>("tSocketDescriptor");
    bool perPeerOk = false;
    const int perPeer
        = cmdLineText(m_app, "httpServer.maxConnectionsPerPeer", QString::number(MaxConnectionsPerPeer))
              .toInt(&perPeerOk);
    if (perPeerOk && perPeer > 0)
        m_maxPerPeer = perPeer;
    if (m_config.https) {
        // Without its key and certificate the port stays closed: never plain HTTP where HTTPS was asked.
        QString error;
        if (!loadTlsIdentity(&error))
            return;
    }
    QHostAddress address(QHostAddress::Any);
    if (!m_config.interfaceAddr.isEmpty())
        address = QHostAddress(m_config.interfaceAddr);
    // Never cut to 16 bits: 106536 would listen on 41000. Port 0 (a free port the system picks) is
    // only ever given by the server's own tests: the settings and the command refuse it.
    const int port = m_config.port;
    const bool portFits = port == 0 || QPortNumber::fits(port);
    if (!address.isNull() && portFits && listen(address, QPortNumber::socketPort(port))) {
        const QString text = QString("Listening on port %1").arg(port);
        log(text);
        m_state.set(text, QString());
        return;
    }
    const QString text = QString("Listener: Cannot bind on port %1").arg(port);
    QString reason = errorString();
    if (address.isNull())
        reason = QString("Invalid interface address %1").arg(m_config.interfaceAddr);
    else if (!portFits)
        reason = QPortNumber::refusal(port);
    fail(text, reason);
}

HttpListener::~HttpListener()
{
    m_state.set("HTTP server turned off", QString());
    close();
    for (HttpConnectionHandler* handler : qAsConst(m_handlers)) {
        handler->disconnect(this);
        disconnect(handler);
        handler->deleteLater();
    }
    m_handlers.clear();
    m_peers.clear();
    m_perPeer.clear();
    log("Closed");
}

void HttpListener::fail(const QString& state1, const QString& state2)
{
    log(state1);
    log(state2, "Http server ");
    m_state.set(state1, state2);
    if (m_app && m_app->log())
        m_app->log()->systemError("HTTP", state1);
}

bool HttpListener::loadTlsIdentity(QString* error)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString keyPath = cmdLineText(m_app, "httpServer.keyFile", appDir + "/server.key");
    const QString certPath = cmdLineText(m_app, "httpServer.certificateFile", appDir + "/server.crt");
    const QByteArray passPhrase = cmdLineText(m_app, "httpServer.keyPassPhrase", "GreenMeadowKey").toUtf8();

    if (!QSslSocket::supportsSsl()) {
        *error = "TLS is not available";
        fail("Listener: Cannot start HTTPS", *error);
        return false;
    }
    log("set private key: " + keyPath, "Http server ");
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = keyFile.errorString();
        fail("Listener: Cannot load private key " + keyPath, *error);
        return false;
    }
    if (keyFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        log("Private key file " + keyPath + " is readable by other users", "Http server ");
    m_tls.reset(new HttpTlsIdentity);
    m_tls->key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, passPhrase);
    if (m_tls->key.isNull()) {
        *error = "The key cannot be read or the pass phrase is wrong";
        fail("Listener: Cannot load private key " + keyPath, *error);
        return false;
    }
    log("set local certificate: " + certPath, "Http server ");
    QFile certFile(certPath);
    if (!certFile.open(QIODevice::ReadOnly)) {
        *error = certFile.errorString();
        fail("Listener: Cannot load certificate " + certPath, *error);
        return false;
    }
    m_tls->certificate = QSslCertificate(&certFile, QSsl::Pem);
    if (m_tls->certificate.isNull()) {
        *error = "The certificate cannot be read";
        fail("Listener: Cannot load certificate " + certPath, *error);
        return false;
    }
    return true;
}

void HttpListener::refuse(qintptr descriptor)
{
    QTcpSocket* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        return;
    }
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->write("HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\nToo many connections\r\n");
    socket->disconnectFromHost();
    m_state.setState2(QString("%1 connected clients.").arg(m_handlers.size()));
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    QHostAddress peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) == 0)
        peer.setAddress(reinterpret_cast<const sockaddr*>(&address));
    // A client that connects again and again writes its lines within its count too.
    IfAppLog* const appLog = m_app ? m_app->log() : nullptr;
    HttpClientLog::info(m_clientLog.get(), appLog, peer.toString(), "New connection", "Http server", "Core");
    if (m_handlers.size() >= m_maxConnections && !closeWaiting(nullptr)) {
        HttpClientLog::info(
            m_clientLog.get(), appLog, peer.toString(), "Too many incoming connections", "Http server", "Core");
        refuse(descriptor);
        return;
    }
    if (m_perPeer.value(peer) >= m_maxPerPeer && !closeWaiting(&peer)) {
        HttpClientLog::info(m_clientLog.get(), appLog, peer.toString(),
            QString("Too many incoming connections from %1").arg(peer.toString()), "Http server", "Core");
        refuse(descriptor);
        return;
    }
    HttpConnectionHandler* handler
        = new HttpConnectionHandler(m_deviceId, m_app, m_config, m_factory, m_tls.get(), m_clientLog);
    m_handlers.append(handler);
    m_peers.insert(handler, peer);
    ++m_perPeer[peer];
    connect(handler, &HttpConnectionHandler::connectionFinished, this, &HttpListener::connectionFinished);
    connect(this, &HttpListener::handleConnection, handler, &HttpConnectionHandler::handleConnection);
    emit handleConnection(tSocketDescriptor(descriptor));
    disconnect(this, &HttpListener::handleConnection, handler, &HttpConnectionHandler::handleConnection);
    m_state.setState2(QString("%1 connected clients.").arg(m_handlers.size()));
}

bool HttpListener::closeWaiting(const QHostAddress* peer)
{
    // The oldest place that holds no request head is given to the new client: idle connections
    // cannot lock out one that has a request to send.
    for (HttpConnectionHandler* handler : qAsConst(m_handlers)) {
        if (!handler->isWaitingForHead() || (peer && m_peers.value(handler) != *peer))
            continue;
        log(QString("Too many incoming connections: one without a request from %1 closed")
                .arg(m_peers.value(handler).toString()));
        handler->closeIdle();
        // Its place is free now, whether or not the socket has reported the close yet.
        connectionFinished(handler);
        return true;
    }
    return false;
}

void HttpListener::connectionFinished(HttpConnectionHandler* handler)
{
    if (!m_handlers.removeOne(handler))
        return;
    const QHostAddress peer = m_peers.take(handler);
    if (--m_perPeer[peer] <= 0)
        m_perPeer.remove(peer);
    handler->deleteLater();
}

void HttpListener::log(const QString& text, const QString& source) const
{
    if (m_app && m_app->log())
        m_app->log()->info(text, source, "Core");
}
