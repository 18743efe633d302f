#include "qbacnetmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("bacnet_messages")

Q_DEFINE_RECORD(QBacnetDeviceInfo)
Q_DEFINE_RECORD(QBacnetDeviceConfig)
Q_DEFINE_RECORD(QBacnetDiscoverDevicesReq)
Q_DEFINE_RECORD(QBacnetDiscoverDevicesRes)
Q_DEFINE_RECORD(QBacnetGetDeviceListReq)
Q_DEFINE_RECORD(QBacnetGetDeviceListRes)
Q_DEFINE_RECORD(QBacnetDeviceSetReq)
Q_DEFINE_RECORD(QBacnetDeviceSetRes)
Q_DEFINE_RECORD(QBacnetDeviceDelReq)
Q_DEFINE_RECORD(QBacnetDeviceDelRes)
Q_DEFINE_RECORD(QBacnetDeviceGetReq)
Q_DEFINE_RECORD(QBacnetDeviceGetRes)
Q_DEFINE_RECORD(QBacnetGetSupportedTypesReq)
Q_DEFINE_RECORD(QBacnetGetSupportedTypesRes)

Q_DEFINE_CMD(BacnetDiscoverDevices, 0)
Q_DEFINE_CMD(BacnetGetDeviceList, 0)
Q_DEFINE_CMD(BacnetDeviceSet, 0)
Q_DEFINE_CMD(BacnetDeviceDel, 0)
Q_DEFINE_CMD(BacnetDeviceGet, 0)
Q_DEFINE_CMD(BacnetGetSupportedTypes, 0)

void registerBacnetMessages(IfIoManager* manager)
{
    qRegisterMessages<QBacnetDiscoverDevices, QBacnetGetDeviceList, QBacnetDeviceSet, QBacnetDeviceDel,
        QBacnetDeviceGet, QBacnetGetSupportedTypes>(manager);
}
