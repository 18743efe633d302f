#include "scheduler/qschedulermessages.h"

#include "assertcapture.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

#include <functional>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Binary forms spelled out by hand, with the week mask as its 672 raw bytes.
struct Le : MessageTestKit::LeBytesBase<Le>
{
    using LeBytesBase<Le>::LeBytesBase;

    Le& week(std::initializer_list<int> setSlots, char set = 1)
    {
        QByteArray mask(QSchedulerWeekSlots, '\0');
        for (int slot : setSlots)
            mask[slot] = set;
        b.append(mask);
        return *this;
    }
    Le& task(const QString& id, const QString& name, bool status) { return str(id).str(name).flag(status); }
};

template <class T> QJsonObject jsonOf(const T& record) { return toJson(record); }

// The record's bytes equal the hand-built form, its size is their length, and the hand-built form
// reads back to the same record.
template <class T> void expectGolden(const char* label, const T& record, const QByteArray& hand)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(binSize(record), hand.size());
    EXPECT_EQ(QBinIoWriter::toBytes(record).toHex(), hand.toHex());
    T back;
    QBinIoReader reader(hand);
    ASSERT_TRUE(reader.read(back));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(jsonOf(back), jsonOf(record));
}

QSchedulerTaskInfo task(const QString& id, const QString& name, bool status)
{
    QSchedulerTaskInfo info;
    info.id = id;
    info.name = name;
    info.status = status;
    return info;
}

QByteArray weekXml(int items, const char* firstText = "true")
{
    QByteArray body = "<SchedulerGetTimeTableRes><title>T</title><week>";
    for (int i = 0; i < items; ++i)
        body += QByteArray("<item>") + (i == 0 ? firstText : (i % 2 ? "true" : "false")) + "</item>";
    return body + "</week></SchedulerGetTimeTableRes>";
}

QJsonArray weekJson(int count, const QJsonValue& odd = QJsonValue(true))
{
    QJsonArray week;
    for (int i = 0; i < count; ++i)
        week.append(i % 2 ? odd : QJsonValue(false));
    return week;
}

} // namespace

TEST(SchedulerRecordsBinary, GoldenForms)
{
    expectGolden("empty request", QSchedulerTasksReq(), QByteArray());
    expectGolden("no tasks", QSchedulerTasksRes(), Le().i32(0));

    QSchedulerTasksRes tasks;
    tasks.taskList = { task("t1", "Door", true), task("t2", "", false) };
    expectGolden("two tasks", tasks, Le().i32(2).task("t1", "Door", true).task("t2", "", false));
    EXPECT_EQ(binSize(task("ab", "xyz", true)), 9 + 2 * 5);

    QSchedulerSetTaskItemReq setTask;
    setTask.info = task("t9", "N", true);
    expectGolden("nested task inline", setTask, Le().task("t9", "N", true));

    QSchedulerEventParam param;
    param.param = "Input";
    param.description = "d";
    param.allEvents = true;
    param.info = "ii";
    EXPECT_EQ(binSize(param), 13 + 2 * (5 + 1 + 2));
    QSchedulerGetTaskItemRes item;
    item.events = "<item/>";
    item.actions = "a";
    item.eventCount = 3;
    item.paramList = { param };
    expectGolden("task items", item,
        Le().str("<item/>").str("").str("a").i32(3).i32(1).str("Input").str("d").flag(true).str("ii"));

    QSchedulerSetOutputActionReq output;
    output.taskId = "t";
    output.actionId = "a";
    output.output = "out";
    output.delayTime = 7;
    output.persistent = true;
    output.activate = false;
    expectGolden("output action", output, Le().str("t").str("a").str("out").i32(7).flag(true).flag(false));

    QSchedulerGetTaskDatesRes dates;
    dates.begin = 0x0102030405060708;
    dates.end = -2;
    expectGolden("dates", dates, QByteArray::fromHex("0807060504030201feffffffffffffff"));
    EXPECT_EQ(binSize(QSchedulerGetTaskDatesRes()), 16);

    QSchedulerGetTimeTableRes table;
    table.title = "Wk";
    // Monday 00:00, Wednesday 14:37 and Sunday 23:45.
    const int wednesday = qSchedulerWeekSlot(3, 14, 37);
    EXPECT_EQ(wednesday, 250);
    EXPECT_EQ(qSchedulerWeekSlot(1, 0, 0), 0);
    EXPECT_EQ(qSchedulerWeekSlot(7, 23, 59), 671);
    EXPECT_EQ(qSchedulerWeekSlot(0, 0, 0), -1);
    EXPECT_EQ(qSchedulerWeekSlot(8, 0, 0), -1);
    EXPECT_EQ(qSchedulerWeekSlot(1, 24, 0), -1);
    table.week[0] = table.week[wednesday] = table.week[671] = true;
    expectGolden("time table", table, Le().str("Wk").week({ 0, 250, 671 }));
    EXPECT_EQ(binSize(table), 676 + 2 * 2);

    QSchedulerSetTimeTableReq setTable;
    setTable.taskId = "t";
    setTable.eventId = "ev";
    setTable.week[671] = true;
    expectGolden("set time table", setTable, Le().str("t").str("ev").str("").week({ 671 }));
    EXPECT_EQ(binSize(setTable), 684 + 2 * 3);

    QSchedulerSetTimeEventReq time;
    time.taskId = "t";
    time.eventId = "e";
    time.hour = 23;
    time.minute = 59;
    time.second = 1;
    time.weekdays = { 1, 7 };
    expectGolden("time event", time, Le().str("t").str("e").i32(23).i32(59).i32(1).i32(2).i32(1).i32(7));

    QSchedulerSetStartProgramReq program;
    program.actionId = "a";
    program.programName = "/bin/x";
    program.programArgs = QStringList { "-a", "b c" };
    expectGolden("start program", program, Le().str("").str("a").str("/bin/x").i32(2).str("-a").str("b c"));

    QKolsGetServerManagerNewEventRes manager;
    manager.severity_min = 1;
    manager.severity_max = 3;
    manager.category = -4;
    manager.type = 5;
    manager.area_id = qint64(1) << 40;
    manager.brand_id = 6;
    manager.territory_id = -7;
    manager.city_id = 8;
    manager.station_id = 9;
    manager.source_num = 10;
    manager.source_name = "src";
    manager.message = "m";
    manager.ex_data = "xd";
    EXPECT_EQ(binSize(manager), 72 + 2 * (3 + 1 + 2));
    expectGolden("server-manager event", manager,
        Le().i32(1)
            .i32(3)
            .i32(-4)
            .i32(5)
            .i64(qint64(1) << 40)
            .i64(6)
            .i64(-7)
            .i64(8)
            .i64(9)
            .i32(10)
            .str("src")
            .str("m")
            .str("xd"));

    QKolsSetKolsServerManagerSendReportReq report;
    report.taskId = "t";
    report.actionId = "a";
    report.severity = 3;
    report.source_num = 2;
    report.source_name = "n";
    report.message = QString::fromUtf8("\xc3\xa9");
    expectGolden("report", report,
        Le().str("t").str("a").i32(3).i32(2).str("n").raw(QByteArray::fromHex("01000000e900")));
}

// Bodies that end early: accepted at a field, item or count boundary with the rest at defaults,
// rejected inside a number or inside a string's units.
TEST(SchedulerRecordsBinary, ShortBodies)
{
    struct Case
    {
        const char* label;
        std::function<void()> run;
    };
    const QByteArray outputEvent = Le().str("t").str("e").str("out");
    const QByteArray twoTasks = Le().i32(3).task("t1", "A", true).task("t2", "B", false);
    const QByteArray tablePrefix = Le().str("t").str("e").str("title");
    const Case cases[] = {
        { "output event ends after output",
            [&] {
                QSchedulerSetOutputEventReq r;
                r.activationTime = 9;
                ASSERT_TRUE(fromBinary(outputEvent, r));
                EXPECT_EQ(r.output, "out");
                EXPECT_EQ(r.activationTime, 9); // not read: left as it was
                QSchedulerSetOutputEventReq fresh;
                ASSERT_TRUE(fromBinary(outputEvent, fresh));
                EXPECT_EQ(fresh.activationTime, 0);
                EXPECT_TRUE(fresh.activated);
            } },
        { "output event ends two bytes into activationTime",
            [&] {
                QSchedulerSetOutputEventReq r;
                EXPECT_FALSE(fromBinary(outputEvent + QByteArray(2, '\x05'), r));
            } },
        { "output event ends after activationTime",
            [&] {
                QSchedulerSetOutputEventReq r;
                ASSERT_TRUE(fromBinary(Le(outputEvent).i32(5), r));
                EXPECT_EQ(r.activationTime, 5);
                EXPECT_TRUE(r.activated);
            } },
        { "output action with only its ids",
            [&] {
                QSchedulerSetOutputActionReq r;
                ASSERT_TRUE(fromBinary(Le().str("t").str("a"), r));
                EXPECT_EQ(r.actionId, "a");
                EXPECT_FALSE(r.persistent);
                EXPECT_TRUE(r.activate);
            } },
        { "negative param count",
            [&] {
                QSchedulerGetTaskItemRes r;
                r.paramList = { QSchedulerEventParam() };
                ASSERT_TRUE(fromBinary(Le().str("e").str("c").str("a").i32(2).i32(-1), r));
                EXPECT_TRUE(r.paramList.isEmpty());
                EXPECT_EQ(r.eventCount, 2);
            } },
        { "negative task count, then more bytes",
            [&] {
                QSchedulerTasksRes r;
                ASSERT_TRUE(fromBinary(Le().i32(-5).i32(7), r));
                EXPECT_TRUE(r.taskList.isEmpty());
            } },
        { "three tasks announced, two sent",
            [&] {
                QSchedulerTasksRes r;
                ASSERT_TRUE(fromBinary(twoTasks, r));
                ASSERT_EQ(r.taskList.size(), 2);
                EXPECT_EQ(r.taskList[1].name, "B");
                EXPECT_FALSE(r.taskList[1].status);
            } },
        { "third task ends inside its id",
            [&] {
                QSchedulerTasksRes r;
                EXPECT_FALSE(fromBinary(Le(twoTasks).i32(4).raw(QByteArray("t\0", 2)), r));
            } },
        { "third task ends right after its id's count",
            [&] {
                QSchedulerTasksRes r;
                ASSERT_TRUE(fromBinary(Le(twoTasks).i32(4), r));
                EXPECT_EQ(r.taskList.size(), 2);
            } },
        { "third task ends inside its status",
            [&] {
                QSchedulerTasksRes r;
                ASSERT_TRUE(fromBinary(Le(twoTasks).str("t3").str("C"), r));
                EXPECT_EQ(r.taskList.size(), 2);
            } },
        { "hostile string count",
            [&] {
                QAssertCapture asserts;
                QSchedulerDelTaskItemReq r;
                EXPECT_FALSE(fromBinary(Le().i32(0x7fffffff).raw("ab"), r));
                EXPECT_FALSE(fromBinary(Le().i32(-3).raw("ab"), r));
                EXPECT_EQ(asserts.count(), 2); // the string reader reports corrupt counts
                EXPECT_TRUE(r.id.isEmpty());
            } },
        { "hostile list count ends inside a weekday",
            [&] {
                QSchedulerSetTimeEventReq r;
                EXPECT_FALSE(fromBinary(Le().str("t")
                                            .str("e")
                                            .i32(1)
                                            .i32(2)
                                            .i32(3)
                                            .i32(0x7fffffff)
                                            .i32(1)
                                            .raw(QByteArray("\1\0", 2)),
                    r));
            } },
        { "week ends after 100 slots",
            [&] {
                QSchedulerSetTimeTableReq r;
                ASSERT_TRUE(fromBinary(Le(tablePrefix).raw(QByteArray(100, '\1')), r));
                EXPECT_EQ(r.title, "title");
                for (int i = 0; i < QSchedulerWeekSlots; ++i)
                    ASSERT_EQ(r.week[i], i < 100) << i;
            } },
        { "week byte 2 is a set slot, written back as 1",
            [&] {
                QSchedulerSetTimeTableReq r;
                const QByteArray body = Le(tablePrefix).week({ 5, 671 }, 2);
                ASSERT_TRUE(fromBinary(body, r));
                EXPECT_TRUE(r.week[5]);
                EXPECT_TRUE(r.week[671]);
                EXPECT_FALSE(r.week[6]);
                EXPECT_EQ(QBinIoWriter::toBytes(r), QByteArray(Le(tablePrefix).week({ 5, 671 }, 1)));
            } },
        { "dates end inside end",
            [&] {
                QSchedulerGetTaskDatesRes r;
                EXPECT_FALSE(fromBinary(Le().i64(1).i32(2), r));
                QSchedulerGetTaskDatesRes half;
                ASSERT_TRUE(fromBinary(Le().i64(1), half));
                EXPECT_EQ(half.begin, 1);
                EXPECT_EQ(half.end, 0);
            } },
        { "trailing bytes are not looked at",
            [&] {
                QSchedulerGetTaskDatesRes r;
                ASSERT_TRUE(fromBinary(Le().i64(1).i64(2).raw("xyz"), r));
                EXPECT_EQ(r.end, 2);
                QSchedulerTasksReq empty;
                EXPECT_TRUE(fromBinary("junk", empty));
            } },
        { "nested task info ends after its id",
            [&] {
                QSchedulerSetTaskItemReq r;
                ASSERT_TRUE(fromBinary(Le().str("t1"), r));
                EXPECT_EQ(r.info.id, "t1");
                EXPECT_FALSE(r.info.status);
            } },
        { "server-manager event ends inside area_id",
            [&] {
                QKolsSetServerManagerNewEventReq r;
                EXPECT_FALSE(fromBinary(Le().str("t").str("e").i32(1).i32(2).i32(3).i32(4).i32(5), r));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.run();
    }
}

TEST(SchedulerRecordsJson, ReaderStrictness)
{
    const QJsonObject outputEvent { { "taskId", "t" }, { "eventId", "e" }, { "output", "o" },
        { "activationTime", 5 }, { "activated", false }, { "comment", "ignored" } };
    struct Case
    {
        const char* label;
        const char* key;
        QJsonValue value; // undefined removes the key
        bool accepted;
        qint32 activationTime;
    };
    const Case cases[] = {
        { "as given, extra key ignored", nullptr, QJsonValue(), true, 5 },
        { "2.9 truncates", "activationTime", 2.9, true, 2 },
        { "-2.9 truncates toward zero", "activationTime", -2.9, true, -2 },
        { "beyond int32 clamps", "activationTime", 1e12, true, 2147483647 },
        { "number as text", "activationTime", "2", false, 0 },
        { "bool as 1", "activated", 1, false, 5 },
        { "bool as text", "activated", "true", false, 5 },
        { "bool missing", "activated", QJsonValue(QJsonValue::Undefined), false, 5 },
        { "text as number", "output", 3, false, 0 },
        { "null text", "taskId", QJsonValue(QJsonValue::Null), false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QJsonObject o = outputEvent;
        if (c.key && c.value.isUndefined())
            o.remove(c.key);
        else if (c.key)
            o.insert(c.key, c.value);
        QSchedulerSetOutputEventReq r;
        EXPECT_EQ(fromJson(o, r), c.accepted);
        EXPECT_EQ(r.activationTime, c.activationTime);
        if (c.accepted) {
            EXPECT_FALSE(r.activated);
        }
    }

    // The first missing key ends the read; what came before it stays read.
    QSchedulerAddEventReq add;
    EXPECT_FALSE(fromJson(QJsonObject { { "taskId", "t7" } }, add));
    EXPECT_EQ(add.taskId, "t7");

    QSchedulerGetTaskItemRes items;
    const QJsonObject param { { "param", "P" }, { "description", "d" }, { "allEvents", true } };
    const QJsonObject body { { "events", "" }, { "conditions", "" }, { "actions", "" }, { "eventCount", 1 },
        { "paramList", QJsonArray { param } } };
    EXPECT_FALSE(fromJson(body, items));
    QJsonObject whole = param;
    whole.insert("info", "i");
    QJsonObject fixed = body;
    fixed.insert("paramList", QJsonArray { whole, whole });
    ASSERT_TRUE(fromJson(fixed, items));
    EXPECT_EQ(items.paramList.size(), 2);
    EXPECT_TRUE(items.paramList[0].allEvents);

    QSchedulerSetTimeEventReq time;
    time.weekdays = { 3 };
    const QJsonObject timeBody { { "taskId", "t" }, { "eventId", "e" }, { "hour", 1 }, { "minute", 2 },
        { "second", 3 }, { "weekdays", QJsonArray() } };
    ASSERT_TRUE(fromJson(timeBody, time));
    EXPECT_TRUE(time.weekdays.isEmpty());
    QJsonObject days = timeBody;
    days.insert("weekdays", QJsonArray { 1.9, 7 });
    ASSERT_TRUE(fromJson(days, time));
    EXPECT_EQ(time.weekdays, QList<qint32>({ 1, 7 }));
    days.insert("weekdays", QJsonArray { 1, "2" });
    EXPECT_FALSE(fromJson(days, time));

    QSchedulerSetTaskItemReq setTask;
    EXPECT_FALSE(
        fromJson(QJsonObject { { "info", QJsonObject { { "id", "x" }, { "name", "n" } } } }, setTask));
    EXPECT_EQ(setTask.info.name, "n");
    EXPECT_FALSE(fromJson(QJsonObject { { "info", "x" } }, setTask));

    // 64-bit dates travel as numbers.
    QSchedulerGetTaskDatesRes dates;
    ASSERT_TRUE(fromJson(QJsonObject { { "begin", 1700000000123.0 }, { "end", -86400000.0 } }, dates));
    EXPECT_EQ(dates.begin, 1700000000123);
    EXPECT_EQ(dates.end, -86400000);
}

TEST(SchedulerRecordsJson, WeekIsExactly672Booleans)
{
    struct Case
    {
        const char* label;
        QJsonValue week;
        bool accepted;
    };
    const Case cases[] = {
        { "672 booleans", weekJson(672), true },
        { "671", weekJson(671), false },
        { "673", weekJson(673), false },
        { "one element 0", weekJson(672, QJsonValue(0)), false },
        { "one element a text", weekJson(672, QJsonValue("true")), false },
        { "an object", QJsonObject(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSchedulerGetTimeTableRes r;
        EXPECT_EQ(fromJson(QJsonObject { { "title", "T" }, { "week", c.week } }, r), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(r.week[0]);
            EXPECT_TRUE(r.week[1]);
            EXPECT_TRUE(r.week[671]);
            EXPECT_EQ(toJson(r).value("week"), c.week);
        }
    }
}

TEST(SchedulerRecordsJson, EmptyRecordsReadFromAnyValue)
{
    const QJsonValue values[] = { QJsonValue(7), QJsonValue("x"), QJsonValue(QJsonValue::Null),
        QJsonValue(QJsonArray { 1 }), QJsonValue(QJsonObject { { "a", 1 } }), QJsonValue() };
    for (const QJsonValue& v : values) {
        QSchedulerTasksReq req;
        EXPECT_TRUE(fromJson(v, req));
        QSchedulerSetTimeTableRes res;
        EXPECT_TRUE(fromJson(v, res));
        // A record with fields does not read from a value that is not an object.
        QSchedulerDelTaskItemReq del;
        if (!v.isObject()) {
            EXPECT_FALSE(fromJson(v, del));
        }
    }
    EXPECT_EQ(toJson(QKolsSetKolsServerManagerSendReportRes()), QJsonObject());
    EXPECT_EQ(toJson(QSchedulerTasksRes()), (QJsonObject { { "taskList", QJsonArray() } }));
}

TEST(SchedulerRecordsXml, WrittenForms)
{
    const QString root = QXmlIoWriter::namespaceRoot();
    EXPECT_EQ(toXml(QSchedulerTasksReq()), "<SchedulerTasksReq/>");
    EXPECT_EQ(QString::fromUtf8(toXml(QSchedulerTasksReq(), true)),
        "<scheduler_messages:SchedulerTasksReq xmlns:base=\"" + root + "/wsdl/base\" xmlns:common=\"" + root
            + "/wsdl/common\" xmlns:scheduler_messages=\"" + root + "/wsdl/scheduler_messages\"/>");
    EXPECT_TRUE(root.startsWith("http"));
    EXPECT_EQ(toXml(QSchedulerDelEventRes()), "<SchedulerDelEventRes/>");

    QSchedulerTasksRes tasks;
    tasks.taskList = { task("t1", "A&B", true), task("t2", "", false) };
    EXPECT_EQ(toXml(tasks),
        "<SchedulerTasksRes><taskList><item><id>t1</id><name>A&amp;B</name><status>true</status></item>"
        "<item><id>t2</id><name></name><status>false</status></item></taskList></SchedulerTasksRes>");
    const QByteArray qualified = toXml(tasks, true);
    EXPECT_TRUE(
        qualified.contains("<scheduler_messages:taskList><scheduler_messages:item><scheduler_messages:id>"
                           "t1</scheduler_messages:id><scheduler_messages:name>A&amp;B"))
        << qualified.constData();
    EXPECT_EQ(qualified.count("xmlns:"), 3);

    QSchedulerSetTaskItemReq setTask;
    setTask.info = task("x", "y", true);
    EXPECT_EQ(toXml(setTask),
        "<SchedulerSetTaskItemReq><info><id>x</id><name>y</name><status>true</status></info>"
        "</SchedulerSetTaskItemReq>");

    QSchedulerGetTimeTableRes table;
    table.title = "W";
    table.week[0] = true;
    const QByteArray text = toXml(table);
    EXPECT_TRUE(text.startsWith("<SchedulerGetTimeTableRes><title>W</title><week><item>true</item>"
                                "<item>false</item>"));
    EXPECT_EQ(text.count("<item>"), 672);

    QSchedulerGetTaskDatesRes dates;
    dates.begin = 1700000000123;
    dates.end = -50000000000;
    EXPECT_EQ(toXml(dates),
        "<SchedulerGetTaskDatesRes><begin>1700000000123</begin><end>-50000000000</end>"
        "</SchedulerGetTaskDatesRes>");

    QSchedulerGetVideoMotionEventRes motion;
    motion.windowMask = qint32(0x80000001u);
    EXPECT_TRUE(toXml(motion).contains("<windowMask>-2147483647</windowMask>"));

    QSchedulerFactoryListRes factories;
    factories.events = "<item><item text=\"Input\" object=\"a&b\"/></item>";
    const QByteArray escaped = toXml(factories);
    EXPECT_TRUE(escaped.contains(
        "<events>&lt;item&gt;&lt;item text=&quot;Input&quot; object=&quot;a&amp;b&quot;/&gt;&lt;/item&gt;"
        "</events>"))
        << escaped.constData();
    QSchedulerFactoryListRes back;
    ASSERT_TRUE(fromXml(escaped, back));
    EXPECT_EQ(back.events, factories.events);
}

TEST(SchedulerRecordsXml, Readers)
{
    struct Case
    {
        const char* label;
        std::function<void()> run;
    };
    const Case cases[] = {
        { "week of 672",
            [] {
                QSchedulerGetTimeTableRes r;
                ASSERT_TRUE(fromXml(weekXml(672), r));
                EXPECT_TRUE(r.week[0]);
                EXPECT_TRUE(r.week[1]);
                EXPECT_FALSE(r.week[2]);
                EXPECT_TRUE(r.week[671]);
            } },
        { "week of 671 or 673",
            [] {
                QSchedulerGetTimeTableRes r;
                EXPECT_FALSE(fromXml(weekXml(671), r));
                EXPECT_FALSE(fromXml(weekXml(673), r));
            } },
        { "item text 1 or True clears",
            [] {
                for (const char* text : { "1", "True", " true" }) {
                    QSchedulerGetTimeTableRes r;
                    r.week[0] = true;
                    ASSERT_TRUE(fromXml(weekXml(672, text), r));
                    EXPECT_FALSE(r.week[0]) << text;
                }
            } },
        { "64-bit dates read back",
            [] {
                QSchedulerGetTaskDatesRes r;
                ASSERT_TRUE(
                    fromXml("<SchedulerGetTaskDatesRes><begin>1700000000123</begin><end>-50000000000</end>"
                            "</SchedulerGetTaskDatesRes>",
                        r));
                EXPECT_EQ(r.begin, 1700000000123);
                EXPECT_EQ(r.end, -50000000000);
            } },
        { "windowMask: the signed text reads back, the unsigned one is 0",
            [] {
                QSchedulerSetVideoMotionEventReq r;
                const QByteArray head = "<SchedulerSetVideoMotionEventReq><taskId/><eventId/><video/>"
                                        "<activationTime>x</activationTime><windowMask>";
                ASSERT_TRUE(fromXml(head + "-2147483647</windowMask></SchedulerSetVideoMotionEventReq>", r));
                EXPECT_EQ(quint32(r.windowMask), 0x80000001u);
                EXPECT_EQ(r.activationTime, 0);
                ASSERT_TRUE(fromXml(head + "2147483649</windowMask></SchedulerSetVideoMotionEventReq>", r));
                EXPECT_EQ(r.windowMask, 0);
            } },
        { "empty weekdays",
            [] {
                QSchedulerSetTimeEventReq r;
                r.weekdays = { 1 };
                ASSERT_TRUE(
                    fromXml("<SchedulerSetTimeEventReq><taskId>t</taskId><eventId>e</eventId><hour>1</hour>"
                            "<minute>2</minute><second>3</second><weekdays/></SchedulerSetTimeEventReq>",
                        r));
                EXPECT_TRUE(r.weekdays.isEmpty());
                EXPECT_EQ(r.second, 3);
            } },
        { "markup inside a text field",
            [] {
                QSchedulerFactoryListRes r;
                EXPECT_FALSE(
                    fromXml("<SchedulerFactoryListRes><events><item/></events><conditions/><actions/>"
                            "</SchedulerFactoryListRes>",
                        r));
            } },
        { "element after the last field",
            [] {
                QSchedulerDelTaskItemReq r;
                EXPECT_FALSE(fromXml(
                    "<SchedulerDelTaskItemReq><id>x</id><newer>1</newer></SchedulerDelTaskItemReq>", r));
                QSchedulerTasksReq empty;
                EXPECT_FALSE(fromXml("<SchedulerTasksReq><x/></SchedulerTasksReq>", empty));
                EXPECT_TRUE(fromXml(
                    "<?xml version=\"1.0\"?><!-- c --><SchedulerTasksReq></SchedulerTasksReq>", empty));
            } },
        { "fields out of order",
            [] {
                QSchedulerAddEventReq r;
                EXPECT_FALSE(fromXml("<SchedulerAddEventReq><factoryId>f</factoryId><taskId>t</taskId>"
                                     "</SchedulerAddEventReq>",
                    r));
            } },
        { "root named after the command, not the record",
            [] {
                QSchedulerTasksReq r;
                EXPECT_FALSE(fromXml("<SchedulerGetTasksReq/>", r));
                EXPECT_FALSE(fromXml("", r));
            } },
        { "prefixes: another declared one is accepted, an undeclared one is not",
            [] {
                QSchedulerDelTaskItemReq r;
                ASSERT_TRUE(
                    fromXml("<s:SchedulerDelTaskItemReq xmlns:s=\"urn:a\" xmlns:o=\"urn:b\"><o:id>x</o:id>"
                            "</s:SchedulerDelTaskItemReq>",
                        r));
                EXPECT_EQ(r.id, "x");
                EXPECT_FALSE(
                    fromXml("<s:SchedulerDelTaskItemReq><s:id>y</s:id></s:SchedulerDelTaskItemReq>", r));
            } },
        { "malformed item in a task list",
            [] {
                QSchedulerTasksRes r;
                EXPECT_FALSE(
                    fromXml("<SchedulerTasksRes><taskList><item><id>a</id><name>b</name></item></taskList>"
                            "</SchedulerTasksRes>",
                        r));
                EXPECT_FALSE(
                    fromXml("<SchedulerTasksRes><taskList><task/></taskList></SchedulerTasksRes>", r));
                ASSERT_TRUE(fromXml("<SchedulerTasksRes><taskList/></SchedulerTasksRes>", r));
                EXPECT_TRUE(r.taskList.isEmpty());
            } },
        { "nested info needs its end",
            [] {
                QSchedulerSetTaskItemReq r;
                EXPECT_FALSE(
                    fromXml("<SchedulerSetTaskItemReq><info><id>x</id><name>y</name><status>true</status>"
                            "<more/></info></SchedulerSetTaskItemReq>",
                        r));
            } },
        { "malformed markup",
            [] {
                QSchedulerDelTaskItemReq r;
                EXPECT_FALSE(fromXml("<SchedulerDelTaskItemReq><id>x</SchedulerDelTaskItemReq>", r));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.run();
    }
}
