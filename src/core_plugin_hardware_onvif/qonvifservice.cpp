#include "qonvifservice.h"

#include "ifapplog.h"
#include "qassert.h"
#include "qonvifmessageparser.h"

#include <QtCore/QRegularExpression>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtXml/QDomDocument>

namespace {

const char kTooLarge[] = "onvifTooLarge";

// Secrets in a trace: the digest and the nonce (replayable within the camera's window).
void maskSecrets(QDomNode node)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        QDomElement e = child.toElement();
        const QString local = e.tagName().section(QLatin1Char(':'), -1);
        if (local == QLatin1String("Password") || local == QLatin1String("Nonce")) {
            while (e.hasChildNodes())
                e.removeChild(e.firstChild());
            e.appendChild(e.ownerDocument().createTextNode(QStringLiteral("***")));
        } else {
            maskSecrets(e);
        }
    }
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
    m_networkManager = new QNetworkAccessManager(this);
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
    const QByteArray& body, const QString& service, int kind, const QVariant& extra)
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
    if (m_options.tagging == Tagging::RequestAttribute) {
        request.setAttribute(QNetworkRequest::User, kind);
        request.setAttribute(QNetworkRequest::Attribute(QNetworkRequest::User + 1), extra);
    }
    if (m_debugTrace)
        trace(body);
    QNetworkReply* reply = m_networkManager->post(request, body);
    tag(reply, kind, extra, service);
    watchSize(reply);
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

// A camera that sends without end would otherwise fill the memory.
void QOnvifService::watchSize(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if ((received > MaxReplyBytes || total > MaxReplyBytes) && !reply->property(kTooLarge).toBool()) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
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
    // The whole body may also have arrived before any progress report.
    const bool tooLarge = reply->property(kTooLarge).toBool() || reply->bytesAvailable() > MaxReplyBytes;
    const QByteArray body = tooLarge || !reply->isOpen() ? QByteArray() : reply->readAll();
    QOnvifMessageParser parser(body);
    if (m_debugTrace)
        trace(body);
    QStringList errors;
    const bool failed = tooLarge || reply->error() != QNetworkReply::NoError;
    if (tooLarge)
        errors << QStringLiteral("Reply larger than %1 bytes").arg(MaxReplyBytes);
    else if (failed)
        errors << reply->errorString();
    handleReply(kind, extra, parser, reply, failed, errors);
    const QString fault = faultText(parser);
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
    if (retries > 2) {
        log(QStringLiteral("Authentication failed!"));
        // Left empty, the authenticator ends the request; the abort runs once this signal returns,
        // because the challenge arrives from the HTTP thread that waits for this slot.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (!reply->isFinished())
                    reply->abort();
            },
            Qt::QueuedConnection);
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

QString QOnvifService::traceText(const QByteArray& body)
{
    QDomDocument document;
    if (!document.setContent(body, false))
        return QString();
    maskSecrets(document);
    QString text = document.toString(1);
    // user:password@ in any URL of the body.
    static const QRegularExpression credentials(
        QStringLiteral("(\\b[A-Za-z][A-Za-z0-9+.-]*://[^/\\s:@<>\"]*:)[^@\\s/<>\"]*@"));
    text.replace(credentials, QStringLiteral("\\1***@"));
    return text;
}
