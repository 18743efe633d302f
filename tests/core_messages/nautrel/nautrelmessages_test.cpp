#include "nautrel/qnautrelmessages.h"

#include "../serialdoortestkit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kNautrelTypes[] = {
    { "NautrelNavigationNotify", "{101195CC-4B6E-42B2-A0FF-446CDBCC875B}", false, 0 },
    { "NautrelNavigationGetConfig", "{A768F11D-C921-4BBA-8348-299BB00B2F39}", true, 0 },
    { "NautrelNavigationSetConfig", "{5EB83D25-F7AC-4A51-921C-BF1511B0B54D}", true, 0 },
};

QNautrelNavigationData sample()
{
    QNautrelNavigationData d;
    d.wind1 = { 1, 2, 3, 4 };
    d.wind2 = { 5, false, 6, "kn" };
    d.speed = { 7, 8, 9, 10, 11, 12 };
    d.depth = 123456;
    return d;
}

QByteArray sampleBytes()
{
    return Bytes().i32(1).i32(2).i32(3).i32(4).i32(5).flag(false).i32(6).str("kn").i32(7).i32(8).i32(9).i32(10)
        .i32(11).i32(12).i32(123456);
}

QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

} // namespace

TEST(NautrelRegistration, ThreeTypesInTableOrderAndOnceOnly)
{
    expectRegistration(registerNautrelMessages, kNautrelTypes);
}

TEST(NautrelMessages, EveryTypeRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerNautrelMessages);
    Forms forms;
    registry.roundTrip<IfNautrelNavigationNotify>(forms, "NautrelNavigationNotify");
    registry.roundTrip<IfNautrelNavigationGetConfig>(forms, "NautrelNavigationGetConfig");
    registry.roundTrip<IfNautrelNavigationSetConfig>(forms, "NautrelNavigationSetConfig");
    EXPECT_EQ(forms.xmlCount(), 10);
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["NautrelNavigationNotify.data"] | [.wind2.isRelative, .depth, .wind2.speedUnit] | map(type))"),
        QJsonValue(QJsonArray { "boolean", "number", "string" }));

    // A new notification holds the initial values.
    auto fresh = registry.byId<IfNautrelNavigationNotify>();
    EXPECT_TRUE(fresh->data().wind2.isRelative);
    EXPECT_EQ(fresh->data().depth, 0);
    EXPECT_TRUE(fresh->data().wind2.speedUnit.isEmpty());
}

TEST(NautrelRecords, BinaryLayoutSizesAndShortPayloads)
{
    EXPECT_EQ(bin(sample()), sampleBytes());
    EXPECT_EQ(binSize(sample()), 61); // 57 + 2 units of "kn"
    EXPECT_EQ(binSize(QNautrelNavigationData()), 57);
    EXPECT_EQ(binSize(QNautrelNavigationGetConfigReq()), 0);
    EXPECT_EQ(binSize(QNautrelNavigationSetConfigReq { "COM3" }), 12);
    EXPECT_EQ(bin(QNautrelNavigationGetConfigRes { "a", "bc" }), Bytes().str("a").str("bc").bytes());

    struct Case
    {
        const char* what;
        int length; // bytes of the sample kept, -1 all
        bool accepted;
    };
    const Case cases[] = {
        { "empty payload: initial values", 0, true },
        { "ends after wind1", 16, true },
        { "ends inside wind2.angle", 18, false },
        { "ends after isRelative", 21, true },
        { "ends inside the unit's characters", 31, false },
        { "ends before depth", 57, true },
        { "whole", -1, true },
    };
    const QByteArray whole = sampleBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QNautrelNavigationData d;
        const QByteArray bytes = c.length < 0 ? whole : whole.left(c.length);
        EXPECT_EQ(fromBinary(bytes, d), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(d.wind1.directionTrue, c.length == 0 ? 0 : 1);
        EXPECT_EQ(d.wind2.isRelative, c.length >= 0 && c.length < 21);
        EXPECT_EQ(d.depth, c.length < 0 ? 123456 : 0);
    }
    QNautrelNavigationGetConfigReq none;
    EXPECT_TRUE(fromBinary(QByteArray(), none));
    QNautrelNavigationSetConfigReq set;
    // A corrupt count fails unless nothing follows it (then the field keeps its value).
    EXPECT_FALSE(fromBinary(Bytes().i32(-1).i32(0).bytes(), set));
    EXPECT_FALSE(fromBinary(Bytes().i32(1 << 30).i32(0).bytes(), set));
    EXPECT_TRUE(fromBinary(Bytes().i32(-1).bytes(), set));
    EXPECT_TRUE(set.serialPort.isEmpty());
}

TEST(NautrelRecords, XmlForms)
{
    Registry registry(registerNautrelMessages);
    auto set = registry.byId<IfNautrelNavigationSetConfig>();
    set->res() = { "object.serial.3", "<item object=\"a\"/>" };
    const QByteArray res = MessageTestKit::xmlOf([&](QXmlIoWriter& w) { set->writeResponseXml(w); }, false);
    EXPECT_EQ(res.toStdString(),
        "<NautrelNavigationGetConfigRes><serialPort>object.serial.3</serialPort>"
        "<availablePorts>&lt;item object=&quot;a&quot;/&gt;</availablePorts></NautrelNavigationGetConfigRes>");

    EXPECT_EQ(toXml(QNautrelNavigationGetConfigReq()), "<NautrelNavigationGetConfigReq/>");
    const QByteArray emptyQualified = toXml(QNautrelNavigationGetConfigReq(), true);
    const QString root = QXmlIoWriter::namespaceRoot();
    for (const char* ns : { "base", "common", "nautrel_messages" }) {
        SCOPED_TRACE(ns);
        EXPECT_TRUE(emptyQualified.contains(QString("xmlns:%1=\"%2/wsdl/%1\"").arg(ns, root).toUtf8()))
            << emptyQualified.constData();
    }
    EXPECT_TRUE(emptyQualified.startsWith("<nautrel_messages:NautrelNavigationGetConfigReq "));

    const QByteArray qualified = toXml(sample(), true);
    EXPECT_TRUE(qualified.contains("<nautrel_messages:wind2><nautrel_messages:angle>5</nautrel_messages:angle>"))
        << qualified.constData();
    QNautrelNavigationData back;
    ASSERT_TRUE(fromXml(qualified, back));
    EXPECT_EQ(toJson(back), toJson(sample()));

    // Order matters; a number that is no number reads as 0; a flag is true only for "true".
    QByteArray plain = toXml(sample());
    const int w1 = plain.indexOf("<wind1>"), w2 = plain.indexOf("<wind2>"), sp = plain.indexOf("<speed>");
    QByteArray swapped = plain.left(w1) + plain.mid(w2, sp - w2) + plain.mid(w1, w2 - w1) + plain.mid(sp);
    QNautrelNavigationData d;
    EXPECT_FALSE(fromXml(swapped, d));
    QByteArray odd = plain;
    odd.replace("<depth>123456</depth>", "<depth>deep</depth>").replace("<isRelative>false", "<isRelative>1");
    d = QNautrelNavigationData();
    ASSERT_TRUE(fromXml(odd, d));
    EXPECT_EQ(d.depth, 0);
    EXPECT_FALSE(d.wind2.isRelative);
    // Children after the known ones are skipped up to the root's end.
    QByteArray extra = plain;
    extra.replace("</NautrelNavigationData>", "<future>x</future></NautrelNavigationData>");
    EXPECT_TRUE(fromXml(extra, d));
    QNautrelNavigationGetConfigRes wrongRoot;
    EXPECT_FALSE(fromXml(plain, wrongRoot));
}

TEST(NautrelRecords, JsonForms)
{
    EXPECT_EQ(json(toJson(QNautrelNavigationGetConfigReq())), "{}");
    EXPECT_EQ(json(toJson(QNautrelNavigationSetConfigReq { "COM3" })), R"({"serialPort":"COM3"})");
    QNautrelNavigationGetConfigReq none;
    for (const QJsonValue& any : { QJsonValue(QJsonObject()), QJsonValue(QJsonArray { 1 }), QJsonValue(3) })
        EXPECT_TRUE(fromJson(any, none));

    const QJsonObject good = toJson(sample());
    struct Case
    {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        bool accepted;
        qint32 depth;
    };
    auto inWind2 = [](const char* key, QJsonValue value) {
        return [=](QJsonObject& o) {
            QJsonObject w = o["wind2"].toObject();
            if (value.isUndefined())
                w.remove(key);
            else
                w[key] = value;
            o["wind2"] = w;
        };
    };
    const Case cases[] = {
        { "as written", [](QJsonObject&) {}, true, 123456 },
        { "depth 12.9 truncates", [](QJsonObject& o) { o["depth"] = 12.9; }, true, 12 },
        { "depth -12.9 truncates", [](QJsonObject& o) { o["depth"] = -12.9; }, true, -12 },
        { "depth as a string", [](QJsonObject& o) { o["depth"] = "12"; }, false, 0 },
        { "isRelative as a number", inWind2("isRelative", 1), false, 0 },
        { "speedUnit missing", inWind2("speedUnit", QJsonValue(QJsonValue::Undefined)), false, 0 },
        { "wind1 not an object", [](QJsonObject& o) { o["wind1"] = 3; }, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = good;
        c.edit(o);
        QNautrelNavigationData d;
        EXPECT_EQ(fromJson(o, d), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(d.depth, c.depth);
        }
    }
}
