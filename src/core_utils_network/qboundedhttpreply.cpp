#include "qboundedhttpreply.h"

#include "qhttpanswerreader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <cstring>

namespace {

QString replyText(const char* text) { return QCoreApplication::translate("QNetworkReply", text); }

// The error Qt's HTTP reply gives a status of 400 and above.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status < 500 ? QNetworkReply::UnknownContentError : QNetworkReply::UnknownServerError;
    }
}

bool askedHeader(const QNetworkRequest& request, const QByteArray& name)
{
    for (const QByteArray& have : request.rawHeaderList())
        if (have.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QBoundedHttpReply::QBoundedHttpReply(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation,
    const QNetworkRequest& request, const QByteArray& body, int timeoutMsec)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_body(body)
    , m_reader(std::make_unique<QHttpAnswerReader>())
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    switch (operation) {
    case QNetworkAccessManager::PostOperation:
        m_verb = "POST";
        break;
    case QNetworkAccessManager::PutOperation:
        m_verb = "PUT";
        break;
    case QNetworkAccessManager::DeleteOperation:
        m_verb = "DELETE";
        break;
    default:
        m_verb = "GET";
        break;
    }
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (timeoutMsec > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this,
            [this] { fail(OperationCanceledError, replyText("Operation canceled")); });
        m_deadline->start(timeoutMsec);
    }
    // As Qt's own replies do, on the next turn: the caller connects to the reply first.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

QBoundedHttpReply::~QBoundedHttpReply() { dropSocket(); }

void QBoundedHttpReply::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void QBoundedHttpReply::start()
{
    if (m_ended)
        return;
    const QUrl target = url();
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(ProtocolUnknownError, replyText("Protocol \"%1\" is unknown").arg(scheme));
        return;
    }
    const bool tls = scheme == QLatin1String("https");
    // QUrl refuses a port outside 0-65535: the value fits as it is.
    const quint16 port = static_cast<quint16>(target.port(tls ? 443 : 80));
    if (tls) {
        if (!QSslSocket::supportsSsl()) {
            fail(ProtocolUnknownError, replyText("Protocol \"%1\" is unknown").arg(scheme));
            return;
        }
        auto* socket = new QSslSocket(this);
        m_socket = socket;
        socket->setSslConfiguration(request().sslConfiguration());
        if (!m_ignoredSslErrors.isEmpty())
            socket->ignoreSslErrors(m_ignoredSslErrors);
        connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
            [this, socket](const QList<QSslError>& errors) {
                emit sslErrors(errors);
                if (m_ignoreAllSslErrors && m_socket == socket)
                    socket->ignoreSslErrors();
            });
        connect(socket, &QSslSocket::encrypted, this, [this] {
            emit encrypted();
            send();
        });
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &QBoundedHttpReply::send);
    }
    m_socket->setReadBufferSize(SocketBufferBytes);
    connect(m_socket, &QIODevice::readyRead, this, &QBoundedHttpReply::pump);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_peerClosed = true;
        pump();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &QBoundedHttpReply::socketFailed);
    if (tls)
        static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(target.host(), port);
    else
        m_socket->connectToHost(target.host(), port);
}

void QBoundedHttpReply::send()
{
    if (m_ended || !m_socket)
        return;
    const QUrl target = url();
    const QNetworkRequest& asked = request();
    const QByteArray path = this->target();
    QByteArray host = target.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (target.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(target.port());
    QByteArray head = m_verb + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& name : asked.rawHeaderList())
        head += name + ": " + asked.rawHeader(name) + "\r\n";
    if (!askedHeader(asked, "Content-Length") && (!m_body.isEmpty() || m_verb == "POST" || m_verb == "PUT"))
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    if (!askedHeader(asked, "Accept-Encoding"))
        head += "Accept-Encoding: identity\r\n";
    if (!askedHeader(asked, "Connection"))
        head += "Connection: close\r\n";
    if (!m_authorization.isEmpty() && !askedHeader(asked, "Authorization"))
        head += "Authorization: " + m_authorization + "\r\n";
    m_socket->write(head + "\r\n" + m_body);
    emit uploadProgress(m_body.size(), m_body.size());
}

QByteArray QBoundedHttpReply::target() const
{
    QByteArray path = url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/'))
        path.prepend('/');
    return path;
}

qint64 QBoundedHttpReply::room() const { return qMax<qint64>(0, m_readBufferSize - m_buffer.size()); }

void QBoundedHttpReply::schedulePump()
{
    if (m_pumpQueued || m_ended)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void QBoundedHttpReply::pump()
{
    m_pumpQueued = false;
    const QPointer<QBoundedHttpReply> alive(this);
    enum class Next
    {
        Wait,
        Complete,
        Fail,
        Cut
    } next = Next::Wait;
    // What the socket holds is taken in one go, and said in one readyRead: a reader then takes it
    // in reads as large as its buffer, not a socket's part at a time.
    qint64 made = 0;
    while (!m_ended && m_socket) {
        const int before = m_buffer.size();
        const QHttpAnswerReader::State state = m_reader->read(&m_buffer, room());
        made += m_buffer.size() - before;
        if (!m_headTaken && m_reader->hasHead()) {
            m_headTaken = true;
            if (!takeHead() || !alive || m_ended)
                return;
        }
        if (state == QHttpAnswerReader::State::Failed) {
            next = Next::Fail;
            break;
        }
        if (state == QHttpAnswerReader::State::Done) {
            next = Next::Complete;
            break;
        }
        // NeedRoom: the reader's reads give the room back.
        if (state == QHttpAnswerReader::State::NeedBytes && m_socket->bytesAvailable() > 0 && m_reader->wantsBytes()) {
            char part[16 * 1024];
            const qint64 read = m_socket->read(part, sizeof part);
            if (read > 0) {
                m_reader->add(part, read);
                continue;
            }
        }
        if (state == QHttpAnswerReader::State::NeedBytes && m_peerClosed && m_socket->bytesAvailable() == 0)
            next = m_reader->end() == QHttpAnswerReader::State::Done ? Next::Complete : Next::Cut;
        break;
    }
    if (made > 0 && !m_ended) {
        m_received += made;
        emit readyRead();
        if (!alive || m_ended)
            return;
        emit downloadProgress(m_received, m_reader->contentLength());
        if (!alive || m_ended)
            return;
    }
    switch (next) {
    case Next::Wait:
        return;
    case Next::Complete:
        complete();
        return;
    case Next::Fail:
        fail(ProtocolFailure, m_reader->error());
        return;
    case Next::Cut:
        fail(RemoteHostClosedError, m_reader->error());
        return;
    }
}

bool QBoundedHttpReply::takeHead()
{
    const int status = m_reader->status();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_reader->reason()));
    QList<QPair<QByteArray, QByteArray>> joined;
    for (const auto& header : m_reader->headers()) {
        auto same = std::find_if(joined.begin(), joined.end(),
            [&](const QPair<QByteArray, QByteArray>& have) { return have.first.compare(header.first, Qt::CaseInsensitive) == 0; });
        if (same == joined.end())
            joined.append(header);
        else
            same->second += ", " + header.second;
    }
    for (const auto& header : joined)
        setRawHeader(header.first, header.second);
    if (status == 401 && authorize())
        return false;
    emit metaDataChanged();
    return true;
}

namespace {

// A challenge's scheme (lower case) and its parameters (names lower case, values unquoted).
struct BoundedChallenge
{
    QByteArray scheme;
    QHash<QByteArray, QByteArray> parameters;
};

BoundedChallenge parseChallenge(const QByteArray& header)
{
    BoundedChallenge challenge;
    const QByteArray text = header.trimmed();
    int at = text.indexOf(' ');
    challenge.scheme = (at < 0 ? text : text.left(at)).toLower();
    if (at < 0)
        return challenge;
    const int size = text.size();
    while (at < size) {
        while (at < size && (text[at] == ' ' || text[at] == ','))
            ++at;
        const int equals = text.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = text.mid(at, equals - at).trimmed().toLower();
        at = equals + 1;
        QByteArray value;
        if (at < size && text[at] == '"') {
            for (++at; at < size && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < size)
                    ++at;
                value += text[at];
            }
            ++at;
        } else {
            const int comma = text.indexOf(',', at);
            value = text.mid(at, comma < 0 ? -1 : comma - at).trimmed();
            at = comma < 0 ? size : comma;
        }
        challenge.parameters.insert(name, value);
    }
    return challenge;
}

QByteArray md5Hex(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); }

QByteArray quoted(const QByteArray& value)
{
    QByteArray escaped = value;
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + escaped + '"';
}

} // namespace

QByteArray QBoundedHttpReply::digest(const QHash<QByteArray, QByteArray>& challenge) const
{
    const QByteArray user = m_credentials.first.toUtf8();
    const QByteArray realm = challenge.value("realm");
    const QByteArray nonce = challenge.value("nonce");
    const QByteArray algorithm = challenge.value("algorithm", "MD5");
    const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray count = "00000001";
    QByteArray ha1 = md5Hex(user + ':' + realm + ':' + m_credentials.second.toUtf8());
    if (algorithm.compare("MD5-sess", Qt::CaseInsensitive) == 0)
        ha1 = md5Hex(ha1 + ':' + nonce + ':' + cnonce);
    const QByteArray uri = target();
    const QByteArray ha2 = md5Hex(m_verb + ':' + uri);
    const bool qop = challenge.value("qop").toLower().split(',').contains("auth");
    const QByteArray response = qop ? md5Hex(ha1 + ':' + nonce + ':' + count + ':' + cnonce + ":auth:" + ha2)
                                    : md5Hex(ha1 + ':' + nonce + ':' + ha2);
    QByteArray header = "Digest username=" + quoted(user) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce)
        + ", uri=" + quoted(uri) + ", response=" + quoted(response) + ", algorithm=" + algorithm;
    if (challenge.contains("opaque"))
        header += ", opaque=" + quoted(challenge.value("opaque"));
    if (qop)
        header += ", qop=auth, nc=" + count + ", cnonce=" + quoted(cnonce);
    return header;
}

bool QBoundedHttpReply::authorize()
{
    if (!m_manager || m_authorizations >= MaxAuthorizations)
        return false;
    // Digest over Basic when both are offered, as Qt chooses.
    BoundedChallenge chosen;
    for (const auto& header : m_reader->headers()) {
        if (header.first.compare("WWW-Authenticate", Qt::CaseInsensitive) != 0)
            continue;
        const BoundedChallenge challenge = parseChallenge(header.second);
        const bool digest = challenge.scheme == "digest" && challenge.parameters.contains("nonce")
            && QByteArrayList { "md5", "md5-sess" }.contains(challenge.parameters.value("algorithm", "MD5").toLower());
        if (digest || (challenge.scheme == "basic" && chosen.scheme.isEmpty()))
            chosen = challenge;
    }
    if (chosen.scheme.isEmpty())
        return false;
    // A nonce gone stale is answered again with the credentials just taken, without asking (as Qt
    // does); any other challenge asks the manager's owner.
    const bool stale = chosen.scheme == "digest" && m_authorizations > 0
        && chosen.parameters.value("stale").toLower() == "true";
    if (!stale) {
        const QPointer<QBoundedHttpReply> alive(this);
        QAuthenticator authenticator;
        emit m_manager->authenticationRequired(this, &authenticator);
        if (!alive || m_ended)
            return true;
        // Nothing given ends the request with the refusal.
        if (authenticator.isNull() || (authenticator.user().isEmpty() && authenticator.password().isEmpty()))
            return false;
        m_credentials = qMakePair(authenticator.user(), authenticator.password());
    }
    ++m_authorizations;
    m_authorization = chosen.scheme == "digest"
        ? digest(chosen.parameters)
        : "Basic " + (m_credentials.first + QLatin1Char(':') + m_credentials.second).toUtf8().toBase64();
    dropSocket();
    m_reader = std::make_unique<QHttpAnswerReader>();
    m_buffer.clear();
    m_headTaken = false;
    m_peerClosed = false;
    m_received = 0;
    start();
    return true;
}

void QBoundedHttpReply::socketFailed()
{
    if (m_ended || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        // Whether the answer was whole is the reader's to say.
        m_peerClosed = true;
        pump();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(ConnectionRefusedError, replyText("Connection refused"));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(HostNotFoundError, replyText("Host %1 not found").arg(url().host()));
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(TimeoutError, m_socket->errorString());
        return;
    case QAbstractSocket::SslHandshakeFailedError:
        fail(SslHandshakeFailedError, replyText("SSL handshake failed"));
        return;
    default:
        fail(UnknownNetworkError, m_socket->errorString());
        return;
    }
}

void QBoundedHttpReply::end()
{
    m_ended = true;
    m_pumpQueued = false;
    if (m_deadline)
        m_deadline->stop();
    dropSocket();
    m_reader.reset();
    setFinished(true);
}

void QBoundedHttpReply::fail(NetworkError code, const QString& text)
{
    if (m_ended)
        return;
    end();
    finishWith(code, text);
}

void QBoundedHttpReply::complete()
{
    if (m_ended)
        return;
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    end();
    if (status < 400) {
        finishWith(NoError, QString());
        return;
    }
    // Qt words a refused challenge so, any other error status by its reason.
    finishWith(statusError(status),
        status == 401 && hasRawHeader("WWW-Authenticate")
            ? replyText("Host requires authentication")
            : replyText("Error transferring %1 - server replied: %2")
                  .arg(url().toString(), attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}

void QBoundedHttpReply::finishWith(NetworkError code, const QString& text)
{
    const QPointer<QBoundedHttpReply> alive(this);
    if (code != NoError) {
        setError(code, text);
        emit errorOccurred(code);
        if (!alive)
            return;
    }
    emit readChannelFinished();
    if (!alive)
        return;
    emit finished();
}

void QBoundedHttpReply::abort()
{
    if (m_ended)
        return;
    m_buffer.clear();
    m_buffer.squeeze();
    if (isOpen())
        QIODevice::close();
    fail(OperationCanceledError, replyText("Operation canceled"));
}

void QBoundedHttpReply::close()
{
    abort();
    if (isOpen())
        QIODevice::close();
}

qint64 QBoundedHttpReply::bytesAvailable() const { return m_buffer.size() + QNetworkReply::bytesAvailable(); }

void QBoundedHttpReply::setReadBufferSize(qint64 size)
{
    m_readBufferSize = size > 0 ? size : DefaultReadBufferBytes;
    QNetworkReply::setReadBufferSize(size);
}

qint64 QBoundedHttpReply::readData(char* data, qint64 maxSize)
{
    if (m_buffer.isEmpty())
        return m_ended ? -1 : 0;
    const int taken = static_cast<int>(qMin<qint64>(maxSize, m_buffer.size()));
    std::memcpy(data, m_buffer.constData(), static_cast<size_t>(taken));
    m_buffer.remove(0, taken);
    if (m_buffer.isEmpty())
        m_buffer.squeeze();
    // Room again: what waits in the reader and the socket goes on.
    if (!m_ended)
        schedulePump();
    return taken;
}

void QBoundedHttpReply::ignoreSslErrors()
{
    m_ignoreAllSslErrors = true;
    if (auto* socket = qobject_cast<QSslSocket*>(m_socket))
        socket->ignoreSslErrors();
}

void QBoundedHttpReply::ignoreSslErrorsImplementation(const QList<QSslError>& errors)
{
    m_ignoredSslErrors = errors;
    if (auto* socket = qobject_cast<QSslSocket*>(m_socket))
        socket->ignoreSslErrors(errors);
}

QBoundedNetworkAccess::QBoundedNetworkAccess(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply* QBoundedNetworkAccess::createRequest(
    Operation operation, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool verb = operation == GetOperation || operation == PostOperation || operation == PutOperation
        || operation == DeleteOperation;
    if (!http || !verb)
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : transferTimeout();
    return new QBoundedHttpReply(this, operation, request, body, timeout);
}
