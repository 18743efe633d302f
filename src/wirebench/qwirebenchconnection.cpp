#include "qwirebenchconnection.h"

#include "dialogs/qmodalloops.h"
#include "qwirebenchform.h"
#include "qwirebenchreply.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>

QWirebenchConnection::QWirebenchConnection(
    const QWirebenchForm& form, QWidget* window, std::function<void(const QString&)> fail)
    : QObject(window)
    , m_form(form)
    , m_window(window)
    , m_fail(std::move(fail))
{
}

void QWirebenchConnection::reset()
{
    delete m_network;
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
        &QWirebenchConnection::authenticationRequired, Qt::DirectConnection);
}

QUrl QWirebenchConnection::urlFor(const QString& pathAndQuery) const
{
    QUrl url(pathAndQuery, QUrl::TolerantMode);
    url.setScheme(m_form.httpsCheckBox->isChecked() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_form.hostLineEdit->text());
    url.setPort(m_form.portLineEdit->text().toInt(nullptr, 10));
    return url;
}

namespace {

// What has arrived: kept up to the bound, the rest read and dropped, so that a huge reply never sits
// in memory whole.
void take(QNetworkReply* reply, QByteArray* kept, qint64* size)
{
    while (reply->bytesAvailable() > 0) {
        const qint64 room = WirebenchReply::MaxBytes - kept->size();
        if (room > 0) {
            const QByteArray part = reply->read(qMin(room, reply->bytesAvailable()));
            if (part.isEmpty())
                return;
            kept->append(part);
            *size += part.size();
            continue;
        }
        char dropped[64 * 1024];
        const qint64 read = reply->read(dropped, sizeof dropped);
        if (read <= 0)
            return;
        *size += read;
    }
}

} // namespace

bool QWirebenchConnection::waitFor(QNetworkReply* reply, QByteArray* kept, qint64* size)
{
    QPointer<QNetworkReply> guard(reply);
    // Read as it arrives; the reply may outlive the wait a little, so the reading ends with it.
    const QMetaObject::Connection reading
        = connect(reply, &QIODevice::readyRead, this, [reply, kept, size] { take(reply, kept, size); });
    if (reply->isFinished()) {
        disconnect(reading);
        take(reply, kept, size);
        return true;
    }
    // Cancel aborts the reply: a server that never answers must not hold the tool for ever.
    QProgressDialog busy(QCoreApplication::translate("QTestCoreHttp", "Please wait ..."),
        QCoreApplication::translate("QTestCoreHttp", "Cancel"), 0, 0, m_window);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(0);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(&busy, &QProgressDialog::canceled, reply, &QNetworkReply::abort);
    // The ending of the loops rejects the dialog rather than pressing its Cancel.
    connect(&busy, &QDialog::rejected, reply, &QNetworkReply::abort);
    busy.show();
    if (!reply->isFinished()) {
        // A loop of the seam: an ending of the loops rejects the busy dialog (its Cancel) and waits
        // for this loop to return.
        QModalLoops::Scope running(&busy);
        loop.exec();
    }
    disconnect(reading);
    if (guard.isNull())
        return false;
    take(reply, kept, size);
    return true;
}

QByteArray QWirebenchConnection::post(const QString& pathAndQuery, const QByteArray& body, int* status,
    const QByteArray& contentType, bool json, qint64* size)
{
    if (size)
        *size = 0;
    if (!m_network)
        return QByteArray();
    QNetworkRequest request(urlFor(pathAndQuery));
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    if (contentType.isEmpty())
        request.setRawHeader("Accept", json ? "application/json" : "application/xml; charset=utf-8");
    else
        request.setRawHeader("Content-Type", contentType);
    QNetworkReply* reply = m_network->post(request, body);
    QByteArray result;
    qint64 total = 0;
    if (!waitFor(reply, &result, &total)) {
        if (status)
            *status = 0;
        return QByteArray();
    }
    if (size)
        *size = total;
    // Qt ends a reply itself once the same credentials were refused again, before the third offer:
    // a refused login is reported here, as the offers would have ended.
    if (reply->error() == QNetworkReply::AuthenticationRequiredError && reply->property("retryCount").toInt() > 0)
        m_fail(QStringLiteral("authorization failed !"));
    else if (reply->error() != QNetworkReply::NoError)
        m_fail(reply->errorString());
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return result;
}

void QWirebenchConnection::authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (!reply || !authenticator)
        return;
    const int retry = reply->property("retryCount").toInt();
    if (retry < AuthenticationOffers) {
        authenticator->setUser(m_form.loginLineEdit->text());
        authenticator->setPassword(m_form.passwordLineEdit->text());
        reply->setProperty("retryCount", retry + 1);
        return;
    }
    m_fail(QStringLiteral("authorization failed !"));
}
