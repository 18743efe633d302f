#pragma once
#include "ifmsg.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// Notifications kept for clients that lost their connection, replayed when the same client logs in
// again. A buffer lives for the expiry interval and holds at most a byte budget: beyond it the oldest
// entries go, so a client that never comes back cannot make the server grow without end.
class QCmdServerMsgBuffers
{
public:
    static constexpr qint64 DefaultByteLimit = 16 * 1024 * 1024;

    struct Entry
    {
        QIfPtr<IfMsg> msg;
        QString objectName;
        qint64 bytes = 0;
    };

    explicit QCmdServerMsgBuffers(qint64 expiryMsec, qint64 byteLimit = DefaultByteLimit);

    static QString key(const QString& clientId, const QString& login);

    // Nothing for an empty client identifier; an existing buffer keeps its stamp.
    void open(const QString& clientId, const QString& login, qint64 now);
    void append(const QString& objectName, IfMsg* msg);
    // The entries of the key's buffer, oldest first; the buffer is removed.
    QList<Entry> take(const QString& clientId, const QString& login);
    void expire(qint64 now);

    int count() const { return m_buffers.size(); }
    bool contains(const QString& bufferKey) const { return m_buffers.contains(bufferKey); }
    qint64 bytes(const QString& bufferKey) const;
    int entries(const QString& bufferKey) const;
    qint64 expiryMsec() const { return m_expiry; }

private:
    struct Buffer
    {
        QList<Entry> entries;
        qint64 stamp = 0;
        qint64 bytes = 0;
    };

    qint64 m_expiry;
    qint64 m_byteLimit;
    QHash<QString, Buffer> m_buffers;
};
