#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <memory>

// Reads the HTTP/1.1 answer to one request from its bytes as they arrive, with every part bounded:
// the status line and headers together (MaxHeadBytes), each chunk's size line and the trailers
// (the same), the body only as far as the caller has room for it. Bytes beyond that room wait in
// the reader, which then takes no more until the room is given. An answer that breaks the rules,
// or ends before it is whole, fails with its reason.
class QHttpAnswerReader
{
public:
    static constexpr int MaxHeadBytes = 64 * 1024;
    // Interim answers (100 Continue and the like) skipped before the answer itself; more fail.
    static constexpr int MaxInterimAnswers = 16;

    enum class State
    {
        NeedBytes, // give more bytes (add)
        NeedRoom, // the body has bytes waiting for room
        Done,
        Failed
    };

    QHttpAnswerReader();
    ~QHttpAnswerReader();

    // Whether add takes more: false once the reader holds MaxHeadBytes unread, or has ended.
    bool wantsBytes() const;
    void add(const char* data, qint64 size);
    // Parses what was added; up to room bytes of the body are appended to body.
    State read(QByteArray* body, qint64 room);
    // The connection ended: an answer whose end is that of the connection is done, any other fails.
    State end();

    State state() const { return m_state; }
    bool hasHead() const { return m_head; }
    QString error() const { return m_error; }
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    // The announced length of the body, -1 without one (chunked, or to the connection's end).
    qint64 contentLength() const { return m_contentLength; }

private:
    struct Parser;
    void fail(const QString& reason);
    void takeHead();

    std::unique_ptr<Parser> m_parser;
    QByteArray m_pending;
    State m_state = State::NeedBytes;
    bool m_head = false;
    int m_interim = 0;
    QString m_error;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_contentLength = -1;
};
