#pragma once

// The hardware-manager family: device categories, hardware types, devices and the states of their
// channels, discovery of new hardware, and the connection of hardware channels to the channels of the
// local device. XML prefix "hardware_messages".
//
// A hardware id is "<type id>.<number>"; a hardware channel is addressed by channel type, hardware id
// and channel number. HardwareConnect and HardwareDisconnect carry the same records.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// A record without fields: nothing in binary, {} in JSON, the bare root element in XML.
#define Q_HARDWARE_EMPTY_RECORD(T)                                                                           \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// ---- Shared records ----

struct QHardwareCategoryInfo
{
    QString id;
    QString name;
    QString itemName; // display name of one device of the category
    qint32 flags = 0;

    Q_DECLARE_RECORD(QHardwareCategoryInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("itemName", itemName), v("flags", flags);
    }
};

struct QHardwareTypeInfo
{
    QString id;
    QString itemName;
    QString categoryId;
    QString addView; // GUI view that adds a device of this type
    QString configView; // GUI view that configures one

    Q_DECLARE_RECORD(QHardwareTypeInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("itemName", itemName), v("categoryId", categoryId), v("addView", addView);
        v("configView", configView);
    }
};

struct QHardwareDeviceParameter
{
    QString name;
    QString value;

    Q_DECLARE_RECORD(QHardwareDeviceParameter)
    template <class V> void fields(V& v) { v("name", name), v("value", value); }
};

struct QHardwareDeviceData
{
    QString hardwareId;
    QString manufacturer;
    QString model;
    QString icon;
    QString address;
    qint32 httpPort = 0;
    qint32 httpsPort = 0;
    QString login;
    QString password; // carried as given: the device plugins scramble what they store; never logged
    QString schema;
    QList<QHardwareDeviceParameter> parameters;

    Q_DECLARE_RECORD(QHardwareDeviceData)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("manufacturer", manufacturer), v("model", model), v("icon", icon);
        v("address", address), v("httpPort", httpPort), v("httpsPort", httpsPort), v("login", login);
        v("password", password), v("schema", schema), v("parameters", parameters);
    }
};

// The address of one hardware channel.
struct QHardwareChannel
{
    QString channelType; // "video", "audio", "input", "output", ...
    QString hardwareId;
    qint32 channel = 0;

    Q_DECLARE_RECORD(QHardwareChannel)
    template <class V> void fields(V& v)
    {
        v("channelType", channelType), v("hardwareId", hardwareId), v("channel", channel);
    }
};

// A hardware channel and the local device channel it feeds.
struct QHardwareChannelConnection
{
    QString channelType;
    QString hardwareId;
    qint32 hardwareChannel = 0;
    qint32 deviceChannel = 0;

    Q_DECLARE_RECORD(QHardwareChannelConnection)
    template <class V> void fields(V& v)
    {
        v("channelType", channelType), v("hardwareId", hardwareId), v("hardwareChannel", hardwareChannel);
        v("deviceChannel", deviceChannel);
    }
};

struct QHardwareState
{
    QString message;
    bool error = false;

    Q_DECLARE_RECORD(QHardwareState)
    template <class V> void fields(V& v) { v("message", message), v("error", error); }
};

struct QHardwareChannelState
{
    QHardwareChannel channel;
    QHardwareState state;

    Q_DECLARE_RECORD(QHardwareChannelState)
    template <class V> void fields(V& v) { v("channel", channel), v("state", state); }
};

// ---- Notification data ----

// operation: "add", "change" or "remove". Written flat in JSON.
struct QHardwareListData
{
    QString hardwareId;
    QString operation;

    Q_DECLARE_RECORD(QHardwareListData)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId), v("operation", operation); }
};

// In JSON the one field stands under the key "data"; in binary it is the channel state inline.
struct QHardwareStateNotifyData
{
    QHardwareChannelState data;

    Q_DECLARE_RECORD(QHardwareStateNotifyData)
    template <class V> void fields(V& v) { v("data", data); }
};

// ---- Requests and responses ----

Q_HARDWARE_EMPTY_RECORD(QHardwareCategoryListReq)

struct QHardwareCategoryListRes
{
    QList<QHardwareCategoryInfo> categoryList;

    Q_DECLARE_RECORD(QHardwareCategoryListRes)
    template <class V> void fields(V& v) { v("categoryList", categoryList); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareTypeListReq)

struct QHardwareTypeListRes
{
    QList<QHardwareTypeInfo> hardwareTypeList;

    Q_DECLARE_RECORD(QHardwareTypeListRes)
    template <class V> void fields(V& v) { v("hardwareTypeList", hardwareTypeList); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareDeviceListReq)

struct QHardwareDeviceListRes
{
    QList<QHardwareDeviceData> hardwareDeviceList;

    Q_DECLARE_RECORD(QHardwareDeviceListRes)
    template <class V> void fields(V& v) { v("hardwareDeviceList", hardwareDeviceList); }
};

// Flat, hardwareId first (not the order of QHardwareChannel); channel -1 asks for all channels.
struct QHardwareStateListReq
{
    QString hardwareId;
    QString channelType;
    qint32 channel = -1;

    Q_DECLARE_RECORD(QHardwareStateListReq)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("channelType", channelType), v("channel", channel);
    }
};

struct QHardwareStateListRes
{
    QList<QHardwareChannelState> stateList;

    Q_DECLARE_RECORD(QHardwareStateListRes)
    template <class V> void fields(V& v) { v("stateList", stateList); }
};

struct QHardwareRemoveReq
{
    QString hardwareId;

    Q_DECLARE_RECORD(QHardwareRemoveReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareRemoveRes)

struct QHardwareDiscoveryStartReq
{
    QString categoryId;

    Q_DECLARE_RECORD(QHardwareDiscoveryStartReq)
    template <class V> void fields(V& v) { v("categoryId", categoryId); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareDiscoveryStartRes)
Q_HARDWARE_EMPTY_RECORD(QHardwareDiscoveryCancelReq)
Q_HARDWARE_EMPTY_RECORD(QHardwareDiscoveryCancelRes)

struct QHardwareDiscoveryDataReq
{
    QString categoryId;

    Q_DECLARE_RECORD(QHardwareDiscoveryDataReq)
    template <class V> void fields(V& v) { v("categoryId", categoryId); }
};

struct QHardwareDiscoveryDataRes
{
    QString categoryId;
    bool running = false; // the discovery of categoryId still runs
    QList<QHardwareDeviceData> discoveredHardware;

    Q_DECLARE_RECORD(QHardwareDiscoveryDataRes)
    template <class V> void fields(V& v)
    {
        v("categoryId", categoryId), v("running", running), v("discoveredHardware", discoveredHardware);
    }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareChannelListReq)

struct QHardwareChannelListRes
{
    qint32 maxVideoChannelCount = 0;
    QString deviceId; // the local device whose channels hardware channels feed
    QString deviceSchema;
    QList<QHardwareChannelConnection> channelList;

    Q_DECLARE_RECORD(QHardwareChannelListRes)
    template <class V> void fields(V& v)
    {
        v("maxVideoChannelCount", maxVideoChannelCount), v("deviceId", deviceId);
        v("deviceSchema", deviceSchema), v("channelList", channelList);
    }
};

struct QHardwareConnectChannelReq
{
    QHardwareChannel hardwareChannel;
    qint32 connectToDeviceChannel = 0;

    Q_DECLARE_RECORD(QHardwareConnectChannelReq)
    template <class V> void fields(V& v)
    {
        v("hardwareChannel", hardwareChannel), v("connectToDeviceChannel", connectToDeviceChannel);
    }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareConnectChannelRes)

struct QHardwareDisconnectChannelReq
{
    QHardwareChannel hardwareChannel;

    Q_DECLARE_RECORD(QHardwareDisconnectChannelReq)
    template <class V> void fields(V& v) { v("hardwareChannel", hardwareChannel); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareDisconnectChannelRes)

struct QHardwareGetConnectedChannelReq
{
    QHardwareChannel hardwareChannel;

    Q_DECLARE_RECORD(QHardwareGetConnectedChannelReq)
    template <class V> void fields(V& v) { v("hardwareChannel", hardwareChannel); }
};

struct QHardwareGetConnectedChannelRes
{
    qint32 deviceChannel = 0;

    Q_DECLARE_RECORD(QHardwareGetConnectedChannelRes)
    template <class V> void fields(V& v) { v("deviceChannel", deviceChannel); }
};

// Both HardwareConnect and HardwareDisconnect. exit: left false by the hardware manager; the device
// plugins interpret it.
struct QHardwareConnectReq
{
    QString hardwareId;
    bool exit = false;

    Q_DECLARE_RECORD(QHardwareConnectReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId), v("exit", exit); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareConnectRes)

struct QHardwareSetChannelNameReq
{
    QString name;

    Q_DECLARE_RECORD(QHardwareSetChannelNameReq)
    template <class V> void fields(V& v) { v("name", name); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareSetChannelNameRes)
Q_HARDWARE_EMPTY_RECORD(QHardwareGetChannelNameReq)

struct QHardwareGetChannelNameRes
{
    QString name;

    Q_DECLARE_RECORD(QHardwareGetChannelNameRes)
    template <class V> void fields(V& v) { v("name", name); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareGetDeviceReq)

struct QHardwareGetDeviceRes
{
    QHardwareDeviceData device;

    Q_DECLARE_RECORD(QHardwareGetDeviceRes)
    template <class V> void fields(V& v) { v("device", device); }
};

struct QHardwareSetVirtualOutputCountReq
{
    qint32 count = 0;

    Q_DECLARE_RECORD(QHardwareSetVirtualOutputCountReq)
    template <class V> void fields(V& v) { v("count", count); }
};

Q_HARDWARE_EMPTY_RECORD(QHardwareSetVirtualOutputCountRes)
Q_HARDWARE_EMPTY_RECORD(QHardwareGetVirtualOutputCountReq)

struct QHardwareGetVirtualOutputCountRes
{
    qint32 count = 0;

    Q_DECLARE_RECORD(QHardwareGetVirtualOutputCountRes)
    template <class V> void fields(V& v) { v("count", count); }
};

#undef Q_HARDWARE_EMPTY_RECORD

// ---- Message types, in registration order ----

Q_DECLARE_MSG(HardwareListNotify, "{CD82CB0B-01CE-4D60-B683-18008789F577}", QHardwareListData)
Q_DECLARE_MSG(HardwareStateNotify, "{A4D96C37-A2DE-4B32-8AED-109B37F905A6}", QHardwareStateNotifyData)
Q_DECLARE_CMD(HardwareCategoryList, "{FF2EC184-4A0C-4C82-BE03-026D3FC2B75B}", QHardwareCategoryListReq,
    QHardwareCategoryListRes)
Q_DECLARE_CMD(
    HardwareTypeList, "{DB4DC2B4-FD1B-4307-AA58-6D1FFB124BEE}", QHardwareTypeListReq, QHardwareTypeListRes)
Q_DECLARE_CMD(HardwareDeviceList, "{88B4D8B7-F494-4100-B712-51D205CF4B13}", QHardwareDeviceListReq,
    QHardwareDeviceListRes)
Q_DECLARE_CMD(
    HardwareStateList, "{EA3CC0A5-7BDA-4545-8AFC-5D36D0463C78}", QHardwareStateListReq, QHardwareStateListRes)
Q_DECLARE_CMD(
    HardwareRemove, "{C6931611-32CE-446E-A9B4-17B400454DC3}", QHardwareRemoveReq, QHardwareRemoveRes)
Q_DECLARE_CMD(HardwareDiscoveryStart, "{75CB4271-080A-4DD4-924E-B1D3687CB406}", QHardwareDiscoveryStartReq,
    QHardwareDiscoveryStartRes)
Q_DECLARE_CMD(HardwareDiscoveryCancel, "{B95E90BE-6D72-4B61-B71E-8F1E398945BB}", QHardwareDiscoveryCancelReq,
    QHardwareDiscoveryCancelRes)
Q_DECLARE_CMD(HardwareDiscoveryData, "{0CE5D164-D901-4201-A4D3-53738B9042F4}", QHardwareDiscoveryDataReq,
    QHardwareDiscoveryDataRes)
Q_DECLARE_CMD(HardwareChannelList, "{5C145DB0-2853-48BE-BBC4-A83D76B39F00}", QHardwareChannelListReq,
    QHardwareChannelListRes)
Q_DECLARE_CMD(HardwareConnectChannel, "{113A0D96-654D-40BA-814A-1A4713606283}", QHardwareConnectChannelReq,
    QHardwareConnectChannelRes)
Q_DECLARE_CMD(HardwareDisconnectChannel, "{B15CF7C8-1935-4B7F-A510-837A97FA03C4}",
    QHardwareDisconnectChannelReq, QHardwareDisconnectChannelRes)
Q_DECLARE_CMD(HardwareGetConnectedChannel, "{F15B6538-306C-48A3-8207-0BB9D154C6D8}",
    QHardwareGetConnectedChannelReq, QHardwareGetConnectedChannelRes)
Q_DECLARE_CMD(
    HardwareConnect, "{748DBC17-E426-4CD9-B7D6-AF625D24C636}", QHardwareConnectReq, QHardwareConnectRes)
Q_DECLARE_CMD(
    HardwareDisconnect, "{B2BE5655-2AAD-4DBF-8CA2-F8800539850E}", QHardwareConnectReq, QHardwareConnectRes)
Q_DECLARE_CMD(HardwareSetChannelName, "{BA8523FB-0F5B-4EEC-9576-D4DC064F9029}", QHardwareSetChannelNameReq,
    QHardwareSetChannelNameRes)
Q_DECLARE_CMD(HardwareGetChannelName, "{DC7D07BE-370D-4B6B-A5BF-9C52F339690F}", QHardwareGetChannelNameReq,
    QHardwareGetChannelNameRes)
Q_DECLARE_CMD(
    HardwareGetDevice, "{5BCC9DCD-7E46-4383-B51D-C49FEBC32A12}", QHardwareGetDeviceReq, QHardwareGetDeviceRes)
Q_DECLARE_CMD(HardwareSetVirtualOutputCount, "{9C531A6B-0482-44C8-8648-5639E3B641E6}",
    QHardwareSetVirtualOutputCountReq, QHardwareSetVirtualOutputCountRes)
Q_DECLARE_CMD(HardwareGetVirtualOutputCount, "{ED5D3D84-A918-4F6D-A1AE-22FA0748FAC8}",
    QHardwareGetVirtualOutputCountReq, QHardwareGetVirtualOutputCountRes)

// Registers the 21 types above, in that order; identifiers or names already registered stay as they are.
void registerHardwareManagerMessages(IfIoManager* manager);
