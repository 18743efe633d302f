#include "qwirebenchmonitor.h"

#include "qnetworkreadbound.h"
#include "qwirebenchconnection.h"
#include "qwirebenchform.h"
#include "qwirebenchreply.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextCodec>
#include <QtCore/QTextDecoder>
#include <QtGui/QTextCursor>

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <cstring>

QWirebenchMonitor::QWirebenchMonitor(const QWirebenchForm& form, QWirebenchConnection* connection, QObject* parent)
    : QObject(parent)
    , m_form(form)
    , m_connection(connection)
{
}

QWirebenchMonitor::~QWirebenchMonitor() = default;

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
    // What the network layer may hold unread; it reads ahead all the same, so the bound that holds is
    // the lines' own, whose bytes past it are dropped as fast as they come.
    boundReadBuffer(reply, WirebenchReply::ReadBufferBytes);
    QWirebenchConnection::keepSslErrors(reply);
    m_decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
    m_lineBytes = 0;
    m_dropped = 0;
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &QWirebenchMonitor::read);
    connect(reply, &QNetworkReply::finished, this, &QWirebenchMonitor::showStatus);
}

void QWirebenchMonitor::read()
{
    if (!m_reply)
        return;
    // The document ends with the line being received: what arrives goes on in it, and a newline
    // opens the next paragraph.
    QString text;
    char part[64 * 1024];
    qint64 read = 0;
    while ((read = m_reply->read(part, sizeof part)) > 0)
        text += take(part, read);
    append(text);
}

void QWirebenchMonitor::append(const QString& text)
{
    if (text.isEmpty())
        return;
    QTextCursor end(m_form.monitorTextEdit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

QString QWirebenchMonitor::take(const char* data, qint64 size)
{
    QString text;
    for (const char* at = data; at < data + size;) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', data + size - at));
        const char* stop = newline ? newline : data + size;
        qint64 length = stop - at;
        const qint64 room = QWirebenchForm::MonitorLineBytes - m_lineBytes;
        qint64 shown = qMin(length, qMax<qint64>(0, room));
        // A cut at the start of a character: its other bytes would show as a wrong one.
        if (shown < length)
            while (shown > 0 && (static_cast<unsigned char>(at[shown]) & 0xC0) == 0x80)
                --shown;
        if (shown > 0)
            text += m_decoder->toUnicode(at, static_cast<int>(shown));
        m_lineBytes += shown;
        if (shown < length) {
            m_dropped += length - shown;
            m_lineBytes = QWirebenchForm::MonitorLineBytes;
        }
        if (newline)
            text += endOfLine();
        at = newline ? newline + 1 : stop;
    }
    return text;
}

QString QWirebenchMonitor::endOfLine()
{
    QString text;
    if (m_dropped > 0)
        text = QLatin1Char(' ')
            + QCoreApplication::translate("QTestCoreHttp", "... (%1 bytes more in this line)").arg(m_dropped);
    m_lineBytes = 0;
    m_dropped = 0;
    return text + QLatin1Char('\n');
}

void QWirebenchMonitor::showStatus()
{
    if (!m_reply)
        return;
    // The stream's last bytes, and the count of a cut line it ended in.
    read();
    if (m_dropped > 0)
        append(endOfLine().chopped(1));
    // A stream that never got a status (a refused certificate, a refused connection) says why.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = status == 0 && m_reply->error() != QNetworkReply::NoError
        ? QWirebenchConnection::failure(m_reply)
        : m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    m_form.msgStatusLineEdit->setText(QStringLiteral("%1 %2").arg(status).arg(reason));
}
