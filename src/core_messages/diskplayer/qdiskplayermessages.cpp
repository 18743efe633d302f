#include "qdiskplayermessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("disk_player_messages")

Q_DEFINE_RECORD(QDiskDevice)
Q_DEFINE_RECORD(QAviDiskDevicesList)
Q_DEFINE_RECORD(QJpegDiskDevicesList)
Q_DEFINE_RECORD(QGetAviDiskDevicesListRequest)
Q_DEFINE_RECORD(QGetJpegDiskDevicesListRequest)
Q_DEFINE_RECORD(QGetAviDiskDevicesListResponse)
Q_DEFINE_RECORD(QSetAviDiskDevicesListRequest)
Q_DEFINE_RECORD(QGetJpegDiskDevicesListResponse)
Q_DEFINE_RECORD(QSetJpegDiskDevicesListRequest)
Q_DEFINE_RECORD(QSetAviDiskDevicesListResponse)
Q_DEFINE_RECORD(QSetJpegDiskDevicesListResponse)

Q_DEFINE_CMD(GetJpegDiskDevicesList, 0)
Q_DEFINE_CMD(SetJpegDiskDevicesList, 0)
Q_DEFINE_CMD(GetAviDiskDevicesList, 0)
Q_DEFINE_CMD(SetAviDiskDevicesList, 0)

void registerDiskPlayerMessages(IfIoManager* manager)
{
    qRegisterMessages<QGetJpegDiskDevicesList, QSetJpegDiskDevicesList, QGetAviDiskDevicesList,
        QSetAviDiskDevicesList>(manager);
}
