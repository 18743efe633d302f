#include "modbus/qmodbusmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kModbusTypes[] = {
    { "ModbusGetHwModels", "{74F245C0-E7BE-422F-9438-29016E3DFF13}", true, 0 },
    { "ModbusTcpAddConfig", "{CA0A6B52-75CC-4CD4-8394-8367FC57B428}", true, 1 },
    { "ModbusRtuAddConfig", "{67C30BC9-E0E1-43EB-B980-7A67C6B57EDD}", true, 1 },
    { "ModbusTcpSetConfig", "{7D5BAB5A-0B24-4600-96C8-EC48DD251CC3}", true, 1 },
    { "ModbusRtuSetConfig", "{90BB897A-75FA-44B1-88F8-7E0EB989E7CF}", true, 1 },
    { "ModbusGetConfig", "{0E7CAA6A-1052-4B23-9BC1-995870F1FBDC}", true, 0 },
};

QModbusAddressTable sampleTable()
{
    QModbusAddressTable t;
    t.discreteInputs = { { 0, 8 }, { 100, 1 } };
    t.coils = { { 4, 2 } };
    t.inputRegisters = { { 9, 3 }, { 1, 1 }, { 5, 5 } }; // order kept, not sorted
    t.holdingRegisters = { { 65535, 1 } };
    return t;
}

} // namespace

TEST(ModbusRegistration, SixCommandsInTableOrderAndOnceOnly)
{
    expectRegistration(registerModbusMessages, kModbusTypes);
}

TEST(ModbusMessages, EveryCommandRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerModbusMessages);
    Forms forms;
    registry.roundTrip<IfModbusGetHwModels>(forms, "ModbusGetHwModels");
    registry.roundTrip<IfModbusTcpAddConfig>(forms, "ModbusTcpAddConfig");
    registry.roundTrip<IfModbusRtuAddConfig>(forms, "ModbusRtuAddConfig");
    registry.roundTrip<IfModbusTcpSetConfig>(forms, "ModbusTcpSetConfig");
    registry.roundTrip<IfModbusRtuSetConfig>(forms, "ModbusRtuSetConfig");
    registry.roundTrip<IfModbusGetConfig>(forms, "ModbusGetConfig");
    EXPECT_EQ(forms.xmlCount(), 24);
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["ModbusGetConfig.response"] | keys)"),
        QJsonValue(QJsonArray { "configRtu", "configTcp", "model", "serialPorts", "tcp" }));
    EXPECT_EQ(forms.jq(R"(.["ModbusGetConfig.response"].tcp | type)"), QJsonValue("boolean"));

    // Defaults of new commands.
    auto rtu = registry.byId<IfModbusRtuAddConfig>();
    const QModbusRtuConfig& c = rtu->req().config;
    EXPECT_EQ(QVector<int>({ c.parity, c.baudRate, c.dataBits, c.stopBits, c.serverAddress }),
        QVector<int>({ 2, 19200, 8, 1, 0 }));
    EXPECT_EQ(registry.byId<IfModbusTcpAddConfig>()->req().config.port, 502);
    EXPECT_TRUE(registry.byId<IfModbusGetConfig>()->res().tcp);
}

TEST(ModbusRecords, BinarySizesLayoutsAndCounts)
{
    EXPECT_EQ(bin(QModbusRtuAddConfigReq()).size(), 50);
    EXPECT_EQ(bin(QModbusTcpAddConfigReq()).size(), 38);
    EXPECT_EQ(bin(QModbusGetConfigRes()).size(), 67);
    EXPECT_EQ(bin(QModbusAddressTable()), QByteArray(16, '\0'));
    QModbusAddressTable coils;
    coils.coils = { { 0, 8 } };
    EXPECT_EQ(bin(coils), Bytes().i32(0).i32(1).i32(0).i32(8).i32(0).i32(0).bytes());
    EXPECT_EQ(binSize(coils), 24);
    EXPECT_EQ(bin(QModbusTcpConfig { "ab", 503, 7 }), Bytes().str("ab").i32(503).i32(7).bytes());
    EXPECT_EQ(binSize(QModbusAddConfigRes()), 0);
    EXPECT_EQ(binSize(QModbusGetHwModelsReq()), 0);

    // A negative count reads as an empty list and the read goes on with the next field.
    QModbusAddressTable negative;
    ASSERT_TRUE(fromBinary(Bytes().i32(-3).i32(1).i32(4).i32(2).i32(0).i32(0), negative));
    EXPECT_TRUE(negative.discreteInputs.isEmpty());
    ASSERT_EQ(negative.coils.size(), 1);
    EXPECT_EQ(negative.coils[0].startAddress, 4);
    EXPECT_EQ(negative.coils[0].valuesCount, 2);

    // Through the command: cut between fields reads, cut inside a field does not.
    Registry registry(registerModbusMessages);
    QModbusGetConfigRes res;
    res.model.model = "M";
    res.tcp = false;
    const QByteArray full = bin(res);
    const QByteArray afterTcp = full.left(4 + 6 + 1 + 1 + 16 + 1); // the model, then tcp
    QBinIoReader between(afterTcp);
    auto a = registry.byId<IfModbusGetConfig>();
    ASSERT_TRUE(a->readResponse(between));
    EXPECT_EQ(a->res().model.model, "M");
    EXPECT_FALSE(a->res().tcp);
    EXPECT_EQ(a->res().configTcp.port, 502);
    const QByteArray insidePort = full.left(4 + 6 + 1 + 1 + 16 + 1 + 4 + 2); // inside configTcp.port
    QBinIoReader inside(insidePort);
    EXPECT_FALSE(registry.byId<IfModbusGetConfig>()->readResponse(inside));
    const QByteArray none;
    QBinIoReader empty(none);
    auto e = registry.byId<IfModbusRtuSetConfig>();
    ASSERT_TRUE(e->readRequest(empty));
    EXPECT_EQ(e->req().config.baudRate, 19200);

    // Order of ranges kept through every encoding.
    QModbusTcpSetConfigReq set { "hw", { "10.0.0.2", 502, 3 }, sampleTable() };
    QModbusTcpSetConfigReq fromBin, fromX, fromJ;
    ASSERT_TRUE(fromBinary(bin(set), fromBin));
    ASSERT_TRUE(fromXml(toXml(set, true), fromX));
    ASSERT_TRUE(fromJson(toJson(set), fromJ));
    for (const auto* back : { &fromBin, &fromX, &fromJ })
        EXPECT_EQ(bin(*back), bin(set));
}

TEST(ModbusRecords, XmlRootsItemsAndQualifiedEmptyResponses)
{
    EXPECT_EQ(toXml(QModbusAddConfigRes()), "<ModbusAddConfigRes/>");
    const QByteArray qualified = toXml(QModbusSetConfigRes(), true);
    EXPECT_TRUE(qualified.startsWith("<modbus_messages:ModbusSetConfigRes xmlns:base="))
        << qualified.constData();
    const int base = qualified.indexOf("xmlns:base="), common = qualified.indexOf("xmlns:common="),
              own = qualified.indexOf("xmlns:modbus_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < own);
    EXPECT_TRUE(qualified.contains("/wsdl/modbus_messages\""));

    QModbusGetHwModelsRes models;
    models.models = { { "Acme", "IO-8", true, false, {} } };
    models.serialPorts = QStringList { "COM1" };
    EXPECT_EQ(toXml(models),
        "<ModbusGetHwModelsRes><models><item><manufacturer>Acme</manufacturer><model>IO-8</model>"
        "<tcpSupported>true</tcpSupported><rtuSupported>false</rtuSupported><addressTable><discreteInputs/>"
        "<coils/><inputRegisters/><holdingRegisters/></addressTable></item></models>"
        "<serialPorts><item>COM1</item></serialPorts></ModbusGetHwModelsRes>");
    const QByteArray q = toXml(models, true);
    EXPECT_TRUE(q.contains("<modbus_messages:item>"));
    QModbusGetHwModelsRes back;
    ASSERT_TRUE(fromXml(q, back));
    EXPECT_EQ(bin(back), bin(models));

    // A TCP add document given to the RTU add record is refused.
    QModbusRtuAddConfigReq rtu;
    EXPECT_FALSE(fromXml(toXml(QModbusTcpAddConfigReq()), rtu));
    // Children out of order are refused.
    QByteArray swapped = toXml(QModbusAddressRange { 1, 2 });
    swapped.replace("<startAddress>1</startAddress><valuesCount>2</valuesCount>",
        "<valuesCount>2</valuesCount><startAddress>1</startAddress>");
    QModbusAddressRange range;
    EXPECT_FALSE(fromXml(swapped, range));
}

TEST(ModbusRecords, JsonTypesAndTruncation)
{
    QModbusAddressRange range;
    EXPECT_FALSE(fromJson(QJsonObject { { "startAddress", "3" }, { "valuesCount", 1 } }, range));
    ASSERT_TRUE(fromJson(QJsonObject { { "startAddress", 3.9 }, { "valuesCount", 1 } }, range));
    EXPECT_EQ(range.startAddress, 3);
    QModbusAddressTable table;
    QJsonObject json = toJson(sampleTable());
    QJsonArray coils = json.value("coils").toArray();
    coils.append(QJsonObject { { "startAddress", "x" }, { "valuesCount", 1 } });
    json.insert("coils", coils);
    EXPECT_FALSE(fromJson(json, table));
    json.insert("coils", QJsonObject());
    EXPECT_FALSE(fromJson(json, table));
    QModbusGetConfigRes res;
    QJsonObject noPorts = toJson(QModbusGetConfigRes());
    noPorts.remove("serialPorts");
    EXPECT_FALSE(fromJson(noPorts, res));
    QJsonObject numberTcp = toJson(QModbusGetConfigRes());
    numberTcp.insert("tcp", 1);
    EXPECT_FALSE(fromJson(numberTcp, res));
    QModbusAddConfigRes any;
    EXPECT_TRUE(fromJson(QJsonValue("x"), any));
}
