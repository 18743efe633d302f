#pragma once

// The device-settings family ("device_settings_messages"): the additional information operators
// attach to a device and its channels. Two commands read and change a device's entries, one
// notification announces a change, and two notification types are the typed values stored in the
// entries (their data records travel as bytes inside the other messages).

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// One typed value: the 16-byte interface identifier of a message type (RFC 4122 byte order) and the
// binary form of that type's data record.
struct QDeviceSettingsItem
{
    QByteArray uuid;
    QByteArray data;

    Q_DECLARE_RECORD(QDeviceSettingsItem)
    template <class V> void fields(V& v) { v("uuid", uuid), v("data", data); }
};

// One entry of a device: "settings" (or another word) for the whole device, a channel type for all
// channels of that type, "<type>.<number>" for one channel. At most one item per message type.
struct QDeviceSettingsTypeData
{
    QString id;
    QList<QDeviceSettingsItem> data;

    Q_DECLARE_RECORD(QDeviceSettingsTypeData)
    template <class V> void fields(V& v) { v("id", id), v("data", data); }
};

struct QDeviceSettingsChangedData
{
    QString id; // the entry that changed
    QDeviceSettingsItem msg; // its new typed value

    Q_DECLARE_RECORD(QDeviceSettingsChangedData)
    template <class V> void fields(V& v) { v("id", id), v("msg", msg); }
};

// The settings entry of one channel of a device. A linked camera of the same device is stored with
// the device identifier "kols", so that the entry stays valid under another device identifier.
struct QDeviceSettingsChannelData
{
    QString description;
    QString camera; // channel name of the camera linked for viewing; empty for none
    QString layout;
    QStringList layoutsForMontior; // per monitor, in monitor order; the name is spelled so on the wire
    QList<qint64> persons;

    Q_DECLARE_RECORD(QDeviceSettingsChannelData)
    template <class V> void fields(V& v)
    {
        v("description", description), v("camera", camera), v("layout", layout);
        v("layoutsForMontior", layoutsForMontior), v("persons", persons);
    }
};

struct QDeviceSettingsGeneralData
{
    QString description;
    QList<qint64> persons;

    Q_DECLARE_RECORD(QDeviceSettingsGeneralData)
    template <class V> void fields(V& v) { v("description", description), v("persons", persons); }
};

struct QDeviceSettingsSetDataReq
{
    QString id; // the entry to change
    QDeviceSettingsItem msg; // the typed value to store in it

    Q_DECLARE_RECORD(QDeviceSettingsSetDataReq)
    template <class V> void fields(V& v) { v("id", id), v("msg", msg); }
};

struct QDeviceSettingsSetDataRes
{
    Q_DECLARE_RECORD(QDeviceSettingsSetDataRes)
    template <class V> void fields(V&) { }
};

struct QDeviceSettingsGetReq
{
    Q_DECLARE_RECORD(QDeviceSettingsGetReq)
    template <class V> void fields(V&) { }
};

struct QDeviceSettingsGetRes
{
    QList<QDeviceSettingsTypeData> data; // every entry the device holds

    Q_DECLARE_RECORD(QDeviceSettingsGetRes)
    template <class V> void fields(V& v) { v("data", data); }
};

Q_DECLARE_MSG(DeviceSettingsChangedMsg, "{768F1E86-4EED-4E16-92A3-3E0FBDA2A4CC}", QDeviceSettingsChangedData)
Q_DECLARE_MSG(DeviceSettingsForChannel, "{7AD5929C-2474-42F7-BBF2-98B664058657}", QDeviceSettingsChannelData)
Q_DECLARE_MSG(DeviceSettingsGeneral, "{D83EE0AF-3988-4BBD-8CD0-E94743841606}", QDeviceSettingsGeneralData)
Q_DECLARE_CMD(DeviceSettingsSetData, "{158C60E0-74C1-424B-8C5E-512ED3019455}", QDeviceSettingsSetDataReq,
    QDeviceSettingsSetDataRes)
Q_DECLARE_CMD(DeviceSettingsGet, "{B5FFFF15-5181-40C3-83B7-6D6DCCAE7406}", QDeviceSettingsGetReq,
    QDeviceSettingsGetRes)

// Registers the five types in the order above. The registry keeps the first registration, so both
// device-settings plugins (and later the GUI) may call it.
void registerDeviceSettingsMessages(IfIoManager* manager);
