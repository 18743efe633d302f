#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// A server of blocking sockets on its own thread, one connection at a time: it sends as fast as the
// peer takes, so what the peer does not read waits in the kernel, or in the peer's own buffers.
class BlockingHttpServer
{
public:
    // Answers one request on fd; returns when done or when the peer went.
    using Handler = std::function<void(int fd, const std::string& request)>;

    explicit BlockingHttpServer(Handler handler)
        : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 8) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~BlockingHttpServer()
    {
        stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    unsigned short port() const { return m_port; }

    // Sends all of data; false once the peer went or the test ends.
    bool send(int fd, const std::string& data)
    {
        size_t done = 0;
        while (done < data.size() && !stop) {
            const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
            sent += n;
        }
        return done == data.size();
    }

    std::atomic<bool> stop { false };
    std::atomic<long long> sent { 0 };

private:
    // The request's Content-Length, 0 without one; bounded, as a test's requests are small.
    static size_t contentLength(std::string head)
    {
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = head.find("\r\ncontent-length:");
        if (at == std::string::npos)
            return 0;
        return std::min<size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10), 1 << 20);
    }
    void run()
    {
        while (!stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            // A peer that went away ends a blocked send at once; a test that ends, within a second.
            timeval timeout { 1, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const size_t headEnd = request.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                ::close(fd);
                continue;
            }
            // The body is read too: a socket closed over unread bytes is reset, and the reset
            // throws away what the peer had not read yet of the answer.
            const size_t bodyEnd = headEnd + 4 + contentLength(request.substr(0, headEnd));
            while (request.size() < bodyEnd) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            m_handler(fd, request);
            ::close(fd);
        }
    }

    Handler m_handler;
    int m_listen = -1;
    unsigned short m_port = 0;
    std::thread m_thread;
};
