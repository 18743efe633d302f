#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

// A file whose reader is held: a named pipe that a thread of its own opens for writing, fills with
// the first bytes and keeps open, so that a decoder reading it has begun and cannot finish, until
// close lets it see the end of the file. The end is also what a reader still blocked in a read needs
// to stop.
class HeldFifo
{
public:
    HeldFifo(const QString& path, const QByteArray& first)
        : m_path(path)
    {
        m_made = ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this, first] {
            // A reader that goes early makes the write fail, not end the process.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            // Blocks until the reader opens its end.
            const int fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            qint64 done = 0;
            while (done < first.size()) {
                const ssize_t n = ::write(fd, first.constData() + done, size_t(first.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            m_written.store(true);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this] { return m_closing; });
            ::close(fd);
        });
    }
    ~HeldFifo()
    {
        close();
        if (m_writer.joinable()) {
            // A reader that never came: its open is what the writer still waits in.
            if (!m_written.load()) {
                const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                m_writer.join();
                if (fd >= 0)
                    ::close(fd);
            } else {
                m_writer.join();
            }
        }
        ::unlink(m_path.toLocal8Bit().constData());
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    bool isMade() const { return m_made; }
    // The reader has opened the pipe and the first bytes are in it.
    bool isHeld() const { return m_written.load(); }
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_condition.notify_all();
    }

private:
    QString m_path;
    bool m_made = false;
    std::thread m_writer;
    std::atomic<bool> m_written { false };
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_closing = false;
};
