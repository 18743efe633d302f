#pragma once

// The answers a hostile HTTP server on 127.0.0.1 gives, one table for every client of a peer's HTTP
// answer: a body without end, headers without end, one header line without end, a packed body that
// unpacks to 256 MiB, a drip of header bytes, a drip of body bytes, and an answer cut short. The server answers the
// requests a test marks hostile so, and every other one plainly, so that a client's next request
// shows whether it still gets through.

#include "blockinghttpserver.h"

#include <QtCore/QTimer>

#include <poll.h>
#include <zlib.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HOSTILE_HTTP_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTILE_HTTP_SANITIZER_HEAP 1
#endif
#ifdef HOSTILE_HTTP_SANITIZER_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace hostilehttp {

enum class Answer
{
    EndlessBody,
    EndlessHeaders,
    EndlessHeaderLine,
    GzipBomb,
    SlowDrip,
    SlowBody,
    CutAnswer
};

struct Case
{
    const char* name;
    Answer answer;
};

inline const std::vector<Case>& cases()
{
    static const std::vector<Case> all { { "EndlessBody", Answer::EndlessBody },
        { "EndlessHeaders", Answer::EndlessHeaders }, { "EndlessHeaderLine", Answer::EndlessHeaderLine },
        { "GzipBomb", Answer::GzipBomb }, { "SlowDrip", Answer::SlowDrip }, { "SlowBody", Answer::SlowBody },
        { "CutAnswer", Answer::CutAnswer } };
    return all;
}

constexpr long long kBombBytes = 256LL * 1024 * 1024;

// The heap in use now: the sanitizers' count leaves out what their quarantine holds back.
inline long long heapInUse()
{
#ifdef HOSTILE_HTTP_SANITIZER_HEAP
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The largest growth of the heap over its value at construction, sampled every 5 ms by a timer of
// the loop the test turns, and at each look.
class HeapGrowth
{
public:
    HeapGrowth()
        : m_start(heapInUse())
        , m_peak(m_start)
    {
        QObject::connect(&m_sampler, &QTimer::timeout, [this] { sample(); });
        m_sampler.start(5);
    }
    long long bytes()
    {
        sample();
        return m_peak - m_start;
    }
    void stop() { m_sampler.stop(); }

private:
    void sample() { m_peak = std::max(m_peak, heapInUse()); }

    QTimer m_sampler;
    const long long m_start;
    long long m_peak;
};

// A test's row of its expectations for an answer: the one whose answer it is, null without one.
template <class Row, size_t N> const Row* rowOf(const Row (&rows)[N], Answer answer)
{
    const Row* found = std::find_if(rows, rows + N, [&](const Row& row) { return row.answer == answer; });
    return found == rows + N ? nullptr : found;
}

// gzip of {"a":" + kBombBytes zeros + "}, made once.
inline const std::string& gzipBomb()
{
    static const std::string packed = [] {
        std::string out;
        z_stream stream {};
        if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return out;
        std::vector<unsigned char> zeros(1 << 20, '0');
        std::vector<unsigned char> part(1 << 16);
        const auto put = [&](const unsigned char* data, size_t size, int flush) {
            stream.next_in = const_cast<unsigned char*>(data);
            stream.avail_in = static_cast<uInt>(size);
            do {
                stream.next_out = part.data();
                stream.avail_out = static_cast<uInt>(part.size());
                deflate(&stream, flush);
                out.append(reinterpret_cast<const char*>(part.data()), part.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        };
        const std::string open = "{\"a\":\"";
        put(reinterpret_cast<const unsigned char*>(open.data()), open.size(), Z_NO_FLUSH);
        for (long long left = kBombBytes; left > 0; left -= static_cast<long long>(zeros.size()))
            put(zeros.data(), zeros.size(), Z_NO_FLUSH);
        const std::string close = "\"}";
        put(reinterpret_cast<const unsigned char*>(close.data()), close.size(), Z_FINISH);
        deflateEnd(&stream);
        return out;
    }();
    return packed;
}

// A server of the BlockingHttpServer kind: requests that hostile() marks get the answer, the others
// plain()'s. ended counts the connections it is done with.
class Server
{
public:
    using Plain = std::function<std::string(const std::string& request)>;

    Server(Answer answer, std::function<bool(const std::string&)> hostile, Plain plain)
        : m_answer(prepared(answer))
        , m_hostile(std::move(hostile))
        , m_plain(std::move(plain))
        , m_server([this](int fd, const std::string& request) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            if (m_hostile(request)) {
                ++hostileStarted;
                serve(fd);
            } else {
                m_server.send(fd, m_plain(request));
            }
            ++ended;
        })
    {
    }
    unsigned short port() const { return m_server.port(); }
    long long sent() const { return m_server.sent; }
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // A plain answer of 200 with body.
    static std::string ok(const std::string& type, const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
    }

    std::atomic<int> ended { 0 };
    std::atomic<int> hostileStarted { 0 };

private:
    // The bomb is packed before a test measures its heap, not while the client waits.
    static Answer prepared(Answer answer)
    {
        if (answer == Answer::GzipBomb)
            gzipBomb();
        return answer;
    }
    // True once the peer closed (or the test ends) within msec.
    bool peerGone(int fd, int msec)
    {
        pollfd watched { fd, POLLIN, 0 };
        if (m_server.stop)
            return true;
        if (::poll(&watched, 1, msec) <= 0)
            return false;
        char byte;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    void serve(int fd)
    {
        BlockingHttpServer& s = m_server;
        switch (m_answer) {
        case Answer::EndlessBody: {
            const std::string chunk = "10000\r\n" + std::string(64 * 1024, 'x') + "\r\n";
            if (!s.send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            while (s.send(fd, chunk)) {
            }
            return;
        }
        case Answer::EndlessHeaders: {
            std::string lines;
            for (int i = 0; i < 64; ++i)
                lines += "X-Fn: " + std::string(1000, 'h') + "\r\n";
            if (!s.send(fd, "HTTP/1.1 200 OK\r\n"))
                return;
            while (s.send(fd, lines)) {
            }
            return;
        }
        case Answer::EndlessHeaderLine: {
            const std::string part(64 * 1024, 'h');
            if (!s.send(fd, "HTTP/1.1 200 OK\r\nX-Fn: "))
                return;
            while (s.send(fd, part)) {
            }
            return;
        }
        case Answer::GzipBomb: {
            const std::string& body = gzipBomb();
            s.send(fd,
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            return;
        }
        case Answer::SlowDrip:
            // A byte of a header every 20 ms until the peer goes: never a whole head.
            if (!s.send(fd, "HTTP/1.1 200 OK\r\nX-Drip: "))
                return;
            while (!peerGone(fd, 20) && s.send(fd, "d")) {
            }
            return;
        case Answer::SlowBody:
            // A byte of the body every 20 ms: each restarts a time-out that counts from the last byte.
            if (!s.send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            while (!peerGone(fd, 20) && s.send(fd, "1\r\nd\r\n")) {
            }
            return;
        case Answer::CutAnswer:
            s.send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\nConnection: "
                       "close\r\n\r\n{\"a\": [1, 2");
            return;
        }
    }

    const Answer m_answer;
    const std::function<bool(const std::string&)> m_hostile;
    const Plain m_plain;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    BlockingHttpServer m_server;
};

} // namespace hostilehttp
