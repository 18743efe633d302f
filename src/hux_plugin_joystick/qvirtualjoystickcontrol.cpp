#include "qvirtualjoystickcontrol.h"

#include "qassert.h"
#include "qpcjoysticks.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/stat.h>

namespace {

// A decimal integer within [low, high] with nothing else in it.
bool number(const QByteArray& text, int low, int high, int* out)
{
    if (text.isEmpty() || text.size() > 7)
        return false;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return false;
    *out = n;
    return true;
}

} // namespace

QVirtualJoystickCommand QVirtualJoystickCommand::parse(const QByteArray& line)
{
    QVirtualJoystickCommand command;
    if (line.size() > QVirtualJoystickControl::MaxLine)
        return command;
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return command;
    const QList<QByteArray> words = line.split(' ');
    const QByteArray verb = words.value(0);
    QVirtualJoystickCommand read;
    bool ok = false;
    if (verb == "plug" && words.size() >= 4) {
        read.kind = Plug;
        // The name is the rest of the line, spaces and all, but neither begins nor ends with one.
        const QByteArray name = line.mid(words[0].size() + words[1].size() + words[2].size() + 3);
        read.name = QString::fromUtf8(name);
        ok = number(words[1], 0, QPcJoysticks::AxisCount, &read.index)
            && number(words[2], 0, QPcJoysticks::MaxButtons, &read.value) && !read.name.isEmpty()
            && read.name.size() <= 31 && read.name.trimmed() == read.name
            && !read.name.contains(QChar::ReplacementCharacter);
    } else if (verb == "axis" && words.size() == 4) {
        read.kind = Axis;
        ok = number(words[1], 0, 1 << 30, &read.handle)
            && number(words[2], 0, QPcJoysticks::AxisCount - 1, &read.index)
            && number(words[3], -32768, 32767, &read.value);
    } else if (verb == "button" && words.size() == 4) {
        read.kind = Button;
        ok = number(words[1], 0, 1 << 30, &read.handle)
            && number(words[2], 0, QPcJoysticks::MaxButtons - 1, &read.index)
            && number(words[3], 0, 1, &read.value);
    } else if (verb == "unplug" && words.size() == 2) {
        read.kind = Unplug;
        ok = number(words[1], 0, 1 << 30, &read.handle);
    }
    return ok ? read : command;
}

QVirtualJoystickControl::QVirtualJoystickControl(QObject* parent)
    : QObject(parent)
{
}

QVirtualJoystickControl::~QVirtualJoystickControl()
{
    for (int handle : qAsConst(m_plugged))
        QPcJoysticks::detachVirtual(handle);
}

bool QVirtualJoystickControl::listen(const QString& path)
{
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only a stale socket of an earlier run is taken away; another file under that name is kept
    // and nothing listens (Qt's listen would replace it).
    struct stat seen;
    if (::lstat(QFile::encodeName(path).constData(), &seen) == 0) {
        if (!S_ISSOCK(seen.st_mode))
            return false;
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path))
        return false;
    Q_VERIFY(connect(m_server, SIGNAL(newConnection()), this, SLOT(accept())));
    return true;
}

QString QVirtualJoystickControl::serverName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

QByteArray QVirtualJoystickControl::execute(const QByteArray& line)
{
    const QVirtualJoystickCommand command = QVirtualJoystickCommand::parse(line);
    // Only the devices this control plugged in are moved or pulled out.
    if (command.kind != QVirtualJoystickCommand::Plug && !m_plugged.contains(command.handle))
        return "error";
    switch (command.kind) {
    case QVirtualJoystickCommand::Plug: {
        const int handle = QPcJoysticks::attachVirtual(command.name, command.index, command.value);
        if (handle < 0)
            return "error";
        m_plugged.insert(handle);
        return "ok " + QByteArray::number(handle);
    }
    case QVirtualJoystickCommand::Axis:
        return QPcJoysticks::setVirtualAxis(command.handle, command.index, command.value) ? "ok" : "error";
    case QVirtualJoystickCommand::Button:
        return QPcJoysticks::setVirtualButton(command.handle, command.index, command.value != 0) ? "ok"
                                                                                                 : "error";
    case QVirtualJoystickCommand::Unplug:
        m_plugged.remove(command.handle);
        return QPcJoysticks::detachVirtual(command.handle) ? "ok" : "error";
    case QVirtualJoystickCommand::Invalid:
        break;
    }
    return "error";
}

void QVirtualJoystickControl::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        Q_VERIFY(connect(socket, SIGNAL(readyRead()), this, SLOT(readLines())));
        Q_VERIFY(connect(socket, SIGNAL(disconnected()), socket, SLOT(deleteLater())));
    }
}

void QVirtualJoystickControl::readLines()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket)
        return;
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(MaxLine + 2);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        line.chop(1);
        socket->write(execute(line) + '\n');
    }
    // A line longer than any command ends the connection.
    if (socket->bytesAvailable() > MaxLine)
        socket->abort();
}
