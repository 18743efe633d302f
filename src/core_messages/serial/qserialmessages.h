#pragma once

// The serial-port family: the ports of a provider and their types, adding and removing ports, the
// line settings and state of a port, writing bytes to a port and the bytes it receives, capturing
// received data, the settings of the TCP, UDP, virtual file and directory, tele-sniffer and Fuel-Pos
// client ports, and the scheduler's port-read event and port-write action. XML prefix
// "serial_messages".
//
// The integer codes (port states, parity, stop and data bits, baud rates) travel unchanged; their
// meaning belongs to the provider. Parity differs between the kinds: a COM port has 0 none, 2 odd,
// 3 even, 4 space, 5 mark; a sniffer 0 none, 1 even, 2 odd, 3 ignore.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// A record without fields: nothing in binary, {} in JSON, the bare root element in XML.
#define Q_SERIAL_EMPTY_RECORD(T)                                                                             \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// ---- Nested records ----

// Line settings of a COM port.
struct QSerialPortSettings
{
    qint32 baudRate = 0; // bits per second
    qint32 stopBits = 0; // 1 one, 3 one and a half, 2 two
    qint32 parity = 0; // 0 none, 2 odd, 3 even, 4 space, 5 mark
    qint32 dataBits = 0; // 5 to 8

    Q_DECLARE_RECORD(QSerialPortSettings)
    template <class V> void fields(V& v)
    {
        v("baudRate", baudRate), v("stopBits", stopBits), v("parity", parity), v("dataBits", dataBits);
    }
};

// State of one port.
struct QSerialPortStatus
{
    QString name;
    QString description;
    bool isConfigurable = false;
    qint32 state = 1; // the provider's code
    QStringList clients;
    QString status; // status text
    QList<qint32> supportedBitrates;

    Q_DECLARE_RECORD(QSerialPortStatus)
    template <class V> void fields(V& v)
    {
        v("name", name), v("description", description), v("isConfigurable", isConfigurable);
        v("state", state), v("clients", clients), v("status", status);
        v("supportedBitrates", supportedBitrates);
    }
};

// Settings of a sniffer port and of its device.
struct QTeleSnifferConfig
{
    QString id; // the sniffer device
    QString ip;
    QString serverIp; // where the sniffer sends its data
    QString gatewayIp;
    qint32 baudRate = 0; // of the sniffed line
    qint32 parity = 0; // 0 none, 1 even, 2 odd, 3 ignore

    Q_DECLARE_RECORD(QTeleSnifferConfig)
    template <class V> void fields(V& v)
    {
        v("id", id), v("ip", ip), v("serverIp", serverIp), v("gatewayIp", gatewayIp);
        v("baudRate", baudRate), v("parity", parity);
    }
};

// Settings of a port fed by a Fuel-Pos TCP client.
struct QFuelPosClientConfig
{
    QString address; // of the Fuel-Pos server
    qint32 port = 7500;
    QString user;
    QString password; // carried as given; never logged

    Q_DECLARE_RECORD(QFuelPosClientConfig)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("user", user), v("password", password);
    }
};

// Settings of a virtual port that reads a directory or a single file.
struct QSerialVirtualDirConfig
{
    QString path;
    bool eofNotification = true; // send the end-of-file characters at the end of each file

    Q_DECLARE_RECORD(QSerialVirtualDirConfig)
    template <class V> void fields(V& v) { v("path", path), v("eofNotification", eofNotification); }
};

// ---- Notification data ----

struct QSerialData
{
    QByteArray buffer; // received by a port, or, sent to a port, to transmit

    Q_DECLARE_RECORD(QSerialData)
    template <class V> void fields(V& v) { v("buffer", buffer); }
};

struct QSerialStatusChanged
{
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialStatusChanged)
    template <class V> void fields(V& v) { v("port", port); }
};

// ---- Provider and port commands ----

Q_SERIAL_EMPTY_RECORD(QSerialGetPortsReq)

// The three lists run in parallel, one entry per port.
struct QSerialGetPortsRes
{
    QList<qint32> ports;
    QStringList types;
    QList<QSerialPortStatus> status;

    Q_DECLARE_RECORD(QSerialGetPortsRes)
    template <class V> void fields(V& v) { v("ports", ports), v("types", types), v("status", status); }
};

Q_SERIAL_EMPTY_RECORD(QSerialGetTypesReq)

struct QSerialGetTypesRes
{
    QStringList types;
    QList<bool> canAddPort; // one per entry of types

    Q_DECLARE_RECORD(QSerialGetTypesRes)
    template <class V> void fields(V& v) { v("types", types), v("canAddPort", canAddPort); }
};

struct QSerialDelPortReq
{
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialDelPortReq)
    template <class V> void fields(V& v) { v("port", port); }
};

Q_SERIAL_EMPTY_RECORD(QSerialDelPortRes)

struct QSerialSetConfigReq
{
    QSerialPortSettings config;

    Q_DECLARE_RECORD(QSerialSetConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialGetConfigReq)

struct QSerialGetConfigRes
{
    QSerialPortSettings config;

    Q_DECLARE_RECORD(QSerialGetConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialGetStatusReq)

struct QSerialGetStatusRes
{
    QSerialPortStatus status;

    Q_DECLARE_RECORD(QSerialGetStatusRes)
    template <class V> void fields(V& v) { v("status", status); }
};

struct QSerialWriteDataReq
{
    QByteArray buffer;

    Q_DECLARE_RECORD(QSerialWriteDataReq)
    template <class V> void fields(V& v) { v("buffer", buffer); }
};

struct QSerialWriteDataRes
{
    QString errorString; // why the port could not transmit

    Q_DECLARE_RECORD(QSerialWriteDataRes)
    template <class V> void fields(V& v) { v("errorString", errorString); }
};

// ---- Capture ----

struct QSerialSetCaptureReq
{
    bool enable = false;
    qint32 port = 0;
    qint32 maxBufferSize = 0;

    Q_DECLARE_RECORD(QSerialSetCaptureReq)
    template <class V> void fields(V& v)
    {
        v("enable", enable), v("port", port), v("maxBufferSize", maxBufferSize);
    }
};

Q_SERIAL_EMPTY_RECORD(QSerialSetCaptureRes)
Q_SERIAL_EMPTY_RECORD(QSerialGetCaptureReq)

struct QSerialGetCaptureRes
{
    bool enabled = false;
    qint32 port = 0;
    qint32 maxBufferSize = 0;
    qint32 bufferSize = 0; // captured so far

    Q_DECLARE_RECORD(QSerialGetCaptureRes)
    template <class V> void fields(V& v)
    {
        v("enabled", enabled), v("port", port), v("maxBufferSize", maxBufferSize),
            v("bufferSize", bufferSize);
    }
};

Q_SERIAL_EMPTY_RECORD(QSerialGetCaptureBufferReq)

struct QSerialGetCaptureBufferRes
{
    qint32 port = 0; // negative: capturing is off, whatever data holds
    qint32 maxBufferSize = 0;
    QByteArray data;

    Q_DECLARE_RECORD(QSerialGetCaptureBufferRes)
    template <class V> void fields(V& v)
    {
        v("port", port), v("maxBufferSize", maxBufferSize), v("data", data);
    }
};

// ---- Scheduler items: the item is found by taskId and actionId or eventId ----

struct QSerialSetPortWriteReq
{
    QString taskId;
    QString actionId;
    QString portObject;
    QString portName; // as the user chose it
    QByteArray data;

    Q_DECLARE_RECORD(QSerialSetPortWriteReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("portObject", portObject), v("portName", portName);
        v("data", data);
    }
};

Q_SERIAL_EMPTY_RECORD(QSerialSetPortWriteRes)

struct QSerialGetPortWriteReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSerialGetPortWriteReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSerialGetPortWriteRes
{
    QString ports; // one XML document: the ports to choose from
    QString portObject;
    QByteArray data;

    Q_DECLARE_RECORD(QSerialGetPortWriteRes)
    template <class V> void fields(V& v) { v("ports", ports), v("portObject", portObject), v("data", data); }
};

struct QSerialSetPortReadReq
{
    QString taskId;
    QString eventId;
    QString portObject;
    QString portName;
    QString pattern; // regular expression the data read is matched against
    qint32 maxLength = 0;

    Q_DECLARE_RECORD(QSerialSetPortReadReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("portObject", portObject), v("portName", portName);
        v("pattern", pattern), v("maxLength", maxLength);
    }
};

Q_SERIAL_EMPTY_RECORD(QSerialSetPortReadRes)

struct QSerialGetPortReadReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSerialGetPortReadReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSerialGetPortReadRes
{
    QString ports; // one XML document, as in QSerialGetPortWriteRes
    QString portObject;
    QString pattern;
    qint32 maxLength = 0;

    Q_DECLARE_RECORD(QSerialGetPortReadRes)
    template <class V> void fields(V& v)
    {
        v("ports", ports), v("portObject", portObject), v("pattern", pattern), v("maxLength", maxLength);
    }
};

// ---- Tele-sniffer ports ----

struct QSerialTeleSnifferAddPortReq
{
    QString id; // the chosen sniffer device; config.id repeats it
    QTeleSnifferConfig config;

    Q_DECLARE_RECORD(QSerialTeleSnifferAddPortReq)
    template <class V> void fields(V& v) { v("id", id), v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferAddPortRes)

struct QSerialTeleSnifferSetConfigReq
{
    QTeleSnifferConfig config;

    Q_DECLARE_RECORD(QSerialTeleSnifferSetConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferGetConfigReq)

struct QSerialTeleSnifferGetConfigRes
{
    QTeleSnifferConfig config;

    Q_DECLARE_RECORD(QSerialTeleSnifferGetConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferGetListReq)

struct QSerialTeleSnifferGetListRes
{
    QList<QTeleSnifferConfig> sniffers;

    Q_DECLARE_RECORD(QSerialTeleSnifferGetListRes)
    template <class V> void fields(V& v) { v("sniffers", sniffers); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferRebootReq)
Q_SERIAL_EMPTY_RECORD(QSerialTeleSnifferRebootRes)

// ---- Virtual file and directory ports ----

struct QSerialVirtualFileAddPortReq
{
    QString fileName;
    qint64 interval = 0; // ms between sendings

    Q_DECLARE_RECORD(QSerialVirtualFileAddPortReq)
    template <class V> void fields(V& v) { v("fileName", fileName), v("interval", interval); }
};

Q_SERIAL_EMPTY_RECORD(QSerialVirtualFileAddPortRes)

struct QSerialVirtualFileSetConfigReq
{
    QString fileName;
    qint64 interval = 0;

    Q_DECLARE_RECORD(QSerialVirtualFileSetConfigReq)
    template <class V> void fields(V& v) { v("fileName", fileName), v("interval", interval); }
};

Q_SERIAL_EMPTY_RECORD(QSerialVirtualFileSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialVirtualFileGetConfigReq)

struct QSerialVirtualFileGetConfigRes
{
    QString fileName;
    qint64 interval = 0;

    Q_DECLARE_RECORD(QSerialVirtualFileGetConfigRes)
    template <class V> void fields(V& v) { v("fileName", fileName), v("interval", interval); }
};

// Sent to the provider it adds a port, sent to a port it changes that port.
struct QSerialVirtualDirSetConfigReq
{
    QSerialVirtualDirConfig config;

    Q_DECLARE_RECORD(QSerialVirtualDirSetConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialVirtualDirSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialVirtualDirGetConfigReq)

struct QSerialVirtualDirGetConfigRes
{
    QSerialVirtualDirConfig config;

    Q_DECLARE_RECORD(QSerialVirtualDirGetConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

// ---- TCP ports ----

struct QSerialTcpAddPortReq
{
    bool isServer = true; // false: the port connects to a server
    QString address; // server: the local address to bind (may be empty); client: the server's
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialTcpAddPortReq)
    template <class V> void fields(V& v) { v("isServer", isServer), v("address", address), v("port", port); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTcpAddPortRes)

// The role is fixed when the port is added.
struct QSerialTcpSetConfigReq
{
    QString address;
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialTcpSetConfigReq)
    template <class V> void fields(V& v) { v("address", address), v("port", port); }
};

Q_SERIAL_EMPTY_RECORD(QSerialTcpSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialTcpGetConfigReq)

struct QSerialTcpGetConfigRes
{
    QString address;
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialTcpGetConfigRes)
    template <class V> void fields(V& v) { v("address", address), v("port", port); }
};

// ---- Fuel-Pos client ports ----

struct QSerialAddFuelPosClientReq
{
    QFuelPosClientConfig config;

    Q_DECLARE_RECORD(QSerialAddFuelPosClientReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialAddFuelPosClientRes)

struct QSerialSetFuelPosClientConfigReq
{
    QFuelPosClientConfig config;

    Q_DECLARE_RECORD(QSerialSetFuelPosClientConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_SERIAL_EMPTY_RECORD(QSerialSetFuelPosClientConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialGetFuelPosClientConfigReq)

struct QSerialGetFuelPosClientConfigRes
{
    QFuelPosClientConfig config;

    Q_DECLARE_RECORD(QSerialGetFuelPosClientConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

// ---- UDP ports ----

struct QSerialUdpAddPortReq
{
    QString address; // local address to bind; may be empty
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialUdpAddPortReq)
    template <class V> void fields(V& v) { v("address", address), v("port", port); }
};

Q_SERIAL_EMPTY_RECORD(QSerialUdpAddPortRes)

struct QSerialUdpSetConfigReq
{
    QString address;
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialUdpSetConfigReq)
    template <class V> void fields(V& v) { v("address", address), v("port", port); }
};

Q_SERIAL_EMPTY_RECORD(QSerialUdpSetConfigRes)
Q_SERIAL_EMPTY_RECORD(QSerialUdpGetConfigReq)

struct QSerialUdpGetConfigRes
{
    QString address;
    qint32 port = 0;

    Q_DECLARE_RECORD(QSerialUdpGetConfigRes)
    template <class V> void fields(V& v) { v("address", address), v("port", port); }
};

#undef Q_SERIAL_EMPTY_RECORD

// ---- Message types, in registration order ----

Q_DECLARE_MSG(SerialDataMsg, "{D11309FE-70C1-4C3A-B92C-F4785C39C9B1}", QSerialData)
Q_DECLARE_MSG(SerialStatusChangedMsg, "{13E596D2-4C0A-4D36-8AB7-55335EAB3D16}", QSerialStatusChanged)
Q_DECLARE_CMD(
    SerialGetPortList, "{FC9719FB-5F39-4D7F-A72F-AA3C3054CA19}", QSerialGetPortsReq, QSerialGetPortsRes)
Q_DECLARE_CMD(
    SerialGetTypes, "{8783E99A-5AB5-4081-B881-71CE01F6BD6A}", QSerialGetTypesReq, QSerialGetTypesRes)
Q_DECLARE_CMD(SerialDelPort, "{1123D617-28FF-4AE1-B861-0D0FDD2754FC}", QSerialDelPortReq, QSerialDelPortRes)
Q_DECLARE_CMD(
    SerialSetConfig, "{A50AE340-EA58-411D-BA99-E570C31124F0}", QSerialSetConfigReq, QSerialSetConfigRes)
Q_DECLARE_CMD(
    SerialGetConfig, "{14A066B0-EDA8-452F-A29C-01D824A6AD57}", QSerialGetConfigReq, QSerialGetConfigRes)
Q_DECLARE_CMD(
    SerialGetStatus, "{0AC69292-B0D7-457A-A1CE-51BCCCE360CD}", QSerialGetStatusReq, QSerialGetStatusRes)
Q_DECLARE_CMD(
    SerialWriteData, "{0E66A961-0AFB-4376-8B59-80182C54077F}", QSerialWriteDataReq, QSerialWriteDataRes)
Q_DECLARE_CMD(
    SerialSetCapture, "{44CB5B71-2631-4659-9F72-8C3BF46EDAE9}", QSerialSetCaptureReq, QSerialSetCaptureRes)
Q_DECLARE_CMD(
    SerialGetCapture, "{88D6E6B8-DAE6-4D30-B6C0-4BD57A1D39A3}", QSerialGetCaptureReq, QSerialGetCaptureRes)
Q_DECLARE_CMD(SerialGetCaptureBuffer, "{A9F461AD-9F42-4312-B648-108ADF6122CD}", QSerialGetCaptureBufferReq,
    QSerialGetCaptureBufferRes)
Q_DECLARE_CMD(SerialSetPortWriteAction, "{9B21A29E-92D4-4F64-BE9D-0D282A982671}", QSerialSetPortWriteReq,
    QSerialSetPortWriteRes)
Q_DECLARE_CMD(SerialGetPortWriteAction, "{84EA1EB2-C02C-4F0B-B136-5DD16E1512BF}", QSerialGetPortWriteReq,
    QSerialGetPortWriteRes)
Q_DECLARE_CMD(SerialSetPortReadEvent, "{ED84FE68-69E2-43BD-BE2B-584567868A7E}", QSerialSetPortReadReq,
    QSerialSetPortReadRes)
Q_DECLARE_CMD(SerialGetPortReadEvent, "{EC8B3EAF-2E44-43EF-8AEB-29E9B60ACD88}", QSerialGetPortReadReq,
    QSerialGetPortReadRes)
Q_DECLARE_CMD(SerialTeleSnifferAddPort, "{E38E4532-545F-40B5-A2B6-965B41AE647E}",
    QSerialTeleSnifferAddPortReq, QSerialTeleSnifferAddPortRes)
Q_DECLARE_CMD(SerialTeleSnifferSetConfig, "{1C756C42-CF6F-4928-BED9-9B02806DD25B}",
    QSerialTeleSnifferSetConfigReq, QSerialTeleSnifferSetConfigRes)
Q_DECLARE_CMD(SerialTeleSnifferGetConfig, "{0FF85D1C-EF63-48FA-80CE-8F2431F48506}",
    QSerialTeleSnifferGetConfigReq, QSerialTeleSnifferGetConfigRes)
Q_DECLARE_CMD(SerialTeleSnifferGetList, "{CB160DB9-41D0-4F70-86AA-2925EFC3FBE9}",
    QSerialTeleSnifferGetListReq, QSerialTeleSnifferGetListRes)
Q_DECLARE_CMD(SerialTeleSnifferReboot, "{A99EA87A-2F66-489A-A2D8-C80D3C20B000}", QSerialTeleSnifferRebootReq,
    QSerialTeleSnifferRebootRes)
Q_DECLARE_CMD(SerialVirtualFileAddPort, "{AA639083-6A77-4533-B279-D66725742B0A}",
    QSerialVirtualFileAddPortReq, QSerialVirtualFileAddPortRes)
Q_DECLARE_CMD(SerialVirtualFileSetConfig, "{1EF94FD3-0ECA-4B6E-B76E-6771411415B9}",
    QSerialVirtualFileSetConfigReq, QSerialVirtualFileSetConfigRes)
Q_DECLARE_CMD(SerialVirtualFileGetConfig, "{CFD3AC4A-587E-4BE9-9AA6-ADC8C2490B34}",
    QSerialVirtualFileGetConfigReq, QSerialVirtualFileGetConfigRes)
Q_DECLARE_CMD(SerialVirtualDirSetConfig, "{06E1EB27-C652-4922-A75D-51E03FFC1949}",
    QSerialVirtualDirSetConfigReq, QSerialVirtualDirSetConfigRes)
Q_DECLARE_CMD(SerialVirtualDirGetConfig, "{4EDE95ED-BCA0-46CB-9438-E360497D116B}",
    QSerialVirtualDirGetConfigReq, QSerialVirtualDirGetConfigRes)
Q_DECLARE_CMD(
    SerialTcpAddPort, "{798020C8-AD9A-4285-9788-B6FC238772FD}", QSerialTcpAddPortReq, QSerialTcpAddPortRes)
Q_DECLARE_CMD(SerialTcpSetConfig, "{3B2B2F26-8E33-4160-95D1-28C9D1E4FD80}", QSerialTcpSetConfigReq,
    QSerialTcpSetConfigRes)
Q_DECLARE_CMD(SerialTcpGetConfig, "{E0E4B2AA-CE3B-49BB-B8DE-7804C31CAB8F}", QSerialTcpGetConfigReq,
    QSerialTcpGetConfigRes)
Q_DECLARE_CMD(SerialAddFuelPosClient, "{748A5C81-410D-40A4-8B5D-ED46CF7DBB16}", QSerialAddFuelPosClientReq,
    QSerialAddFuelPosClientRes)
Q_DECLARE_CMD(SerialSetFuelPosClientConfig, "{23A83CF0-6E18-4933-AB19-7DD1AD6E3F4F}",
    QSerialSetFuelPosClientConfigReq, QSerialSetFuelPosClientConfigRes)
Q_DECLARE_CMD(SerialGetFuelPosClientConfig, "{55D9EC08-9A56-4BA6-8F20-1A63DC493D91}",
    QSerialGetFuelPosClientConfigReq, QSerialGetFuelPosClientConfigRes)
Q_DECLARE_CMD(
    SerialUdpAddPort, "{276E3D56-A99C-43F1-914A-097EF1158AE4}", QSerialUdpAddPortReq, QSerialUdpAddPortRes)
Q_DECLARE_CMD(SerialUdpSetConfig, "{AE815178-EE42-4393-9DBC-783AE4793EC6}", QSerialUdpSetConfigReq,
    QSerialUdpSetConfigRes)
Q_DECLARE_CMD(SerialUdpGetConfig, "{3822D00B-B792-41D4-BA42-A1281ED58E59}", QSerialUdpGetConfigReq,
    QSerialUdpGetConfigRes)

// Registers the thirty-five types above, in that order.
void registerSerialMessages(IfIoManager* manager);
