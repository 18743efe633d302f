#pragma once

// The disk-player family ("disk_player_messages"): read and replace a disk player's AVI and JPEG
// disk-device lists. Only Wirebench registers it; no component of the system handles these commands.

#include "qdiskplayerrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_CMD(GetJpegDiskDevicesList, "{575BC989-98CD-41A2-BAE7-DF3B0808A0C0}", QGetJpegDiskDevicesListRequest,
    QGetJpegDiskDevicesListResponse)
Q_DECLARE_CMD(SetJpegDiskDevicesList, "{5A75C66F-FF3D-482A-98C0-39429AAC7FF4}", QSetJpegDiskDevicesListRequest,
    QSetJpegDiskDevicesListResponse)
Q_DECLARE_CMD(GetAviDiskDevicesList, "{42699E71-8DA8-4791-86C6-179EE50758B1}", QGetAviDiskDevicesListRequest,
    QGetAviDiskDevicesListResponse)
Q_DECLARE_CMD(SetAviDiskDevicesList, "{0F80D6A1-5C2D-40CA-A830-FECA6E5598C7}", QSetAviDiskDevicesListRequest,
    QSetAviDiskDevicesListResponse)

// Registers the four commands: GetJpeg, SetJpeg, GetAvi, SetAvi. The registry keeps the first
// registration, so a second call changes nothing.
void registerDiskPlayerMessages(IfIoManager* manager);
