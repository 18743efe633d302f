#pragma once

#include "ifmsg.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class IfIoManager;

// The payloads of the command protocol: requests (1502), replies (1503) and notifications (1501).
// Integers are 32-bit little-endian; names are UTF-16LE with their length in bytes.
class QCmdSerializer
{
public:
    static constexpr int UUID_SIZE = 16;

    enum Result { Success = 0, InvalidSize = 1, UnknownMessage = 2, InvalidData = 3 };

    explicit QCmdSerializer(IfIoManager* registry);

    // On every result but a payload shorter than 16 bytes, *id holds the command identifier.
    Result readCommand(const char* data, qint64 size, QByteArray* id, QString* objectName, IfCmd** cmd) const;
    // data: the reply after its identifier. Completes the command unless the result is InvalidSize.
    Result readReply(IfCmd* cmd, const char* data, qint64 size) const;
    Result readMessage(const char* data, qint64 size, QString* objectName, IfMsg** msg) const;

    bool writeCommand(const QByteArray& id, const QString& objectName, IfCmd* cmd, QByteArray* out) const;
    void writeStatus(const QByteArray& id, int status, QByteArray* out) const;
    bool writeResponse(const QByteArray& id, IfCmd* cmd, QByteArray* out) const;
    bool writeMessage(const QString& objectName, IfMsg* msg, QByteArray* out) const;

    // The same payloads written in place: the size to reserve (-1 when the payload cannot be sent),
    // then the writer into a range of at least that size, which answers the bytes written or -1.
    qint64 commandSize(const QString& objectName, IfCmd* cmd) const;
    qint64 responseSize(IfCmd* cmd) const;
    qint64 messageSize(const QString& objectName, IfMsg* msg) const;
    qint64 writeCommand(
        const QByteArray& id, const QString& objectName, IfCmd* cmd, char* out, qint64 capacity) const;
    qint64 writeResponse(const QByteArray& id, IfCmd* cmd, char* out, qint64 capacity) const;
    qint64 writeMessage(const QString& objectName, IfMsg* msg, char* out, qint64 capacity) const;

private:
    template <class I> Result create(const char* guid, I** out) const;

    IfIoManager* m_registry;
};
