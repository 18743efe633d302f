#pragma once

// The records of the local-archive family ("archive_messages"): recorded channels, recording
// requests, the archive's paths, status and configuration, and the scheduler's record actions. The
// recording request names its requester "id"; the scheduler's configuration names the channel
// "channelId": both keys are kept as the wire has them.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A recorded channel. id, streamNumber, recMode, disconnectDVR, bufferSize and bufferIFrames are
// the channel's stored settings; allocatedMemory and elementsInQueue are filled only in answers to
// ArchiveGetChannel.
struct QArchiveChannelInfo
{
    QString id;
    qint32 streamNumber = 0;
    qint32 recMode = 0;
    QString name;
    bool disconnectDVR = false;
    qint32 bufferSize = 0; // pre-alarm queue size
    bool bufferIFrames = false; // the pre-alarm queue keeps key frames only
    qint32 allocatedMemory = 0;
    qint32 elementsInQueue = 0;

    Q_DECLARE_RECORD(QArchiveChannelInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("streamNumber", streamNumber), v("recMode", recMode), v("name", name),
            v("disconnectDVR", disconnectDVR), v("bufferSize", bufferSize), v("bufferIFrames", bufferIFrames),
            v("allocatedMemory", allocatedMemory), v("elementsInQueue", elementsInQueue);
    }
};

// A request to record a channel, placed by a requester (a scheduler action sends its item id).
struct QArchiveRecordInfo
{
    QString id;
    qint64 time = 0; // seconds from arrival; 0: no end until the requester's next request
    qint32 mode = 0; // 0..2; 2 withdraws the requester's earlier request
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QArchiveRecordInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("time", time), v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};

struct QArchiveRecordData
{
    QArchiveRecordInfo record;

    Q_DECLARE_RECORD(QArchiveRecordData)
    template <class V> void fields(V& v) { v("record", record); }
};

// The configuration of one record action of a scheduler task.
struct QSetSchedulerArchiveRecordActionReq
{
    QString taskId;
    QString actionId;
    QString channelId;
    qint64 time = 0;
    qint32 mode = 0;
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QSetSchedulerArchiveRecordActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("channelId", channelId), v("time", time),
            v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};

struct QSetSchedulerArchiveRecordActionRes
{
    Q_DECLARE_RECORD(QSetSchedulerArchiveRecordActionRes)
    template <class V> void fields(V&) { }
};

struct QGetSchedulerArchiveRecordActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QGetSchedulerArchiveRecordActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QGetSchedulerArchiveRecordActionRes
{
    QString channelId;
    qint64 time = 0;
    qint32 mode = 0;
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QGetSchedulerArchiveRecordActionRes)
    template <class V> void fields(V& v)
    {
        v("channelId", channelId), v("time", time), v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};

// Records without fields, one type each so that every message names its own body.
#define Q_ARCHIVE_EMPTY_RECORD(T)                                                                            \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// Posted after the channel list of the local archive changed.
Q_ARCHIVE_EMPTY_RECORD(QArchiveChannelListChanged)

struct QArchiveAddChannelReq
{
    QArchiveChannelInfo info;

    Q_DECLARE_RECORD(QArchiveAddChannelReq)
    template <class V> void fields(V& v) { v("info", info); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveAddChannelRes)

struct QArchiveDelChannelReq
{
    QString id;

    Q_DECLARE_RECORD(QArchiveDelChannelReq)
    template <class V> void fields(V& v) { v("id", id); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveDelChannelRes)

struct QArchiveGetChannelReq
{
    QString id;

    Q_DECLARE_RECORD(QArchiveGetChannelReq)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QArchiveGetChannelRes
{
    QArchiveChannelInfo info;

    Q_DECLARE_RECORD(QArchiveGetChannelRes)
    template <class V> void fields(V& v) { v("info", info); }
};

Q_ARCHIVE_EMPTY_RECORD(QArchiveGetChannelListReq)

// One text: an XML document of nested "item" elements (text, icon, object) under a root item "Video".
struct QArchiveGetChannelListRes
{
    QString channels;

    Q_DECLARE_RECORD(QArchiveGetChannelListRes)
    template <class V> void fields(V& v) { v("channels", channels); }
};

Q_ARCHIVE_EMPTY_RECORD(QArchiveGetStatusReq)

// The last storage operation's message, and the open storage's flags, time span (UTC ms) and sizes.
struct QArchiveGetStatusRes
{
    QString status;
    QString path;
    bool isBusy = false;
    bool isOpen = false;
    bool isReadOnly = false;
    bool isRecOk = false;
    qint64 time1 = 0;
    qint64 time2 = 0;
    qint64 archiveSize = 0;
    qint64 freeBytes = 0;
    qint32 freePercent = 0;

    Q_DECLARE_RECORD(QArchiveGetStatusRes)
    template <class V> void fields(V& v)
    {
        v("status", status), v("path", path), v("isBusy", isBusy), v("isOpen", isOpen), v("isReadOnly", isReadOnly),
            v("isRecOk", isRecOk), v("time1", time1), v("time2", time2), v("archiveSize", archiveSize),
            v("freeBytes", freeBytes), v("freePercent", freePercent);
    }
};

Q_ARCHIVE_EMPTY_RECORD(QArchiveGetConfigReq)

// pathSizesMb holds the size of each entry of locationPaths, in the same order.
struct QArchiveGetConfigRes
{
    QString masterPath;
    QStringList locationPaths;
    QList<qint64> pathSizesMb;

    Q_DECLARE_RECORD(QArchiveGetConfigRes)
    template <class V> void fields(V& v)
    {
        v("masterPath", masterPath), v("locationPaths", locationPaths), v("pathSizesMb", pathSizesMb);
    }
};

struct QArchiveOpenReq
{
    QString masterPath;

    Q_DECLARE_RECORD(QArchiveOpenReq)
    template <class V> void fields(V& v) { v("masterPath", masterPath); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveOpenRes)

Q_ARCHIVE_EMPTY_RECORD(QArchiveCancelOperationReq)
Q_ARCHIVE_EMPTY_RECORD(QArchiveCancelOperationRes)

struct QArchiveAddPathReq
{
    QString path;

    Q_DECLARE_RECORD(QArchiveAddPathReq)
    template <class V> void fields(V& v) { v("path", path); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveAddPathRes)

struct QArchiveDelPathReq
{
    QString path;

    Q_DECLARE_RECORD(QArchiveDelPathReq)
    template <class V> void fields(V& v) { v("path", path); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveDelPathRes)

struct QArchiveSetPathSizeReq
{
    QString path;
    qint64 sizeMb = 0;

    Q_DECLARE_RECORD(QArchiveSetPathSizeReq)
    template <class V> void fields(V& v) { v("path", path), v("sizeMb", sizeMb); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveSetPathSizeRes)

struct QArchiveCheckReq
{
    QString path;

    Q_DECLARE_RECORD(QArchiveCheckReq)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QArchiveCheckRes
{
    bool exists = false;

    Q_DECLARE_RECORD(QArchiveCheckRes)
    template <class V> void fields(V& v) { v("exists", exists); }
};

struct QArchiveRecordStartReq
{
    QArchiveRecordInfo record;

    Q_DECLARE_RECORD(QArchiveRecordStartReq)
    template <class V> void fields(V& v) { v("record", record); }
};
Q_ARCHIVE_EMPTY_RECORD(QArchiveRecordStartRes)

#undef Q_ARCHIVE_EMPTY_RECORD
