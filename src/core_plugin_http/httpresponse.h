#pragma once

// One HTTP/1.1 response on a connection's socket: status line and headers once, then the body in one
// or more parts.
//
// What request handlers may rely on: framing follows the first write(). With neither "Content-Length"
// nor "Transfer-Encoding" set, stream mode off and "Connection" not "close"/"Close", a first write that
// is the last part gets "Content-Length", any other first write "Transfer-Encoding: chunked". With
// stream mode on (or "Connection: close") and no "Content-Length" the body goes out raw and the last
// part disconnects the socket. Headers go out sorted by name in byte order; setting a name again
// replaces its value. Nothing is collected here: every write goes straight into the socket's buffer.
// A slow client shows in bytesToWrite() (bytes still waiting in the socket); the drain handler runs on
// the connection's thread whenever the socket has handed bytes to the network, so a streaming handler
// can hold parts back above its own limit and resume from there. The connection writes an empty last
// part when a handler finishes without one. Everything runs on the connection's thread; no locking.

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QMap>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class HttpClientLog;
class IfApp;

class HttpResponse
{
public:
    // The socket is not owned; a QAbstractSocket is disconnected from its host where the framing asks
    // for it, any other device is closed.
    HttpResponse(int number, IfApp* app, QIODevice* socket);
    ~HttpResponse();

    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    void setStatus(int code, const QByteArray& text);
    int statusCode() const { return m_statusCode; }
    QByteArray statusText() const { return m_statusText; }

    // Only before the headers went out; later a failed check without effect.
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const { return m_headers.value(name); }
    bool hasHeader(const QByteArray& name) const { return m_headers.contains(name); }

    // Body without automatic framing; set before the first write.
    void setStreamMode(bool on) { m_streamMode = on; }
    bool streamMode() const { return m_streamMode; }

    // A part of the body; false when the socket did not take all of it. After the last part a
    // failed check.
    bool write(const QByteArray& data, bool lastPart = false);
    bool hasSentHeaders() const { return m_sentHeaders; }
    bool hasSentLastPart() const { return m_sentLastPart; }

    bool writeHeaders();
    bool writeToSocket(const QByteArray& data);

    // Bytes handed to the socket that it has not sent yet; 0 without a socket.
    qint64 bytesToWrite() const;
    // Runs after the socket has sent bytes; replaces an earlier handler, an empty one removes it.
    void setDrainHandler(std::function<void()> handler);

    int number() const { return m_number; }
    // Information entry with the source "Http%1 res", counted to the client (HttpClientLog).
    void log(const QString& text) const;
    void setClientLog(HttpClientLog* count, const QString& client)
    {
        m_clientLog = count;
        m_client = client;
    }

private:
    QMap<QByteArray, QByteArray> m_headers;
    QPointer<QIODevice> m_socket;
    int m_statusCode = 200;
    QByteArray m_statusText = "OK";
    bool m_sentHeaders = false;
    bool m_sentLastPart = false;
    bool m_streamMode = false;
    IfApp* m_app;
    int m_number;
    HttpClientLog* m_clientLog = nullptr;
    QString m_client;
    std::function<void()> m_drainHandler;
    QMetaObject::Connection m_drainConnection;
};
