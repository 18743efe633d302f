#include "scheduler/qschedulermessages.h"

#include "fakeapp.h"

#include "messagefamilytest.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "qioallocator.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <functional>
#include <set>
#include <typeinfo>

namespace {

enum class Empty { None, Request, Response };

struct CommandRow
{
    const char* name;
    const char* iid;
    int changeFlag; // 1 for the types that change the task store or an item
    Empty empty; // which of its records has no fields
};

// The catalogue, in registration order.
const CommandRow kCommands[] = {
    { "SchedulerGetTasks", "{F317C4D9-28AA-4C1D-9460-DBA69915BA85}", 0, Empty::Request },
    { "SchedulerGetFactoryList", "{CB0553EF-43D9-4B92-98CC-BF7EB9DCA2D2}", 0, Empty::Request },
    { "SchedulerSetTaskItem", "{F24CF7D0-C49B-4126-A6DA-C5E9A52DEBA8}", 1, Empty::Response },
    { "SchedulerDelTaskItem", "{FA867515-AA00-40F0-AA92-CCEA0D1A92F3}", 1, Empty::Response },
    { "SchedulerGetTaskItem", "{A573954A-0611-4EE1-B3F9-9F38B59D0A8B}", 0, Empty::None },
    { "SchedulerTestTaskItem", "{3C329501-5408-497B-A61C-436B949852F0}", 0, Empty::Response },
    { "SchedulerAddEvent", "{1739A938-D155-4757-BF54-807ED8CA93C7}", 1, Empty::None },
    { "SchedulerDelEvent", "{27D8061E-7FC5-4642-8B85-CAC92FCB33B7}", 1, Empty::Response },
    { "SchedulerAddCondition", "{148DD028-3DEF-464B-942A-3B74C378E21D}", 1, Empty::None },
    { "SchedulerDelCondition", "{11D0A6F1-DEB1-42BA-A6B8-AAEFA34F2BCD}", 1, Empty::Response },
    { "SchedulerAddAction", "{85FBF83A-E497-4DD9-AE66-B1E209B7C536}", 1, Empty::None },
    { "SchedulerDelAction", "{6781FC6C-E127-4009-BEB6-6C12F8A58330}", 1, Empty::Response },
    { "SchedulerSetOutputEvent", "{BD78BCAB-9D7F-4F62-B0E4-0430172FD555}", 1, Empty::Response },
    { "SchedulerGetOutputEvent", "{C3ABEC85-B0F1-4890-8036-51A380323BF2}", 0, Empty::None },
    { "SchedulerSetOutputAction", "{733979C3-0D90-49D0-B047-DE429E9B685E}", 1, Empty::Response },
    { "SchedulerGetOutputAction", "{CBB8AE15-FBCB-4E9F-A502-6256FB4AED02}", 0, Empty::None },
    { "SchedulerSetInputEvent", "{6C736A72-A928-4CC0-9A87-7FCAC6DE9C3B}", 1, Empty::Response },
    { "SchedulerGetInputEvent", "{D1BFFB3D-58FB-4923-8978-70BE3A2050AD}", 0, Empty::None },
    { "SchedulerSetVideoMotionEvent", "{42A93989-3D2E-4E83-9B9F-EFAB9992EA53}", 1, Empty::Response },
    { "SchedulerGetVideoMotionEvent", "{64BB78BE-6C53-404F-A0A0-C150FA680369}", 0, Empty::None },
    { "SchedulerSetVideoNoSignalEvent", "{5A45E370-3E40-4258-BFED-3D733415A2F7}", 1, Empty::Response },
    { "SchedulerGetVideoNoSignalEvent", "{210D3C5C-F2B3-4B5F-9221-6164A229313C}", 0, Empty::None },
    { "SchedulerSetTaskDates", "{2CA6292B-8C15-4271-8259-F0A562B3FC7F}", 1, Empty::Response },
    { "SchedulerGetTaskDates", "{EF56008B-E420-49D4-B745-68F9BB1FA2EF}", 0, Empty::None },
    { "SchedulerSetTimeTable", "{80885A8E-DB96-4567-9355-DD1B9B21466A}", 1, Empty::Response },
    { "SchedulerGetTimeTable", "{E4686D1D-17F7-4447-A6AD-EACB9D6574F8}", 0, Empty::None },
    { "SchedulerSetTimeEvent", "{686114FC-FD79-4898-94C5-9B6FC8B580AB}", 1, Empty::Response },
    { "SchedulerGetTimeEvent", "{DE4D8A31-6432-47F3-842A-AF6A1E9D5AC7}", 0, Empty::None },
    { "SchedulerSetPtzPresets", "{53DA2018-3A83-4F93-82BA-EFD2AD507DC6}", 1, Empty::Response },
    { "SchedulerGetPtzPresets", "{6179A2D8-5815-4156-9780-220DAE568521}", 0, Empty::None },
    { "SchedulerSetPtzPreset", "{650ACE4B-800D-40F7-A7DB-4BFCE95590DB}", 1, Empty::Response },
    { "SchedulerGetPtzPreset", "{BC1C646C-7FB3-402F-9251-F94E88EC86CD}", 0, Empty::None },
    { "SchedulerSetNoDeviceEvent", "{8C8E4333-EF40-46C0-B045-CA2749AFE602}", 1, Empty::Response },
    { "SchedulerGetNoDeviceEvent", "{01FAFDDE-1982-4FCE-8E3C-A837E4B00C1C}", 0, Empty::None },
    { "SchedulerSetStartProgram", "{E8B11E96-605C-46B8-A182-24C0B6CECC0F}", 1, Empty::Response },
    { "SchedulerGetStartProgram", "{19B46B69-F828-4338-8A3E-35908EF83468}", 0, Empty::None },
    { "SchedulerSetLayoutAction", "{BB712FCD-96C9-4E73-82E8-61C10DD6EF6D}", 1, Empty::Response },
    { "SchedulerGetLayoutAction", "{95D17484-39A7-4B99-8311-75BDD6EB9432}", 0, Empty::None },
    { "SchedulerSetCameraAction", "{6AC5550C-DE9B-4C7E-9E3D-A79F694C5A99}", 1, Empty::Response },
    { "SchedulerGetCameraAction", "{4DAC40E0-A988-4FEB-A4D5-D351F50402C6}", 0, Empty::None },
    { "SchedulerSetMessageAction", "{96138570-477F-43FC-BBE0-CE6785A726E3}", 1, Empty::Response },
    { "SchedulerGetMessageAction", "{35CCBFB5-68C4-4077-BEC5-0DEEC8A13E28}", 0, Empty::None },
    { "SchedulerSetAudioAction", "{FF78A167-10F3-40E4-98B4-84E896302769}", 1, Empty::Response },
    { "SchedulerGetAudioAction", "{7B071CC6-F78A-42DF-9AC7-8001B0C64C39}", 0, Empty::None },
    { "SchedulerSetPlaySoundAction", "{3BEF4BB0-9D06-4689-84B2-D5D123FDFCD2}", 1, Empty::Response },
    { "SchedulerGetPlaySoundAction", "{376BCCE3-993A-49EA-8515-DEB39EB86702}", 0, Empty::None },
    { "SchedulerSetBackChannelAction", "{643237B6-2D79-4007-B641-ED9A16DB63CE}", 1, Empty::Response },
    { "SchedulerGetBackChannelAction", "{AC73314F-9A2C-41BB-B48A-A9524FA45800}", 0, Empty::None },
    { "KolsSetServerManagerNewEvent", "{C371AFCF-D6F0-4CDF-9EF7-AF1C828598B0}", 1, Empty::Response },
    { "KolsGetServerManagerNewEvent", "{590FE2AA-0FFE-4A3B-9566-551AB162D7E8}", 0, Empty::None },
    { "KolsSetKolsServerManagerSendReport", "{C84447AB-758A-4CD1-AEE4-A5344E408179}", 1, Empty::Response },
    { "KolsGetKolsServerManagerSendReport", "{4C4BC838-749E-450F-BBD6-A2A4BE1E79C8}", 0, Empty::None },
};

// Every root record: its child elements (and JSON keys) in order, with their JSON type: s string,
// n number, b boolean, a array, o object.
const std::pair<const char*, const char*> kRecordFields[] = {
    { "SchedulerTasksReq", "" },
    { "SchedulerFactoryListReq", "" },
    { "SchedulerSetTaskItemRes", "" },
    { "SchedulerDelTaskItemRes", "" },
    { "SchedulerTestTaskItemRes", "" },
    { "SchedulerDelEventRes", "" },
    { "SchedulerDelConditionRes", "" },
    { "SchedulerDelActionRes", "" },
    { "SchedulerSetOutputEventRes", "" },
    { "SchedulerSetOutputActionRes", "" },
    { "SchedulerSetInputEventRes", "" },
    { "SchedulerSetVideoMotionEventRes", "" },
    { "SchedulerSetVideoNoSignalEventRes", "" },
    { "SchedulerSetTaskDatesRes", "" },
    { "SchedulerSetTimeTableRes", "" },
    { "SchedulerSetTimeEventRes", "" },
    { "SchedulerSetPtzPresetsRes", "" },
    { "SchedulerSetPtzPresetRes", "" },
    { "SchedulerSetNoDeviceEventRes", "" },
    { "SchedulerSetStartProgramRes", "" },
    { "SchedulerSetLayoutActionRes", "" },
    { "SchedulerSetCameraActionRes", "" },
    { "SchedulerSetMessageActionRes", "" },
    { "SchedulerSetAudioActionRes", "" },
    { "SchedulerSetPlaySoundActionRes", "" },
    { "SchedulerSetBackChannelActionRes", "" },
    { "KolsSetServerManagerNewEventRes", "" },
    { "KolsSetKolsServerManagerSendReportRes", "" },
    { "SchedulerTasksRes", "taskList:a" },
    { "SchedulerFactoryListRes", "events:s conditions:s actions:s" },
    { "SchedulerSetTaskItemReq", "info:o" },
    { "SchedulerDelTaskItemReq", "id:s" },
    { "SchedulerGetTaskItemReq", "id:s" },
    { "SchedulerGetTaskItemRes", "events:s conditions:s actions:s eventCount:n paramList:a" },
    { "SchedulerTestTaskItemReq", "id:s actionId:s enabled:b" },
    { "SchedulerAddEventReq", "taskId:s factoryId:s" },
    { "SchedulerAddConditionReq", "taskId:s factoryId:s" },
    { "SchedulerAddActionReq", "taskId:s factoryId:s" },
    { "SchedulerAddEventRes", "eventId:s" },
    { "SchedulerAddConditionRes", "conditionId:s" },
    { "SchedulerAddActionRes", "actionId:s" },
    { "SchedulerDelEventReq", "taskId:s eventId:s" },
    { "SchedulerGetOutputEventReq", "taskId:s eventId:s" },
    { "SchedulerGetInputEventReq", "taskId:s eventId:s" },
    { "SchedulerGetVideoMotionEventReq", "taskId:s eventId:s" },
    { "SchedulerGetVideoNoSignalEventReq", "taskId:s eventId:s" },
    { "SchedulerGetTaskDatesReq", "taskId:s eventId:s" },
    { "SchedulerGetTimeTableReq", "taskId:s eventId:s" },
    { "SchedulerGetTimeEventReq", "taskId:s eventId:s" },
    { "SchedulerGetNoDeviceEventReq", "taskId:s eventId:s" },
    { "KolsGetServerManagerNewEventReq", "taskId:s eventId:s" },
    { "SchedulerDelConditionReq", "taskId:s conditionId:s" },
    { "SchedulerDelActionReq", "taskId:s actionId:s" },
    { "SchedulerGetOutputActionReq", "taskId:s actionId:s" },
    { "SchedulerGetPtzPresetsReq", "taskId:s actionId:s" },
    { "SchedulerGetPtzPresetReq", "taskId:s actionId:s" },
    { "SchedulerGetStartProgramReq", "taskId:s actionId:s" },
    { "SchedulerGetLayoutActionReq", "taskId:s actionId:s" },
    { "SchedulerGetCameraActionReq", "taskId:s actionId:s" },
    { "SchedulerGetMessageActionReq", "taskId:s actionId:s" },
    { "SchedulerGetAudioActionReq", "taskId:s actionId:s" },
    { "SchedulerGetPlaySoundActionReq", "taskId:s actionId:s" },
    { "SchedulerGetBackChannelActionReq", "taskId:s actionId:s" },
    { "KolsGetKolsServerManagerSendReportReq", "taskId:s actionId:s" },
    { "SchedulerSetOutputEventReq", "taskId:s eventId:s output:s activationTime:n activated:b" },
    { "SchedulerGetOutputEventRes", "outputs:s output:s activationTime:n activated:b" },
    { "SchedulerSetOutputActionReq", "taskId:s actionId:s output:s delayTime:n persistent:b activate:b" },
    { "SchedulerGetOutputActionRes", "outputs:s output:s delayTime:n persistent:b activate:b" },
    { "SchedulerSetInputEventReq", "taskId:s eventId:s input:s activationTime:n activated:b" },
    { "SchedulerGetInputEventRes", "inputs:s input:s activationTime:n activated:b" },
    { "SchedulerSetVideoMotionEventReq", "taskId:s eventId:s video:s activationTime:n windowMask:n" },
    { "SchedulerGetVideoMotionEventRes", "channels:s video:s activationTime:n windowMask:n" },
    { "SchedulerSetVideoNoSignalEventReq", "taskId:s eventId:s video:s activationTime:n" },
    { "SchedulerGetVideoNoSignalEventRes", "channels:s video:s activationTime:n" },
    { "SchedulerSetTaskDatesReq", "taskId:s eventId:s begin:n end:n" },
    { "SchedulerGetTaskDatesRes", "begin:n end:n" },
    { "SchedulerSetTimeTableReq", "taskId:s eventId:s title:s week:a" },
    { "SchedulerGetTimeTableRes", "title:s week:a" },
    { "SchedulerSetTimeEventReq", "taskId:s eventId:s hour:n minute:n second:n weekdays:a" },
    { "SchedulerGetTimeEventRes", "hour:n minute:n second:n weekdays:a" },
    { "SchedulerSetPtzPresetsReq", "taskId:s actionId:s videoId:s preset1:n preset2:n waitTime:n" },
    { "SchedulerGetPtzPresetsRes", "channels:s videoId:s preset1:n preset2:n waitTime:n" },
    { "SchedulerSetPtzPresetReq", "taskId:s actionId:s videoId:s preset:n waitTime:n" },
    { "SchedulerGetPtzPresetRes", "channels:s videoId:s preset:n waitTime:n" },
    { "SchedulerSetNoDeviceEventReq", "taskId:s eventId:s device:s activationTime:n" },
    { "SchedulerGetNoDeviceEventRes", "devices:s device:s activationTime:n" },
    { "SchedulerSetStartProgramReq", "taskId:s actionId:s programName:s programArgs:a" },
    { "SchedulerGetStartProgramRes", "programName:s programArgs:a" },
    { "SchedulerSetLayoutActionReq", "taskId:s actionId:s monitor:s layout:s duration:n" },
    { "SchedulerGetLayoutActionRes", "monitor:s layout:s duration:n" },
    { "SchedulerSetCameraActionReq", "taskId:s actionId:s monitor:s camera:s duration:n" },
    { "SchedulerGetCameraActionRes", "monitor:s camera:s duration:n" },
    { "SchedulerSetMessageActionReq", "taskId:s actionId:s message:s action:s" },
    { "SchedulerGetMessageActionRes", "message:s action:s" },
    { "SchedulerSetAudioActionReq", "taskId:s actionId:s audio:a" },
    { "SchedulerGetAudioActionRes", "channels:s audio:a" },
    { "SchedulerSetPlaySoundActionReq", "taskId:s actionId:s mediaSource:s" },
    { "SchedulerGetPlaySoundActionRes", "mediaSource:s" },
    { "SchedulerSetBackChannelActionReq", "taskId:s actionId:s backChannelId:s soundName:s" },
    { "SchedulerGetBackChannelActionRes", "backChannels:s backChannelId:s soundName:s" },
    { "KolsSetServerManagerNewEventReq",
        "taskId:s eventId:s severity_min:n severity_max:n category:n type:n area_id:n brand_id:n "
        "territory_id:n city_id:n station_id:n source_num:n source_name:s message:s ex_data:s" },
    { "KolsGetServerManagerNewEventRes",
        "severity_min:n severity_max:n category:n type:n area_id:n brand_id:n territory_id:n city_id:n "
        "station_id:n source_num:n source_name:s message:s ex_data:s" },
    { "KolsSetKolsServerManagerSendReportReq",
        "taskId:s actionId:s severity:n source_num:n source_name:s message:s" },
    { "KolsGetKolsServerManagerSendReportRes", "severity:n source_num:n source_name:s message:s" },
};

// Every command of the family, for the typed checks.
#define SCHEDULER_COMMANDS(X)                                                                                \
    X(SchedulerGetTasks)                                                                                     \
    X(SchedulerGetFactoryList)                                                                               \
    X(SchedulerSetTaskItem)                                                                                  \
    X(SchedulerDelTaskItem)                                                                                  \
    X(SchedulerGetTaskItem)                                                                                  \
    X(SchedulerTestTaskItem)                                                                                 \
    X(SchedulerAddEvent)                                                                                     \
    X(SchedulerDelEvent)                                                                                     \
    X(SchedulerAddCondition)                                                                                 \
    X(SchedulerDelCondition)                                                                                 \
    X(SchedulerAddAction)                                                                                    \
    X(SchedulerDelAction)                                                                                    \
    X(SchedulerSetOutputEvent)                                                                               \
    X(SchedulerGetOutputEvent)                                                                               \
    X(SchedulerSetOutputAction)                                                                              \
    X(SchedulerGetOutputAction)                                                                              \
    X(SchedulerSetInputEvent)                                                                                \
    X(SchedulerGetInputEvent)                                                                                \
    X(SchedulerSetVideoMotionEvent)                                                                          \
    X(SchedulerGetVideoMotionEvent)                                                                          \
    X(SchedulerSetVideoNoSignalEvent)                                                                        \
    X(SchedulerGetVideoNoSignalEvent)                                                                        \
    X(SchedulerSetTaskDates)                                                                                 \
    X(SchedulerGetTaskDates)                                                                                 \
    X(SchedulerSetTimeTable)                                                                                 \
    X(SchedulerGetTimeTable)                                                                                 \
    X(SchedulerSetTimeEvent)                                                                                 \
    X(SchedulerGetTimeEvent)                                                                                 \
    X(SchedulerSetPtzPresets)                                                                                \
    X(SchedulerGetPtzPresets)                                                                                \
    X(SchedulerSetPtzPreset)                                                                                 \
    X(SchedulerGetPtzPreset)                                                                                 \
    X(SchedulerSetNoDeviceEvent)                                                                             \
    X(SchedulerGetNoDeviceEvent)                                                                             \
    X(SchedulerSetStartProgram)                                                                              \
    X(SchedulerGetStartProgram)                                                                              \
    X(SchedulerSetLayoutAction)                                                                              \
    X(SchedulerGetLayoutAction)                                                                              \
    X(SchedulerSetCameraAction)                                                                              \
    X(SchedulerGetCameraAction)                                                                              \
    X(SchedulerSetMessageAction)                                                                             \
    X(SchedulerGetMessageAction)                                                                             \
    X(SchedulerSetAudioAction)                                                                               \
    X(SchedulerGetAudioAction)                                                                               \
    X(SchedulerSetPlaySoundAction)                                                                           \
    X(SchedulerGetPlaySoundAction)                                                                           \
    X(SchedulerSetBackChannelAction)                                                                         \
    X(SchedulerGetBackChannelAction)                                                                         \
    X(KolsSetServerManagerNewEvent)                                                                          \
    X(KolsGetServerManagerNewEvent)                                                                          \
    X(KolsSetKolsServerManagerSendReport)                                                                    \
    X(KolsGetKolsServerManagerSendReport)

// Sets every field to a value unlike its default; truth values are flipped, so the fields that
// default to true come out false.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = -7 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 41) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("v%1 <item a=\"\xc3\xa9\"/> & ;").arg(seed++); }
    void set(bool (&week)[QSchedulerWeekSlots])
    {
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            week[i] = i % 5 == 0 || i == QSchedulerWeekSlots - 1;
    }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

QByteArray xmlText(const std::function<void(QXmlIoWriter&)>& write, bool qualified)
{
    return MessageTestKit::xmlOf(write, qualified);
}

class SchedulerMessages : public MessageFamilyTest<&registerSchedulerMessages>
{
};

// One record of a command through the command's own seven operations.
struct RecordOps
{
    std::function<qint64()> size;
    std::function<bool(QBinIoWriter&)> writeBin;
    std::function<bool(QBinIoReader&)> readBin;
    std::function<void(QXmlIoWriter&)> writeXml;
    std::function<bool(QXmlIoReader&)> readXml;
    std::function<QJsonValue()> toJson;
    std::function<bool(const QJsonValue&)> fromJson;
};

RecordOps requestOps(IfCmd* from, IfCmd* to)
{
    return { [=] { return from->requestSize(); }, [=](QBinIoWriter& w) { return from->writeRequest(w); },
        [=](QBinIoReader& r) { return to->readRequest(r); },
        [=](QXmlIoWriter& w) { from->writeRequestXml(w); },
        [=](QXmlIoReader& r) { return to->readRequestXml(r); }, [=] { return from->requestToJson(); },
        [=](const QJsonValue& v) { return to->requestFromJson(v); } };
}

RecordOps responseOps(IfCmd* from, IfCmd* to)
{
    return { [=] { return from->responseSize(); }, [=](QBinIoWriter& w) { return from->writeResponse(w); },
        [=](QBinIoReader& r) { return to->readResponse(r); },
        [=](QXmlIoWriter& w) { from->writeResponseXml(w); },
        [=](QXmlIoReader& r) { return to->readResponseXml(r); }, [=] { return from->responseToJson(); },
        [=](const QJsonValue& v) { return to->responseFromJson(v); } };
}

// Writes with one command, reads into a fresh one, and compares what the second one then writes.
void roundTrip(const RecordOps& ops, const std::function<QJsonValue()>& readBack)
{
    const QJsonValue expected = ops.toJson();
    {
        SCOPED_TRACE("binary");
        QBinIoWriter w(ops.size());
        ASSERT_TRUE(ops.writeBin(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
        QBinIoReader r(bytes);
        ASSERT_TRUE(ops.readBin(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(readBack(), expected);
    }
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified ? "qualified xml" : "plain xml");
        const QByteArray text = xmlText(ops.writeXml, qualified);
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(ops.readXml(reader)) << text.constData();
        EXPECT_EQ(readBack(), expected);
    }
    {
        SCOPED_TRACE("json");
        ASSERT_TRUE(ops.fromJson(ops.toJson()));
        EXPECT_EQ(readBack(), expected);
    }
}

template <class I> void fillCommand(IfCmd* cmd)
{
    I* typed = static_cast<I*>(cmd);
    typed->req() = filled<typename I::Request>();
    typed->res() = filled<typename I::Response>();
}

using Filler = void (*)(IfCmd*);
struct TypedRow
{
    const char* name;
    Filler fill;
};

#define SCHEDULER_TYPED_ROW(Name) { #Name, &fillCommand<If##Name> },
const TypedRow kTyped[] = { SCHEDULER_COMMANDS(SCHEDULER_TYPED_ROW) };
#undef SCHEDULER_TYPED_ROW

// The fields that default to true, as "<name>.req/res.<key>".
const std::set<QString> kTrueDefaults = {
    "SchedulerSetOutputEvent.req.activated",
    "SchedulerGetOutputEvent.res.activated",
    "SchedulerSetInputEvent.req.activated",
    "SchedulerGetInputEvent.res.activated",
    "SchedulerSetOutputAction.req.activate",
    "SchedulerGetOutputAction.res.activate",
};

// Every value of a new record: empty texts and lists, 0, false (the week all false), but for the
// six listed truth values.
void expectDefaults(const QString& where, const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = where + '.' + it.key();
        const QJsonValue v = it.value();
        SCOPED_TRACE(key.toStdString());
        if (v.isBool()) {
            EXPECT_EQ(v.toBool(), kTrueDefaults.count(key) == 1);
        } else if (v.isDouble()) {
            EXPECT_EQ(v.toDouble(), 0.0);
        } else if (v.isString()) {
            EXPECT_EQ(v.toString(), QString());
        } else if (v.isArray() && it.key() == "week") {
            const QJsonArray week = v.toArray();
            EXPECT_EQ(week.size(), QSchedulerWeekSlots);
            for (const QJsonValue& slot : week)
                EXPECT_EQ(slot, QJsonValue(false));
        } else if (v.isArray()) {
            EXPECT_TRUE(v.toArray().isEmpty());
        } else if (v.isObject()) {
            expectDefaults(key, v.toObject());
        } else {
            ADD_FAILURE() << "unexpected JSON type";
        }
    }
}

} // namespace

TEST(SchedulerMessagesRegistration, FiftyTwoCommandsInCatalogueOrder)
{
    MessageTestKit::RecordingManager manager;
    registerSchedulerMessages(&manager);
    registerSchedulerMessages(nullptr); // no registry: nothing happens
    ASSERT_EQ(manager.entries.size(), std::size(kCommands));
    ASSERT_EQ(std::size(kTyped), std::size(kCommands));
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const CommandRow& row = kCommands[i];
        SCOPED_TRACE(row.name);
        const auto& entry = manager.entries[i];
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.iid, QGuid(row.iid));
        EXPECT_STREQ(kTyped[i].name, row.name);

        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(entry.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), QGuid(row.iid));
        EXPECT_TRUE(object->isCommand());
        EXPECT_TRUE(object->isReady());
        EXPECT_EQ(object->auditFlags(), row.changeFlag);
        EXPECT_EQ(object->auditValue(), 0);
        EXPECT_EQ(object->user(), nullptr);
        EXPECT_TRUE(object->address().isEmpty());

        // The command is its own interface, IfCmdBase included; IfUnknownInterface is not answered.
        void* found = nullptr;
        ASSERT_TRUE(object->queryInterface(QGuid(row.iid), &found));
        EXPECT_EQ(found, static_cast<void*>(object.get()));
        static_cast<IfMsgBase*>(found)->release();
        found = nullptr;
        ASSERT_TRUE(object->queryInterface(IfCmdBase::IID, &found));
        EXPECT_EQ(found, static_cast<void*>(object.get()));
        static_cast<IfMsgBase*>(found)->release();
        found = nullptr;
        EXPECT_FALSE(object->queryInterface(IfUnknownInterface::IID, &found));
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(object->refCount(), 1);
    }
}

TEST_F(SchedulerMessages, CreatedByNameAndByIdentifierAlike)
{
    registerSchedulerMessages(&m_manager); // a second registration changes nothing
    EXPECT_EQ(m_manager.names().size(), int(std::size(kCommands)));
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const CommandRow& row = kCommands[i];
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_NE(a.get(), b.get());
        const IfMsgBase& first = *a;
        const IfMsgBase& second = *b;
        EXPECT_EQ(typeid(first), typeid(second));
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*b->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(b->auditFlags(), row.changeFlag);
        // The typed interface of the row answers for the object.
        void* typed = nullptr;
        ASSERT_TRUE(a->queryInterface(QGuid(row.iid), &typed));
        static_cast<IfMsgBase*>(typed)->release();
    }
}

TEST(SchedulerMessagesRegistration, TakenIdentifierOrNameStaysWithItsFirstOwner)
{
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    // Someone else's types hold the identifier of the first command and the name of the second.
    manager.add(IfSchedulerGetTasks::IID, "Foreign", new QIoAllocator<QTestPing>);
    manager.add(IfTestEmpty::IID, "SchedulerGetFactoryList", new QIoAllocator<QTestEmpty>);
    registerSchedulerMessages(&manager);

    IfMsgBase* msg = nullptr;
    ASSERT_TRUE(manager.create(IfSchedulerGetTasks::IID, &msg));
    EXPECT_STREQ(msg->name(), "TestPing");
    msg->release();
    msg = nullptr;
    EXPECT_FALSE(manager.create("SchedulerGetTasks", &msg));
    ASSERT_TRUE(manager.create("SchedulerGetFactoryList", &msg));
    EXPECT_STREQ(msg->name(), "TestEmpty");
    msg->release();
    msg = nullptr;
    EXPECT_FALSE(manager.create(IfSchedulerGetFactoryList::IID, &msg));
    // The other fifty stand.
    ASSERT_TRUE(manager.create("SchedulerSetTaskItem", &msg));
    msg->release();
    EXPECT_EQ(manager.names().size(), 52);
    manager.exit();
}

TEST_F(SchedulerMessages, EveryCommandRoundTripsInEachEncoding)
{
    for (const TypedRow& row : kTyped) {
        SCOPED_TRACE(row.name);
        auto from = create(row.name);
        auto to = create(row.name);
        ASSERT_TRUE(from && to);
        row.fill(from.get());
        {
            SCOPED_TRACE("request");
            roundTrip(requestOps(from.get(), to.get()), [&] { return to->requestToJson(); });
        }
        {
            SCOPED_TRACE("response");
            roundTrip(responseOps(from.get(), to.get()), [&] { return to->responseToJson(); });
        }
    }
}

TEST_F(SchedulerMessages, NewCommandsHoldTheirDefaults)
{
    for (const CommandRow& row : kCommands) {
        SCOPED_TRACE(row.name);
        auto cmd = create(row.name);
        ASSERT_TRUE(cmd);
        const QJsonObject req = cmd->requestToJson().toObject();
        const QJsonObject res = cmd->responseToJson().toObject();
        expectDefaults(QString(row.name) + ".req", req);
        expectDefaults(QString(row.name) + ".res", res);

        // Records without fields: nothing in binary or JSON, a bare element in XML, any JSON reads.
        const bool emptyReq = row.empty == Empty::Request;
        const bool emptyRes = row.empty == Empty::Response;
        EXPECT_EQ(req.isEmpty(), emptyReq);
        EXPECT_EQ(res.isEmpty(), emptyRes);
        EXPECT_EQ(cmd->requestSize() == 0, emptyReq);
        EXPECT_EQ(cmd->responseSize() == 0, emptyRes);
        EXPECT_EQ(cmd->requestFromJson(QJsonValue(7)), emptyReq);
        EXPECT_EQ(cmd->responseFromJson(QJsonValue("x")), emptyRes);
        const QByteArray reqXml = xmlText([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, false);
        const QByteArray resXml = xmlText([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, false);
        EXPECT_EQ(reqXml.endsWith("Req/>"), emptyReq) << reqXml.constData();
        EXPECT_EQ(resXml.endsWith("Res/>"), emptyRes) << resXml.constData();
        // Every per-item request starts with the task and the item.
        const QByteArray name(row.name);
        if (name.contains("Set") && name != "SchedulerSetTaskItem") {
            const QStringList keys = req.keys();
            EXPECT_TRUE(keys.contains("taskId"));
            EXPECT_TRUE(keys.contains("eventId") || keys.contains("actionId"));
        }
    }
    // The empty binary body of a fresh command reads and changes nothing.
    auto event = make<IfSchedulerSetOutputEvent>();
    ASSERT_TRUE(event);
    const QByteArray none;
    QBinIoReader reader(none);
    ASSERT_TRUE(event->readRequest(reader));
    EXPECT_TRUE(event->req().activated);
}

// Names, order and JSON types of every field of every record.
TEST_F(SchedulerMessages, EveryRecordCarriesItsFieldsInOrder)
{
    QMap<QString, QString> expected;
    for (const auto& row : kRecordFields)
        expected.insert(row.first, row.second);
    ASSERT_EQ(expected.size(), 104);
    QSet<QString> seen;
    for (const TypedRow& row : kTyped) {
        SCOPED_TRACE(row.name);
        auto cmd = create(row.name);
        ASSERT_TRUE(cmd);
        row.fill(cmd.get());
        const std::pair<QByteArray, QJsonValue> records[] = {
            { xmlText([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, false), cmd->requestToJson() },
            { xmlText([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, false), cmd->responseToJson() },
        };
        for (const auto& record : records) {
            QXmlStreamReader xml(record.first);
            ASSERT_TRUE(xml.readNextStartElement());
            const QString root = xml.name().toString();
            SCOPED_TRACE(root.toStdString());
            ASSERT_TRUE(expected.contains(root));
            seen.insert(root);
            QStringList children;
            while (xml.readNextStartElement()) {
                children << xml.name().toString();
                xml.skipCurrentElement();
            }
            EXPECT_FALSE(xml.hasError());
            QStringList names;
            QStringList types;
            const QJsonObject json = record.second.toObject();
            for (const QString& field : expected.value(root).split(' ', Qt::SkipEmptyParts)) {
                const QString name = field.section(':', 0, 0);
                names << name;
                const QJsonValue v = json.value(name);
                types << name + ':'
                        + (v.isString()        ? "s"
                                : v.isDouble() ? "n"
                                : v.isBool()   ? "b"
                                : v.isArray()  ? "a"
                                : v.isObject() ? "o"
                                               : "?");
            }
            EXPECT_EQ(children, names);
            EXPECT_EQ(json.size(), names.size());
            EXPECT_EQ(types.join(' '), expected.value(root));
        }
    }
    EXPECT_EQ(seen.size(), 104);
}

// The XML of every record of the family, in both forms, is well-formed to an outside parser.
TEST_F(SchedulerMessages, XmlOfEveryRecordPassesXmllint)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QList<QByteArray> texts;
    for (const TypedRow& row : kTyped) {
        auto cmd = create(row.name);
        ASSERT_TRUE(cmd);
        for (bool fill : { false, true }) {
            if (fill)
                row.fill(cmd.get());
            for (bool qualified : { false, true }) {
                texts << xmlText([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
                texts << xmlText([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
            }
        }
    }
    ASSERT_EQ(texts.size(), 52 * 8);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}

// jq parses what the JSON writer gives into the same values, keys and JSON types included.
TEST_F(SchedulerMessages, JsonOfEveryRecordReadsTheSameInJq)
{
    if (QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    QJsonObject all;
    for (const TypedRow& row : kTyped) {
        auto cmd = create(row.name);
        ASSERT_TRUE(cmd);
        row.fill(cmd.get());
        all.insert(QString(row.name) + "Req", cmd->requestToJson());
        all.insert(QString(row.name) + "Res", cmd->responseToJson());
    }
    EXPECT_EQ(MessageTestKit::jqValue(all, "."), QJsonValue(all));

    struct Case
    {
        const char* filter;
        QJsonValue expected;
    };
    const QJsonObject table = all.value("SchedulerGetTimeTableRes").toObject();
    const QJsonObject dates = all.value("SchedulerSetTaskDatesReq").toObject();
    const Case cases[] = {
        { ".SchedulerGetTimeTableRes.week | length", { 672 } },
        { ".SchedulerGetTimeTableRes.week | map(type) | unique", { QJsonArray { "boolean" } } },
        { ".SchedulerGetTimeTableRes.week | [.[0], .[1], .[5], .[671]]",
            { QJsonArray { true, false, true, true } } },
        { ".SchedulerGetTasksRes.taskList | map(keys_unsorted | sort)",
            { QJsonArray { QJsonArray { "id", "name", "status" }, QJsonArray { "id", "name", "status" } } } },
        { ".SchedulerGetTaskItemRes.paramList[0] | [.param, .description, .allEvents, .info] | map(type)",
            { QJsonArray { "string", "string", "boolean", "string" } } },
        { ".SchedulerSetTaskDatesReq | [.begin, .end]",
            { QJsonArray { dates.value("begin"), dates.value("end") } } },
        { ".SchedulerSetTaskDatesReq.begin > 4294967296", { true } },
        { ".SchedulerGetTimeEventRes.weekdays | map(type)", { QJsonArray { "number", "number" } } },
        { ".KolsGetServerManagerNewEventRes | [.severity_min, .area_id, .ex_data] | map(type)",
            { QJsonArray { "number", "number", "string" } } },
        { ".SchedulerGetTasksReq", { QJsonObject() } },
        { ".SchedulerSetOutputEventRes", { QJsonObject() } },
        { ".SchedulerGetOutputEventRes.activated", { false } },
        { ".SchedulerGetTimeTableRes.title", { table.value("title") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(MessageTestKit::jqValue(all, c.filter), QJsonValue(c.expected));
    }
}

namespace {

// What every record of the family wrote, new and filled, as first 16 hex digits of the SHA-256 of
// its binary, XML (plain and qualified) and compact JSON forms: the records are declared through
// shared shapes, and these pin each one's bytes to the forms it had when each was written out by hand.
struct FormsRow
{
    const char* record;
    qint64 filledSize;
    const char* binary;
    const char* xml;
    const char* json;
};

const FormsRow kForms[] = {
    { "SchedulerTasksReq", 0, "cbe5cfdf7c2118a9", "66178c555fbd7925", "fd88317398c9c341" },
    { "SchedulerTasksRes", 182, "82e523733bf95434", "f48040733a38de5b", "e277fbb65d488fb9" },
    { "SchedulerFactoryListReq", 0, "cbe5cfdf7c2118a9", "26b63fb3c586c4ec", "fd88317398c9c341" },
    { "SchedulerFactoryListRes", 132, "89c6b26edb70c28f", "be1ef0197bc8462f", "6646a64e6be8061e" },
    { "SchedulerSetTaskItemReq", 89, "24a7be95a6143bd8", "9c5e929f7194dd32", "09007e6d17eb4b20" },
    { "SchedulerSetTaskItemRes", 0, "cbe5cfdf7c2118a9", "1443c34807a60ed1", "fd88317398c9c341" },
    { "SchedulerDelTaskItemReq", 44, "6ebc4371df5ddcb7", "264c54fd61b694b1", "19de17a11a023c44" },
    { "SchedulerDelTaskItemRes", 0, "cbe5cfdf7c2118a9", "ed6f2669fc4904f6", "fd88317398c9c341" },
    { "SchedulerGetTaskItemReq", 44, "6ebc4371df5ddcb7", "7af11c0a1f89d882", "19de17a11a023c44" },
    { "SchedulerGetTaskItemRes", 408, "8f42ddaebf7ad72b", "479d6a9569719c02", "d087f8782b6282b0" },
    { "SchedulerTestTaskItemReq", 89, "24a7be95a6143bd8", "b681a3e81e4f7620", "b71534913a1f9a38" },
    { "SchedulerTestTaskItemRes", 0, "cbe5cfdf7c2118a9", "8c8a7344fb639182", "fd88317398c9c341" },
    { "SchedulerAddEventReq", 88, "67f311c6e85e2213", "2ed61ca089176991", "888e512efbff97bd" },
    { "SchedulerAddEventRes", 44, "6ebc4371df5ddcb7", "56789e0a6ae5d90e", "b4e8a8f0b93a2b2e" },
    { "SchedulerDelEventReq", 88, "67f311c6e85e2213", "82cb6ca80e3aa4e1", "fd725d663112e15d" },
    { "SchedulerDelEventRes", 0, "cbe5cfdf7c2118a9", "7e038cd2476f962c", "fd88317398c9c341" },
    { "SchedulerAddConditionReq", 88, "67f311c6e85e2213", "139743d969a321aa", "888e512efbff97bd" },
    { "SchedulerAddConditionRes", 44, "6ebc4371df5ddcb7", "5d687d2dbdd6b1fa", "45a68924aa00cb6c" },
    { "SchedulerDelConditionReq", 88, "67f311c6e85e2213", "a9c5f6b7b4adc523", "10839613ee489b88" },
    { "SchedulerDelConditionRes", 0, "cbe5cfdf7c2118a9", "96d4afecf3f8c076", "fd88317398c9c341" },
    { "SchedulerAddActionReq", 88, "67f311c6e85e2213", "6f8f5456c36e7677", "888e512efbff97bd" },
    { "SchedulerAddActionRes", 44, "6ebc4371df5ddcb7", "6d5a3fab5e6ce8e0", "eeb9d5e3e9ccf0a9" },
    { "SchedulerDelActionReq", 88, "67f311c6e85e2213", "479b768ad543c27c", "d7061125a422743a" },
    { "SchedulerDelActionRes", 0, "cbe5cfdf7c2118a9", "8b9d8fc41671a34b", "fd88317398c9c341" },
    { "SchedulerSetOutputEventReq", 137, "58683d1240d8a53c", "7003eb738d398485", "df44007f189de092" },
    { "SchedulerSetOutputEventRes", 0, "cbe5cfdf7c2118a9", "061d0e5a15738c9a", "fd88317398c9c341" },
    { "SchedulerGetOutputEventReq", 88, "67f311c6e85e2213", "6337e139e459ccc5", "fd725d663112e15d" },
    { "SchedulerGetOutputEventRes", 93, "80febb7dc77d7d2c", "a4415abfbf8d1b78", "18cee7809c7dabfd" },
    { "SchedulerSetOutputActionReq", 138, "c81b61936b7cc3d9", "ffde0b95fcbc892a", "69bc3a02158d46ac" },
    { "SchedulerSetOutputActionRes", 0, "cbe5cfdf7c2118a9", "b11855202b78d8a9", "fd88317398c9c341" },
    { "SchedulerGetOutputActionReq", 88, "67f311c6e85e2213", "58a12a0e164b87f9", "d7061125a422743a" },
    { "SchedulerGetOutputActionRes", 94, "3b4b48549c7206dc", "73684e884fc17da9", "ffcdf5ab8be00661" },
    { "SchedulerSetInputEventReq", 137, "58683d1240d8a53c", "07f0c08c0ec94ca0", "db22ed91ad12a725" },
    { "SchedulerSetInputEventRes", 0, "cbe5cfdf7c2118a9", "d01e9642f2631003", "fd88317398c9c341" },
    { "SchedulerGetInputEventReq", 88, "67f311c6e85e2213", "9b9e6fbcf80a1ea2", "fd725d663112e15d" },
    { "SchedulerGetInputEventRes", 93, "80febb7dc77d7d2c", "c8782c4157cad208", "11bd7cbe975c08f7" },
    { "SchedulerSetVideoMotionEventReq", 140, "d5d2731ba07e7917", "c7d47a185225563b", "5b5fa932f2624536" },
    { "SchedulerSetVideoMotionEventRes", 0, "cbe5cfdf7c2118a9", "2a9af2e91d2a3787", "fd88317398c9c341" },
    { "SchedulerGetVideoMotionEventReq", 88, "67f311c6e85e2213", "c1179a962689b2af", "fd725d663112e15d" },
    { "SchedulerGetVideoMotionEventRes", 96, "b6d7e86473fc4608", "5fa4b7736fa56c12", "212d96ae225227a1" },
    { "SchedulerSetVideoNoSignalEventReq", 136, "13bc90891f93d855", "39ee71519901d539", "efec624a11c25d33" },
    { "SchedulerSetVideoNoSignalEventRes", 0, "cbe5cfdf7c2118a9", "94bd6d616f51dc9f", "fd88317398c9c341" },
    { "SchedulerGetVideoNoSignalEventReq", 88, "67f311c6e85e2213", "0549a8c78a7021cc", "fd725d663112e15d" },
    { "SchedulerGetVideoNoSignalEventRes", 92, "8d2761ff13845efb", "63ed5c662bfef671", "f886f3d223d3a719" },
    { "SchedulerSetTaskDatesReq", 104, "3fc259abfbbed405", "a9e78c973a0b8284", "ae34f1f1a7c01052" },
    { "SchedulerSetTaskDatesRes", 0, "cbe5cfdf7c2118a9", "e15d96853e60b249", "fd88317398c9c341" },
    { "SchedulerGetTaskDatesReq", 88, "67f311c6e85e2213", "80aa340d853d6f75", "fd725d663112e15d" },
    { "SchedulerGetTaskDatesRes", 16, "95fa4fd0ee3fe301", "be2a8144ece2da04", "c4c37bb7ca5afd28" },
    { "SchedulerSetTimeTableReq", 804, "57a555d2bb99902d", "a9419d9d34500eae", "256cef3384d5a654" },
    { "SchedulerSetTimeTableRes", 0, "cbe5cfdf7c2118a9", "b8db2532c5bae909", "fd88317398c9c341" },
    { "SchedulerGetTimeTableReq", 88, "67f311c6e85e2213", "88767e466b875b7f", "fd725d663112e15d" },
    { "SchedulerGetTimeTableRes", 716, "d842f67d20d5cdc6", "3fdc66254a68fb9b", "aec3f726df09a84d" },
    { "SchedulerSetTimeEventReq", 112, "74890726eb1a3495", "e498a5d6693ba3b6", "ed6ebf486c92707d" },
    { "SchedulerSetTimeEventRes", 0, "cbe5cfdf7c2118a9", "9e49aa6fdbb91b3f", "fd88317398c9c341" },
    { "SchedulerGetTimeEventReq", 88, "67f311c6e85e2213", "cfd3bfb0e2afff7d", "fd725d663112e15d" },
    { "SchedulerGetTimeEventRes", 24, "c6be4572aa18216d", "7043f6034fe0f740", "22b4b65883a84d0f" },
    { "SchedulerSetPtzPresetsReq", 144, "80514485bdf602c9", "9d8f53ed9ee1aa22", "0af2d8bc17630984" },
    { "SchedulerSetPtzPresetsRes", 0, "cbe5cfdf7c2118a9", "0d2eb7fc0d25b6e4", "fd88317398c9c341" },
    { "SchedulerGetPtzPresetsReq", 88, "67f311c6e85e2213", "55cb9db5d76ad5a5", "d7061125a422743a" },
    { "SchedulerGetPtzPresetsRes", 100, "76b57b34e30394f0", "fb4978a8c8d8ede5", "e0c7f16894760dfd" },
    { "SchedulerSetPtzPresetReq", 140, "d5d2731ba07e7917", "c74c9fd7d56430f6", "0b33d255c43b605e" },
    { "SchedulerSetPtzPresetRes", 0, "cbe5cfdf7c2118a9", "f8f75407008f59e8", "fd88317398c9c341" },
    { "SchedulerGetPtzPresetReq", 88, "67f311c6e85e2213", "5e73db52ff162118", "d7061125a422743a" },
    { "SchedulerGetPtzPresetRes", 96, "b6d7e86473fc4608", "fa1f7fe0460c0404", "c6cff92e3b634b4f" },
    { "SchedulerSetNoDeviceEventReq", 136, "13bc90891f93d855", "aea80c402c53a29f", "077a62a706388a58" },
    { "SchedulerSetNoDeviceEventRes", 0, "cbe5cfdf7c2118a9", "ab52a38f4681e117", "fd88317398c9c341" },
    { "SchedulerGetNoDeviceEventReq", 88, "67f311c6e85e2213", "fde99fa6b074e645", "fd725d663112e15d" },
    { "SchedulerGetNoDeviceEventRes", 92, "8d2761ff13845efb", "e498447d29bb18cd", "da49ecb844bff762" },
    { "SchedulerSetStartProgramReq", 224, "896c47ba4dbb5b59", "71f3f10e7ae96784", "e7b9e5eeaced137d" },
    { "SchedulerSetStartProgramRes", 0, "cbe5cfdf7c2118a9", "d986d472e8d98814", "fd88317398c9c341" },
    { "SchedulerGetStartProgramReq", 88, "67f311c6e85e2213", "aa8ef630ee87567e", "d7061125a422743a" },
    { "SchedulerGetStartProgramRes", 136, "926cc56b24fe9190", "192f163fb10674a7", "b751b3b872e5d238" },
    { "SchedulerSetLayoutActionReq", 180, "23298de67b5d90ef", "89ac7cb42e2c988f", "a4f3e9ed130c8f6e" },
    { "SchedulerSetLayoutActionRes", 0, "cbe5cfdf7c2118a9", "a78d88609270bd68", "fd88317398c9c341" },
    { "SchedulerGetLayoutActionReq", 88, "67f311c6e85e2213", "67b6889886a28511", "d7061125a422743a" },
    { "SchedulerGetLayoutActionRes", 92, "8d2761ff13845efb", "e254a2e9a29b1442", "2fb26db38f11c7a6" },
    { "SchedulerSetCameraActionReq", 180, "23298de67b5d90ef", "561bdea768ec3a88", "a779b20d525ce483" },
    { "SchedulerSetCameraActionRes", 0, "cbe5cfdf7c2118a9", "4556a66c84e54bae", "fd88317398c9c341" },
    { "SchedulerGetCameraActionReq", 88, "67f311c6e85e2213", "21d12fe049a0e4bb", "d7061125a422743a" },
    { "SchedulerGetCameraActionRes", 92, "8d2761ff13845efb", "c1e80772162e0c5b", "dae7e9be46cdeec6" },
    { "SchedulerSetMessageActionReq", 176, "e7cdcf49581164a9", "f51d17e7ff740519", "9f7fd6ae24f2bfaa" },
    { "SchedulerSetMessageActionRes", 0, "cbe5cfdf7c2118a9", "bb3fad0133805d05", "fd88317398c9c341" },
    { "SchedulerGetMessageActionReq", 88, "67f311c6e85e2213", "6020e6e7fa3e85a8", "d7061125a422743a" },
    { "SchedulerGetMessageActionRes", 88, "67f311c6e85e2213", "eb792d983129eb06", "ae6d0acf0ae4ff7a" },
    { "SchedulerSetAudioActionReq", 180, "b313be0cb6dad82c", "2028a46bba523b14", "dca44798786ebc09" },
    { "SchedulerSetAudioActionRes", 0, "cbe5cfdf7c2118a9", "4e3a6cddba4efc6c", "fd88317398c9c341" },
    { "SchedulerGetAudioActionReq", 88, "67f311c6e85e2213", "b4b88d9ab2b1a5a3", "d7061125a422743a" },
    { "SchedulerGetAudioActionRes", 136, "926cc56b24fe9190", "da6a1e44c9536781", "a377a31f7f4f395f" },
    { "SchedulerSetPlaySoundActionReq", 132, "89c6b26edb70c28f", "7cdf4c77d5dec21d", "0376d59f92dfdcfc" },
    { "SchedulerSetPlaySoundActionRes", 0, "cbe5cfdf7c2118a9", "1ea9d69fbac0e8c8", "fd88317398c9c341" },
    { "SchedulerGetPlaySoundActionReq", 88, "67f311c6e85e2213", "3dbd9422d7557ff6", "d7061125a422743a" },
    { "SchedulerGetPlaySoundActionRes", 44, "6ebc4371df5ddcb7", "f27e1b7c6a3c4738", "9d9447b224a24f4b" },
    { "SchedulerSetBackChannelActionReq", 176, "e7cdcf49581164a9", "3eef96d707ad68b4", "e030c9e395cf8b34" },
    { "SchedulerSetBackChannelActionRes", 0, "cbe5cfdf7c2118a9", "c5844697db8cc24b", "fd88317398c9c341" },
    { "SchedulerGetBackChannelActionReq", 88, "67f311c6e85e2213", "54c4e2a905ebfb0b", "d7061125a422743a" },
    { "SchedulerGetBackChannelActionRes", 132, "89c6b26edb70c28f", "19e2e54fa4542ccb", "16badd1a56a76de8" },
    { "KolsSetServerManagerNewEventReq", 286, "4154c70540ff15d0", "71a0055a00df72f5", "2cda8ebdc4f0aecd" },
    { "KolsSetServerManagerNewEventRes", 0, "cbe5cfdf7c2118a9", "98cc0260d0dc1dfd", "fd88317398c9c341" },
    { "KolsGetServerManagerNewEventReq", 88, "67f311c6e85e2213", "a3f41b6249759751", "fd725d663112e15d" },
    { "KolsGetServerManagerNewEventRes", 198, "8ddeb05b761760fb", "16c2aad1e9a8e01e", "f6a3a6b1db91baa2" },
    { "KolsSetKolsServerManagerSendReportReq", 184, "5e0f02eedd0ba879", "6d2b31e55ce6f12c", "37a145561fc46d3e" },
    { "KolsSetKolsServerManagerSendReportRes", 0, "cbe5cfdf7c2118a9", "c9b316564a330fe0", "fd88317398c9c341" },
    { "KolsGetKolsServerManagerSendReportReq", 88, "67f311c6e85e2213", "999b477ab1fd5c71", "d7061125a422743a" },
    { "KolsGetKolsServerManagerSendReportRes", 96, "6a01d1e44526cb5d", "8af52073a0baa1ae", "dc09ebce4dcfa312" },
};

QByteArray digest(const QByteArray& forms)
{
    return QCryptographicHash::hash(forms, QCryptographicHash::Sha256).toHex().left(16);
}

struct RecordForms
{
    QByteArray root;
    qint64 size = 0;
    QByteArray binary;
    QByteArray xml;
    QByteArray json;
};

RecordForms formsOf(const RecordOps& ops)
{
    RecordForms forms;
    forms.size = ops.size();
    QBinIoWriter w(forms.size);
    EXPECT_TRUE(ops.writeBin(w));
    forms.binary = w.bytes();
    forms.xml = xmlText(ops.writeXml, false) + '\n' + xmlText(ops.writeXml, true);
    QXmlStreamReader stream(forms.xml);
    if (stream.readNextStartElement())
        forms.root = stream.name().toUtf8();
    forms.json = QJsonDocument(ops.toJson().toObject()).toJson(QJsonDocument::Compact);
    return forms;
}

} // namespace

TEST_F(SchedulerMessages, EveryRecordWritesTheFormsItWroteBefore)
{
    QMap<QByteArray, const FormsRow*> expected;
    for (const FormsRow& row : kForms)
        expected.insert(row.record, &row);
    QByteArray missing;
    int checked = 0;
    for (const TypedRow& row : kTyped) {
        SCOPED_TRACE(row.name);
        auto fresh = create(row.name);
        auto from = create(row.name);
        auto to = create(row.name);
        ASSERT_TRUE(fresh && from && to);
        row.fill(from.get());
        const std::pair<RecordOps, RecordOps> sides[] = {
            { requestOps(fresh.get(), fresh.get()), requestOps(from.get(), to.get()) },
            { responseOps(fresh.get(), fresh.get()), responseOps(from.get(), to.get()) },
        };
        for (const auto& side : sides) {
            const RecordForms before = formsOf(side.first);
            const RecordForms after = formsOf(side.second);
            SCOPED_TRACE(after.root.constData());
            ASSERT_EQ(before.root, after.root);
            const QByteArray binary = digest(before.binary + '|' + after.binary);
            const QByteArray xml = digest(before.xml + '|' + after.xml);
            const QByteArray json = digest(before.json + '|' + after.json);
            const FormsRow* want = expected.value(after.root);
            if (!want) {
                missing += "    { \"" + after.root + "\", " + QByteArray::number(after.size) + ", \"" + binary
                    + "\", \"" + xml + "\", \"" + json + "\" },\n";
                continue;
            }
            ++checked;
            EXPECT_EQ(after.size, want->filledSize);
            EXPECT_EQ(binary, want->binary) << after.binary.toHex().constData();
            EXPECT_EQ(xml, want->xml) << after.xml.constData();
            EXPECT_EQ(json, want->json) << after.json.constData();
            // The filled binary form reads back into a fresh record that writes it again.
            QBinIoReader reader(after.binary);
            ASSERT_TRUE(side.second.readBin(reader));
            EXPECT_TRUE(reader.atEnd());
        }
        const RecordForms backReq = formsOf(requestOps(to.get(), to.get()));
        const RecordForms backRes = formsOf(responseOps(to.get(), to.get()));
        EXPECT_EQ(backReq.binary, formsOf(requestOps(from.get(), from.get())).binary);
        EXPECT_EQ(backRes.binary, formsOf(responseOps(from.get(), from.get())).binary);
    }
    EXPECT_TRUE(missing.isEmpty()) << "rows not in the table:\n" << missing.constData();
    EXPECT_EQ(checked, 104);
}
