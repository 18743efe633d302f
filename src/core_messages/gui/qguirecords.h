#pragma once

// Records of the GUI remote-control family. `monitor` is the number n of a GUI window ("window.n<n>"),
// `archivePlayer` the number under which the GUI's archive service keeps a player. Field order is the
// order of every encoding; the set-layout requests put the text first, except the extended one.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct QGuiLayoutListItem
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QGuiLayoutListItem)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

// id: the object name of the camera's video channel; name: the channel's title.
struct QGuiCameraListItem
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QGuiCameraListItem)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

struct QGuiGridRect
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 w = 0;
    qint32 h = 0;

    Q_DECLARE_RECORD(QGuiGridRect)
    template <class V> void fields(V& v) { v("x", x), v("y", y), v("w", w), v("h", h); }
};

// Cell i shows views[i] in gridRects[i].
struct QGuiLayoutDefinition
{
    QString id;
    QStringList views;
    QList<QGuiGridRect> gridRects;

    Q_DECLARE_RECORD(QGuiLayoutDefinition)
    template <class V> void fields(V& v) { v("id", id), v("views", views), v("gridRects", gridRects); }
};

// Records without fields.
#define Q_GUI_EMPTY_RECORD(T)                                                                                \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

Q_GUI_EMPTY_RECORD(QGuiSetLayoutRes)
Q_GUI_EMPTY_RECORD(QGuiSetCurrentTabRes)
Q_GUI_EMPTY_RECORD(QGuiSetWindowStateRes)
Q_GUI_EMPTY_RECORD(QGuiResizeWindowRes)
Q_GUI_EMPTY_RECORD(QGuiActivateWindowRes)
Q_GUI_EMPTY_RECORD(QGuiSetAutoShowPanelsRes)
Q_GUI_EMPTY_RECORD(QGuiGetCameraListReq)
Q_GUI_EMPTY_RECORD(QGuiArchiveSeekRes)
Q_GUI_EMPTY_RECORD(QGuiArchiveSeekDateRes)
Q_GUI_EMPTY_RECORD(QGuiArchivePlayRes)
Q_GUI_EMPTY_RECORD(QGuiArchiveStopRes)
Q_GUI_EMPTY_RECORD(QGuiLayoutListChanged)

#undef Q_GUI_EMPTY_RECORD

// Requests that name only a window.
#define Q_GUI_MONITOR_RECORD(T)                                                                              \
    struct T                                                                                                 \
    {                                                                                                        \
        qint32 monitor = 0;                                                                                  \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("monitor", monitor); }                                      \
    };

Q_GUI_MONITOR_RECORD(QGuiGetTabListReq)
Q_GUI_MONITOR_RECORD(QGuiGetCurrentTabReq)
Q_GUI_MONITOR_RECORD(QGuiGetWindowStateReq)
Q_GUI_MONITOR_RECORD(QGuiActivateWindowReq)

#undef Q_GUI_MONITOR_RECORD

struct QGuiGetLayoutListReq
{
    QString groupId; // empty: the root group

    Q_DECLARE_RECORD(QGuiGetLayoutListReq)
    template <class V> void fields(V& v) { v("groupId", groupId); }
};

struct QGuiGetLayoutListRes
{
    QList<QGuiLayoutListItem> layouts;

    Q_DECLARE_RECORD(QGuiGetLayoutListRes)
    template <class V> void fields(V& v) { v("layouts", layouts); }
};

struct QGuiSetLayoutReq
{
    QString layoutId;
    qint32 monitor = 0;

    Q_DECLARE_RECORD(QGuiSetLayoutReq)
    template <class V> void fields(V& v) { v("layoutId", layoutId), v("monitor", monitor); }
};

struct QGuiSetLayoutByNameReq
{
    QString layoutName;
    qint32 monitor = 0;

    Q_DECLARE_RECORD(QGuiSetLayoutByNameReq)
    template <class V> void fields(V& v) { v("layoutName", layoutName), v("monitor", monitor); }
};

struct QGuiSetLayoutExReq
{
    qint32 monitor = 0;
    QGuiLayoutDefinition layout;

    Q_DECLARE_RECORD(QGuiSetLayoutExReq)
    template <class V> void fields(V& v) { v("monitor", monitor), v("layout", layout); }
};

struct QGuiGetTabListRes
{
    QStringList tabs;

    Q_DECLARE_RECORD(QGuiGetTabListRes)
    template <class V> void fields(V& v) { v("tabs", tabs); }
};

struct QGuiSetCurrentTabReq
{
    qint32 monitor = 0;
    qint32 tabNumber = 0;

    Q_DECLARE_RECORD(QGuiSetCurrentTabReq)
    template <class V> void fields(V& v) { v("monitor", monitor), v("tabNumber", tabNumber); }
};

struct QGuiGetCurrentTabRes
{
    qint32 tabNumber = 0;

    Q_DECLARE_RECORD(QGuiGetCurrentTabRes)
    template <class V> void fields(V& v) { v("tabNumber", tabNumber); }
};

struct QGuiSetWindowStateReq
{
    qint32 monitor = 0;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;

    Q_DECLARE_RECORD(QGuiSetWindowStateReq)
    template <class V> void fields(V& v)
    {
        v("monitor", monitor), v("minimized", minimized), v("maximized", maximized), v("fullScreen", fullScreen);
    }
};

struct QGuiGetWindowStateRes
{
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;

    Q_DECLARE_RECORD(QGuiGetWindowStateRes)
    template <class V> void fields(V& v)
    {
        v("minimized", minimized), v("maximized", maximized), v("fullScreen", fullScreen);
    }
};

struct QGuiResizeWindowReq
{
    qint32 monitor = 0;
    qint32 width = 0;
    qint32 height = 0;

    Q_DECLARE_RECORD(QGuiResizeWindowReq)
    template <class V> void fields(V& v) { v("monitor", monitor), v("width", width), v("height", height); }
};

struct QGuiSetAutoShowPanelsReq
{
    qint32 monitor = 0;
    bool enable = true;

    Q_DECLARE_RECORD(QGuiSetAutoShowPanelsReq)
    template <class V> void fields(V& v) { v("monitor", monitor), v("enable", enable); }
};

struct QGuiGetCameraListRes
{
    QList<QGuiCameraListItem> cameraList;

    Q_DECLARE_RECORD(QGuiGetCameraListRes)
    template <class V> void fields(V& v) { v("cameraList", cameraList); }
};

struct QGuiArchiveSeekReq
{
    qint32 archivePlayer = 0;
    qint64 time = 0; // ms since 1970 UTC

    Q_DECLARE_RECORD(QGuiArchiveSeekReq)
    template <class V> void fields(V& v) { v("archivePlayer", archivePlayer), v("time", time); }
};

// A local calendar date and time of day.
struct QGuiArchiveSeekDateReq
{
    qint32 archivePlayer = 0;
    qint32 year = 0;
    qint32 month = 0;
    qint32 day = 0;
    qint32 hour = 0;
    qint32 min = 0;
    qint32 sec = 0;

    Q_DECLARE_RECORD(QGuiArchiveSeekDateReq)
    template <class V> void fields(V& v)
    {
        v("archivePlayer", archivePlayer), v("year", year), v("month", month), v("day", day);
        v("hour", hour), v("min", min), v("sec", sec);
    }
};

// The player's speed value becomes 2 to the power of `speed`.
struct QGuiArchivePlayReq
{
    qint32 archivePlayer = 0;
    qint32 speed = 4;
    bool playFast = false;
    bool playBack = false;

    Q_DECLARE_RECORD(QGuiArchivePlayReq)
    template <class V> void fields(V& v)
    {
        v("archivePlayer", archivePlayer), v("speed", speed), v("playFast", playFast), v("playBack", playBack);
    }
};

struct QGuiArchiveStopReq
{
    qint32 archivePlayer = 0;

    Q_DECLARE_RECORD(QGuiArchiveStopReq)
    template <class V> void fields(V& v) { v("archivePlayer", archivePlayer); }
};
