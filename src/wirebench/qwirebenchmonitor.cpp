#include "qwirebenchmonitor.h"

#include "qwirebenchconnection.h"
#include "qwirebenchform.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

QWirebenchMonitor::QWirebenchMonitor(const QWirebenchForm& form, QWirebenchConnection* connection, QObject* parent)
    : QObject(parent)
    , m_form(form)
    , m_connection(connection)
{
}

void QWirebenchMonitor::start()
{
    if (!m_connection->network())
        return;
    m_form.monitorTextEdit->clear();
    m_form.msgStatusLineEdit->clear();
    // The stream follows the HTTPS box as the commands do: the login never travels in the clear
    // when TLS was asked for.
    const QUrl url = m_connection->urlFor(m_form.msgUriLineEdit->text());
    if (m_reply) {
        QNetworkReply* previous = m_reply;
        m_reply = nullptr;
        previous->disconnect(this);
        previous->close();
        previous->deleteLater();
    }
    QNetworkReply* reply = m_connection->network()->get(QNetworkRequest(url));
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &QWirebenchMonitor::read);
    connect(reply, &QNetworkReply::finished, this, &QWirebenchMonitor::showStatus);
}

void QWirebenchMonitor::read()
{
    if (!m_reply)
        return;
    m_form.monitorTextEdit->appendPlainText(QString::fromUtf8(m_reply->readAll()));
}

void QWirebenchMonitor::showStatus()
{
    if (!m_reply)
        return;
    m_form.msgStatusLineEdit->setText(
        QStringLiteral("%1 %2")
            .arg(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
            .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}
