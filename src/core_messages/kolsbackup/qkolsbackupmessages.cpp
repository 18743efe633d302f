#include "qkolsbackupmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("kols_backup_messages")

Q_DEFINE_RECORD(QKolsBackupConnection)
Q_DEFINE_RECORD(QKolsBackupActionTime)
Q_DEFINE_RECORD(QKolsBackupTaskData)
Q_DEFINE_RECORD(QKolsBackupTaskStateData)
Q_DEFINE_RECORD(QKolsBackupActionConfig)
Q_DEFINE_RECORD(QKolsBackupTaskStateNotify)
Q_DEFINE_RECORD(QKolsBackupTaskAddReq)
Q_DEFINE_RECORD(QKolsBackupTaskAddRes)
Q_DEFINE_RECORD(QKolsBackupTaskDelReq)
Q_DEFINE_RECORD(QKolsBackupTaskDelRes)
Q_DEFINE_RECORD(QKolsBackupTaskStateReq)
Q_DEFINE_RECORD(QKolsBackupTaskStateRes)
Q_DEFINE_RECORD(QKolsBackupTaskSetQueuePositionReq)
Q_DEFINE_RECORD(QKolsBackupTaskSetQueuePositionRes)
Q_DEFINE_RECORD(QKolsBackupSetSchedulerActionReq)
Q_DEFINE_RECORD(QKolsBackupSetSchedulerActionRes)
Q_DEFINE_RECORD(QKolsBackupGetSchedulerActionReq)
Q_DEFINE_RECORD(QKolsBackupGetSchedulerActionRes)

Q_DEFINE_MSG(KolsBackupTaskStateNotifyMsg)
Q_DEFINE_CMD(KolsBackupTaskAdd, 0)
Q_DEFINE_CMD(KolsBackupTaskDel, 0)
Q_DEFINE_CMD(KolsBackupTaskState, 0)
Q_DEFINE_CMD(KolsBackupTaskSetQueuePosition, 0)
Q_DEFINE_CMD(KolsBackupSetSchedulerAction, 0)
Q_DEFINE_CMD(KolsBackupGetSchedulerAction, 0)

void registerKolsBackupMessages(IfIoManager* manager)
{
    qRegisterMessages<QKolsBackupTaskStateNotifyMsg, QKolsBackupTaskAdd, QKolsBackupTaskDel, QKolsBackupTaskState,
        QKolsBackupTaskSetQueuePosition, QKolsBackupSetSchedulerAction, QKolsBackupGetSchedulerAction>(manager);
}
