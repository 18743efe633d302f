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

#include <algorithm>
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
    // What the network layer holds unread; a line's bytes past its bound are dropped as they come.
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
    // opens the next paragraph. A read is at most the reply's read buffer.
    const QByteArray bytes = m_reply->readAll();
    const char* data = bytes.constData();
    qint64 size = bytes.size();
    // The view keeps MonitorParagraphs paragraphs: lines it would drop at once are only counted,
    // never laid out, so that a flood of short lines costs what a flood of long ones does.
    const qint64 newlines = std::count(data, data + size, '\n');
    if (newlines > QWirebenchForm::MonitorParagraphs) {
        for (qint64 skip = newlines - QWirebenchForm::MonitorParagraphs; skip > 0; --skip) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(size)));
            size -= newline + 1 - data;
            data = newline + 1;
        }
        // The line being received ended among them, with its cut and any character split.
        m_lineBytes = 0;
        m_dropped = 0;
        m_decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
    }
    append(take(data, size));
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
    // One that failed after its status (cut short) says that too.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = m_reply->error() != QNetworkReply::NoError;
    QString reason = status == 0 && failed ? QWirebenchConnection::failure(m_reply)
                                           : m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (status > 0 && status < 400 && failed)
        reason += QStringLiteral(" (%1)").arg(QWirebenchConnection::failure(m_reply));
    m_form.msgStatusLineEdit->setText(QStringLiteral("%1 %2").arg(status).arg(reason));
}
