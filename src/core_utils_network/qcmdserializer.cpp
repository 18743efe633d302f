#include "qcmdserializer.h"

#include "ifiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "qmsgframe.h"

namespace {

QString readName(const char* data, qint32 bytes)
{
    const int units = bytes / 2;
    QString name(units, Qt::Uninitialized);
    for (int k = 0; k < units; ++k)
        name[k] = QChar(ushort(uchar(data[2 * k]) | uchar(data[2 * k + 1]) << 8));
    return name;
}

void appendName(QByteArray* out, const QString& name)
{
    char length[4];
    QMsgFrame::writeU32(length, quint32(name.size() * 2));
    out->append(length, 4);
    for (const QChar c : name) {
        const ushort u = c.unicode();
        out->append(char(u & 0xff));
        out->append(char(u >> 8));
    }
}

void appendU32(QByteArray* out, quint32 value)
{
    char bytes[4];
    QMsgFrame::writeU32(bytes, value);
    out->append(bytes, 4);
}

// Appends what write puts into a buffer of exactly size bytes.
template <class F> bool appendEncoded(QByteArray* out, qint64 size, F write)
{
    if (size < 0 || size > QMsgFrame::MaxSize)
        return false;
    const int at = out->size();
    out->resize(at + int(size));
    QBinIoWriter writer(out->data() + at, out->data() + out->size());
    if (!write(writer))
        return false;
    out->resize(at + int(writer.position()));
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
    Q_ASSERTL(objSize >= 0);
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

bool QCmdSerializer::writeCommand(const QByteArray& id, const QString& objectName, IfCmd* cmd, QByteArray* out) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!cmd || !out)
        return false;
    out->clear();
    out->append(id.left(UUID_SIZE).leftJustified(UUID_SIZE, '\0', true));
    out->append(cmd->interfaceId() ? cmd->interfaceId()->toBytes() : QGuid().toBytes());
    appendName(out, objectName);
    return appendEncoded(out, cmd->requestSize(), [cmd](QBinIoWriter& w) { return cmd->writeRequest(w); });
}

void QCmdSerializer::writeStatus(const QByteArray& id, int status, QByteArray* out) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!out)
        return;
    out->clear();
    out->append(id.left(UUID_SIZE).leftJustified(UUID_SIZE, '\0', true));
    appendU32(out, quint32(status));
}

bool QCmdSerializer::writeResponse(const QByteArray& id, IfCmd* cmd, QByteArray* out) const
{
    Q_ASSERTL(id.size() == UUID_SIZE);
    if (!cmd || !out)
        return false;
    const int status = IfCmdBase::Success;
    Q_ASSERTL(status == cmd->state());
    writeStatus(id, status, out);
    return appendEncoded(out, cmd->responseSize(), [cmd](QBinIoWriter& w) { return cmd->writeResponse(w); });
}

bool QCmdSerializer::writeMessage(const QString& objectName, IfMsg* msg, QByteArray* out) const
{
    if (!msg || !out)
        return false;
    out->clear();
    out->append(msg->interfaceId() ? msg->interfaceId()->toBytes() : QGuid().toBytes());
    appendName(out, objectName);
    return appendEncoded(out, msg->dataSize(), [msg](QBinIoWriter& w) { return msg->writeData(w); });
}
