#pragma once

// The plate-recognition family: live plate events, searches in the stored events, the pictures of one
// event, the plate seen on a camera for another event, the recognition engine's configuration, the
// NumberOK service's settings, on-request detection and the scheduler's plate event and
// activate-recognition action items. XML prefix "lpr_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// One plate event. Camera numbers count the device's video channels from 0.
struct QLprEvent
{
    qint64 id = 0; // at the recognising device
    qint64 time = 0; // ms since 1970 UTC
    qint64 localTime = 0; // the same moment as wall-clock time, counted as if it were UTC
    qint64 time2 = 0; // the other end of the stay (arrival of a leaving event, departure of an arriving one)
    QString licenceNo;
    qint32 source = 0; // camera
    qint32 direction = 0; // 0 not specified, 1 arrive, 2 leave
    qint32 regionId = 0;
    QString regionName;
    QByteArray plateImg; // an encoded image file; empty when not asked for
    QList<QByteArray> screenshots;
    qint64 owner = 0; // person of the persons database; 0 for an unknown vehicle
    qint32 status = 0; // 0 ignored, 1 authorized, 2 wanted; only with an owner
    QString exData;

    Q_DECLARE_RECORD(QLprEvent)
    template <class V> void fields(V& v)
    {
        v("id", id), v("time", time), v("localTime", localTime), v("time2", time2);
        v("licenceNo", licenceNo), v("source", source), v("direction", direction), v("regionId", regionId);
        v("regionName", regionName), v("plateImg", plateImg), v("screenshots", screenshots);
        v("owner", owner), v("status", status), v("exData", exData);
    }
};

// A camera, output or input to choose from.
struct QLprChannelInfo
{
    qint32 number = 0;
    QString name;

    Q_DECLARE_RECORD(QLprChannelInfo)
    template <class V> void fields(V& v) { v("number", number), v("name", name); }
};

// Recognition settings of one camera; the defaults are those a newly enabled camera starts with.
struct QLprChannelConfig
{
    qint32 number = 0;
    qint32 direction = 0; // of the traffic watched: 0 not specified, 1 entrance, 2 exit
    bool trace = false;
    qint32 stream = 0; // 0 stream 1, 1 stream 2, 2 stream 3
    qint32 additionalSnapshotChannel = -1; // -1 none
    qint32 additionalSnapshotStream = 0;
    bool openGate = false;
    qint32 gate = 0; // output; -1 none
    bool videoResize = false;
    QByteArray mask; // as the camera dialog draws it; carried unchanged
    bool detectMotion = false;
    bool detectInput = false;
    qint32 input = 0; // alarm input; -1 none
    bool plateSnapshot = true;
    bool vehicleSnapshot = true;
    bool detectEvent = false; // on-request detection
    qint32 minLetterCount = 5;
    qint32 minRepeatCount = 3;
    qint32 maxRepeatCount = 8;
    qint32 maxDetectTime = 6; // s
    qint32 dissapearAfter = 3; // s; the wire spells it so
    QString ignoreWildcards; // patterns separated by ";"
    qint32 imageContrast = 91;
    qint32 options = 1; // 0 off, 1 contrast 1, 2 contrast 2

    Q_DECLARE_RECORD(QLprChannelConfig)
    template <class V> void fields(V& v)
    {
        v("number", number), v("direction", direction), v("trace", trace), v("stream", stream);
        v("additionalSnapshotChannel", additionalSnapshotChannel);
        v("additionalSnapshotStream", additionalSnapshotStream), v("openGate", openGate), v("gate", gate);
        v("videoResize", videoResize), v("mask", mask), v("detectMotion", detectMotion);
        v("detectInput", detectInput), v("input", input), v("plateSnapshot", plateSnapshot);
        v("vehicleSnapshot", vehicleSnapshot), v("detectEvent", detectEvent);
        v("minLetterCount", minLetterCount), v("minRepeatCount", minRepeatCount);
        v("maxRepeatCount", maxRepeatCount), v("maxDetectTime", maxDetectTime);
        v("dissapearAfter", dissapearAfter), v("ignoreWildcards", ignoreWildcards);
        v("imageContrast", imageContrast), v("options", options);
    }
};

// A device that offers plate recognition, with its cameras marked for it.
struct QLprDeviceInfo
{
    QString id;
    QString name;
    QList<qint32> cameras;
    QStringList cameraNames; // in the order of cameras

    Q_DECLARE_RECORD(QLprDeviceInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("cameras", cameras), v("cameraNames", cameraNames);
    }
};

struct QLprEventNotifyData
{
    QLprEvent event;
    QString dvrId; // the reporting device

    Q_DECLARE_RECORD(QLprEventNotifyData)
    template <class V> void fields(V& v) { v("event", event), v("dvrId", dvrId); }
};

struct QLprEventEndNotifyData
{
    qint32 channel = 0;
    QString licenceNo;

    Q_DECLARE_RECORD(QLprEventEndNotifyData)
    template <class V> void fields(V& v) { v("channel", channel), v("licenceNo", licenceNo); }
};

// Also a stored format: nothing of it may move.
struct QLprQueryReq
{
    qint64 time1 = 0;
    qint64 time2 = 0;
    qint64 arriveTime1 = 0; // 0 leaves the arrival window out
    qint64 arriveTime2 = 0;
    QString licenceNo; // "_" one character, "%" any string; empty for every plate
    bool fuzzyMatch = false;
    qint32 direction = 0; // 0 any, 1 arriving, 2 leaving
    QList<qint32> sources; // empty for all cameras
    QList<qint32> regions; // empty for all regions
    qint64 owner = 0; // 0 no condition
    qint32 status = -1; // -1 any, -2 unknown vehicles, 0 ignored, 1 authorized, 2 wanted
    bool notLeft = false;
    qint32 stayedLongerThan = 0; // ms; 0 no condition
    qint32 limit = 0;
    bool plateImg = true;
    bool screenshots = false;
    bool sortDesc = false; // newest first

    Q_DECLARE_RECORD(QLprQueryReq)
    template <class V> void fields(V& v)
    {
        v("time1", time1), v("time2", time2), v("arriveTime1", arriveTime1), v("arriveTime2", arriveTime2);
        v("licenceNo", licenceNo), v("fuzzyMatch", fuzzyMatch), v("direction", direction);
        v("sources", sources), v("regions", regions), v("owner", owner), v("status", status);
        v("notLeft", notLeft), v("stayedLongerThan", stayedLongerThan), v("limit", limit);
        v("plateImg", plateImg), v("screenshots", screenshots), v("sortDesc", sortDesc);
    }
};

struct QLprQueryRes
{
    QList<QLprEvent> events;
    bool overflow = false; // more events matched than the limit let through

    Q_DECLARE_RECORD(QLprQueryRes)
    template <class V> void fields(V& v) { v("events", events), v("overflow", overflow); }
};

// The paged search; the plate browser keeps its saved searches in this binary form.
struct QLprQueryExReq
{
    qint64 startAt = 0; // position of the last event before the page; -1 for the first page
    qint32 maxEventCount = 0; // page size
    qint64 time1 = 0;
    qint64 time2 = 0;
    qint64 arriveTime1 = 0;
    qint64 arriveTime2 = 0;
    QString licenceNo;
    bool fuzzyMatch = false;
    qint32 direction = 0;
    QList<qint32> sources;
    QList<qint32> regions;
    qint64 owner = 0;
    qint32 status = -1;
    bool notLeft = false;
    qint32 stayedLongerThan = 0;
    bool plateImg = true;
    bool screenshots = false;

    Q_DECLARE_RECORD(QLprQueryExReq)
    template <class V> void fields(V& v)
    {
        v("startAt", startAt), v("maxEventCount", maxEventCount), v("time1", time1), v("time2", time2);
        v("arriveTime1", arriveTime1), v("arriveTime2", arriveTime2), v("licenceNo", licenceNo);
        v("fuzzyMatch", fuzzyMatch), v("direction", direction), v("sources", sources);
        v("regions", regions), v("owner", owner), v("status", status), v("notLeft", notLeft);
        v("stayedLongerThan", stayedLongerThan), v("plateImg", plateImg), v("screenshots", screenshots);
    }
};

struct QLprQueryExRes
{
    QList<QLprEvent> events;
    qint32 totalCount = 0; // of all matching events

    Q_DECLARE_RECORD(QLprQueryExRes)
    template <class V> void fields(V& v) { v("events", events), v("totalCount", totalCount); }
};

// One stored event, by its moment, plate and camera.
struct QLprGetDetailsReq
{
    qint64 time = 0;
    QString licenceNo;
    qint32 source = 0;

    Q_DECLARE_RECORD(QLprGetDetailsReq)
    template <class V> void fields(V& v) { v("time", time), v("licenceNo", licenceNo), v("source", source); }
};

struct QLprGetDetailsRes
{
    QByteArray plateImg;
    QList<QByteArray> screenshots;

    Q_DECLARE_RECORD(QLprGetDetailsRes)
    template <class V> void fields(V& v) { v("plateImg", plateImg), v("screenshots", screenshots); }
};

struct QLprGetLinkedEventReq
{
    qint64 time = 0; // of the calling event
    qint32 channel = 0; // camera on which the plate is to be taken
    qint64 requestId = 0; // the calling event; 0 for a test
    qint32 requestChannel = 0;
    QString requestType; // "test" for the camera dialog's test
    QString message;

    Q_DECLARE_RECORD(QLprGetLinkedEventReq)
    template <class V> void fields(V& v)
    {
        v("time", time), v("channel", channel), v("requestId", requestId);
        v("requestChannel", requestChannel), v("requestType", requestType), v("message", message);
    }
};

struct QLprGetLinkedEventRes
{
    QLprEvent event;

    Q_DECLARE_RECORD(QLprGetLinkedEventRes)
    template <class V> void fields(V& v) { v("event", event); }
};

struct QSetLprConfigReq
{
    QString path; // snapshot folder
    QStringList countries; // the main country first
    QList<QLprChannelConfig> channels; // cameras with recognition enabled
    qint32 lprEngine = 0; // position in availableLprEngines

    Q_DECLARE_RECORD(QSetLprConfigReq)
    template <class V> void fields(V& v)
    {
        v("path", path), v("countries", countries), v("channels", channels), v("lprEngine", lprEngine);
    }
};

struct QSetLprConfigRes
{
    Q_DECLARE_RECORD(QSetLprConfigRes)
    template <class V> void fields(V&) { }
};

struct QGetLprConfigReq
{
    Q_DECLARE_RECORD(QGetLprConfigReq)
    template <class V> void fields(V&) { }
};

struct QGetLprConfigRes
{
    QString path;
    qint32 maxChannelCount = 0;
    QStringList availableCountries;
    QList<QLprChannelInfo> availableChannels;
    QList<QLprChannelInfo> availableGates; // outputs that can open a gate
    QList<QLprChannelInfo> availableInputs;
    QStringList countries;
    QList<QLprChannelConfig> channels;
    QStringList availableLprEngines;
    qint32 lprEngine = 0;

    Q_DECLARE_RECORD(QGetLprConfigRes)
    template <class V> void fields(V& v)
    {
        v("path", path), v("maxChannelCount", maxChannelCount), v("availableCountries", availableCountries);
        v("availableChannels", availableChannels), v("availableGates", availableGates);
        v("availableInputs", availableInputs), v("countries", countries), v("channels", channels);
        v("availableLprEngines", availableLprEngines), v("lprEngine", lprEngine);
    }
};

struct QLprSetEventDetectionActiveReq
{
    qint32 channel = 0;
    bool active = false;

    Q_DECLARE_RECORD(QLprSetEventDetectionActiveReq)
    template <class V> void fields(V& v) { v("channel", channel), v("active", active); }
};

struct QLprSetEventDetectionActiveRes
{
    Q_DECLARE_RECORD(QLprSetEventDetectionActiveRes)
    template <class V> void fields(V&) { }
};

// The conditions of a plate event item.
struct QSetLprSchedulerEventReq
{
    QString taskId;
    QString eventId;
    QString deviceId;
    QString licenceNo; // case-sensitive fragment; empty passes every plate
    qint32 direction = 0; // 0 any
    qint64 owner = 0; // 0 any
    qint32 source = 0; // negative for any camera
    qint32 status = 0; // -1 any, -2 unknown vehicles only

    Q_DECLARE_RECORD(QSetLprSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("licenceNo", licenceNo);
        v("direction", direction), v("owner", owner), v("source", source), v("status", status);
    }
};

struct QSetLprSchedulerEventRes
{
    Q_DECLARE_RECORD(QSetLprSchedulerEventRes)
    template <class V> void fields(V&) { }
};

struct QGetLprSchedulerEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QGetLprSchedulerEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

// devicesInfo comes first here but last in the action item's answer.
struct QGetLprSchedulerEventRes
{
    QList<QLprDeviceInfo> devicesInfo;
    QString deviceId;
    QString licenceNo;
    qint32 direction = 0;
    qint64 owner = 0;
    qint32 source = 0;
    qint32 status = 0;

    Q_DECLARE_RECORD(QGetLprSchedulerEventRes)
    template <class V> void fields(V& v)
    {
        v("devicesInfo", devicesInfo), v("deviceId", deviceId), v("licenceNo", licenceNo);
        v("direction", direction), v("owner", owner), v("source", source), v("status", status);
    }
};

struct QLprSetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    QString deviceId;
    qint32 channel = 0;

    Q_DECLARE_RECORD(QLprSetSchedulerActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("deviceId", deviceId), v("channel", channel);
    }
};

struct QLprSetSchedulerActionRes
{
    Q_DECLARE_RECORD(QLprSetSchedulerActionRes)
    template <class V> void fields(V&) { }
};

struct QLprGetSchedulerActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QLprGetSchedulerActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QLprGetSchedulerActionRes
{
    QString deviceId;
    qint32 channel = 0;
    QList<QLprDeviceInfo> devicesInfo;

    Q_DECLARE_RECORD(QLprGetSchedulerActionRes)
    template <class V> void fields(V& v)
    {
        v("deviceId", deviceId), v("channel", channel), v("devicesInfo", devicesInfo);
    }
};

// Switching the integration off sends an empty address, port 0 and no channels.
struct QLprSetNumberOkConfigReq
{
    QString address;
    qint32 port = 0;
    QList<qint32> channels;

    Q_DECLARE_RECORD(QLprSetNumberOkConfigReq)
    template <class V> void fields(V& v) { v("address", address), v("port", port), v("channels", channels); }
};

struct QLprSetNumberOkConfigRes
{
    Q_DECLARE_RECORD(QLprSetNumberOkConfigRes)
    template <class V> void fields(V&) { }
};

struct QLprGetNumberOkConfigReq
{
    Q_DECLARE_RECORD(QLprGetNumberOkConfigReq)
    template <class V> void fields(V&) { }
};

struct QLprGetNumberOkConfigRes
{
    QString address;
    qint32 port = 0; // below 1: switched off
    QList<qint32> channels;
    QList<QLprChannelInfo> availableChannels;
    qint32 maxChannelCount = 0;

    Q_DECLARE_RECORD(QLprGetNumberOkConfigRes)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("channels", channels);
        v("availableChannels", availableChannels), v("maxChannelCount", maxChannelCount);
    }
};

Q_DECLARE_MSG(LprEventNotify, "{C14BFDFA-05FC-46D3-8B64-D90183933450}", QLprEventNotifyData)
Q_DECLARE_MSG(LprEventEndNotify, "{E9B95203-8407-4D12-A9A0-1D29D9C07B01}", QLprEventEndNotifyData)
Q_DECLARE_CMD(LprQuery, "{98BA8C9F-D7A6-4555-97EA-50AAD3880EA6}", QLprQueryReq, QLprQueryRes)
Q_DECLARE_CMD(LprQueryEx, "{FD8A05BB-B5A9-42DD-B140-4C1FED98360A}", QLprQueryExReq, QLprQueryExRes)
Q_DECLARE_CMD(LprGetDetails, "{4736A8AC-AC34-46D2-BE23-8AD972E5780D}", QLprGetDetailsReq, QLprGetDetailsRes)
Q_DECLARE_CMD(
    LprGetLinkedEvent, "{278F9A51-9042-4680-89EE-720F60F38F43}", QLprGetLinkedEventReq, QLprGetLinkedEventRes)
Q_DECLARE_CMD(LprSetConfig, "{A8665A79-3FCF-4DDF-BBFC-33936DF27410}", QSetLprConfigReq, QSetLprConfigRes)
Q_DECLARE_CMD(LprGetConfig, "{A0F2D2DF-B796-43EF-86BE-046105787E82}", QGetLprConfigReq, QGetLprConfigRes)
Q_DECLARE_CMD(LprSetEventDetectionActive, "{49A8E72A-B730-4AFA-9E3A-0E6BCA8A7308}",
    QLprSetEventDetectionActiveReq, QLprSetEventDetectionActiveRes)
Q_DECLARE_CMD(LprSetSchedulerEvent, "{0F9FB3B4-F1BE-4EB0-82EE-4355717B07F8}", QSetLprSchedulerEventReq,
    QSetLprSchedulerEventRes)
Q_DECLARE_CMD(LprGetSchedulerEvent, "{DC030EDA-8B49-496D-85D3-8333743482A7}", QGetLprSchedulerEventReq,
    QGetLprSchedulerEventRes)
Q_DECLARE_CMD(LprSetSchedulerAction, "{2651178D-BA53-4871-84E1-A60C8851F24B}", QLprSetSchedulerActionReq,
    QLprSetSchedulerActionRes)
Q_DECLARE_CMD(LprGetSchedulerAction, "{1756FC8C-7509-4B97-A862-1977020253D2}", QLprGetSchedulerActionReq,
    QLprGetSchedulerActionRes)
Q_DECLARE_CMD(LprSetNumberOkConfig, "{F37EC76E-2AB8-45A2-934E-E0D1285BBA91}", QLprSetNumberOkConfigReq,
    QLprSetNumberOkConfigRes)
Q_DECLARE_CMD(LprGetNumberOkConfig, "{5FBE6339-0387-4AB6-8DDC-EBD9F27C65AE}", QLprGetNumberOkConfigReq,
    QLprGetNumberOkConfigRes)

// Registers the fifteen types above, in that order; the registry keeps a type's first registration.
void registerLprMessages(IfIoManager* manager);
