#include "huxsignals.h"

#include <QtCore/QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace huxsignals {

namespace {
int g_pipe[2] = { -1, -1 };

void onQuitSignal(int) { post(QuitByte); }
} // namespace

bool install()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

void post(char byte)
{
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
}

void watch(QObject* owner, std::function<void(const QByteArray& bytes)> received)
{
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [received = std::move(received)] {
        QByteArray bytes;
        char byte = 0;
        while (::read(g_pipe[0], &byte, 1) > 0)
            bytes.append(byte);
        if (!bytes.isEmpty())
            received(bytes);
    });
}

} // namespace huxsignals
