#include "ptyserialport.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtySerialPort::PtySerialPort(IfApp* app, IfTaskQueue* queue, const QString& objectName)
    : m_app(app)
    , m_name(objectName)
    , observer(queue, QString())
{
    observer.registerHandlerForAdmin<IfSerialWriteData>(this, &PtySerialPort::onWrite);
}

PtySerialPort::~PtySerialPort() { close(); }

bool PtySerialPort::open()
{
    if (m_master >= 0)
        return false;
    if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        return false;
    // Raw on both sides: no echo, no line editing, no CR/LF translation.
    for (int fd : { m_master, m_slave }) {
        termios mode {};
        if (tcgetattr(fd, &mode) == 0) {
            cfmakeraw(&mode);
            tcsetattr(fd, TCSANOW, &mode);
        }
    }
    if (pipe(m_wake) != 0) {
        close();
        return false;
    }
    IfObjectManager* objects = m_app->objects();
    if (!objects || !observer.connectEx(objects, m_name)) {
        close();
        return false;
    }
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_name, &service) && service)
        m_service = service;
    m_reader = std::thread([this] { readLoop(); });
    return true;
}

void PtySerialPort::close()
{
    observer.disconnect();
    if (m_reader.joinable()) {
        const char stop = 's';
        (void)::write(m_wake[1], &stop, 1);
        m_reader.join();
    }
    if (m_service)
        m_service->release();
    m_service = nullptr;
    for (int* fd : { &m_master, &m_slave, &m_wake[0], &m_wake[1] }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool PtySerialPort::deviceWrite(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_master, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

QByteArray PtySerialPort::deviceRead(int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p { m_master, POLLIN, 0 };
        if (poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, int(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return got;
}

void PtySerialPort::onWrite(int, IfSerialWriteData* cmd)
{
    ++m_writes;
    const QByteArray& bytes = cmd->req().buffer;
    if (m_broken) {
        cmd->res().errorString = QStringLiteral("Write error: %1").arg(QString::fromLocal8Bit(std::strerror(EIO)));
        cmd->setResult(false);
        return;
    }
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_slave, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            cmd->res().errorString = QStringLiteral("Write error: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            cmd->setResult(false);
            return;
        }
        at += n;
        left -= n;
    }
    cmd->setResult(true);
}

void PtySerialPort::readLoop()
{
    for (;;) {
        pollfd p[2] = { { m_slave, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_slave, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        IfSerialDataMsg* msg = nullptr;
        if (!m_service || !m_app->ioManager() || !m_app->ioManager()->create(&msg) || !msg)
            continue;
        msg->data().buffer = QByteArray(buffer, int(n));
        m_service->post(msg);
        msg->release();
    }
}
