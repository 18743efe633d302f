#include "httpresponse.h"

#include "httpclientlog.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "qassert.h"

#include <QtNetwork/QAbstractSocket>

HttpResponse::HttpResponse(int number, IfApp* app, QIODevice* socket)
    : m_socket(socket)
    , m_app(app)
    , m_number(number)
{
}

HttpResponse::~HttpResponse() { QObject::disconnect(m_drainConnection); }

void HttpResponse::setStatus(int code, const QByteArray& text)
{
    m_statusCode = code;
    m_statusText = text;
    log(QString("HTTP/1.1 %1 %2").arg(code).arg(QString::fromLatin1(text)));
}

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value)
{
    if (!Q_ASSERTL(!m_sentHeaders))
        return;
    m_headers.insert(name, value);
}

bool HttpResponse::write(const QByteArray& data, bool lastPart)
{
    if (!Q_ASSERTL(!m_sentLastPart))
        return false;
    bool ok = true;
    if (!m_sentHeaders) {
        const QByteArray connection = m_headers.value("Connection");
        if (!m_headers.contains("Content-Length") && !m_headers.contains("Transfer-Encoding") && !m_streamMode
            && connection != "close" && connection != "Close") {
            if (lastPart)
                m_headers.insert("Content-Length", QByteArray::number(data.size()));
            else
                m_headers.insert("Transfer-Encoding", "chunked");
        }
        ok = writeHeaders();
    }
    const QByteArray encoding = m_headers.value("Transfer-Encoding");
    const bool chunked = encoding == "chunked" || encoding == "Chunked";
    if (chunked) {
        if (!data.isEmpty()) {
            ok = writeToSocket(QByteArray::number(data.size(), 16) + "\r\n") && ok;
            ok = writeToSocket(data) && ok;
            ok = writeToSocket("\r\n") && ok;
        }
    } else if (!data.isEmpty()) {
        ok = writeToSocket(data) && ok;
    }
    if (lastPart) {
        if (chunked) {
            ok = writeToSocket("0\r\n\r\n") && ok;
        } else if (!m_headers.contains("Content-Length") && m_socket) {
            // The end of the connection ends a body without length.
            if (QAbstractSocket* socket = qobject_cast<QAbstractSocket*>(m_socket.data()))
                socket->disconnectFromHost();
            else
                m_socket->close();
        }
        m_sentLastPart = true;
    }
    return ok;
}

bool HttpResponse::writeHeaders()
{
    if (!Q_ASSERTL(!m_sentHeaders))
        return false;
    QByteArray block = "HTTP/1.1 " + QByteArray::number(m_statusCode) + ' ' + m_statusText + "\r\n";
    for (auto it = m_headers.constBegin(); it != m_headers.constEnd(); ++it)
        block += it.key() + ": " + it.value() + "\r\n";
    block += "\r\n";
    m_sentHeaders = true;
    return writeToSocket(block);
}

bool HttpResponse::writeToSocket(const QByteArray& data)
{
    const qint64 taken = m_socket && m_socket->isOpen() ? m_socket->write(data) : -1;
    if (taken != data.size()) {
        log("writeToSocket error !");
        if (taken < 0)
            return false;
        Q_ASSERTL(taken == data.size());
        return false;
    }
    return true;
}

qint64 HttpResponse::bytesToWrite() const { return m_socket ? m_socket->bytesToWrite() : 0; }

void HttpResponse::setDrainHandler(std::function<void()> handler)
{
    QObject::disconnect(m_drainConnection);
    m_drainHandler = std::move(handler);
    if (m_drainHandler && m_socket) {
        m_drainConnection
            = QObject::connect(m_socket.data(), &QIODevice::bytesWritten, m_socket.data(), [this] {
                  if (m_drainHandler)
                      m_drainHandler();
              });
    }
}

void HttpResponse::log(const QString& text) const
{
    if (m_app)
        HttpClientLog::info(
            m_clientLog, m_app->log(), m_client, text, QString("Http%1 res").arg(m_number), "Core");
}
