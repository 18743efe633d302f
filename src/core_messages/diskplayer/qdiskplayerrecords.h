#pragma once

// The records of the disk-player family ("disk_player_messages"): a disk player's two lists of disk
// devices, AVI and JPEG, each entry a path and a name. The two list records share one layout but
// are distinct types with codecs of their own.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct QDiskDevice
{
    QString path;
    QString name;

    Q_DECLARE_RECORD(QDiskDevice)
    template <class V> void fields(V& v) { v("path", path), v("name", name); }
};

struct QAviDiskDevicesList
{
    QList<QDiskDevice> diskDevices;

    Q_DECLARE_RECORD(QAviDiskDevicesList)
    template <class V> void fields(V& v) { v("diskDevices", diskDevices); }
};

struct QJpegDiskDevicesList
{
    QList<QDiskDevice> diskDevices;

    Q_DECLARE_RECORD(QJpegDiskDevicesList)
    template <class V> void fields(V& v) { v("diskDevices", diskDevices); }
};

struct QGetAviDiskDevicesListRequest
{
    Q_DECLARE_RECORD(QGetAviDiskDevicesListRequest)
    template <class V> void fields(V&) { }
};

struct QGetJpegDiskDevicesListRequest
{
    Q_DECLARE_RECORD(QGetJpegDiskDevicesListRequest)
    template <class V> void fields(V&) { }
};

struct QGetAviDiskDevicesListResponse
{
    QAviDiskDevicesList diskDevicesList;

    Q_DECLARE_RECORD(QGetAviDiskDevicesListResponse)
    template <class V> void fields(V& v) { v("diskDevicesList", diskDevicesList); }
};

struct QSetAviDiskDevicesListRequest
{
    QAviDiskDevicesList diskDevicesList;

    Q_DECLARE_RECORD(QSetAviDiskDevicesListRequest)
    template <class V> void fields(V& v) { v("diskDevicesList", diskDevicesList); }
};

struct QGetJpegDiskDevicesListResponse
{
    QJpegDiskDevicesList diskDevicesList;

    Q_DECLARE_RECORD(QGetJpegDiskDevicesListResponse)
    template <class V> void fields(V& v) { v("diskDevicesList", diskDevicesList); }
};

struct QSetJpegDiskDevicesListRequest
{
    QJpegDiskDevicesList diskDevicesList;

    Q_DECLARE_RECORD(QSetJpegDiskDevicesListRequest)
    template <class V> void fields(V& v) { v("diskDevicesList", diskDevicesList); }
};

struct QSetAviDiskDevicesListResponse
{
    Q_DECLARE_RECORD(QSetAviDiskDevicesListResponse)
    template <class V> void fields(V&) { }
};

struct QSetJpegDiskDevicesListResponse
{
    Q_DECLARE_RECORD(QSetJpegDiskDevicesListResponse)
    template <class V> void fields(V&) { }
};
