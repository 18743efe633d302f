#include "hikvision/qhikvisionmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kHikvisionTypes[] = {
    { "HikvisionIoGetConfig", "{3F443CCA-529B-447C-98BC-14FF5E9169DB}", true, 0 },
    { "HikvisionIoChangeConfig", "{7C2D664C-9746-4E83-9B0F-2A0DE070CF69}", true, 1 },
};

} // namespace

TEST(HikvisionRegistration, TwoCommandsInTableOrderAndOnceOnly)
{
    expectRegistration(registerHikvisionMessages, kHikvisionTypes);
}

TEST(HikvisionMessages, EveryCommandRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerHikvisionMessages);
    Forms forms;
    registry.roundTrip<IfHikvisionIoGetConfig>(forms, "HikvisionIoGetConfig");
    registry.roundTrip<IfHikvisionIoChangeConfig>(forms, "HikvisionIoChangeConfig");
    EXPECT_EQ(forms.xmlCount(), 8);
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["HikvisionIoChangeConfig.request"] | [.singleboard, .enabled] | map(type))"),
        QJsonValue(QJsonArray { "boolean", "boolean" }));

    auto fresh = registry.byId<IfHikvisionIoChangeConfig>();
    EXPECT_TRUE(fresh->req().singleboard);
    EXPECT_FALSE(fresh->req().enabled);
    auto get = registry.byId<IfHikvisionIoGetConfig>();
    EXPECT_TRUE(get->res().singleboard);
    EXPECT_FALSE(get->res().enabled);
}

TEST(HikvisionRecords, BinaryJsonAndXmlForms)
{
    EXPECT_EQ(bin(QHikvisionIoChangeConfigReq()), Bytes().i32(0).flag(true).flag(false).bytes());
    EXPECT_EQ(bin(QHikvisionIoChangeConfigReq()).size(), 6);
    EXPECT_EQ(bin(QHikvisionIoGetConfigRes()), QByteArray("\x01\x00", 2));
    EXPECT_EQ(bin(QHikvisionIoChangeConfigReq { "hw1", false, true }),
        Bytes().str("hw1").flag(false).flag(true).bytes());
    EXPECT_EQ(binSize(QHikvisionIoChangeConfigRes()), 0);

    // A response cut after singleboard keeps enabled at its default.
    Registry registry(registerHikvisionMessages);
    auto get = registry.byId<IfHikvisionIoGetConfig>();
    const QByteArray one("\x00", 1);
    QBinIoReader reader(one);
    ASSERT_TRUE(get->readResponse(reader));
    EXPECT_FALSE(get->res().singleboard);
    EXPECT_FALSE(get->res().enabled);

    EXPECT_EQ(QJsonDocument(toJson(QHikvisionIoGetConfigRes())).toJson(QJsonDocument::Compact),
        R"({"enabled":false,"singleboard":true})");
    QHikvisionIoGetConfigRes res;
    EXPECT_FALSE(fromJson(QJsonObject { { "singleboard", "true" }, { "enabled", true } }, res));
    EXPECT_FALSE(fromJson(QJsonObject { { "singleboard", 1 }, { "enabled", true } }, res));
    EXPECT_FALSE(fromJson(QJsonObject { { "singleboard", true } }, res));

    EXPECT_EQ(toXml(QHikvisionIoChangeConfigReq { "h", false, true }),
        "<HikvisionIoChangeConfigReq><hardwareId>h</hardwareId><singleboard>false</singleboard>"
        "<enabled>true</enabled></HikvisionIoChangeConfigReq>");
    EXPECT_EQ(toXml(QHikvisionIoChangeConfigRes()), "<HikvisionIoChangeConfigRes/>");
    const QByteArray qualified = toXml(QHikvisionIoGetConfigReq { "h" }, true);
    EXPECT_TRUE(qualified.startsWith("<hikvision_messages:HikvisionIoGetConfigReq xmlns:base="));
    EXPECT_TRUE(qualified.contains("xmlns:hikvision_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8()
        + "/wsdl/hikvision_messages\""));
    QHikvisionIoGetConfigReq back;
    ASSERT_TRUE(fromXml(qualified, back));
    EXPECT_EQ(back.hardwareId, "h");
    QHikvisionIoChangeConfigReq wrongRoot;
    EXPECT_FALSE(fromXml(qualified, wrongRoot));
}
