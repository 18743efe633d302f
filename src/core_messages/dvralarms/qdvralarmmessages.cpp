#include "qdvralarmmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("dvr_alarms_messages")

namespace {

constexpr const char kEventsFamily[] = "dvr_events_messages";

// The occurrence lists: "item" elements of this family holding recorder events, whose own children
// carry the events family's prefix, as the events family writes them.
void writeEvents(QXmlIoWriter& w, const char* name, const QList<QDvrEvent>& events)
{
    w.writeStartElement(name);
    for (const QDvrEvent& event : events) {
        w.writeStartElement("item");
        const QString previous = w.switchFamily(kEventsFamily);
        QRecordCodec::XmlWrite fields { w };
        QRecordCodec::fieldsOf(event).fields(fields);
        w.restoreFamily(previous);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The three records that carry occurrences declare the events namespace too, after the family's.
struct WithEventsXmlWrite : QRecordVisitorKind<QRecordEncoding::Xml, false>
{
    QXmlIoWriter& w;
    template <class F> void operator()(const char* name, const F& field) { qXmlWriteField(w, name, field); }
    void operator()(const char* name, const QList<QDvrEvent>& events) { writeEvents(w, name, events); }
};

template <class T> void writeWithEvents(QXmlIoWriter& w, const char* name, const T& record)
{
    const QString previous = w.beginRecord(qRecordFamily, name);
    w.declareFamily(kEventsFamily);
    WithEventsXmlWrite fields { {}, w };
    QRecordCodec::fieldsOf(record).fields(fields);
    w.endRecord(previous);
}

} // namespace

Q_DEFINE_RECORD(QDvrAlarmCause)
Q_DEFINE_RECORD(QDvrAlarmAction)
Q_DEFINE_RECORD(QDvrAlarmData)
Q_DEFINE_RECORD(QDvrAlarmConfiguration)
Q_DEFINE_RECORD(QDvrAlarmStatusName)
Q_DEFINE_RECORD(QDvrAlarmActionCheckReq)
Q_DEFINE_RECORD(QDvrAlarmActionCheckRes)
Q_DEFINE_RECORD(QDvrAlarmBrowseReq)
Q_DEFINE_RECORD_BIN(QDvrAlarmBrowseRes)
Q_DEFINE_RECORD_JSON_WRITE(QDvrAlarmBrowseRes)
Q_DEFINE_RECORD_JSON_READ(QDvrAlarmBrowseRes)
void qXmlWrite(QXmlIoWriter& w, const QDvrAlarmBrowseRes& record)
{
    writeWithEvents(w, "DvrAlarmBrowseRes", record);
}
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QDvrAlarmBrowseRes& record)
{
    QRecordCodec::recordXmlWriteField(w, name, record);
}
bool qXmlRead(QXmlIoReader& r, QDvrAlarmBrowseRes& record)
{
    return r.readStartElement("DvrAlarmBrowseRes")
        && QRecordCodec::recordXmlReadBody(r, "DvrAlarmBrowseRes", record);
}
bool qXmlReadBody(QXmlIoReader& r, const char* name, QDvrAlarmBrowseRes& record)
{
    return QRecordCodec::recordXmlReadBody(r, name, record);
}
Q_DEFINE_RECORD(QDvrAlarmCommentReq)
Q_DEFINE_RECORD(QDvrAlarmCommentRes)
Q_DEFINE_RECORD(QDvrAlarmGetActionReq)
Q_DEFINE_RECORD(QDvrAlarmGetActionRes)
Q_DEFINE_RECORD(QDvrAlarmGetConfigListReq)
Q_DEFINE_RECORD(QDvrAlarmGetConfigListRes)
Q_DEFINE_RECORD(QDvrAlarmGetSchedulerActionReq)
Q_DEFINE_RECORD(QDvrAlarmGetSchedulerActionRes)
Q_DEFINE_RECORD(QDvrAlarmGetSnapshotPathReq)
Q_DEFINE_RECORD(QDvrAlarmGetSnapshotPathRes)
Q_DEFINE_RECORD(QDvrAlarmGetSoundReq)
Q_DEFINE_RECORD(QDvrAlarmGetSoundRes)
Q_DEFINE_RECORD(QDvrAlarmGetStatusNamesReq)
Q_DEFINE_RECORD(QDvrAlarmGetStatusNamesRes)
Q_DEFINE_RECORD(QDvrAlarmHandleReq)
Q_DEFINE_RECORD(QDvrAlarmHandleRes)
Q_DEFINE_RECORD(QDvrAlarmInvokeReq)
Q_DEFINE_RECORD(QDvrAlarmInvokeRes)
Q_DEFINE_RECORD(QDvrAlarmModifiedBrowseReq)
Q_DEFINE_RECORD_BIN(QDvrAlarmModifiedBrowseRes)
Q_DEFINE_RECORD_JSON_WRITE(QDvrAlarmModifiedBrowseRes)
Q_DEFINE_RECORD_JSON_READ(QDvrAlarmModifiedBrowseRes)
void qXmlWrite(QXmlIoWriter& w, const QDvrAlarmModifiedBrowseRes& record)
{
    writeWithEvents(w, "DvrAlarmModifiedBrowseRes", record);
}
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QDvrAlarmModifiedBrowseRes& record)
{
    QRecordCodec::recordXmlWriteField(w, name, record);
}
bool qXmlRead(QXmlIoReader& r, QDvrAlarmModifiedBrowseRes& record)
{
    return r.readStartElement("DvrAlarmModifiedBrowseRes")
        && QRecordCodec::recordXmlReadBody(r, "DvrAlarmModifiedBrowseRes", record);
}
bool qXmlReadBody(QXmlIoReader& r, const char* name, QDvrAlarmModifiedBrowseRes& record)
{
    return QRecordCodec::recordXmlReadBody(r, name, record);
}
Q_DEFINE_RECORD(QDvrAlarmRemoveReq)
Q_DEFINE_RECORD(QDvrAlarmRemoveRes)
Q_DEFINE_RECORD(QDvrAlarmSetActionReq)
Q_DEFINE_RECORD(QDvrAlarmSetActionRes)
Q_DEFINE_RECORD(QDvrAlarmSetReq)
Q_DEFINE_RECORD(QDvrAlarmSetRes)
Q_DEFINE_RECORD(QDvrAlarmSetSchedulerActionReq)
Q_DEFINE_RECORD(QDvrAlarmSetSchedulerActionRes)
Q_DEFINE_RECORD(QDvrAlarmSetSnapshotPathReq)
Q_DEFINE_RECORD(QDvrAlarmSetSnapshotPathRes)
Q_DEFINE_RECORD(QDvrAlarmSetStatusNamesReq)
Q_DEFINE_RECORD(QDvrAlarmSetStatusNamesRes)
Q_DEFINE_RECORD(QDvrAlarmStartHandleReq)
Q_DEFINE_RECORD(QDvrAlarmStartHandleRes)
Q_DEFINE_RECORD(QDvrAlarmsGetUnhandledListReq)
Q_DEFINE_RECORD_BIN(QDvrAlarmsGetUnhandledListRes)
Q_DEFINE_RECORD_JSON_WRITE(QDvrAlarmsGetUnhandledListRes)
Q_DEFINE_RECORD_JSON_READ(QDvrAlarmsGetUnhandledListRes)
void qXmlWrite(QXmlIoWriter& w, const QDvrAlarmsGetUnhandledListRes& record)
{
    writeWithEvents(w, "DvrAlarmsGetUnhandledListRes", record);
}
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QDvrAlarmsGetUnhandledListRes& record)
{
    QRecordCodec::recordXmlWriteField(w, name, record);
}
bool qXmlRead(QXmlIoReader& r, QDvrAlarmsGetUnhandledListRes& record)
{
    return r.readStartElement("DvrAlarmsGetUnhandledListRes")
        && QRecordCodec::recordXmlReadBody(r, "DvrAlarmsGetUnhandledListRes", record);
}
bool qXmlReadBody(QXmlIoReader& r, const char* name, QDvrAlarmsGetUnhandledListRes& record)
{
    return QRecordCodec::recordXmlReadBody(r, name, record);
}
Q_DEFINE_RECORD(QDvrAlarmListChangedData)
Q_DEFINE_RECORD(QDvrAlarmUnhandledListChangedData)

Q_DEFINE_MSG(DvrAlarmUnhandledListChanged)
Q_DEFINE_MSG(DvrAlarmListChanged)
Q_DEFINE_CMD(DvrAlarmBrowse, 0)
Q_DEFINE_CMD(DvrAlarmModifiedBrowse, 0)
Q_DEFINE_CMD(DvrAlarmsGetUnhandledList, 0)
Q_DEFINE_CMD(DvrAlarmSet, 1)
Q_DEFINE_CMD(DvrAlarmRemove, 1)
Q_DEFINE_CMD(DvrAlarmGetConfigList, 0)
Q_DEFINE_CMD(DvrAlarmComment, 0)
Q_DEFINE_CMD(DvrAlarmActionCheck, 0)
Q_DEFINE_CMD(DvrAlarmStartHandle, 0)
Q_DEFINE_CMD(DvrAlarmHandle, 0)
Q_DEFINE_CMD(DvrAlarmInvoke, 0)
Q_DEFINE_CMD(DvrAlarmGetSchedulerAction, 0)
Q_DEFINE_CMD(DvrAlarmSetSchedulerAction, 1)
Q_DEFINE_CMD(DvrAlarmGetStatusNames, 0)
Q_DEFINE_CMD(DvrAlarmSetStatusNames, 1)
Q_DEFINE_CMD(DvrAlarmGetSnapshotPath, 0)
Q_DEFINE_CMD(DvrAlarmSetSnapshotPath, 1)
Q_DEFINE_CMD(DvrAlarmGetSound, 0)
Q_DEFINE_CMD(DvrAlarmGetAction, 0)
Q_DEFINE_CMD(DvrAlarmSetAction, 1)

void registerDvrAlarmMessages(IfIoManager* manager)
{
    qRegisterMessages<QDvrAlarmUnhandledListChanged, QDvrAlarmListChanged, QDvrAlarmBrowse,
        QDvrAlarmModifiedBrowse, QDvrAlarmsGetUnhandledList, QDvrAlarmSet, QDvrAlarmRemove,
        QDvrAlarmGetConfigList, QDvrAlarmComment, QDvrAlarmActionCheck, QDvrAlarmStartHandle, QDvrAlarmHandle,
        QDvrAlarmInvoke, QDvrAlarmGetSchedulerAction, QDvrAlarmSetSchedulerAction, QDvrAlarmGetStatusNames,
        QDvrAlarmSetStatusNames, QDvrAlarmGetSnapshotPath, QDvrAlarmSetSnapshotPath, QDvrAlarmGetSound,
        QDvrAlarmGetAction, QDvrAlarmSetAction>(manager);
}
