// The Kols backup family: its 7 types in table order, a fresh command's cleared task, and every
// record in its binary, JSON and XML forms with their sizes, shapes and strict readers.

#include "kolsbackup/qkolsbackupmessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Values unlike the defaults, with a Polish letter in every text.
struct BackupFill : MessageTestKit::FillBase<BackupFill>
{
    using FillBase<BackupFill>::set;
    void set(QString& s) { s = QStringLiteral("b%1\u0105").arg(seed++); }
    void set(qint32& v) { v = -7 * seed++; }
    void set(qint64& v) { v = (qint64(seed++) << 36) + 3; }
    void set(bool& b) { b = true; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, BackupFill>(); }

struct Forms
{
    QByteArray binary;
    QJsonObject json;
    QByteArray xml;
    QByteArray qualified;
};

// Writes the record in every form, reads each back and compares; the forms for the outside checks.
template <class T> Forms roundTrip(const T& record)
{
    Forms f;
    f.binary = QBinIoWriter::toBytes(record);
    EXPECT_EQ(f.binary.size(), binSize(record));
    f.json = toJson(record);
    f.xml = MessageTestKit::toXml(record);
    f.qualified = MessageTestKit::toXml(record, true);
    T fromBinary, fromJsonValue, fromXml, fromQualified;
    EXPECT_TRUE(MessageTestKit::fromBinary(f.binary, fromBinary));
    EXPECT_TRUE(fromJson(f.json, fromJsonValue));
    EXPECT_TRUE(MessageTestKit::fromXml(f.xml, fromXml)) << f.xml.constData();
    EXPECT_TRUE(MessageTestKit::fromXml(f.qualified, fromQualified)) << f.qualified.constData();
    for (const T* back : { &fromBinary, &fromJsonValue, &fromXml, &fromQualified })
        EXPECT_EQ(QBinIoWriter::toBytes(*back), f.binary);
    return f;
}

qint64 t(const QString& s) { return 2 * s.size(); }

// The variable part of a task's binary size: its texts and its channels.
qint64 variable(const QKolsBackupTaskData& d)
{
    return t(d.taskId) + t(d.taskName) + t(d.serverId) + t(d.connection.address) + t(d.connection.login)
        + t(d.connection.password) + t(d.destinationPath) + t(d.options) + 4 * d.channels.size();
}

// A finished task as a GUI would see it; its bytes are built by golden.py's rules.
QKolsBackupTaskStateData finishedState()
{
    QKolsBackupTaskStateData s;
    s.data.taskId = "t1";
    s.data.taskName = "N";
    s.data.serverId = "s";
    s.data.connection = { "a", 4001, "l", "p" };
    s.data.time1 = 1000;
    s.data.time2 = 2000;
    s.data.pastTime1 = { 1, 2, 3, 4 };
    s.data.pastTime2 = { 5, 6, 7, 8 };
    s.data.pastHours = 2;
    s.data.olderThanDays = 3;
    s.data.channels = { 0, 5 };
    s.data.destinationPath = "d";
    s.data.type = 1;
    s.data.options = "o";
    s.data.player = true;
    s.size = 10;
    s.files = 2;
    s.progress = 100;
    s.startTime = 5;
    s.finnishTime = 6;
    s.state = 2;
    s.message = "Backup finished";
    return s;
}

} // namespace

TEST(KolsBackupMessagesRegistration, RowsInTableOrderAndFreshCommandsHoldClearedTasks)
{
    MessageTestKit::RecordingManager manager;
    registerKolsBackupMessages(&manager);
    registerKolsBackupMessages(nullptr);
    struct Row
    {
        const char* name;
        const char* iid;
        bool command;
    };
    const Row rows[] = {
        { "KolsBackupTaskStateNotifyMsg", "{A93E9465-3656-42B9-8310-123C5008712B}", false },
        { "KolsBackupTaskAdd", "{C8C9AED4-D568-491F-964B-1C854696B781}", true },
        { "KolsBackupTaskDel", "{F4386718-51D2-49EC-A08E-10EF9739951B}", true },
        { "KolsBackupTaskState", "{7A43D5F2-2BAE-40F0-BA20-612D75DE7B29}", true },
        { "KolsBackupTaskSetQueuePosition", "{0441D75C-CAA5-48F3-8805-F1B38C58E3CF}", true },
        { "KolsBackupSetSchedulerAction", "{977783F9-679F-44DE-B8CD-3105BE4E1ED1}", true },
        { "KolsBackupGetSchedulerAction", "{5CEB0419-1AF0-418E-A38C-1593CE0C1712}", true },
    };
    ASSERT_EQ(manager.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(manager.entries[i].name, rows[i].name);
        EXPECT_EQ(manager.entries[i].iid, QGuid(rows[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), rows[i].name);
        EXPECT_EQ(object->isCommand(), rows[i].command);
        void* self = nullptr;
        EXPECT_TRUE(object->queryInterface(QGuid(rows[i].iid), &self));
        if (self)
            static_cast<IfMsgBase*>(msg)->release();
    }

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerKolsBackupMessages(&real);
    registerKolsBackupMessages(&real);
    EXPECT_EQ(real.names().size(), 7);
    // "KolsBackupTaskState" is the command; the state record is QKolsBackupTaskStateData.
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(real.create("KolsBackupTaskState", &byName));
    void* state = nullptr;
    ASSERT_TRUE(byName->queryInterface(QGuid("{7A43D5F2-2BAE-40F0-BA20-612D75DE7B29}"), &state));
    EXPECT_TRUE(static_cast<IfKolsBackupTaskState*>(state)->res().status.isEmpty());
    static_cast<IfKolsBackupTaskState*>(state)->release();
    byName->release();
    // A new add command: queue 0, port 4000 in request and response, every other number 0.
    IfKolsBackupTaskAdd* add = nullptr;
    ASSERT_TRUE(real.create(&add));
    EXPECT_EQ(add->req().queue, 0);
    EXPECT_EQ(add->req().data.connection.port, 4000);
    EXPECT_EQ(add->res().state.data.connection.port, 4000);
    EXPECT_EQ(QBinIoWriter::toBytes(add->req().data), QBinIoWriter::toBytes(QKolsBackupTaskData()));
    EXPECT_EQ(add->res().state.progress | add->res().state.finnishTime | add->res().state.state, 0);
    add->release();
    IfKolsBackupSetSchedulerAction* set = nullptr;
    ASSERT_TRUE(real.create(&set));
    EXPECT_EQ(set->auditFlags(), 0);
    EXPECT_EQ(set->req().config.data.connection.port, 4000);
    set->release();
    real.exit();

    // clear() brings a used task back to those values.
    QKolsBackupTaskData used = finishedState().data;
    used.clear();
    EXPECT_EQ(used.connection.port, 4000);
    EXPECT_TRUE(used.channels.isEmpty());
    EXPECT_FALSE(used.player);
    EXPECT_EQ(QBinIoWriter::toBytes(used), QBinIoWriter::toBytes(QKolsBackupTaskData()));
}

TEST(KolsBackupMessages, EveryRecordRoundTripsAtItsSize)
{
    struct SizeRow
    {
        const char* record;
        Forms forms;
        qint64 expected;
    };
    const auto connection = filled<QKolsBackupConnection>();
    const auto task = filled<QKolsBackupTaskData>();
    const auto state = filled<QKolsBackupTaskStateData>();
    const auto config = filled<QKolsBackupActionConfig>();
    const auto notify = filled<QKolsBackupTaskStateNotify>();
    const auto addReq = filled<QKolsBackupTaskAddReq>();
    const auto addRes = filled<QKolsBackupTaskAddRes>();
    const auto delReq = filled<QKolsBackupTaskDelReq>();
    const auto stateReq = filled<QKolsBackupTaskStateReq>();
    const auto stateRes = filled<QKolsBackupTaskStateRes>();
    const auto position = filled<QKolsBackupTaskSetQueuePositionReq>();
    const auto setReq = filled<QKolsBackupSetSchedulerActionReq>();
    const auto getReq = filled<QKolsBackupGetSchedulerActionReq>();
    const auto getRes = filled<QKolsBackupGetSchedulerActionRes>();
    ASSERT_EQ(task.channels.size(), 2);
    ASSERT_EQ(stateRes.status.size(), 2);
    const SizeRow rows[] = {
        { "QKolsBackupConnection", roundTrip(connection),
            16 + t(connection.address) + t(connection.login) + t(connection.password) },
        { "QKolsBackupActionTime", roundTrip(filled<QKolsBackupActionTime>()), 16 },
        { "QKolsBackupTaskData", roundTrip(task), 101 + variable(task) },
        { "QKolsBackupTaskData (default)", roundTrip(QKolsBackupTaskData()), 101 },
        { "QKolsBackupTaskStateData", roundTrip(state), 149 + variable(state.data) + t(state.message) },
        { "QKolsBackupActionConfig", roundTrip(config), 105 + variable(config.data) },
        { "QKolsBackupTaskStateNotify", roundTrip(notify), 149 + variable(notify.state.data) + t(notify.state.message) },
        { "QKolsBackupTaskAddReq", roundTrip(addReq), 105 + variable(addReq.data) },
        { "QKolsBackupTaskAddReq (default)", roundTrip(QKolsBackupTaskAddReq()), 105 },
        { "QKolsBackupTaskAddRes", roundTrip(addRes), 149 + variable(addRes.state.data) + t(addRes.state.message) },
        { "QKolsBackupTaskAddRes (default)", roundTrip(QKolsBackupTaskAddRes()), 149 },
        { "QKolsBackupTaskDelReq", roundTrip(delReq), 8 + t(delReq.taskId) },
        { "QKolsBackupTaskDelRes", roundTrip(QKolsBackupTaskDelRes()), 0 },
        { "QKolsBackupTaskStateReq", roundTrip(stateReq), 4 },
        { "QKolsBackupTaskStateRes", roundTrip(stateRes),
            4 + binSize(stateRes.status[0]) + binSize(stateRes.status[1]) },
        { "QKolsBackupTaskStateRes (default)", roundTrip(QKolsBackupTaskStateRes()), 4 },
        { "QKolsBackupTaskSetQueuePositionReq", roundTrip(position), 12 + t(position.taskId) },
        { "QKolsBackupTaskSetQueuePositionRes", roundTrip(QKolsBackupTaskSetQueuePositionRes()), 0 },
        { "QKolsBackupSetSchedulerActionReq", roundTrip(setReq),
            113 + t(setReq.taskId) + t(setReq.actionId) + variable(setReq.config.data) },
        { "QKolsBackupSetSchedulerActionReq (default)", roundTrip(QKolsBackupSetSchedulerActionReq()), 113 },
        { "QKolsBackupSetSchedulerActionRes", roundTrip(QKolsBackupSetSchedulerActionRes()), 0 },
        { "QKolsBackupGetSchedulerActionReq", roundTrip(getReq),
            13 + t(getReq.taskId) + t(getReq.actionId) + t(getReq.returnServerSchemaId) },
        { "QKolsBackupGetSchedulerActionRes", roundTrip(getRes),
            113 + variable(getRes.config.data) + t(getRes.serverList) + t(getRes.serverSchema) },
    };
    EXPECT_EQ(binSize(stateRes.status[0]), 149 + variable(stateRes.status[0].data) + t(stateRes.status[0].message));
    QList<QByteArray> bodies;
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(row.forms.binary.size(), row.expected);
        QByteArray root = QByteArray(row.record).mid(1);
        root = root.left(root.indexOf(' ') < 0 ? root.size() : root.indexOf(' '));
        const bool nested = root == "KolsBackupConnection" || root == "KolsBackupActionTime"
            || root == "KolsBackupTaskData" || root == "KolsBackupTaskStateData" || root == "KolsBackupActionConfig";
        if (!nested) {
            EXPECT_TRUE(row.forms.xml.startsWith("<" + root + ">") || row.forms.xml == "<" + root + "/>")
                << row.forms.xml.constData();
            EXPECT_TRUE(row.forms.qualified.startsWith("<kols_backup_messages:" + root + " xmlns:base=\"http"))
                << row.forms.qualified.constData();
        }
        bodies << row.forms.xml << row.forms.qualified;
    }

    // The outside checkers: every XML body is well-formed and jq reads every JSON body back.
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(bodies);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    for (const SizeRow& row : rows)
        EXPECT_EQ(MessageTestKit::jqValue(row.forms.json, "."), QJsonValue(row.forms.json)) << row.record;
    EXPECT_EQ(MessageTestKit::jqValue(toJson(stateRes), ".status[1].finnishTime"),
        QJsonValue(double(stateRes.status[1].finnishTime)));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(addReq), ".data.channels[1]"), QJsonValue(addReq.data.channels[1]));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(setReq), ".config.data.pastTime2.daysAgo"),
        QJsonValue(setReq.config.data.pastTime2.daysAgo));
}

// Golden bytes from golden.py's rules: texts, the connection, both times, the channel list, the
// player byte, then the state's numbers and its message.
TEST(KolsBackupMessages, BinaryFormOfAFinishedStateAndShortBodies)
{
    const QKolsBackupTaskStateData state = finishedState();
    const QByteArray bytes = QBinIoWriter::toBytes(state);
    EXPECT_EQ(bytes.toHex(),
        QByteArray("0200000074003100010000004e00010000007300010000006100a10f0000010000006c00010000007000e803000000"
                   "000000d0070000000000000100000002000000030000000400000005000000060000000700000008000000020000"
                   "000300000002000000000000000500000001000000640001000000010000006f00010a0000000000000002000000"
                   "00000000640000000000000005000000000000000600000000000000020000000f0000004200610063006b007500"
                   "70002000660069006e0069007300680065006400"));
    EXPECT_EQ(bytes.size(), 149 + 26 + 2 * 15);
    QKolsBackupTaskStateData back;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes, back));
    EXPECT_EQ(back.message, "Backup finished");
    EXPECT_EQ(back.data.channels, (QList<qint32> { 0, 5 }));
    EXPECT_EQ(QBinIoWriter::toBytes(back), bytes);

    // The state request with queue 1 is the 4 bytes of the int32 1.
    QKolsBackupTaskStateReq queueOne;
    queueOne.queue = 1;
    EXPECT_EQ(QBinIoWriter::toBytes(queueOne).toHex(), "01000000");

    // An empty body decodes with every field at its default: the port stays 4000.
    QKolsBackupTaskAddReq fresh;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), fresh));
    EXPECT_EQ(fresh.data.connection.port, 4000);
    // A body that ends inside a field fails; one that ends where a field begins is read.
    QKolsBackupTaskStateData cut;
    EXPECT_FALSE(MessageTestKit::fromBinary(bytes.left(bytes.size() - 1), cut));
    QKolsBackupTaskStateData upToTask;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes.left(127), upToTask));
    EXPECT_TRUE(upToTask.data.player);
    EXPECT_EQ(upToTask.size, 0);
    EXPECT_TRUE(upToTask.message.isEmpty());
}

TEST(KolsBackupMessages, JsonShapesAndStrictReaders)
{
    QKolsBackupTaskStateReq queueOne;
    queueOne.queue = 1;
    EXPECT_EQ(toJson(queueOne), (QJsonObject { { "queue", 1 } }));

    const QJsonObject state = toJson(finishedState());
    EXPECT_EQ(state.keys(),
        (QStringList { "data", "files", "finnishTime", "message", "progress", "size", "startTime", "state" }));
    EXPECT_EQ(state.value("message"), QJsonValue("Backup finished"));
    const QJsonObject task = state.value("data").toObject();
    EXPECT_EQ(task.value("pastTime1").toObject(),
        (QJsonObject { { "hour", 1 }, { "min", 2 }, { "sec", 3 }, { "daysAgo", 4 } }));
    EXPECT_EQ(task.value("connection").toObject().value("port"), QJsonValue(4001));
    EXPECT_EQ(task.value("channels"), QJsonValue(QJsonArray { 0, 5 }));
    EXPECT_EQ(task.value("player"), QJsonValue(true));

    // A missing "sec" fails the whole task.
    QJsonObject noSec = task;
    QJsonObject past = noSec.value("pastTime2").toObject();
    past.remove("sec");
    noSec.insert("pastTime2", past);
    QKolsBackupTaskData read;
    EXPECT_FALSE(fromJson(noSec, read));
    // Channel numbers are truncated to int32; a text among them fails.
    QJsonObject fractions = task;
    fractions.insert("channels", QJsonArray { 2.9, -1.5 });
    ASSERT_TRUE(fromJson(fractions, read));
    EXPECT_EQ(read.channels, (QList<qint32> { 2, -1 }));
    fractions.insert("channels", QJsonArray { 1, "2" });
    EXPECT_FALSE(fromJson(fractions, read));
    // The state's end time is "finnishTime"; the usual spelling is not read.
    QJsonObject respelled = state;
    respelled.insert("finishTime", respelled.take("finnishTime"));
    QKolsBackupTaskStateData readState;
    EXPECT_FALSE(fromJson(respelled, readState));

    // The status list: an empty array; it must be an array; a bad element ends the reading with the
    // elements before it kept.
    QKolsBackupTaskStateRes list;
    EXPECT_EQ(toJson(list), (QJsonObject { { "status", QJsonArray() } }));
    list.status = { finishedState() };
    ASSERT_TRUE(fromJson(QJsonObject { { "status", QJsonArray() } }, list));
    EXPECT_TRUE(list.status.isEmpty());
    EXPECT_FALSE(fromJson(QJsonObject { { "status", state } }, list));
    EXPECT_FALSE(fromJson(QJsonObject { { "status", QJsonArray { state, state, respelled, state } } }, list));
    EXPECT_EQ(list.status.size(), 2);
}

TEST(KolsBackupMessages, XmlShapesListsAndQualifiedNames)
{
    QKolsBackupTaskStateReq queueOne;
    queueOne.queue = 1;
    EXPECT_EQ(MessageTestKit::toXml(queueOne), "<KolsBackupTaskStateReq><queue>1</queue></KolsBackupTaskStateReq>");

    QKolsBackupTaskAddRes added;
    added.state = finishedState();
    const QByteArray plain = MessageTestKit::toXml(added);
    EXPECT_TRUE(plain.startsWith("<KolsBackupTaskAddRes><state><data><taskId>t1</taskId>")) << plain.constData();
    EXPECT_TRUE(plain.contains("<connection><address>a</address><port>4001</port><login>l</login>"
                               "<password>p</password></connection>"));
    EXPECT_TRUE(plain.contains("<pastTime1><hour>1</hour><min>2</min><sec>3</sec><daysAgo>4</daysAgo></pastTime1>"));
    EXPECT_TRUE(plain.contains("<channels><item>0</item><item>5</item></channels>"));
    EXPECT_TRUE(plain.contains("<player>true</player>"));
    EXPECT_TRUE(plain.contains("<finnishTime>6</finnishTime><state>2</state><message>Backup finished</message>"));

    const QByteArray qualified = MessageTestKit::toXml(added, true);
    const int base = qualified.indexOf("xmlns:base=\"http");
    const int common = qualified.indexOf("xmlns:common=\"http");
    const int family = qualified.indexOf("xmlns:kols_backup_messages=\"http");
    EXPECT_TRUE(qualified.startsWith("<kols_backup_messages:KolsBackupTaskAddRes "));
    EXPECT_TRUE(base > 0 && base < common && common < family) << qualified.constData();
    EXPECT_TRUE(qualified.contains("/wsdl/kols_backup_messages\""));
    EXPECT_TRUE(qualified.contains("<kols_backup_messages:channels><kols_backup_messages:item>0</kols_backup_messages:item>"));
    EXPECT_TRUE(qualified.contains("<kols_backup_messages:finnishTime>6</kols_backup_messages:finnishTime>"));
    QKolsBackupTaskAddRes back;
    ASSERT_TRUE(MessageTestKit::fromXml(qualified, back));
    EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(added));

    // A "channels" container with an element other than "item" fails; an empty one is an empty list.
    QKolsBackupTaskAddRes read;
    QByteArray other = plain;
    other.replace("<channels><item>0</item>", "<channels><channel>0</channel>");
    EXPECT_FALSE(MessageTestKit::fromXml(other, read));
    QByteArray none = plain;
    none.replace("<channels><item>0</item><item>5</item></channels>", "<channels/>");
    ASSERT_TRUE(MessageTestKit::fromXml(none, read)) << none.constData();
    EXPECT_TRUE(read.state.data.channels.isEmpty());
    EXPECT_EQ(read.state.message, "Backup finished");
    // The fields are read in order: a task with "sec" before "min" fails.
    QByteArray swapped = plain;
    swapped.replace("<min>2</min><sec>3</sec>", "<sec>3</sec><min>2</min>");
    EXPECT_FALSE(MessageTestKit::fromXml(swapped, read));

    // The empty status list is an empty "status" element; items are read until none follows.
    QKolsBackupTaskStateRes list;
    const QByteArray emptyList = MessageTestKit::toXml(list);
    EXPECT_TRUE(emptyList == "<KolsBackupTaskStateRes><status/></KolsBackupTaskStateRes>"
        || emptyList == "<KolsBackupTaskStateRes><status></status></KolsBackupTaskStateRes>")
        << emptyList.constData();
    list.status = { finishedState(), finishedState() };
    const QByteArray two = MessageTestKit::toXml(list);
    list.status = { finishedState() };
    ASSERT_TRUE(MessageTestKit::fromXml(emptyList, list));
    EXPECT_TRUE(list.status.isEmpty());
    ASSERT_TRUE(MessageTestKit::fromXml(two, list));
    EXPECT_EQ(list.status.size(), 2);
    QByteArray stray = two;
    stray.replace("</item></status>", "</item><x/></status>");
    EXPECT_FALSE(MessageTestKit::fromXml(stray, list));

    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint({ plain, qualified, emptyList, two });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}
