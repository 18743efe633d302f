#pragma once

#include "freeport.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace rtsptesting {

// A TCP port on 127.0.0.1 that nobody listens on at the moment of the call.
inline quint16 freePort() { return freeLoopbackPort(); }

inline bool portOpen(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Runs step (the test's share of the work, e.g. the main-thread tasks) until the condition holds
// or the deadline has passed; polls other threads' progress every few milliseconds.
inline bool waitFor(
    const std::function<bool()>& condition, const std::function<void()>& step = {}, int timeoutMsec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(timeoutMsec);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace rtsptesting
