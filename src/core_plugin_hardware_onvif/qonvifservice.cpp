#include "qonvifservice.h"

#include "ifapplog.h"
#include "qassert.h"
#include "qboundedhttpreply.h"
#include "qnetworkreadbound.h"
#include "qonvifmessageparser.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace {

const char kTooLarge[] = "onvifTooLarge";
const char kBodyCollector[] = "onvifBody";

// The body read so far, a child of its reply (found by its name: only this file makes one).
class BodyCollector : public QObject
{
public:
    explicit BodyCollector(QObject* reply)
        : QObject(reply)
    {
        setObjectName(QLatin1String(kBodyCollector));
    }
    QByteArray bytes;
};
// The transfer time-out a request was posted with and when (monotonic ms), for the line of a
// request it ended: a request aborted on purpose ends sooner (Qt's coarse timer may fire up to 5 %
// early).
const char kTimeoutMsec[] = "onvifTimeoutMsec";
const char kPostedAt[] = "onvifPostedAt";

qint64 monotonicMsec()
{
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

const char kAttempts[] = "onvifAttempts";
const char kAuthenticationFailed[] = "onvifAuthenticationFailed";

// Secrets in a trace: the digest and the nonce (replayable within the camera's window).
bool isSecret(const QStringRef& qualifiedName)
{
    const int colon = qualifiedName.lastIndexOf(QLatin1Char(':'));
    const QStringRef local = colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
    return local == QLatin1String("Password") || local == QLatin1String("Nonce");
}

} // namespace

QOnvifService::QOnvifService(IfAppLog* log, const Options& options, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_options(options)
{
}

QOnvifService::~QOnvifService() = default;

void QOnvifService::connectService()
{
    if (m_networkManager)
        m_networkManager->deleteLater();
    // Qt's own HTTP reads a head without end on its network thread, past any abort.
    m_networkManager = new QBoundedNetworkAccess(this);
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &QOnvifService::networkReplyFinished);
    if (m_options.httpAuthentication)
        connect(m_networkManager, &QNetworkAccessManager::authenticationRequired, this,
            &QOnvifService::provideAuthentication);
}

void QOnvifService::disconnectServiceAfter(QNetworkReply* last)
{
    QNetworkAccessManager* manager = m_networkManager;
    m_networkManager = nullptr;
    if (!manager)
        return;
    // Its replies no longer reach this service; the manager lives until the last request is out.
    manager->disconnect(this);
    disconnect(manager, nullptr, this, nullptr);
    if (!last || last->isFinished()) {
        manager->deleteLater();
        return;
    }
    last->setParent(manager);
    connect(last, &QNetworkReply::finished, manager, &QObject::deleteLater);
}

void QOnvifService::disconnectService()
{
    if (m_networkManager)
        m_networkManager->deleteLater();
    m_networkManager = nullptr;
}

// A body that is not XML traces as nothing at all.
void QOnvifService::trace(const QByteArray& body) const
{
    const QString text = traceText(body);
    if (!text.isEmpty())
        log(text);
}

void QOnvifService::log(const QString& text) const
{
    if (m_log)
        m_log->info(text, m_options.source, m_address);
}

QNetworkReply* QOnvifService::postRequest(
    const QByteArray& body, const QString& service, int kind, const QVariant& extra, int transferTimeout)
{
    const QUrl url(service);
    if (service.isEmpty()) {
        Q_ASSERTL(!service.isEmpty());
        return nullptr;
    }
    if (!url.isValid()) {
        Q_ASSERTL(url.isValid());
        return nullptr;
    }
    if (!m_networkManager) {
        Q_ASSERTL(m_networkManager);
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", "application/soap+xml; charset=utf-8");
    // A camera that accepts the connection and never answers would hold the request for good.
    const int timeoutMsec = transferTimeout > 0 ? transferTimeout : m_transferTimeout;
    request.setTransferTimeout(timeoutMsec);
    if (m_options.tagging == Tagging::RequestAttribute) {
        request.setAttribute(QNetworkRequest::User, kind);
        request.setAttribute(QNetworkRequest::Attribute(QNetworkRequest::User + 1), extra);
    }
    if (m_debugTrace)
        trace(body);
    QNetworkReply* reply = m_networkManager->post(request, body);
    reply->setProperty(kTimeoutMsec, timeoutMsec);
    reply->setProperty(kPostedAt, monotonicMsec());
    tag(reply, kind, extra, service);
    watchSize(reply);
    watchAttempts(reply);
    return reply;
}

void QOnvifService::tag(QNetworkReply* reply, int kind, const QVariant& extra, const QString& url) const
{
    switch (m_options.tagging) {
    case Tagging::ReplyType:
        if (kind > 0)
            reply->setProperty("replyType", kind);
        break;
    case Tagging::ReplyTypeAlways:
        reply->setProperty("replyType", kind);
        break;
    case Tagging::CmdType:
        if (kind > 0)
            reply->setProperty("cmdType", kind);
        if (!extra.isNull())
            reply->setProperty("exData", extra);
        break;
    case Tagging::RequestAttribute:
        break;
    case Tagging::XAddr:
        reply->setProperty("xAddr", url);
        break;
    }
}

void QOnvifService::readTag(QNetworkReply* reply, int& kind, QVariant& extra) const
{
    switch (m_options.tagging) {
    case Tagging::ReplyType:
    case Tagging::ReplyTypeAlways:
        kind = reply->property("replyType").toInt();
        break;
    case Tagging::CmdType:
        kind = reply->property("cmdType").toInt();
        extra = reply->property("exData");
        break;
    case Tagging::RequestAttribute:
        kind = reply->request().attribute(QNetworkRequest::User).toInt();
        extra = reply->request().attribute(QNetworkRequest::Attribute(QNetworkRequest::User + 1));
        break;
    case Tagging::XAddr:
        extra = reply->property("xAddr");
        break;
    }
}

// A camera that sends without end would otherwise fill the memory: the body is taken as it arrives
// (Qt reports progress only every 100 ms, by when hundreds of MB may have come over a fast link),
// and the reply buffers no more than a chunk of it while this thread is busy.
void QOnvifService::watchSize(QNetworkReply* reply)
{
    boundReadBuffer(reply, ReadChunkBytes);
    auto* collector = new BodyCollector(reply);
    const auto tooLarge = [reply] {
        if (reply->property(kTooLarge).toBool())
            return;
        reply->setProperty(kTooLarge, true);
        reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, collector, [reply, collector, tooLarge] {
        if (reply->property(kTooLarge).toBool())
            return;
        if (collector->bytes.size() + reply->bytesAvailable() > MaxReplyBytes) {
            tooLarge();
            return;
        }
        collector->bytes += reply->readAll();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [tooLarge](qint64 received, qint64 total) {
        if (received > MaxReplyBytes || total > MaxReplyBytes)
            tooLarge();
    });
}

QByteArray QOnvifService::takeBody(QNetworkReply* reply, bool& tooLarge)
{
    QByteArray body;
    if (QObject* found = reply->findChild<QObject*>(QLatin1String(kBodyCollector), Qt::FindDirectChildrenOnly))
        body = std::move(static_cast<BodyCollector*>(found)->bytes);
    tooLarge = reply->property(kTooLarge).toBool() || body.size() + reply->bytesAvailable() > MaxReplyBytes;
    if (tooLarge)
        return QByteArray();
    if (reply->isOpen())
        body += reply->readAll();
    return body;
}

// Qt answers a Digest challenge marked stale by itself, without asking: every send of the body
// after the first follows a challenge, so the sends count the challenges whoever answers them.
void QOnvifService::watchAttempts(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::uploadProgress, reply, [this, reply](qint64 sent, qint64 total) {
        if (sent < total || total <= 0 || reply->isFinished())
            return;
        const int attempts = reply->property(kAttempts).toInt() + 1;
        reply->setProperty(kAttempts, attempts);
        if (attempts > MaxAuthenticationAnswers + 1)
            authenticationFailed(reply);
    });
}

void QOnvifService::authenticationFailed(QNetworkReply* reply)
{
    if (reply->property(kAuthenticationFailed).toBool())
        return;
    reply->setProperty(kAuthenticationFailed, true);
    log(QStringLiteral("Authentication failed!"));
    // Not from inside a challenge: that arrives from the HTTP thread, which waits for its slot.
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished())
                reply->abort();
        },
        Qt::QueuedConnection);
}

QString QOnvifService::faultText(QOnvifMessageParser& parser) const
{
    const QString reason = parser.value(m_options.faultUnderFault
            ? QStringLiteral("//SOAP-ENV:Fault/SOAP-ENV:Reason/SOAP-ENV:Text")
            : QStringLiteral("//SOAP-ENV:Reason/SOAP-ENV:Text"));
    const QString detail
        = parser.value(m_options.faultUnderFault ? QStringLiteral("//SOAP-ENV:Fault/SOAP-ENV:Detail")
                                                 : QStringLiteral("//SOAP-ENV:Detail"));
    if (reason.isEmpty() && detail.isEmpty())
        return QString();
    return QStringLiteral("%1 %2").arg(reason, detail);
}

void QOnvifService::networkReplyFinished(QNetworkReply* reply)
{
    if (!m_networkManager || !acceptsReplies()) {
        reply->deleteLater();
        return;
    }
    int kind = 0;
    QVariant extra;
    readTag(reply, kind, extra);
    bool tooLarge = false;
    const QByteArray body = takeBody(reply, tooLarge);
    QOnvifMessageParser parser(body);
    if (m_debugTrace)
        trace(body);
    const auto unreadable = [this, reply](const QString& why) {
        if (!m_log)
            return;
        const QString url = reply->url().toString(QUrl::RemoveUserInfo);
        m_log->warning(m_cameraName.isEmpty()
                ? QStringLiteral("Unreadable reply from %1: %2").arg(url, why)
                : QStringLiteral("Unreadable reply from %1 of camera %2: %3").arg(url, m_cameraName, why),
            m_options.source, m_address);
    };
    if (!parser.refusal().isEmpty())
        unreadable(parser.refusal());
    QStringList errors;
    const bool failed = tooLarge || reply->error() != QNetworkReply::NoError;
    if (tooLarge) {
        const QString url = reply->url().toString(QUrl::RemoveUserInfo);
        errors << (m_cameraName.isEmpty()
                ? QStringLiteral("Reply from %1 larger than %2 bytes").arg(url).arg(MaxReplyBytes)
                : QStringLiteral("Reply from %1 of camera %2 larger than %3 bytes").arg(url, m_cameraName).arg(MaxReplyBytes));
    } else if (failed && reply->error() == QNetworkReply::OperationCanceledError
        && !reply->property(kAuthenticationFailed).toBool()
        && (monotonicMsec() - reply->property(kPostedAt).toLongLong()) * 10 >= reply->property(kTimeoutMsec).toInt() * 9) {
        const QString url = reply->url().toString(QUrl::RemoveUserInfo);
        const int msec = reply->property(kTimeoutMsec).toInt();
        errors << (m_cameraName.isEmpty()
                ? QStringLiteral("No answer from %1 within %2 ms").arg(url).arg(msec)
                : QStringLiteral("No answer from %1 of camera %2 within %3 ms").arg(url, m_cameraName).arg(msec));
    } else if (failed) {
        errors << reply->errorString();
    }
    handleReply(kind, extra, parser, reply, failed, errors);
    const QString fault = faultText(parser);
    // The texts the handler (and the fault) read cut at their bounds: one line per path.
    for (const QString& cut : parser.cuts())
        unreadable(cut);
    if (!fault.isEmpty())
        errors << fault;
    if (!errors.isEmpty())
        log(errors.join(QStringLiteral("\r\n")));
    reply->deleteLater();
    emit replyHandled(kind);
}

void QOnvifService::provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator)
{
    const int retries = reply->property("retryCount").toInt();
    if (retries >= MaxAuthenticationAnswers) {
        // Left empty, the authenticator ends the request; the abort runs once this signal returns.
        authenticationFailed(reply);
        return;
    }
    // Qt ends the request at once when the answer equals the one just refused; clearing first
    // makes it send the credentials again, so the camera's three tries are counted here.
    authenticator->setUser(QString());
    authenticator->setUser(m_creator.user());
    authenticator->setPassword(QString());
    authenticator->setPassword(m_creator.password());
    reply->setProperty("retryCount", retries + 1);
}

// Written by the stream reader and writer, which do not recurse, from a body the parser's scan
// accepts (so within its depth and element bounds).
QString QOnvifService::traceText(const QByteArray& body)
{
    if (!QOnvifMessageParser::checkBody(body).isEmpty() || body.isEmpty())
        return QString();
    // Written a little past the cut, so that a URL's password is masked before it is cut.
    const int writeLimit = MaxTraceChars + 4096;
    QString text;
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(false);
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    while (!reader.atEnd() && text.size() <= writeLimit) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentVersion().isEmpty())
                writer.writeStartDocument(reader.documentVersion().toString());
            break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(reader.qualifiedName().toString());
            writer.writeAttributes(reader.attributes());
            if (isSecret(reader.qualifiedName())) {
                writer.writeCharacters(QStringLiteral("***"));
                writer.writeEndElement();
                reader.skipCurrentElement();
            }
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else if (!reader.isWhitespace())
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(
                reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    // Without a declaration the writer still breaks the line before the first element.
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    // user:password@ in any URL of the body.
    static const QRegularExpression credentials(
        QStringLiteral("(\\b[A-Za-z][A-Za-z0-9+.-]*://[^/\\s:@<>\"]*:)[^@\\s/<>\"]*@"));
    text.replace(credentials, QStringLiteral("\\1***@"));
    if (text.size() > MaxTraceChars) {
        text.truncate(MaxTraceChars);
        text += QStringLiteral("\n[cut at %1 characters]").arg(MaxTraceChars);
    }
    return text;
}
