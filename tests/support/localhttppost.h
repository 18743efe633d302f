#pragma once

// A POST to a test's own HTTP peer on 127.0.0.1, made over a socket of the test process rather than
// by a curl child: fake peers are polled many times a test, a fork of the large multithreaded test
// program is slow under the sanitizers, and under ThreadSanitizer the child can hang before its exec
// on a lock of the sanitizer's runtime that another thread held at the fork.

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

namespace hux_test {

// The answer's body; empty when the peer cannot be reached, does not answer 200, or takes longer
// than msec (which only bounds a failing test).
inline QByteArray postLocal(int port, const QString& path, const QByteArray& body, int msec = 60000)
{
    QDeadlineTimer deadline(msec);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return QByteArray();
    socket.write("POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The peer closes the connection after its answer.
    QByteArray reply;
    for (;;) {
        reply += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            break;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.state() == QAbstractSocket::ConnectedState)
            break;
    }
    reply += socket.readAll();
    const int end = reply.indexOf("\r\n\r\n");
    const int lineEnd = reply.indexOf("\r\n");
    if (end < 0 || reply.left(lineEnd).split(' ').value(1) != "200")
        return QByteArray();
    return reply.mid(end + 4);
}

} // namespace hux_test
