#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>

namespace rtsp {

// One RTSP request or response, and the incremental reader of an RTSP TCP stream that may also
// carry interleaved "$" binary frames (RTP over TCP).
struct RtspMessage
{
    bool isResponse = false;
    int statusCode = 0;
    QByteArray reason;
    QByteArray method;
    QByteArray uri;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First value of a header, names compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
    int cseq() const;
    // The "Session" header without its parameters, and its "timeout" in seconds (0 when absent).
    QByteArray sessionId() const;
    int sessionTimeout() const;
};

// The parts of a Transport header that the client needs.
struct RtspTransport
{
    bool tcp = false;
    bool multicast = false;
    int interleaved[2] = { -1, -1 };
    int clientPort[2] = { 0, 0 };
    int serverPort[2] = { 0, 0 };
    int port[2] = { 0, 0 }; // multicast ports
    QByteArray destination;
    QByteArray source;
    int ttl = 0;
    quint32 ssrc = 0;

    static RtspTransport parse(const QByteArray& value);
};

class RtspParser
{
public:
    enum Result { NeedMore, Message, Interleaved, Error };
    static constexpr int MaxHeaderBytes = 64 * 1024;
    static constexpr int MaxBodyBytes = 4 * 1024 * 1024;

    void append(const char* data, int size) { m_buffer.append(data, size); }
    void append(const QByteArray& data) { m_buffer.append(data); }
    // Takes the next complete item off the buffer. After Error the parser stays in error.
    Result next(RtspMessage* message, int* channel, QByteArray* payload);
    QByteArray errorText() const { return m_error; }
    int buffered() const { return m_buffer.size(); }

    // Parses one complete message (header section and body) in one go.
    static bool parseMessage(const QByteArray& text, RtspMessage* message, QByteArray* error);

private:
    QByteArray m_buffer;
    QByteArray m_error;
};

} // namespace rtsp
