#include "qdoormessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("door_messages")

Q_DEFINE_RECORD(QDoorEvent)
Q_DEFINE_RECORD(QDoorControllerInfo)
Q_DEFINE_RECORD(QDoorShortInfo)
Q_DEFINE_RECORD(QDoorUserInfo)
Q_DEFINE_RECORD(QDoorEventNotifyData)
Q_DEFINE_RECORD(QDoorChangedData)
Q_DEFINE_RECORD(QDoorControlSetConfigReq)
Q_DEFINE_RECORD(QDoorControlSetConfigRes)
Q_DEFINE_RECORD(QDoorControlGetConfigReq)
Q_DEFINE_RECORD(QDoorControlGetConfigRes)
Q_DEFINE_RECORD(QDoorSetModeReq)
Q_DEFINE_RECORD(QDoorSetModeRes)
Q_DEFINE_RECORD(QDoorEventQueryReq)
Q_DEFINE_RECORD(QDoorEventQueryRes)
Q_DEFINE_RECORD(QDoorGetAccessControllersReq)
Q_DEFINE_RECORD(QDoorGetAccessControllersRes)
Q_DEFINE_RECORD(QDoorSetACAddressReq)
Q_DEFINE_RECORD(QDoorSetACAddressRes)
Q_DEFINE_RECORD(QDoorSetSchedulerEventReq)
Q_DEFINE_RECORD(QDoorSetSchedulerEventRes)
Q_DEFINE_RECORD(QDoorGetSchedulerEventReq)
Q_DEFINE_RECORD(QDoorGetSchedulerEventRes)
Q_DEFINE_RECORD(QDoorSetSchedulerActionReq)
Q_DEFINE_RECORD(QDoorSetSchedulerActionRes)
Q_DEFINE_RECORD(QDoorGetSchedulerActionReq)
Q_DEFINE_RECORD(QDoorGetSchedulerActionRes)
Q_DEFINE_RECORD(QDoorGetShortInfoReq)
Q_DEFINE_RECORD(QDoorGetShortInfoRes)

Q_DEFINE_MSG(DoorEventNotify)
Q_DEFINE_MSG(DoorChangedNotify)
Q_DEFINE_CMD(DoorControlSetConfig, 1)
Q_DEFINE_CMD(DoorControlGetConfig, 0)
// A device operation; the audit event carries the mode asked for.
Q_DEFINE_CMD_AUDIT(DoorSetMode, 2, request.newMode)
Q_DEFINE_CMD(DoorEventQuery, 0)
Q_DEFINE_CMD(DoorGetAccessControllers, 0)
Q_DEFINE_CMD(DoorSetAccessControllerAddress, 1)
Q_DEFINE_CMD(DoorSetSchedulerEvent, 1)
Q_DEFINE_CMD(DoorGetSchedulerEvent, 0)
Q_DEFINE_CMD(DoorSetSchedulerAction, 1)
Q_DEFINE_CMD(DoorGetSchedulerAction, 0)
Q_DEFINE_CMD(DoorGetShortInfo, 0)

void registerDoorMessages(IfIoManager* manager)
{
    qRegisterMessages<QDoorEventNotify, QDoorChangedNotify, QDoorControlSetConfig, QDoorControlGetConfig,
        QDoorSetMode, QDoorEventQuery, QDoorGetAccessControllers, QDoorSetAccessControllerAddress,
        QDoorSetSchedulerEvent, QDoorGetSchedulerEvent, QDoorSetSchedulerAction, QDoorGetSchedulerAction,
        QDoorGetShortInfo>(manager);
}
