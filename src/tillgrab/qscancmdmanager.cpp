#include "qscancmdmanager.h"

#include "core_messages/pos/qposmessages.h"
#include "ifiomanager.h"
#include "qboundedhttpreply.h"
#include "qsecretstore.h"
#include "qxmlio.h"

#include <QtCore/QXmlStreamWriter>
#include <QtCore/QtDebug>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace {

// Of a post's reply: the answer's bytes dropped so far, and whether it was closed with its status.
const char kDropped[] = "scanDropped";
const char kAnswered[] = "scanAnswered";

} // namespace

QScanCmdManager::QScanCmdManager(QObject* parent)
    : QObject(parent)
    , m_settings(QSettings::IniFormat, QSettings::UserScope,
          QString::fromLatin1(QScannerSettings::Organisation),
          QString::fromLatin1(QScannerSettings::Application))
{
    loadSettings();
    m_allocator.reset(newPackageScanAllocator());
    m_network = std::make_unique<QBoundedNetworkAccess>();
    m_network->setTransferTimeout(m_transferTimeoutMs);
    connect(m_network.get(), &QNetworkAccessManager::finished, this, &QScanCmdManager::onNetworkReply,
        Qt::DirectConnection);
}

QScanCmdManager::~QScanCmdManager()
{
    // Replies still in flight belong to the network manager and go with it.
    m_network.reset();
    m_password.fill(QChar(0));
}

QUrl QScanCmdManager::requestUrl(const QScannerSettings& settings)
{
    QUrl url(QStringLiteral("/api/PackageScan?device=kols&object=pos&number=%1").arg(settings.pos),
        QUrl::TolerantMode);
    QString host = settings.host;
    QString scheme = QStringLiteral("http");
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        scheme = QStringLiteral("https");
        host = host.mid(8);
    } else if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
    }
    url.setScheme(scheme);
    url.setHost(host, QUrl::DecodedMode);
    url.setPort(settings.port);
    return url;
}

void QScanCmdManager::loadSettings()
{
    QSecretStore store;
    QStringList warnings;
    QScannerSettings settings = QScannerSettings::read(m_settings, store, &warnings);
    for (const QString& warning : warnings)
        qWarning().noquote() << warning;
    m_url = requestUrl(settings);
    m_login = settings.login;
    m_password = settings.password;
    m_deviceName = settings.deviceName;
    settings.password.fill(QChar(0));
}

void QScanCmdManager::send(const QString& code)
{
    IfMsgBase* object = nullptr;
    if (!m_allocator || !m_allocator->create(&object, nullptr) || !object)
        return;
    IfPackageScan* command = nullptr;
    const bool typed = object->queryInterface(IfPackageScan::IID, reinterpret_cast<void**>(&command));
    object->release();
    if (!typed || !command)
        return;
    command->req().id = code;
    qDebug().noquote() << "Sending a scanned code of" << code.size() << "characters";
    post(command);
    command->release();
    emit posted(code);
}

QByteArray QScanCmdManager::requestXml(IfPackageScan* command)
{
    QByteArray body;
    QXmlStreamWriter stream(&body);
    stream.setAutoFormatting(true);
    stream.setCodec("UTF-8");
    QXmlIoWriter writer(&stream, false);
    command->writeRequestXml(writer);
    return body.trimmed();
}

QByteArray QScanCmdManager::authorization(const QString& login, const QString& password)
{
    QByteArray credentials = (login + QLatin1Char(':') + password).toLocal8Bit();
    const QByteArray header = "Basic " + credentials.toBase64();
    credentials.fill('\0');
    return header;
}

void QScanCmdManager::post(IfPackageScan* command)
{
    const QByteArray body = requestXml(command);
    QNetworkRequest request(m_url);
    // Qt's network layer writes the length itself, after the other headers.
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    request.setRawHeader("Connection", "Close");
    request.setRawHeader("Authorization", authorization(m_login, m_password));
    QNetworkReply* reply = m_network->post(request, body);
    // Only the status matters. A success is taken once its status is in, the post closed there; an
    // error's body is dropped as it comes (for the network layer's words on it), and past
    // AnswerBytes the post ends with the status it had.
    reply->setReadBufferSize(AnswerBytes);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status <= 299 && !reply->isFinished()) {
            reply->setProperty(kAnswered, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        const qint64 dropped = reply->property(kDropped).toLongLong() + reply->skip(reply->bytesAvailable());
        reply->setProperty(kDropped, dropped);
        if (dropped > AnswerBytes && !reply->isFinished()) {
            reply->setProperty(kAnswered, true);
            reply->abort();
        }
    });
}

void QScanCmdManager::setTransferTimeout(int msec)
{
    m_transferTimeoutMs = msec;
    m_network->setTransferTimeout(msec);
}

void QScanCmdManager::onNetworkReply(QNetworkReply* reply)
{
    if (reply->property(kAnswered).toBool()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            qWarning().noquote() << "Scanned code not accepted: the server answered" << status
                                 << reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(100);
        reply->deleteLater();
        return;
    }
    // Nothing here cancels a post: a cancelled one is the network layer's transfer time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        qWarning().noquote() << "Scanned code not accepted: no answer within" << m_transferTimeoutMs << "ms";
    else if (reply->error() != QNetworkReply::NoError)
        qWarning().noquote() << "Scanned code not accepted:" << reply->errorString();
    reply->deleteLater();
}
