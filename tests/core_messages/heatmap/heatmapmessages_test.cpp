// The heatmap family: registration in table order with the snapshot path setter as the one change,
// every type through the three encodings (xmllint and jq on the written forms), binary bodies that
// end at or inside a field, the JSON readers' key and type checks, empty lists and snapshots, and the
// qualified and plain XML read alike.

#include "heatmap/qheatmapmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kHeatmapTypes[] = {
    { "HeatmapQuery", "{C0AA1D71-E091-4F81-A533-4CD0BA783751}", true, 0 },
    { "HeatmapSetSnapshotPath", "{2EEE5B33-F9FF-40E4-8660-ACAA228E9430}", true, 1 },
    { "HeatmapGetSnapshotPath", "{A237004C-4352-40A1-AFAE-895FC0CA5B40}", true, 0 },
    { "HeatmapDeviceRead", "{7596DDBA-EF45-4B47-A6CE-645560C8CDD9}", true, 0 },
};

QHeatmapQueryResult entry(int rows, int columns, int first, const QByteArray& snapshot = QByteArray())
{
    QHeatmapQueryResult r;
    r.heatmap.rows = rows;
    r.heatmap.columns = columns;
    for (int i = 0; i < rows * columns; ++i)
        r.heatmap.values << first + i;
    r.snapshot = snapshot;
    r.count = first;
    r.maxValue = first + rows * columns;
    return r;
}

} // namespace

TEST(HeatmapMessages, FourCommandsInTableOrderByNameAndById)
{
    expectRegistration(registerHeatmapMessages, kHeatmapTypes);
}

TEST(HeatmapMessages, EveryTypeThroughTheThreeFormsAndTheOutsideCheckers)
{
    Registry registry(registerHeatmapMessages);
    Forms forms;
    registry.roundTrip<IfHeatmapQuery>(forms, "HeatmapQuery");
    registry.roundTrip<IfHeatmapSetSnapshotPath>(forms, "HeatmapSetSnapshotPath");
    registry.roundTrip<IfHeatmapGetSnapshotPath>(forms, "HeatmapGetSnapshotPath");
    registry.roundTrip<IfHeatmapDeviceRead>(forms, "HeatmapDeviceRead");
    EXPECT_EQ(forms.xmlCount(), 4 * 2 * 2);
    forms.expectWellFormedXml();
    const QJsonObject res = forms.json()["HeatmapQuery.response"].toObject();
    EXPECT_EQ(forms.jq(".\"HeatmapQuery.response\".result[1].heatmap.values[1]"),
        res["result"].toArray().at(1).toObject()["heatmap"].toObject()["values"].toArray().at(1));
    EXPECT_EQ(forms.jq(".\"HeatmapQuery.request\" | keys"),
        QJsonValue(QJsonArray { "deviceId", "from", "groupBy", "hours", "to", "type", "videoChannel", "weekdays" }));
}

TEST(HeatmapMessages, BinaryBodiesEndingAtAndInsideAField)
{
    QHeatmapQueryReq req;
    req.from = 1709251200000;
    req.to = 1711929540000;
    req.deviceId = QStringLiteral("kols");
    req.videoChannel = 3;
    req.groupBy = QStringLiteral("day");
    req.hours = { 7, 8 };
    EXPECT_EQ(binSize(req), 40 + 2 * (4 + 3) + 4 * 2);
    const QByteArray expected =
        Bytes().i64(req.from).i64(req.to).i32(0).str("kols").i32(3).str("day").i32(2).i32(7).i32(8).i32(0);
    EXPECT_EQ(bin(req).toHex(), expected.toHex());

    struct Row
    {
        const char* label;
        QByteArray body;
        bool ok;
        qint64 from;
    } rows[] = {
        { "empty: all defaults", QByteArray(), true, 0 },
        { "inside from", expected.left(5), false, 0 },
        { "after from", expected.left(8), true, req.from },
        { "inside the device id", expected.left(8 + 8 + 4 + 6), false, 0 },
        { "whole", expected, true, req.from },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QHeatmapQueryReq out;
        EXPECT_EQ(fromBinary(row.body, out), row.ok);
        if (row.ok) {
            EXPECT_EQ(out.from, row.from);
            EXPECT_EQ(out.type, 0);
        }
    }

    // Three entries announced, the data ends after the second: two entries and maxValue 0.
    QHeatmapQueryRes res;
    res.result = { entry(2, 2, 1), entry(1, 3, 10, "png"), entry(2, 1, 20) };
    res.maxValue = 99;
    EXPECT_EQ(binSize(res), 8 + (24 + 16) + (24 + 12 + 3) + (24 + 8));
    const QByteArray all = bin(res);
    QHeatmapQueryRes cut;
    ASSERT_TRUE(fromBinary(all.left(4 + 40 + 39), cut));
    ASSERT_EQ(cut.result.size(), 2);
    EXPECT_EQ(cut.result[1].heatmap.values, (QList<qint32> { 10, 11, 12 }));
    EXPECT_EQ(cut.result[1].snapshot, QByteArray("png"));
    EXPECT_EQ(cut.maxValue, 0);
    QHeatmapQueryRes inside;
    EXPECT_FALSE(fromBinary(all.left(4 + 40 + 39 + 6), inside)) << "inside the third entry's columns";

    EXPECT_EQ(binSize(QHeatmapDeviceReadReq()), 20);
    EXPECT_EQ(binSize(QHeatmapDeviceReadRes()), 12);
    EXPECT_EQ(binSize(QHeatmapGetSnapshotPathReq()), 0);
    QHeatmapSetSnapshotPathReq path;
    path.path = QStringLiteral("/var/snap");
    EXPECT_EQ(binSize(path), 4 + 18);
}

TEST(HeatmapMessages, TheJsonReadersKeyAndTypeChecks)
{
    QHeatmapQueryReq req;
    req.deviceId = QStringLiteral("hux");
    req.weekdays = { 1, 7 };
    const QJsonObject good = toJson(req);
    struct Row
    {
        const char* label;
        const char* key;
        QJsonValue value; // Undefined: the key is removed
        bool ok;
    } rows[] = {
        { "as written", "type", QJsonValue(0), true },
        { "without weekdays", "weekdays", QJsonValue(QJsonValue::Undefined), false },
        { "a numeric device id", "deviceId", QJsonValue(5), false },
        { "hours not an array", "hours", QJsonValue("7"), false },
        { "a string among the hours", "hours", QJsonValue(QJsonArray { 7, "8" }), false },
        { "a fractional channel, truncated", "videoChannel", QJsonValue(4.9), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QJsonObject json = good;
        if (row.value.isUndefined())
            json.remove(row.key);
        else
            json[row.key] = row.value;
        QHeatmapQueryReq out;
        EXPECT_EQ(fromJson(json, out), row.ok);
        if (row.ok && QByteArray(row.key) == "videoChannel") {
            EXPECT_EQ(out.videoChannel, 4);
        }
    }
    QHeatmapGetSnapshotPathRes path;
    EXPECT_FALSE(fromJson(QJsonObject { { "path", 3 } }, path));
    EXPECT_TRUE(fromJson(QJsonObject { { "path", "/x" } }, path));
    EXPECT_EQ(path.path, "/x");
    // An empty record reads from any object.
    QHeatmapSetSnapshotPathRes none;
    EXPECT_TRUE(fromJson(QJsonObject { { "whatever", 1 } }, none));
    // A result entry that is not a valid object fails the list.
    QJsonObject res = toJson(QHeatmapQueryRes());
    res["result"] = QJsonArray { toJson(entry(1, 1, 1)), QJsonValue(3) };
    QHeatmapQueryRes out;
    EXPECT_FALSE(fromJson(res, out));
}

TEST(HeatmapMessages, EmptyListsAndSnapshotsAndBothXmlFormsAlike)
{
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified ? "qualified" : "plain");
        QHeatmapQueryRes none;
        QHeatmapQueryRes out;
        out.result = { entry(1, 1, 1) };
        ASSERT_TRUE(fromXml(toXml(none, qualified), out)) << toXml(none, qualified).constData();
        EXPECT_TRUE(out.result.isEmpty());
    }
    // The empty "result" element spelled out by hand.
    QHeatmapQueryRes hand;
    ASSERT_TRUE(fromXml("<HeatmapQueryRes><result></result><maxValue>5</maxValue></HeatmapQueryRes>", hand));
    EXPECT_TRUE(hand.result.isEmpty());
    EXPECT_EQ(hand.maxValue, 5);

    // An empty snapshot: an empty Base64 string and an empty element.
    const QHeatmapQueryResult empty = entry(1, 2, 4);
    const QJsonObject json = toJson(empty);
    EXPECT_EQ(json["snapshot"], QJsonValue(QString()));
    QHeatmapQueryResult back;
    back.snapshot = "x";
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_TRUE(back.snapshot.isEmpty());
    QHeatmapQueryRes one;
    one.result = { empty };
    const QByteArray xml = toXml(one);
    EXPECT_TRUE(xml.contains("<snapshot></snapshot>") || xml.contains("<snapshot/>")) << xml.constData();
    QHeatmapQueryRes oneBack;
    ASSERT_TRUE(fromXml(xml, oneBack));
    ASSERT_EQ(oneBack.result.size(), 1);
    EXPECT_TRUE(oneBack.result[0].snapshot.isEmpty());
    EXPECT_EQ(oneBack.result[0].heatmap.values, (QList<qint32> { 4, 5 }));

    // Qualified and plain forms of the same request read to the same record.
    QHeatmapQueryReq req;
    req.from = 1;
    req.to = 2;
    req.deviceId = QStringLiteral("kols");
    req.groupBy = QStringLiteral("hour");
    req.hours = { 0, 23 };
    req.weekdays = { 2 };
    const QByteArray qualified = toXml(req, true);
    EXPECT_TRUE(qualified.contains("<heatmap_messages:item>")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:heatmap_messages=")) << qualified.constData();
    QHeatmapQueryReq a, b;
    ASSERT_TRUE(fromXml(qualified, a));
    ASSERT_TRUE(fromXml(toXml(req), b));
    EXPECT_EQ(toJson(a), toJson(b));
    EXPECT_EQ(toJson(a), toJson(req));
    // The children in another order fail.
    QByteArray swapped = toXml(req);
    swapped.replace("<from>1</from><to>2</to>", "<to>2</to><from>1</from>");
    QHeatmapQueryReq c;
    EXPECT_FALSE(fromXml(swapped, c));
    Forms forms;
    forms.addXml("qualified", qualified);
    forms.addXml("one", xml);
    forms.expectWellFormedXml();
}
