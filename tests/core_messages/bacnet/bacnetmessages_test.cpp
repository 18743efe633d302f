#include "bacnet/qbacnetmessages.h"

#include "../serialdoortestkit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kBacnetTypes[] = {
    { "BacnetDiscoverDevices", "{848E3616-7213-45AA-882D-B9F498241126}", true, 0 },
    { "BacnetGetDeviceList", "{FA27FD30-CE3E-4A05-BE63-18344835BC76}", true, 0 },
    { "BacnetDeviceSet", "{7BF65B31-A740-4379-B1B6-189864583E79}", true, 0 },
    { "BacnetDeviceDel", "{88BD1777-C771-4E7C-820B-832A3C9E21FA}", true, 0 },
    { "BacnetDeviceGet", "{D143EACA-16AE-4CA5-AED7-6B4203E87703}", true, 0 },
    { "BacnetGetSupportedTypes", "{DC6E024B-717E-4095-9315-13419858F586}", true, 0 },
};

// The kit's filler, with string maps as well.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = 3 * seed++; }
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QMap<QString, QString>& m)
    {
        QString a, b, c;
        set(a), set(b), set(c);
        m = { { a, b }, { c, QString() } };
    }
};

template <class I> void roundTripFilled(Registry& registry, Forms& forms, const char* name)
{
    SCOPED_TRACE(name);
    auto a = registry.byId<I>();
    auto b = registry.byName<I>(name);
    ASSERT_TRUE(a && b);
    a->req() = MessageTestKit::filledWith<typename I::Request, Fill>();
    a->res() = MessageTestKit::filledWith<typename I::Response, Fill>();
    roundTrip(
        forms, QString("%1.request").arg(name), a->req(), b->req(), [&] { return a->requestSize(); },
        [&](QBinIoWriter& w) { return a->writeRequest(w); }, [&](QBinIoReader& r) { return b->readRequest(r); },
        [&](QXmlIoWriter& w) { a->writeRequestXml(w); }, [&](QXmlIoReader& r) { return b->readRequestXml(r); },
        [&] { return a->requestToJson(); }, [&](const QJsonValue& v) { return b->requestFromJson(v); });
    roundTrip(
        forms, QString("%1.response").arg(name), a->res(), b->res(), [&] { return a->responseSize(); },
        [&](QBinIoWriter& w) { return a->writeResponse(w); }, [&](QBinIoReader& r) { return b->readResponse(r); },
        [&](QXmlIoWriter& w) { a->writeResponseXml(w); }, [&](QXmlIoReader& r) { return b->readResponseXml(r); },
        [&] { return a->responseToJson(); }, [&](const QJsonValue& v) { return b->responseFromJson(v); });
}

QBacnetDeviceConfig device(qint32 id, const QString& address, const QString& name)
{
    QBacnetDeviceConfig c;
    c.info = { id, address, 47808 };
    c.type = "t";
    c.name = name;
    return c;
}

QByteArray deviceBytes(qint32 id, const QString& address, const QString& name)
{
    return Bytes().i32(id).str(address).i32(47808).str("t").str(name);
}

} // namespace

TEST(BacnetRegistration, SixCommandsInTableOrderAndOnceOnly)
{
    expectRegistration(registerBacnetMessages, kBacnetTypes);
}

TEST(BacnetMessages, EveryCommandRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerBacnetMessages);
    Forms forms;
    roundTripFilled<IfBacnetDiscoverDevices>(registry, forms, "BacnetDiscoverDevices");
    roundTripFilled<IfBacnetGetDeviceList>(registry, forms, "BacnetGetDeviceList");
    roundTripFilled<IfBacnetDeviceSet>(registry, forms, "BacnetDeviceSet");
    roundTripFilled<IfBacnetDeviceDel>(registry, forms, "BacnetDeviceDel");
    roundTripFilled<IfBacnetDeviceGet>(registry, forms, "BacnetDeviceGet");
    roundTripFilled<IfBacnetGetSupportedTypes>(registry, forms, "BacnetGetSupportedTypes");
    EXPECT_EQ(forms.xmlCount(), 24);
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["BacnetGetSupportedTypes.response"].types | map(length))"), QJsonValue(QJsonArray { 2, 2 }));
    EXPECT_EQ(forms.jq(R"(.["BacnetDeviceSet.request"].config.info.port | type)"), QJsonValue("number"));
}

TEST(BacnetRecords, BinaryLayoutsSizesAndShortBodies)
{
    EXPECT_EQ(binSize(QBacnetDeviceConfig()), 20);
    EXPECT_EQ(bin(device(5, "ab", "n")), deviceBytes(5, "ab", "n"));
    EXPECT_EQ(binSize(QBacnetDeviceInfo { 1, "abc", 2 }), 18);
    EXPECT_EQ(binSize(QBacnetDeviceDelReq()), 4);
    EXPECT_EQ(binSize(QBacnetGetSupportedTypesRes { { { "a", "bc" } } }), 4 + 8 + 6);
    EXPECT_EQ(bin(QBacnetGetSupportedTypesRes { { { "b", "2" }, { "a", "1" } } }),
        Bytes().i32(2).str("a").str("1").str("b").str("2").bytes()); // key order

    QBacnetDeviceDelReq del;
    del.id = 9;
    EXPECT_TRUE(fromBinary(QByteArray(), del));
    EXPECT_EQ(del.id, 9); // nothing read: the default a new message holds stays
    EXPECT_FALSE(fromBinary(QByteArray(2, '\x01'), del));

    const QByteArray two = Bytes().i32(3).raw(deviceBytes(1, "a", "x")).raw(deviceBytes(2, "bb", "y"));
    const QByteArray third = Bytes(two).i32(3).i32(10).raw(QByteArray("c\0", 2)); // inside the third address
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool accepted;
        int entries;
    };
    const Case cases[] = {
        { "count 3, ends after the second entry", two, true, 2 },
        { "count 3, ends inside the third address", third, false, 2 },
        { "count 0", Bytes().i32(0).bytes(), true, 0 },
        { "negative count", Bytes().i32(-4).bytes(), true, 0 },
        { "negative count before more bytes", Bytes().i32(-4).raw(deviceBytes(1, "a", "x")).bytes(), true, 0 },
        { "count beyond any buffer", Bytes().i32(1 << 30).raw(deviceBytes(1, "a", "x")).bytes(), true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBacnetGetDeviceListRes list;
        list.devices = { device(99, "z", "z") };
        EXPECT_EQ(fromBinary(c.bytes, list), c.accepted);
        EXPECT_EQ(list.devices.size(), c.entries);
        if (c.entries >= 2) {
            EXPECT_EQ(list.devices[1].info.address, "bb");
        }
    }

    // Field-less types read nothing from any body.
    QBacnetDeviceGetReq none;
    QBinIoReader reader(QByteArray("\x05\x06", 2));
    EXPECT_TRUE(reader.read(none));
    EXPECT_EQ(reader.position(), 0);
}

TEST(BacnetRecords, XmlForms)
{
    const QByteArray plain = toXml(QBacnetGetSupportedTypesRes { { { "k", "v" } } });
    EXPECT_EQ(plain,
        "<BacnetGetSupportedTypesRes><types><item><key>k</key><value>v</value></item></types>"
        "</BacnetGetSupportedTypesRes>");
    const QByteArray qualified = toXml(QBacnetGetSupportedTypesRes { { { "k", "v" } } }, true);
    EXPECT_TRUE(qualified.contains(
        "<bacnet_messages:types><bacnet_messages:item><key>k</key><value>v</value></bacnet_messages:item>"
        "</bacnet_messages:types>"))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains(
        "xmlns:bacnet_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8() + "/wsdl/bacnet_messages\""));
    EXPECT_FALSE(plain.contains("xmlns"));
    QBacnetGetSupportedTypesRes types;
    ASSERT_TRUE(fromXml(qualified, types));
    EXPECT_EQ(types.types.value("k"), "v");

    QBacnetDeviceSetReq set { device(7, "10.0.0.1", "n") };
    const QByteArray setXml = toXml(set);
    EXPECT_EQ(setXml,
        "<BacnetDeviceSetReq><config><info><id>7</id><address>10.0.0.1</address><port>47808</port></info>"
        "<type>t</type><name>n</name></config></BacnetDeviceSetReq>");
    QByteArray abc = setXml;
    abc.replace("<id>7</id>", "<id>abc</id>");
    QBacnetDeviceSetReq back;
    ASSERT_TRUE(fromXml(abc, back));
    EXPECT_EQ(back.config.info.id, 0);
    EXPECT_EQ(back.config.name, "n");
    QBacnetDeviceGetRes wrongRoot;
    EXPECT_FALSE(fromXml(setXml, wrongRoot));

    const QByteArray list = toXml(QBacnetDiscoverDevicesRes { { { 1, "a", 2 }, { 3, "b", 4 } } });
    EXPECT_EQ(list,
        "<BacnetDiscoverDevicesRes><devices><item><id>1</id><address>a</address><port>2</port></item>"
        "<item><id>3</id><address>b</address><port>4</port></item></devices></BacnetDiscoverDevicesRes>");
    QByteArray foreign = list;
    foreign.replace("</devices>", "<other/></devices>");
    QBacnetDiscoverDevicesRes found;
    EXPECT_FALSE(fromXml(foreign, found));
    EXPECT_EQ(toXml(QBacnetDeviceDelRes()), "<BacnetDeviceDelRes/>");
}

TEST(BacnetRecords, JsonForms)
{
    const QJsonObject good = toJson(QBacnetDeviceSetReq { device(7, "a", "n") });
    EXPECT_EQ(QJsonDocument(good).toJson(QJsonDocument::Compact),
        R"({"config":{"info":{"address":"a","id":7,"port":47808},"name":"n","type":"t"}})");
    auto info = [](const char* key, QJsonValue value) {
        return [=](QJsonObject& o) {
            QJsonObject c = o["config"].toObject(), i = c["info"].toObject();
            i[key] = value;
            c["info"] = i;
            o["config"] = c;
        };
    };
    struct Case
    {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        bool accepted;
        qint32 id;
    };
    const Case cases[] = {
        { "as written", [](QJsonObject&) {}, true, 7 },
        { "id 12.9 truncates", info("id", 12.9), true, 12 },
        { "port as a string", info("port", "47808"), false, 0 },
        { "info not an object", [](QJsonObject& o) { o["config"] = QJsonObject { { "info", 1 }, { "type", "" }, { "name", "" } }; }, false, 0 },
        { "config missing", [](QJsonObject& o) { o.remove("config"); }, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = good;
        c.edit(o);
        QBacnetDeviceSetReq r;
        EXPECT_EQ(fromJson(o, r), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(r.config.info.id, c.id);
        }
    }

    QBacnetGetSupportedTypesRes types;
    ASSERT_TRUE(fromJson(QJsonObject { { "types", QJsonArray { QJsonArray { "k", "1" }, QJsonArray { "k", "2" } } } }, types));
    EXPECT_EQ(types.types.size(), 1);
    EXPECT_EQ(types.types.value("k"), "2");
    EXPECT_FALSE(fromJson(QJsonObject { { "types", QJsonArray { QJsonArray { "k" } } } }, types));
    QBacnetGetDeviceListRes list;
    EXPECT_FALSE(fromJson(QJsonObject { { "devices", QJsonObject() } }, list));
    EXPECT_FALSE(fromJson(QJsonObject { { "devices", QJsonArray { 1 } } }, list));

    QBacnetDiscoverDevicesReq none;
    for (const QJsonValue& any : { QJsonValue(QJsonObject()), QJsonValue(QJsonArray { 1 }), QJsonValue(3) })
        EXPECT_TRUE(fromJson(any, none));
}
