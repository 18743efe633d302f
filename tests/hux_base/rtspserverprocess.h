// GStreamer's RTSP test server (tests/support/rtsptestserver.py) under Debian's python3, on a
// free port, for the GUI tests that watch RTSP cameras.
#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kPython = "/usr/bin/python3";

inline quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool serverAvailable()
{
    if (!QFileInfo::exists(QString::fromLatin1(kPython)))
        return false;
    QProcess check;
    check.start(QString::fromLatin1(kPython), { QStringLiteral(RTSP_SERVER_SCRIPT), "--check" });
    // Bounded: a GStreamer stuck while it scans its plugins must fail the test, not hold it.
    if (!check.waitForFinished(60000)) {
        check.kill();
        check.waitForFinished(10000);
        return false;
    }
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

// The GStreamer server on a free port; start waits for its "READY".
class RtspServerProcess
{
public:
    ~RtspServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool start(const QStringList& options = {})
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            m_process.start(QString::fromLatin1(kPython),
                QStringList { QStringLiteral(RTSP_SERVER_SCRIPT), QString::number(m_port) } + options);
            if (!m_process.waitForStarted(10000))
                return false;
            QByteArray output;
            QDeadlineTimer deadline(20000);
            while (!output.contains("READY") && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
                m_process.waitForReadyRead(100);
                output += m_process.readAllStandardOutput();
            }
            if (output.contains("READY"))
                return true;
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        return false;
    }
    quint16 port() const { return m_port; }

private:
    quint16 m_port = 0;
    QProcess m_process;
};

} // namespace
