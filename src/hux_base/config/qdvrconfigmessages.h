#pragma once

// The recording-server database update family: the central server's daily synchronisation time of
// its recording servers' databases, the per-server state of those updates and an update on demand.
// The central server answers them; this program only sends them. XML prefix "dvr_config_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

class IfIoManager;

#define Q_DVRCONFIG_EMPTY_RECORD(T)                                                                          \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// The state of one recording server's update.
struct QDvrConfigStatus
{
    QString dvrId;
    QString dvrName;
    qint32 status = 0; // see dvrConfigStatusText
    qint64 lastTry = 0; // ms since 1970 UTC; 0 or less: none
    qint64 lastSuccess = 0; // the same
    QString message; // the last error
    qint64 version = 0; // not shown

    Q_DECLARE_RECORD(QDvrConfigStatus)
    template <class V> void fields(V& v)
    {
        v("dvrId", dvrId), v("dvrName", dvrName), v("status", status), v("lastTry", lastTry);
        v("lastSuccess", lastSuccess), v("message", message), v("version", version);
    }
};

Q_DVRCONFIG_EMPTY_RECORD(QDvrConfigGetUpdateHourReq)

// The daily update time; -1 and -1 mean the daily update is off.
struct QDvrConfigGetUpdateHourRes
{
    qint32 hour = 0; // 0-23
    qint32 minute = 0; // 0-59

    Q_DECLARE_RECORD(QDvrConfigGetUpdateHourRes)
    template <class V> void fields(V& v) { v("hour", hour), v("minute", minute); }
};

struct QDvrConfigSetUpdateHourReq
{
    qint32 hour = 0;
    qint32 minute = 0;

    Q_DECLARE_RECORD(QDvrConfigSetUpdateHourReq)
    template <class V> void fields(V& v) { v("hour", hour), v("minute", minute); }
};

Q_DVRCONFIG_EMPTY_RECORD(QDvrConfigSetUpdateHourRes)
Q_DVRCONFIG_EMPTY_RECORD(QDvrConfigGetUpdateStatusReq)

struct QDvrConfigGetUpdateStatusRes
{
    QVector<QDvrConfigStatus> status; // one per recording server

    Q_DECLARE_RECORD(QDvrConfigGetUpdateStatusRes)
    template <class V> void fields(V& v) { v("status", status, "item"); }
};

struct QDvrConfigUpdateDvrsReq
{
    QStringList dvrList; // empty: every server
    bool fullUpdate = false;

    Q_DECLARE_RECORD(QDvrConfigUpdateDvrsReq)
    template <class V> void fields(V& v) { v("dvrList", dvrList, "item"), v("fullUpdate", fullUpdate); }
};

Q_DVRCONFIG_EMPTY_RECORD(QDvrConfigUpdateDvrsRes)

Q_DECLARE_CMD(DvrConfigGetUpdateHour, "{BECAF9F4-307C-43C4-92D5-CEBC12F215A5}", QDvrConfigGetUpdateHourReq,
    QDvrConfigGetUpdateHourRes)
Q_DECLARE_CMD(DvrConfigSetUpdateHour, "{72CF0018-320D-4A06-8CD5-B72F611B5FA9}", QDvrConfigSetUpdateHourReq,
    QDvrConfigSetUpdateHourRes)
Q_DECLARE_CMD(DvrConfigGetUpdateStatus, "{51DEEA88-1762-4AC5-B913-263A171539AE}", QDvrConfigGetUpdateStatusReq,
    QDvrConfigGetUpdateStatusRes)
Q_DECLARE_CMD(DvrConfigUpdateDvrs, "{8C603D77-18D9-405C-A876-11ECA76FA3C1}", QDvrConfigUpdateDvrsReq,
    QDvrConfigUpdateDvrsRes)

// The shown text (untranslated, context "QDvrConfigurationManagerView") and the icon name of a
// status code; both empty for an unknown code.
QString dvrConfigStatusText(qint32 status);
QString dvrConfigStatusIcon(qint32 status);

// Registers the four commands in the order above.
void registerDvrConfigMessages(IfIoManager* manager);
