#include "qhardwaremessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("hardware_messages")

Q_DEFINE_RECORD(QHardwareCategoryInfo)
Q_DEFINE_RECORD(QHardwareTypeInfo)
Q_DEFINE_RECORD(QHardwareDeviceParameter)
Q_DEFINE_RECORD(QHardwareDeviceData)
Q_DEFINE_RECORD(QHardwareChannel)
Q_DEFINE_RECORD(QHardwareChannelConnection)
Q_DEFINE_RECORD(QHardwareState)
Q_DEFINE_RECORD(QHardwareChannelState)
Q_DEFINE_RECORD(QHardwareListData)
Q_DEFINE_RECORD(QHardwareStateNotifyData)
Q_DEFINE_RECORD(QHardwareCategoryListReq)
Q_DEFINE_RECORD(QHardwareCategoryListRes)
Q_DEFINE_RECORD(QHardwareTypeListReq)
Q_DEFINE_RECORD(QHardwareTypeListRes)
Q_DEFINE_RECORD(QHardwareDeviceListReq)
Q_DEFINE_RECORD(QHardwareDeviceListRes)
Q_DEFINE_RECORD(QHardwareStateListReq)
Q_DEFINE_RECORD(QHardwareStateListRes)
Q_DEFINE_RECORD(QHardwareRemoveReq)
Q_DEFINE_RECORD(QHardwareRemoveRes)
Q_DEFINE_RECORD(QHardwareDiscoveryStartReq)
Q_DEFINE_RECORD(QHardwareDiscoveryStartRes)
Q_DEFINE_RECORD(QHardwareDiscoveryCancelReq)
Q_DEFINE_RECORD(QHardwareDiscoveryCancelRes)
Q_DEFINE_RECORD(QHardwareDiscoveryDataReq)
Q_DEFINE_RECORD(QHardwareDiscoveryDataRes)
Q_DEFINE_RECORD(QHardwareChannelListReq)
Q_DEFINE_RECORD(QHardwareChannelListRes)
Q_DEFINE_RECORD(QHardwareConnectChannelReq)
Q_DEFINE_RECORD(QHardwareConnectChannelRes)
Q_DEFINE_RECORD(QHardwareDisconnectChannelReq)
Q_DEFINE_RECORD(QHardwareDisconnectChannelRes)
Q_DEFINE_RECORD(QHardwareGetConnectedChannelReq)
Q_DEFINE_RECORD(QHardwareGetConnectedChannelRes)
Q_DEFINE_RECORD(QHardwareConnectReq)
Q_DEFINE_RECORD(QHardwareConnectRes)
Q_DEFINE_RECORD(QHardwareSetChannelNameReq)
Q_DEFINE_RECORD(QHardwareSetChannelNameRes)
Q_DEFINE_RECORD(QHardwareGetChannelNameReq)
Q_DEFINE_RECORD(QHardwareGetChannelNameRes)
Q_DEFINE_RECORD(QHardwareGetDeviceReq)
Q_DEFINE_RECORD(QHardwareGetDeviceRes)
Q_DEFINE_RECORD(QHardwareSetVirtualOutputCountReq)
Q_DEFINE_RECORD(QHardwareSetVirtualOutputCountRes)
Q_DEFINE_RECORD(QHardwareGetVirtualOutputCountReq)
Q_DEFINE_RECORD(QHardwareGetVirtualOutputCountRes)

Q_DEFINE_MSG(HardwareListNotify)
Q_DEFINE_MSG(HardwareStateNotify)
Q_DEFINE_CMD(HardwareCategoryList, 0)
Q_DEFINE_CMD(HardwareTypeList, 0)
Q_DEFINE_CMD(HardwareDeviceList, 0)
Q_DEFINE_CMD(HardwareStateList, 0)
Q_DEFINE_CMD(HardwareRemove, 1)
Q_DEFINE_CMD(HardwareDiscoveryStart, 0)
Q_DEFINE_CMD(HardwareDiscoveryCancel, 0)
Q_DEFINE_CMD(HardwareDiscoveryData, 0)
Q_DEFINE_CMD(HardwareChannelList, 0)
Q_DEFINE_CMD(HardwareConnectChannel, 0)
Q_DEFINE_CMD(HardwareDisconnectChannel, 0)
Q_DEFINE_CMD(HardwareGetConnectedChannel, 0)
Q_DEFINE_CMD(HardwareConnect, 0)
Q_DEFINE_CMD(HardwareDisconnect, 0)
Q_DEFINE_CMD(HardwareSetChannelName, 1)
Q_DEFINE_CMD(HardwareGetChannelName, 0)
Q_DEFINE_CMD(HardwareGetDevice, 0)
Q_DEFINE_CMD(HardwareSetVirtualOutputCount, 0)
Q_DEFINE_CMD(HardwareGetVirtualOutputCount, 0)

void registerHardwareManagerMessages(IfIoManager* manager)
{
    qRegisterMessages<QHardwareListNotify, QHardwareStateNotify, QHardwareCategoryList, QHardwareTypeList,
        QHardwareDeviceList, QHardwareStateList, QHardwareRemove, QHardwareDiscoveryStart,
        QHardwareDiscoveryCancel, QHardwareDiscoveryData, QHardwareChannelList, QHardwareConnectChannel,
        QHardwareDisconnectChannel, QHardwareGetConnectedChannel, QHardwareConnect, QHardwareDisconnect,
        QHardwareSetChannelName, QHardwareGetChannelName, QHardwareGetDevice, QHardwareSetVirtualOutputCount,
        QHardwareGetVirtualOutputCount>(manager);
}
