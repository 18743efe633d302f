#pragma once

// The motion-search family: start a search for motion in the recorded video of one camera, poll its
// state and results, cancel it, and manage the cameras whose motion metadata the engine stores with
// the video (the meta channels of fast search). Answered by "object.motionSearch" of a device. The
// notification carries one frame's motion metadata. XML prefix "motion_search_messages".
//
// Motion grid: 32 columns by 32 rows, index row * 32 + column from the top left. The fixed grids
// carry no count in the binary form, and a JSON or XML grid must hold exactly 1024 items.
//
// Unlike most families, a binary read fails as soon as fewer bytes remain than the next field needs:
// a short body is never taken as a record with defaults.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

class IfIoAllocator;
class IfIoManager;

constexpr int kMotionGridSize = 32 * 32;

using QMotionDetectionMask = std::array<bool, kMotionGridSize>;
using QMotionLevels = std::array<qint32, kMotionGridSize>;

inline QMotionDetectionMask qMotionMaskAllSet()
{
    QMotionDetectionMask mask;
    mask.fill(true);
    return mask;
}

inline QMotionLevels qMotionLevelsZero()
{
    QMotionLevels levels;
    levels.fill(0);
    return levels;
}

// A cell moves when its level is at least 255 - sensitivity; an event ends after minInterval
// seconds without motion; the engine abandons a search whose state is not asked for timeout seconds.
struct QMotionSearchStartReq
{
    QString device;
    qint32 camera = 0;
    qint64 from = 0;
    qint64 to = 0;
    qint32 sensitivity = 220;
    qint32 minInterval = 5;
    bool fastSearch = false;
    qint32 thumbnailCx = 160;
    qint32 thumbnailCy = 120;
    QMotionDetectionMask detectionMask = qMotionMaskAllSet();
    qint32 timeout = 10;

    Q_DECLARE_RECORD(QMotionSearchStartReq)
    template <class V> void fields(V& v)
    {
        v("device", device), v("camera", camera), v("from", from), v("to", to), v("sensitivity", sensitivity);
        v("minInterval", minInterval), v("fastSearch", fastSearch), v("thumbnailCx", thumbnailCx);
        v("thumbnailCy", thumbnailCy), v("detectionMask", detectionMask), v("timeout", timeout);
    }
};

struct QMotionSearchStartRes
{
    QString id;

    Q_DECLARE_RECORD(QMotionSearchStartRes)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QMotionSearchCancelReq
{
    QString id;

    Q_DECLARE_RECORD(QMotionSearchCancelReq)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QMotionSearchCancelRes
{
    Q_DECLARE_RECORD(QMotionSearchCancelRes)
    template <class V> void fields(V&) { }
};

// count -1 asks for every result from start on; without images each result's image is empty.
struct QMotionSearchGetStateReq
{
    QString id;
    qint32 start = 0;
    qint32 count = -1;
    bool images = false;

    Q_DECLARE_RECORD(QMotionSearchGetStateReq)
    template <class V> void fields(V& v) { v("id", id), v("start", start), v("count", count), v("images", images); }
};

// One motion event: time2 is the time of its last motion; motionMask the highest level per cell that
// reached the threshold; image a JPEG of its first frame (empty when none was asked).
struct QMotionSearchResult
{
    qint32 camera = 0;
    qint64 time1 = 0;
    qint64 time2 = 0;
    QMotionLevels motionMask = qMotionLevelsZero();
    QByteArray image;

    Q_DECLARE_RECORD(QMotionSearchResult)
    template <class V> void fields(V& v)
    {
        v("camera", camera), v("time1", time1), v("time2", time2), v("motionMask", motionMask), v("image", image);
    }
};

struct QMotionSearchGetStateRes
{
    QString device;
    qint32 camera = 0;
    qint32 progress = 0;
    bool finished = false;
    qint64 currentTime = 0;
    QString error;
    qint32 totalCount = 0;
    QString user;
    QList<QMotionSearchResult> results;

    Q_DECLARE_RECORD(QMotionSearchGetStateRes)
    template <class V> void fields(V& v)
    {
        v("device", device), v("camera", camera), v("progress", progress), v("finished", finished);
        v("currentTime", currentTime), v("error", error), v("totalCount", totalCount), v("user", user);
        v("results", results);
    }
};

struct QMotionSearchAddMetaChannelReq
{
    qint32 camera = 0;

    Q_DECLARE_RECORD(QMotionSearchAddMetaChannelReq)
    template <class V> void fields(V& v) { v("camera", camera); }
};

struct QMotionSearchAddMetaChannelRes
{
    Q_DECLARE_RECORD(QMotionSearchAddMetaChannelRes)
    template <class V> void fields(V&) { }
};

struct QMotionSearchDelMetaChannelReq
{
    qint32 camera = 0;

    Q_DECLARE_RECORD(QMotionSearchDelMetaChannelReq)
    template <class V> void fields(V& v) { v("camera", camera); }
};

struct QMotionSearchDelMetaChannelRes
{
    Q_DECLARE_RECORD(QMotionSearchDelMetaChannelRes)
    template <class V> void fields(V&) { }
};

struct QMotionSearchGetMetaChannelsReq
{
    Q_DECLARE_RECORD(QMotionSearchGetMetaChannelsReq)
    template <class V> void fields(V&) { }
};

struct QMotionSearchGetMetaChannelsRes
{
    QList<qint32> cameras;

    Q_DECLARE_RECORD(QMotionSearchGetMetaChannelsRes)
    template <class V> void fields(V& v) { v("cameras", cameras); }
};

// The motion level per grid cell of one video frame at time.
struct QMotionSearchMetaData
{
    qint64 time = 0;
    QMotionLevels motionMask = qMotionLevelsZero();

    Q_DECLARE_RECORD(QMotionSearchMetaData)
    template <class V> void fields(V& v) { v("time", time), v("motionMask", motionMask); }
};

Q_DECLARE_MSG(MotionSearchMetaMsg, "{CF058B58-9113-4551-8D00-00B567AAC665}", QMotionSearchMetaData)
Q_DECLARE_CMD(MotionSearchStart, "{39B97445-72FC-45AE-B735-758CE8770EF8}", QMotionSearchStartReq,
    QMotionSearchStartRes)
Q_DECLARE_CMD(MotionSearchCancel, "{AA1E0B70-C1E0-498A-8A7F-8A3862E925E4}", QMotionSearchCancelReq,
    QMotionSearchCancelRes)
Q_DECLARE_CMD(MotionSearchGetState, "{7F01100A-4744-4E17-82BF-A944537D9BF4}", QMotionSearchGetStateReq,
    QMotionSearchGetStateRes)
Q_DECLARE_CMD(MotionSearchAddMetaChannel, "{5BC8F010-4787-4DBA-8A98-05FEE9BCD99B}",
    QMotionSearchAddMetaChannelReq, QMotionSearchAddMetaChannelRes)
Q_DECLARE_CMD(MotionSearchDelMetaChannel, "{276E3BFF-E67E-4183-8358-D86A3BBA5083}",
    QMotionSearchDelMetaChannelReq, QMotionSearchDelMetaChannelRes)
Q_DECLARE_CMD(MotionSearchGetMetaChannels, "{D4F50F7E-5A47-4155-AC8C-7C069FD6A8CF}",
    QMotionSearchGetMetaChannelsReq, QMotionSearchGetMetaChannelsRes)

// Registers the seven types above in that order.
void registerMotionSearchMessages(IfIoManager* manager);

// A new allocator of "MotionSearchMetaMsg" objects, for the frame allocator's MOTION metadata slot;
// the caller owns it (the frame allocator takes it over).
IfIoAllocator* newMotionSearchMetaAllocator();
