#include "qcmdserializer.h"

#include "ifiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "qmsgframe.h"

#include <cstring>

namespace {

QString readName(const char* data, qint32 bytes)
{
    const int units = bytes / 2;
    QString name(units, Qt::Uninitialized);
    for (int k = 0; k < units; ++k)
        name[k] = QChar(ushort(uchar(data[2 * k]) | uchar(data[2 * k + 1]) << 8));
    return name;
}

// The fixed parts, written in place. Each answers where the next part starts.
char* putId(char* at, const QByteArray& id)
{
    const int n = qMin(id.size(), int(QCmdSerializer::UUID_SIZE));
    std::memcpy(at, id.constData(), size_t(n));
    std::memset(at + n, 0, size_t(QCmdSerializer::UUID_SIZE - n));
    return at + QCmdSerializer::UUID_SIZE;
}

char* putGuid(char* at, const QGuid* iid)
{
    const QByteArray bytes = iid ? iid->toBytes() : QGuid().toBytes();
    std::memcpy(at, bytes.constData(), 16);
    return at + 16;
}

char* putName(char* at, const QString& name)
{
    QMsgFrame::writeU32(at, quint32(name.size() * 2));
    at += 4;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        *at++ = char(u & 0xff);
        *at++ = char(u >> 8);
    }
    return at;
}

// A fixed part of head bytes, then an encoded part of at most body bytes; -1 when it cannot be sent.
qint64 framedSize(qint64 head, qint64 body)
{
    if (body < 0 || head + body > QMsgFrame::MaxSize)
        return -1;
    return head + body;
}

// The encoded part from at to the end of the range; the bytes written in all, or -1.
template <class F> qint64 finish(char* begin, char* at, char* end, F write)
{
    QBinIoWriter writer(at, end);
    if (!write(writer))
        return -1;
    return (at - begin) + writer.position();
}

// The QByteArray forms: sized once, written in place, cut to what was written.
template <class F> bool intoBytes(QByteArray* out, qint64 size, F write)
{
    out->clear();
    if (size < 0)
        return false;
    out->resize(int(size));
    const qint64 written = write(out->data(), size);
    if (written < 0)
        return false;
    out->resize(int(written));
    return true;
}

} // namespace

QCmdSerializer::QCmdSerializer(IfIoManager* registry)
    : m_registry(registry)
{
}

template <class I> QCmdSerializer::Result QCmdSerializer::create(const char* guid, I** out) const
{
    if (!m_registry)
        return UnknownMessage;
    const QGuid iid = QGuid::fromBytes(reinterpret_cast<const uint8_t*>(guid));
    IfMsgBase* base = nullptr;
    if (!m_registry->create(iid, &base) || !base)
        return UnknownMessage;
    I* typed = nullptr;
    const bool ok = base->queryInterface(I::IID, reinterpret_cast<void**>(&typed));
    base->release();
    if (!ok || !typed)
        return UnknownMessage;
    *out = typed;
    return Success;
}

QCmdSerializer::Result QCmdSerializer::readCommand(
    const char* data, qint64 size, QByteArray* id, QString* objectName, IfCmd** cmd) const
{
    if (!data || size <= 15)
        return InvalidSize;
    if (id)
        *id = QByteArray(data, UUID_SIZE);
    if (size < 36)
        return InvalidSize;
    const qint32 objSize = qint32(QMsgFrame::readU32(data + 32));
    if (objSize < 0 || objSize > size - 36)
        return InvalidSize;
    const QString name = readName(data + 36, objSize);
    IfCmd* created = nullptr;
    if (create(data + 16, &created) != Success)
        return UnknownMessage;
    QIfPtr<IfCmd> hold = QIfPtr<IfCmd>::adopt(created);
    QBinIoReader reader(data + 36 + objSize, data + size);
    if (!created->readRequest(reader))
        return InvalidData;
    if (objectName)
        *objectName = name;
    if (cmd)
        *cmd = hold.detach();
    return Success;
}

QCmdSerializer::Result QCmdSerializer::readReply(IfCmd* cmd, const char* data, qint64 size) const
{
    if (!cmd || !data || size < 4)
        return InvalidSize;
    const quint32 status = QMsgFrame::readU32(data);
    if (status == IfCmdBase::Ready) {
        cmd->setResult(false);
        return Success;
    }
    if (status == IfCmdBase::Success) {
        QBinIoReader reader(data + 4, data + size);
        if (!cmd->readResponse(reader)) {
            cmd->setResult(false);
            return InvalidData;
        }
        cmd->setResult(true);
        return Success;
    }
    cmd->setError(int(status));
    return Success;
}

QCmdSerializer::Result QCmdSerializer::readMessage(
    const char* data, qint64 size, QString* objectName, IfMsg** msg) const
{
    if (!data || size < 20)
        return InvalidSize;
    const qint32 objSize = qint32(QMsgFrame::readU32(data + 16));
    if (objSize < 0 || objSize > size - 20)
        return InvalidSize;
    const QString name = readName(data + 20, objSize);
    IfMsg* created = nullptr;
    if (create(data, &created) != Success)
        return UnknownMessage;
    QIfPtr<IfMsg> hold = QIfPtr<IfMsg>::adopt(created);
    QBinIoReader reader(data + 20 + objSize, data + size);
    if (!created->readData(reader))
        return InvalidData;
    if (objectName)
        *objectName = name;
    if (msg)
        *msg = hold.detach();
    return Success;
}

qint64 QCmdSerializer::commandSize(const QString& objectName, IfCmd* cmd) const
{
    return cmd ? framedSize(36 + 2 * qint64(objectName.size()), cmd->requestSize()) : -1;
}

qint64 QCmdSerializer::responseSize(IfCmd* cmd) const
{
    return cmd ? framedSize(20, cmd->responseSize()) : -1;
}

qint64 QCmdSerializer::messageSize(const QString& objectName, IfMsg* msg) const
{
    return msg ? framedSize(20 + 2 * qint64(objectName.size()), msg->dataSize()) : -1;
}

qint64 QCmdSerializer::writeCommand(
    const QByteArray& id, const QString& objectName, IfCmd* cmd, char* out, qint64 capacity) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!cmd || !out || capacity < 36 + 2 * qint64(objectName.size()))
        return -1;
    char* at = putId(out, id);
    at = putGuid(at, cmd->interfaceId());
    at = putName(at, objectName);
    return finish(out, at, out + capacity, [cmd](QBinIoWriter& w) { return cmd->writeRequest(w); });
}

qint64 QCmdSerializer::writeResponse(const QByteArray& id, IfCmd* cmd, char* out, qint64 capacity) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!cmd || !out || capacity < 20)
        return -1;
    const int status = IfCmdBase::Success;
    Q_ASSERTL(status == cmd->state());
    char* at = putId(out, id);
    QMsgFrame::writeU32(at, quint32(status));
    at += 4;
    return finish(out, at, out + capacity, [cmd](QBinIoWriter& w) { return cmd->writeResponse(w); });
}

qint64 QCmdSerializer::writeMessage(const QString& objectName, IfMsg* msg, char* out, qint64 capacity) const
{
    if (!msg || !out || capacity < 20 + 2 * qint64(objectName.size()))
        return -1;
    char* at = putGuid(out, msg->interfaceId());
    at = putName(at, objectName);
    return finish(out, at, out + capacity, [msg](QBinIoWriter& w) { return msg->writeData(w); });
}

bool QCmdSerializer::writeCommand(const QByteArray& id, const QString& objectName, IfCmd* cmd, QByteArray* out) const
{
    if (!out) {
        Q_ASSERTL(id.size() == UUID_SIZE);
        return false;
    }
    return intoBytes(out, cmd ? commandSize(objectName, cmd) : 0,
        [&](char* data, qint64 size) { return writeCommand(id, objectName, cmd, data, size); });
}

void QCmdSerializer::writeStatus(const QByteArray& id, int status, QByteArray* out) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!out)
        return;
    out->resize(UUID_SIZE + 4);
    putId(out->data(), id);
    QMsgFrame::writeU32(out->data() + UUID_SIZE, quint32(status));
}

bool QCmdSerializer::writeResponse(const QByteArray& id, IfCmd* cmd, QByteArray* out) const
{
    if (!out) {
        Q_ASSERTL(id.size() == UUID_SIZE);
        return false;
    }
    return intoBytes(out, cmd ? responseSize(cmd) : 0,
        [&](char* data, qint64 size) { return writeResponse(id, cmd, data, size); });
}

bool QCmdSerializer::writeMessage(const QString& objectName, IfMsg* msg, QByteArray* out) const
{
    if (!out)
        return false;
    return intoBytes(out, msg ? messageSize(objectName, msg) : 0,
        [&](char* data, qint64 size) { return writeMessage(objectName, msg, data, size); });
}
