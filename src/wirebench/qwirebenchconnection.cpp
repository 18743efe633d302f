#include "qwirebenchconnection.h"

#include "dialogs/qmodalloops.h"
#include "qboundedhttpreply.h"
#include "qnetworkreadbound.h"
#include "qwirebenchform.h"
#include "qwirebenchreply.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslError>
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
    // Qt's own HTTP reads an answer's headers without end on its network thread, past any Cancel.
    m_network = new QBoundedNetworkAccess(this);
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

// What has arrived, up to the bound; a reply longer than that is ended, its rest never read.
void take(QNetworkReply* reply, WirebenchReply::Received* received)
{
    while (reply->bytesAvailable() > 0 && !received->stopped) {
        const qint64 room = WirebenchReply::MaxBytes - received->body.size();
        if (room <= 0) {
            received->stopped = true;
            reply->abort();
            return;
        }
        const QByteArray part = reply->read(qMin(room, reply->bytesAvailable()));
        if (part.isEmpty())
            return;
        received->body.append(part);
        received->size += part.size();
    }
}

} // namespace

bool QWirebenchConnection::waitFor(QNetworkReply* reply, WirebenchReply::Received* received)
{
    QPointer<QNetworkReply> guard(reply);
    // Read as it arrives; the reply may outlive the wait a little, so the reading ends with it.
    const QMetaObject::Connection reading
        = connect(reply, &QIODevice::readyRead, this, [reply, received] { take(reply, received); });
    if (reply->isFinished()) {
        disconnect(reading);
        take(reply, received);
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
    take(reply, received);
    return true;
}

void QWirebenchConnection::keepSslErrors(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        QStringList texts = reply->property("sslErrors").toStringList();
        for (const QSslError& e : errors)
            if (!texts.contains(e.errorString()))
                texts << e.errorString();
        reply->setProperty("sslErrors", texts);
    });
}

QString QWirebenchConnection::failure(QNetworkReply* reply)
{
    const QStringList ssl = reply->property("sslErrors").toStringList();
    if (ssl.isEmpty())
        return reply->errorString();
    return reply->errorString() + QStringLiteral(": ") + ssl.join(QStringLiteral("; "));
}

WirebenchReply::Received QWirebenchConnection::post(
    const QString& pathAndQuery, const QByteArray& body, const QByteArray& contentType, bool json)
{
    WirebenchReply::Received received;
    if (!m_network)
        return received;
    QNetworkRequest request(urlFor(pathAndQuery));
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    if (contentType.isEmpty())
        request.setRawHeader("Accept", json ? "application/json" : "application/xml; charset=utf-8");
    else
        request.setRawHeader("Content-Type", contentType);
    QNetworkReply* reply = m_network->post(request, body);
    // The network layer stops reading the body once this much waits for the window.
    boundReadBuffer(reply, WirebenchReply::ReadBufferBytes);
    keepSslErrors(reply);
    if (!waitFor(reply, &received))
        return WirebenchReply::Received();
    // The body is never unpacked, so its announced length is that of what was read.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        received.expected = length.toLongLong();
    if (received.stopped && received.expected > received.size)
        received.size = received.expected;
    // A refused login is reported here, once. The reading's own end at its bound is said by the
    // reply box.
    if (reply->error() == QNetworkReply::AuthenticationRequiredError && reply->property("retryCount").toInt() > 0)
        m_fail(QStringLiteral("authorization failed !"));
    else if (reply->error() != QNetworkReply::NoError && !received.stopped)
        m_fail(failure(reply));
    received.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return received;
}

void QWirebenchConnection::authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (!reply || !authenticator)
        return;
    // The login once a request: a server that refused it refuses it again, and each refusal counts
    // towards its login throttle. The refusal is said once the reply ends.
    const int retry = reply->property("retryCount").toInt();
    if (retry >= AuthenticationOffers)
        return;
    authenticator->setUser(m_form.loginLineEdit->text());
    authenticator->setPassword(m_form.passwordLineEdit->text());
    reply->setProperty("retryCount", retry + 1);
}
