#pragma once

// The general messages of the runtime objects: a consumer's request for an object's complete state,
// and the envelope in which a channel publishes one of its lasting states. XML prefix
// "general_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class IfIoManager;

struct QInitObjectStateData
{
    qint32 flags = 0; // 0: everything

    Q_DECLARE_RECORD(QInitObjectStateData)
    template <class V> void fields(V& v) { v("flags", flags); }
};

struct QChannelStateNotifyData
{
    bool initState = false; // replayed from the cache for a late consumer
    QByteArray uuid; // the inner message's type identifier, 16 bytes as RFC 4122 lays them out
    QByteArray data; // the inner message's binary form
    QString accessRight; // empty: everybody who may see the channel

    Q_DECLARE_RECORD(QChannelStateNotifyData)
    template <class V> void fields(V& v)
    {
        v("initState", initState), v("uuid", uuid), v("data", data), v("accessRight", accessRight);
    }
};

Q_DECLARE_MSG(InitObjectStateMsg, "{735040C7-417F-4938-9433-8F748C7FFB4E}", QInitObjectStateData)
Q_DECLARE_MSG(ChannelStateNotify, "{C79A4F0D-DC95-4150-B0A0-2DD21353CD96}", QChannelStateNotifyData)

// A new "InitObjectStateMsg" with the caller's one reference, made without the message registry.
QIfPtr<IfInitObjectStateMsg> createInitObjectStateMsg(qint32 flags = 0);

// The 16 bytes of RFC 4122 (the first three fields big-endian) and back; a wrong length gives the
// null identifier.
QByteArray qGuidToRfc4122(const QGuid& iid);
QGuid qGuidFromRfc4122(const QByteArray& bytes);

// Registers "InitObjectStateMsg" and "ChannelStateNotify", in that order.
void registerChannelStateMessages(IfIoManager* manager);
