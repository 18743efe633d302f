#pragma once

#include <QtCore/QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>

namespace freeport_detail {

// Whether port of 127.0.0.1 could be bound at this moment (0: the kernel's choice); the port bound.
inline quint16 bindable(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    quint16 bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        bound = ntohs(a.sin_port);
    ::close(fd);
    return bound;
}

// Claims port for this test run: the first test to claim it leaves a mark in the run's temporary
// folder (./test.sh gives each run its own), so two tests started side by side are never handed
// the same port while neither program listens on it yet (two roads' programs once took one HTTP
// port, and one of them could not listen). A folder that takes no marks claims every port.
inline bool claimed(quint16 port)
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/hux-test-ports";
        ::mkdir(f.c_str(), 0700);
        return f;
    }();
    const std::string mark = folder + "/" + std::to_string(port);
    const int fd = ::open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno != EEXIST;
    ::close(fd);
    return true;
}

} // namespace freeport_detail

// A TCP port of 127.0.0.1 nobody listens on at the moment of the call and no other test of the run
// was handed; 0 when none could be had.
// It is taken below the kernel's ephemeral range (32768 and up here): a port from that range, free
// when asked, could become the local end of another program's outgoing connection before the
// program under test listened on it, which then failed to listen (seen with every road at once).
inline quint16 freeLoopbackPort()
{
    static std::atomic<unsigned> calls { 0 };
    std::mt19937 pick(unsigned(::getpid()) * 2654435761u + calls.fetch_add(1) * 40503u
        + unsigned(std::random_device {}()));
    std::uniform_int_distribution<int> range(10000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const quint16 port = quint16(range(pick));
        if (freeport_detail::claimed(port) && freeport_detail::bindable(port) == port)
            return port;
    }
    return freeport_detail::bindable(0);
}
