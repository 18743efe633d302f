#pragma once

// The Modbus family ("modbus_messages"): the models and serial ports a Modbus device service offers,
// adding a device reached by Modbus TCP or RTU, reading a device's model, connection and address
// table, and replacing them. The service is outside this program; the GUI reaches it as an engine
// object.
//
// Codes travel unchanged. RTU parity: 0 none, 2 even, 3 odd, 4 space, 5 mark (no 1). Stop bits:
// 1 one, 2 two, 3 one and a half.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// A run of consecutive addresses of one data table, counted from 0.
struct QModbusAddressRange
{
    qint32 startAddress = 0;
    qint32 valuesCount = 0;

    Q_DECLARE_RECORD(QModbusAddressRange)
    template <class V> void fields(V& v) { v("startAddress", startAddress), v("valuesCount", valuesCount); }
};

struct QModbusAddressTable
{
    QList<QModbusAddressRange> discreteInputs; // digital inputs
    QList<QModbusAddressRange> coils; // digital outputs
    QList<QModbusAddressRange> inputRegisters;
    QList<QModbusAddressRange> holdingRegisters;

    Q_DECLARE_RECORD(QModbusAddressTable)
    template <class V> void fields(V& v)
    {
        v("discreteInputs", discreteInputs), v("coils", coils), v("inputRegisters", inputRegisters);
        v("holdingRegisters", holdingRegisters);
    }
};

struct QModbusHwModel
{
    QString manufacturer;
    QString model;
    bool tcpSupported = false;
    bool rtuSupported = false;
    QModbusAddressTable addressTable;

    Q_DECLARE_RECORD(QModbusHwModel)
    template <class V> void fields(V& v)
    {
        v("manufacturer", manufacturer), v("model", model), v("tcpSupported", tcpSupported);
        v("rtuSupported", rtuSupported), v("addressTable", addressTable);
    }
};

struct QModbusTcpConfig
{
    QString address;
    qint32 port = 502;
    qint32 serverAddress = 0;

    Q_DECLARE_RECORD(QModbusTcpConfig)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("serverAddress", serverAddress);
    }
};

struct QModbusRtuConfig
{
    QString portName; // one of the service's serial ports
    qint32 parity = 2;
    qint32 baudRate = 19200;
    qint32 dataBits = 8;
    qint32 stopBits = 1;
    qint32 serverAddress = 0;

    Q_DECLARE_RECORD(QModbusRtuConfig)
    template <class V> void fields(V& v)
    {
        v("portName", portName), v("parity", parity), v("baudRate", baudRate), v("dataBits", dataBits);
        v("stopBits", stopBits), v("serverAddress", serverAddress);
    }
};

struct QModbusGetHwModelsReq
{
    Q_DECLARE_RECORD(QModbusGetHwModelsReq)
    template <class V> void fields(V&) { }
};

struct QModbusGetHwModelsRes
{
    QList<QModbusHwModel> models;
    QStringList serialPorts;

    Q_DECLARE_RECORD(QModbusGetHwModelsRes)
    template <class V> void fields(V& v) { v("models", models), v("serialPorts", serialPorts); }
};

struct QModbusTcpAddConfigReq
{
    QModbusHwModel model;
    QModbusTcpConfig config;

    Q_DECLARE_RECORD(QModbusTcpAddConfigReq)
    template <class V> void fields(V& v) { v("model", model), v("config", config); }
};

struct QModbusRtuAddConfigReq
{
    QModbusHwModel model;
    QModbusRtuConfig config;

    Q_DECLARE_RECORD(QModbusRtuAddConfigReq)
    template <class V> void fields(V& v) { v("model", model), v("config", config); }
};

// The response of both add commands.
struct QModbusAddConfigRes
{
    Q_DECLARE_RECORD(QModbusAddConfigRes)
    template <class V> void fields(V&) { }
};

struct QModbusTcpSetConfigReq
{
    QString hardwareId;
    QModbusTcpConfig config;
    QModbusAddressTable addressTable;

    Q_DECLARE_RECORD(QModbusTcpSetConfigReq)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("config", config), v("addressTable", addressTable);
    }
};

struct QModbusRtuSetConfigReq
{
    QString hardwareId;
    QModbusRtuConfig config;
    QModbusAddressTable addressTable;

    Q_DECLARE_RECORD(QModbusRtuSetConfigReq)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("config", config), v("addressTable", addressTable);
    }
};

// The response of both set commands.
struct QModbusSetConfigRes
{
    Q_DECLARE_RECORD(QModbusSetConfigRes)
    template <class V> void fields(V&) { }
};

struct QModbusGetConfigReq
{
    QString hardwareId;

    Q_DECLARE_RECORD(QModbusGetConfigReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId); }
};

struct QModbusGetConfigRes
{
    QModbusHwModel model; // with the device's own address table
    bool tcp = true; // false: reached by RTU
    QModbusTcpConfig configTcp;
    QModbusRtuConfig configRtu;
    QStringList serialPorts;

    Q_DECLARE_RECORD(QModbusGetConfigRes)
    template <class V> void fields(V& v)
    {
        v("model", model), v("tcp", tcp), v("configTcp", configTcp), v("configRtu", configRtu);
        v("serialPorts", serialPorts);
    }
};

Q_DECLARE_CMD(
    ModbusGetHwModels, "{74F245C0-E7BE-422F-9438-29016E3DFF13}", QModbusGetHwModelsReq, QModbusGetHwModelsRes)
Q_DECLARE_CMD(
    ModbusTcpAddConfig, "{CA0A6B52-75CC-4CD4-8394-8367FC57B428}", QModbusTcpAddConfigReq, QModbusAddConfigRes)
Q_DECLARE_CMD(
    ModbusRtuAddConfig, "{67C30BC9-E0E1-43EB-B980-7A67C6B57EDD}", QModbusRtuAddConfigReq, QModbusAddConfigRes)
Q_DECLARE_CMD(
    ModbusTcpSetConfig, "{7D5BAB5A-0B24-4600-96C8-EC48DD251CC3}", QModbusTcpSetConfigReq, QModbusSetConfigRes)
Q_DECLARE_CMD(
    ModbusRtuSetConfig, "{90BB897A-75FA-44B1-88F8-7E0EB989E7CF}", QModbusRtuSetConfigReq, QModbusSetConfigRes)
Q_DECLARE_CMD(
    ModbusGetConfig, "{0E7CAA6A-1052-4B23-9BC1-995870F1FBDC}", QModbusGetConfigReq, QModbusGetConfigRes)

// Registers the six commands above, in that order; a second call changes nothing.
void registerModbusMessages(IfIoManager* manager);
