#include "advantech/qadvantechmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kAdvantechTypes[] = {
    { "AdvantechAdamAdd", "{FC917BF8-0EB4-4C72-B6A1-050F1C6F1CB0}", true, 1 },
    { "AdvantechAdamGetConfig", "{4AFA68B8-36D5-441B-B20E-7E6B67AF4190}", true, 0 },
    { "AdvantechAdamChangeConfig", "{CAB91719-A6AB-4D36-A8FF-EA2CC485B0B3}", true, 1 },
};

} // namespace

TEST(AdvantechRegistration, ThreeCommandsInTableOrderAndOnceOnly)
{
    expectRegistration(registerAdvantechMessages, kAdvantechTypes);
}

TEST(AdvantechMessages, EveryCommandRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerAdvantechMessages);
    Forms forms;
    registry.roundTrip<IfAdvantechAdamAdd>(forms, "AdvantechAdamAdd");
    registry.roundTrip<IfAdvantechAdamGetConfig>(forms, "AdvantechAdamGetConfig");
    registry.roundTrip<IfAdvantechAdamChangeConfig>(forms, "AdvantechAdamChangeConfig");
    EXPECT_EQ(forms.xmlCount(), 12);
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["AdvantechAdamChangeConfig.request"].network | keys)"),
        QJsonValue(QJsonArray { "gateway", "ip", "subnet" }));
    EXPECT_EQ(forms.jq(R"(.["AdvantechAdamAdd.request"].ips | type)"), QJsonValue("array"));
    EXPECT_EQ(forms.jq(R"([.["AdvantechAdamAdd.response"], .["AdvantechAdamChangeConfig.response"]])"),
        QJsonValue(QJsonArray { QJsonObject(), QJsonObject() }));

    // New commands hold empty (not null) strings and an empty list.
    auto add = registry.byId<IfAdvantechAdamAdd>();
    EXPECT_TRUE(add->req().ips.isEmpty());
    auto get = registry.byId<IfAdvantechAdamGetConfig>();
    EXPECT_TRUE(get->req().hardwareId.isEmpty());
    EXPECT_EQ(get->res().network.ip, QString());
}

TEST(AdvantechRecords, BinarySizesAndShortInput)
{
    EXPECT_EQ(bin(QAdvantechAdamAddReq()), Bytes().i32(0).bytes());
    const QAdvantechAdamAddReq one { { QStringLiteral("10.0.0.1") } };
    EXPECT_EQ(bin(one), Bytes().i32(1).str("10.0.0.1").bytes());
    EXPECT_EQ(bin(one).size(), 24);
    EXPECT_EQ(bin(QAdvantechAdamGetConfigReq()).size(), 4);
    EXPECT_EQ(bin(QAdvantechAdamGetConfigRes()).size(), 16);
    EXPECT_EQ(bin(QAdvantechAdamChangeConfigReq()).size(), 16);
    EXPECT_EQ(binSize(QAdvantechAdamAddRes()), 0);
    EXPECT_EQ(binSize(QAdvantechAdamChangeConfigRes()), 0);

    Registry registry(registerAdvantechMessages);
    // An empty payload leaves the four strings empty and counts as read.
    auto change = registry.byId<IfAdvantechAdamChangeConfig>();
    const QByteArray none;
    QBinIoReader empty(none);
    ASSERT_TRUE(change->readRequest(empty));
    EXPECT_TRUE(change->req().hardwareId.isEmpty() && change->req().network.subnet.isEmpty());

    // Cut between fields: read, the rest at defaults; cut inside a string: refused.
    const QByteArray full = Bytes().str("hw").str("1.2.3.4").str("1.2.3.254").str("255.0.0.0");
    const QByteArray betweenFields = full.left(4 + 4 + 4 + 14);
    QBinIoReader between(betweenFields);
    auto cut = registry.byId<IfAdvantechAdamChangeConfig>();
    ASSERT_TRUE(cut->readRequest(between));
    EXPECT_EQ(cut->req().network.ip, "1.2.3.4");
    EXPECT_TRUE(cut->req().network.gateway.isEmpty());
    const QByteArray insideField = full.left(4 + 4 + 4 + 5);
    QBinIoReader inside(insideField);
    EXPECT_FALSE(registry.byId<IfAdvantechAdamChangeConfig>()->readRequest(inside));

    // A negative count is an empty list; the response of the add reads from anything.
    QAdvantechAdamAddReq negative;
    ASSERT_TRUE(fromBinary(Bytes().i32(-5), negative));
    EXPECT_TRUE(negative.ips.isEmpty());
    auto addCmd = registry.byId<IfAdvantechAdamAdd>();
    const QByteArray junk("\x01\x02\x03", 3);
    QBinIoReader junkReader(junk);
    EXPECT_TRUE(addCmd->readResponse(junkReader));
}

TEST(AdvantechRecords, XmlNamesPrefixesAndStrictness)
{
    EXPECT_EQ(toXml(QAdvantechAdamAddReq()), "<AdvantechAdamAddReq><ips/></AdvantechAdamAddReq>");
    EXPECT_EQ(toXml(QAdvantechAdamAddReq { { "a", "b" } }),
        "<AdvantechAdamAddReq><ips><item>a</item><item>b</item></ips></AdvantechAdamAddReq>");
    EXPECT_EQ(toXml(QAdvantechAdamChangeConfigRes()), "<AdvantechAdamChangeConfigRes/>");
    QAdvantechAdamGetConfigRes res { "ADAM-6050", { "10.0.0.5", "10.0.0.1", "255.255.255.0" } };
    EXPECT_EQ(toXml(res),
        "<AdvantechAdamGetConfigRes><name>ADAM-6050</name><network><ip>10.0.0.5</ip><gateway>10.0.0.1</"
        "gateway>"
        "<subnet>255.255.255.0</subnet></network></AdvantechAdamGetConfigRes>");
    const QByteArray qualified = toXml(res, true);
    EXPECT_TRUE(qualified.startsWith("<advantech_messages:AdvantechAdamGetConfigRes xmlns:base="));
    EXPECT_TRUE(qualified.contains("xmlns:advantech_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8()
        + "/wsdl/advantech_messages\""));
    for (const char* name : { "network", "ip", "gateway", "subnet" })
        EXPECT_TRUE(qualified.contains(QByteArray("<advantech_messages:") + name + ">")) << name;
    EXPECT_EQ(qualified.count("xmlns:"), 3);
    for (const QByteArray& text : { toXml(res), qualified }) {
        QAdvantechAdamGetConfigRes back;
        ASSERT_TRUE(fromXml(text, back));
        EXPECT_EQ(bin(back), bin(res));
    }
    // A request of another command, or a list item of another name, is refused.
    QAdvantechAdamChangeConfigReq change;
    EXPECT_FALSE(fromXml(toXml(QAdvantechAdamGetConfigReq { "hw" }), change));
    QAdvantechAdamAddReq list;
    EXPECT_FALSE(fromXml(
        "<AdvantechAdamAddReq><ips><item>a</item><entry>b</entry></ips></AdvantechAdamAddReq>", list));
    EXPECT_EQ(list.ips, QStringList { "a" }); // what was read before the failure stays
}

TEST(AdvantechRecords, JsonKeysAndTypes)
{
    QAdvantechAdamAddReq empty;
    EXPECT_EQ(QJsonDocument(toJson(empty)).toJson(QJsonDocument::Compact), R"({"ips":[]})");
    ASSERT_TRUE(fromJson(toJson(empty), empty));
    EXPECT_TRUE(empty.ips.isEmpty());

    const QJsonObject good
        = toJson(QAdvantechAdamChangeConfigReq { "hw", { "1.1.1.1", "1.1.1.254", "255.0.0.0" } });
    QAdvantechAdamChangeConfigReq read;
    ASSERT_TRUE(fromJson(good, read));
    QJsonObject noNetwork = good;
    noNetwork.remove("network");
    EXPECT_FALSE(fromJson(noNetwork, read));
    QJsonObject numberIp = good;
    QJsonObject network = numberIp.value("network").toObject();
    network.insert("ip", 10);
    numberIp.insert("network", network);
    EXPECT_FALSE(fromJson(numberIp, read));
    QAdvantechAdamAddReq ips;
    EXPECT_FALSE(fromJson(QJsonObject { { "ips", QJsonArray { "a", 1 } } }, ips));
    QAdvantechAdamAddRes any;
    EXPECT_TRUE(fromJson(QJsonValue(3), any));
}
