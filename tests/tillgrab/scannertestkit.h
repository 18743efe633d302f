#pragma once

// What the scanner tools' tests share: a per-user configuration folder of the test's own (the
// scanner settings and the secret store's key file) and a plain HTTP peer that keeps the exact
// bytes of every request.

#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <functional>

namespace scannertest {

// Runs the events until done holds or msec passed; true when it held.
inline bool waitFor(const std::function<bool()>& done, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class ScannerHome
{
public:
    ScannerHome()
    {
        m_previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    ~ScannerHome() { qputenv("XDG_CONFIG_HOME", m_previous); }

    QString path() const { return m_dir.path(); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("ZuvidAvovuzi/BarcodeScanner.ini")); }
    QVariant stored(const QString& key = QStringLiteral("configuration")) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(key);
    }
    void store(const QVariant& configuration) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("configuration"), configuration);
        settings.sync();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Answers every request with the set status and closes; keeps each whole request (head and body).
class RecordingHttpPeer : public QObject
{
public:
    RecordingHttpPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int status = 200;
    QList<QByteArray> requests;

    bool waitForRequests(int count)
    {
        return waitFor([&] { return requests.size() >= count; });
    }
    static QByteArray body(const QByteArray& request) { return request.mid(request.indexOf("\r\n\r\n") + 4); }
    // The header names in the order sent.
    static QList<QByteArray> headerNames(const QByteArray& request)
    {
        QList<QByteArray> names;
        const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
        for (int i = 1; i < lines.size(); ++i)
            names << lines[i].left(lines[i].indexOf(':')).trimmed();
        return names;
    }
    static QByteArray header(const QByteArray& request, const QByteArray& name)
    {
        const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (lines[i].left(colon).trimmed().toLower() == name.toLower())
                return lines[i].mid(colon + 1).trimmed();
        }
        return QByteArray();
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const int end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const int length = header(pending, "Content-Length").toInt();
        if (pending.size() < end + 4 + length)
            return;
        requests << pending;
        m_pending.remove(socket);
        const QByteArray reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Error";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace scannertest
