#include "qcmdservermsgbuffers.h"

QCmdServerMsgBuffers::QCmdServerMsgBuffers(qint64 expiryMsec, qint64 byteLimit)
    : m_expiry(expiryMsec)
    , m_byteLimit(qMax<qint64>(0, byteLimit))
{
}

QString QCmdServerMsgBuffers::key(const QString& clientId, const QString& login)
{
    return QStringLiteral("%1@%2").arg(clientId, login);
}

void QCmdServerMsgBuffers::open(const QString& clientId, const QString& login, qint64 now)
{
    if (clientId.isEmpty())
        return;
    const QString k = key(clientId, login);
    if (!m_buffers.contains(k)) {
        Buffer buffer;
        buffer.stamp = now;
        m_buffers.insert(k, buffer);
    }
}

void QCmdServerMsgBuffers::append(const QString& objectName, IfMsg* msg)
{
    if (!msg)
        return;
    // The framing and name travel with it too; count them so that empty bodies still cost something.
    const qint64 bytes = qMax<qint64>(0, msg->dataSize()) + 64 + 2 * objectName.size();
    for (Buffer& buffer : m_buffers) {
        buffer.entries.append(Entry { QIfPtr<IfMsg>(msg), objectName, bytes });
        buffer.bytes += bytes;
        while (buffer.bytes > m_byteLimit && !buffer.entries.isEmpty())
            buffer.bytes -= buffer.entries.takeFirst().bytes;
    }
}

QList<QCmdServerMsgBuffers::Entry> QCmdServerMsgBuffers::take(const QString& clientId, const QString& login)
{
    return m_buffers.take(key(clientId, login)).entries;
}

void QCmdServerMsgBuffers::expire(qint64 now)
{
    for (auto it = m_buffers.begin(); it != m_buffers.end();) {
        if (it->stamp + m_expiry < now)
            it = m_buffers.erase(it);
        else
            ++it;
    }
}

qint64 QCmdServerMsgBuffers::bytes(const QString& bufferKey) const
{
    return m_buffers.value(bufferKey).bytes;
}

int QCmdServerMsgBuffers::entries(const QString& bufferKey) const
{
    return m_buffers.value(bufferKey).entries.size();
}
