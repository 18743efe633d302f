#pragma once

// Records of the bookmark family. A bookmark marks one instant of one camera's recording on a
// recording server with a text, shown to everyone or private to its user. Times are ms since 1970
// UTC; cameras are channel numbers, except the object names of the scheduler-action records.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct QBookmark
{
    qint64 time = 0;
    qint32 camera = 0;
    QString description;
    QString user; // empty for a bookmark shown to everyone
    QString data; // sent empty, never read

    Q_DECLARE_RECORD(QBookmark)
    template <class V> void fields(V& v)
    {
        v("time", time), v("camera", camera), v("description", description), v("user", user), v("data", data);
    }
};

struct QBookmarkListChangedData
{
    qint64 time = 0;
    qint32 camera = 0;

    Q_DECLARE_RECORD(QBookmarkListChangedData)
    template <class V> void fields(V& v) { v("time", time), v("camera", camera); }
};

struct QBookmarkAddReq
{
    QBookmark bookmark;
    bool privateAccess = false;

    Q_DECLARE_RECORD(QBookmarkAddReq)
    template <class V> void fields(V& v) { v("bookmark", bookmark), v("privateAccess", privateAccess); }
};

struct QBookmarkAddRes
{
    Q_DECLARE_RECORD(QBookmarkAddRes)
    template <class V> void fields(V&) { }
};

// Camera first, unlike the bookmark itself.
struct QBookmarkDelReq
{
    qint32 camera = 0;
    qint64 time = 0;

    Q_DECLARE_RECORD(QBookmarkDelReq)
    template <class V> void fields(V& v) { v("camera", camera), v("time", time); }
};

struct QBookmarkDelRes
{
    Q_DECLARE_RECORD(QBookmarkDelRes)
    template <class V> void fields(V&) { }
};

struct QBookmarkUpdateReq
{
    qint32 camera = 0;
    qint64 time = 0;
    QString description;
    bool privateAccess = false;

    Q_DECLARE_RECORD(QBookmarkUpdateReq)
    template <class V> void fields(V& v)
    {
        v("camera", camera), v("time", time), v("description", description), v("privateAccess", privateAccess);
    }
};

struct QBookmarkUpdateRes
{
    Q_DECLARE_RECORD(QBookmarkUpdateRes)
    template <class V> void fields(V&) { }
};

struct QBookmarkQueryReq
{
    qint64 from = 0;
    qint64 to = 0;
    QList<qint32> cameras; // empty: every camera
    QString description;
    bool privateOnly = false;
    qint32 maxCount = 500;

    Q_DECLARE_RECORD(QBookmarkQueryReq)
    template <class V> void fields(V& v)
    {
        v("from", from), v("to", to), v("cameras", cameras), v("description", description);
        v("privateOnly", privateOnly), v("maxCount", maxCount);
    }
};

struct QBookmarkQueryRes
{
    QList<QBookmark> bookmarks;

    Q_DECLARE_RECORD(QBookmarkQueryRes)
    template <class V> void fields(V& v) { v("bookmarks", bookmarks); }
};

struct QBookmarkGetSchedulerActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QBookmarkGetSchedulerActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QBookmarkGetSchedulerActionRes
{
    QString cameras; // XML item list of the cameras to choose from
    QString camera; // object name of the chosen camera
    QString description;

    Q_DECLARE_RECORD(QBookmarkGetSchedulerActionRes)
    template <class V> void fields(V& v) { v("cameras", cameras), v("camera", camera), v("description", description); }
};

struct QBookmarkSetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    QString camera;
    QString description;

    Q_DECLARE_RECORD(QBookmarkSetSchedulerActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("camera", camera), v("description", description);
    }
};

struct QBookmarkSetSchedulerActionRes
{
    Q_DECLARE_RECORD(QBookmarkSetSchedulerActionRes)
    template <class V> void fields(V&) { }
};
