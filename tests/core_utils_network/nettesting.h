#pragma once

#include "ifcmdsocket.h"
#include "qnetworkscheduler.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <boost/asio/executor_work_guard.hpp>

#include <chrono>
#include <functional>

// The network thread of a test: the test's own thread runs the I/O service between checks.
struct QNetTestLoop
{
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard { io.get_executor() };
    QNetworkScheduler scheduler { io };

    ~QNetTestLoop()
    {
        scheduler.clear();
        guard.reset();
        io.restart();
        io.poll();
    }

    // Runs the loop until the condition holds; false after the deadline.
    bool waitFor(const std::function<bool()>& condition, int deadlineMsec = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > deadlineMsec)
                return false;
            io.run_for(std::chrono::milliseconds(2));
            QCoreApplication::processEvents();
        }
        return true;
    }
    // Runs the loop for a while, to show that something does not happen.
    void spin(int msec)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < msec) {
            io.run_for(std::chrono::milliseconds(2));
            QCoreApplication::processEvents();
        }
    }
};

struct QNetFrame
{
    quint32 socketId;
    quint32 kind;
    QByteArray data;
    bool hadPointer;
};

// Records what message sockets and servers report.
class QMsgRecorder : public IfMsgSocketObserver, public IfMsgSocketSendObserver, public IfMsgServerObserver
{
public:
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override
    {
        frames.append({ socketId, kind, QByteArray(data, int(size)), data != nullptr });
        if (onData)
            onData(socketId, kind);
    }
    void stateChanged(quint32 socketId, int state) override { states.append({ socketId, state }); }
    void sendBufferFull(quint32 socketId) override { full.append(socketId); }
    void sendBufferEmpty(quint32 socketId) override { empty.append(socketId); }
    void newConnection(quint32 serverId, IfMsgSocket* socket) override
    {
        Q_UNUSED(serverId);
        accepted.append(QIfPtr<IfMsgSocket>(socket));
    }

    bool hasState(quint32 socketId, int state) const
    {
        for (const auto& s : states)
            if (s.first == socketId && s.second == state)
                return true;
        return false;
    }

    QVector<QNetFrame> frames;
    QVector<QPair<quint32, int>> states;
    QVector<quint32> full;
    QVector<quint32> empty;
    QVector<QIfPtr<IfMsgSocket>> accepted;
    std::function<void(quint32, quint32)> onData;
};

inline QByteArray qFrameHeader(quint32 kind, quint32 size)
{
    QByteArray h(8, '\0');
    for (int k = 0; k < 4; ++k) {
        h[k] = char(kind >> (8 * k));
        h[4 + k] = char(size >> (8 * k));
    }
    return h;
}

// An independent peer of the frame format in Debian's python: it connects to 127.0.0.1:port, sends
// the frames (7, "hello"), (8, empty) and (thirdKind, "abc"), then reads `replies` frames and prints
// them as "kind size hex" joined by ";".
inline void qStartPythonFramePeer(QProcess* python, quint16 port, quint32 thirdKind, int replies)
{
    static const char* const script = R"(
import socket, struct, sys
port, third, replies = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
s = socket.create_connection(('127.0.0.1', port))
s.sendall(struct.pack('<II', 7, 5) + b'hello' + struct.pack('<II', 8, 0) + struct.pack('<II', third, 3) + b'abc')
def recv(n):
    b = b''
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c:
            sys.exit(3)
        b += c
    return b
out = []
for _ in range(replies):
    k, n = struct.unpack('<II', recv(8))
    out.append(('%d %d %s' % (k, n, recv(n).hex())).strip())
print(';'.join(out))
)";
    python->start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QLatin1String(script), QString::number(port), QString::number(thirdKind),
            QString::number(replies) });
}
