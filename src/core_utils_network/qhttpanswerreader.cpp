#include "qhttpanswerreader.h"

#include <QtCore/QCoreApplication>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

#include <functional>
#include <limits>

namespace http = boost::beast::http;

struct QHttpAnswerReader::Parser
{
    Parser()
    {
        parser.header_limit(MaxHeadBytes);
        // The caller bounds the body by the room it gives. Not boost::none: Boost 1.74 compares a
        // Content-Length with the empty limit and refuses every one.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        parser.on_chunk_header(chunkHeader);
    }
    http::response_parser<http::buffer_body> parser;
    // Of the chunk being read, the bytes still to come: none between chunks.
    std::uint64_t chunkLeft = 0;
    std::function<void(std::uint64_t, boost::beast::string_view, boost::beast::error_code&)> chunkHeader
        = [this](std::uint64_t size, boost::beast::string_view, boost::beast::error_code&) { chunkLeft = size; };
};

namespace {

QString answerText(const char* text) { return QCoreApplication::translate("QHttpAnswerReader", text); }

} // namespace

QHttpAnswerReader::QHttpAnswerReader()
    : m_parser(std::make_unique<Parser>())
{
}

QHttpAnswerReader::~QHttpAnswerReader() = default;

bool QHttpAnswerReader::wantsBytes() const
{
    return (m_state == State::NeedBytes || m_state == State::NeedRoom) && m_pending.size() < MaxHeadBytes;
}

void QHttpAnswerReader::add(const char* data, qint64 size)
{
    if (size > 0 && (m_state == State::NeedBytes || m_state == State::NeedRoom))
        m_pending.append(data, static_cast<int>(size));
}

void QHttpAnswerReader::fail(const QString& reason)
{
    m_state = State::Failed;
    m_error = reason;
    m_pending.clear();
    m_pending.squeeze();
}

void QHttpAnswerReader::takeHead()
{
    const auto& message = m_parser->parser.get();
    m_status = static_cast<int>(message.result_int());
    m_reason = QByteArray(message.reason().data(), static_cast<int>(message.reason().size()));
    m_headers.clear();
    for (const auto& field : message)
        m_headers.append({ QByteArray(field.name_string().data(), static_cast<int>(field.name_string().size())),
            QByteArray(field.value().data(), static_cast<int>(field.value().size())) });
    const boost::optional<std::uint64_t> length = m_parser->parser.content_length();
    m_contentLength = length && *length <= std::uint64_t(std::numeric_limits<qint64>::max()) ? qint64(*length) : -1;
}

QHttpAnswerReader::State QHttpAnswerReader::read(QByteArray* body, qint64 room)
{
    if (m_state == State::Done || m_state == State::Failed)
        return m_state;
    int offset = 0;
    qint64 left = room;
    m_state = State::NeedBytes;
    while (offset < m_pending.size()) {
        http::response_parser<http::buffer_body>& parser = m_parser->parser;
        boost::beast::error_code ec;
        char part[16 * 1024];
        qint64 given = 0;
        if (parser.is_header_done()) {
            if (left <= 0) {
                m_state = State::NeedRoom;
                break;
            }
            // Beast asserts that a chunked body's rest between chunks, once it resumes its last
            // chunk, holds at least "0\r\n\r\n": the rest of a whole answer always does.
            if (parser.chunked() && m_parser->chunkLeft == 0 && m_pending.size() - offset < 5)
                break;
            given = qMin<qint64>(left, sizeof part);
            parser.get().body().data = part;
            parser.get().body().size = static_cast<std::size_t>(given);
        }
        const std::size_t used = parser.put(
            boost::asio::buffer(m_pending.constData() + offset, static_cast<std::size_t>(m_pending.size() - offset)), ec);
        offset += static_cast<int>(used);
        qint64 made = 0;
        if (parser.is_header_done()) {
            made = given > 0 ? given - qint64(parser.get().body().size) : 0;
            if (made > 0) {
                body->append(part, static_cast<int>(made));
                left -= made;
                m_parser->chunkLeft -= qMin<std::uint64_t>(m_parser->chunkLeft, std::uint64_t(made));
            }
            parser.get().body().data = nullptr;
            parser.get().body().size = 0;
            if (!m_head && !ec) {
                const int status = static_cast<int>(parser.get().result_int());
                // An interim answer is followed by the answer itself, on a parser of its own.
                if (status >= 100 && status < 200 && status != 101) {
                    if (++m_interim > MaxInterimAnswers) {
                        fail(answerText("More than %1 interim answers").arg(MaxInterimAnswers));
                        return m_state;
                    }
                    m_parser = std::make_unique<Parser>();
                    continue;
                }
                m_head = true;
                takeHead();
            }
        }
        if (ec == http::error::need_more)
            break;
        if (ec == http::error::need_buffer) {
            if (used == 0 && made == 0)
                break;
            continue;
        }
        if (ec == http::error::header_limit) {
            fail(answerText("The status line and headers are longer than %1 bytes").arg(MaxHeadBytes));
            return m_state;
        }
        if (ec) {
            fail(answerText("The answer is not HTTP (%1)").arg(QString::fromStdString(ec.message())));
            return m_state;
        }
        if (parser.is_done()) {
            m_state = State::Done;
            break;
        }
        if (used == 0)
            break;
    }
    m_pending.remove(0, offset);
    if (m_state == State::Done) {
        m_pending.clear();
        m_pending.squeeze();
    } else if (m_state == State::NeedBytes && m_pending.size() >= MaxHeadBytes) {
        // A chunk's size line or the trailers without end: the head's own bound is Beast's.
        fail(answerText("A line of the answer is longer than %1 bytes").arg(MaxHeadBytes));
    }
    return m_state;
}

QHttpAnswerReader::State QHttpAnswerReader::end()
{
    if (m_state == State::Done || m_state == State::Failed)
        return m_state;
    // What is left was not enough for the part it starts; Beast's end of a stream wants a head.
    if (!m_pending.isEmpty() || !m_parser->parser.is_header_done()) {
        fail(m_head ? answerText("The connection ended before the answer did")
                    : answerText("The connection ended before the answer's headers did"));
        return m_state;
    }
    boost::beast::error_code ec;
    m_parser->parser.put_eof(ec);
    if (ec || !m_parser->parser.is_done()) {
        fail(m_head ? answerText("The connection ended before the answer did")
                    : answerText("The connection ended before the answer's headers did"));
        return m_state;
    }
    m_state = State::Done;
    return m_state;
}
