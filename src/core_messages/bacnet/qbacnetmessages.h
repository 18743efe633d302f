#pragma once

// The BACnet device family ("bacnet_messages"): the commands through which the BACnet views manage
// the BACnet devices that a remote device keeps: discover devices on its network, list the
// configured ones, read, write and delete one, and fetch the table of device types it supports.
// The commands are served on the remote device; this program only creates and sends them.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

class IfIoManager;

// Network identity of one BACnet device.
struct QBacnetDeviceInfo
{
    qint32 id = 0; // instance number, 0 to 4194303
    QString address;
    qint32 port = 0; // UDP

    Q_DECLARE_RECORD(QBacnetDeviceInfo)
    template <class V> void fields(V& v) { v("id", id), v("address", address), v("port", port); }
};

// One configured device.
struct QBacnetDeviceConfig
{
    QBacnetDeviceInfo info;
    QString type; // a key of the supported-types table; empty for an unknown type
    QString name;

    Q_DECLARE_RECORD(QBacnetDeviceConfig)
    template <class V> void fields(V& v) { v("info", info), v("type", type), v("name", name); }
};

// A record without fields: nothing in binary, {} in JSON, the bare root element in XML.
#define Q_BACNET_EMPTY_RECORD(T)                                                                             \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

Q_BACNET_EMPTY_RECORD(QBacnetDiscoverDevicesReq)

struct QBacnetDiscoverDevicesRes
{
    QList<QBacnetDeviceInfo> devices;

    Q_DECLARE_RECORD(QBacnetDiscoverDevicesRes)
    template <class V> void fields(V& v) { v("devices", devices); }
};

Q_BACNET_EMPTY_RECORD(QBacnetGetDeviceListReq)

struct QBacnetGetDeviceListRes
{
    QList<QBacnetDeviceConfig> devices;

    Q_DECLARE_RECORD(QBacnetGetDeviceListRes)
    template <class V> void fields(V& v) { v("devices", devices); }
};

struct QBacnetDeviceSetReq
{
    QBacnetDeviceConfig config;

    Q_DECLARE_RECORD(QBacnetDeviceSetReq)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_BACNET_EMPTY_RECORD(QBacnetDeviceSetRes)

struct QBacnetDeviceDelReq
{
    qint32 id = 0;

    Q_DECLARE_RECORD(QBacnetDeviceDelReq)
    template <class V> void fields(V& v) { v("id", id); }
};

Q_BACNET_EMPTY_RECORD(QBacnetDeviceDelRes)
// The device is the one the addressed object stands for.
Q_BACNET_EMPTY_RECORD(QBacnetDeviceGetReq)

struct QBacnetDeviceGetRes
{
    QBacnetDeviceConfig config;

    Q_DECLARE_RECORD(QBacnetDeviceGetRes)
    template <class V> void fields(V& v) { v("config", config); }
};

Q_BACNET_EMPTY_RECORD(QBacnetGetSupportedTypesReq)

struct QBacnetGetSupportedTypesRes
{
    QMap<QString, QString> types; // type code to manufacturer text

    Q_DECLARE_RECORD(QBacnetGetSupportedTypesRes)
    template <class V> void fields(V& v) { v("types", types); }
};

Q_DECLARE_CMD(BacnetDiscoverDevices, "{848E3616-7213-45AA-882D-B9F498241126}", QBacnetDiscoverDevicesReq,
    QBacnetDiscoverDevicesRes)
Q_DECLARE_CMD(BacnetGetDeviceList, "{FA27FD30-CE3E-4A05-BE63-18344835BC76}", QBacnetGetDeviceListReq,
    QBacnetGetDeviceListRes)
Q_DECLARE_CMD(BacnetDeviceSet, "{7BF65B31-A740-4379-B1B6-189864583E79}", QBacnetDeviceSetReq, QBacnetDeviceSetRes)
Q_DECLARE_CMD(BacnetDeviceDel, "{88BD1777-C771-4E7C-820B-832A3C9E21FA}", QBacnetDeviceDelReq, QBacnetDeviceDelRes)
Q_DECLARE_CMD(BacnetDeviceGet, "{D143EACA-16AE-4CA5-AED7-6B4203E87703}", QBacnetDeviceGetReq, QBacnetDeviceGetRes)
Q_DECLARE_CMD(BacnetGetSupportedTypes, "{DC6E024B-717E-4095-9315-13419858F586}", QBacnetGetSupportedTypesReq,
    QBacnetGetSupportedTypesRes)

// Registers "BacnetDiscoverDevices", "BacnetGetDeviceList", "BacnetDeviceSet", "BacnetDeviceDel",
// "BacnetDeviceGet" and "BacnetGetSupportedTypes", in that order; a second call changes nothing.
void registerBacnetMessages(IfIoManager* manager);
