#pragma once

// The Kols backup family ("kols_backup_messages"): the commands that queue, remove, reorder and list
// backup tasks in the backup manager's queues, the notification of a task's state, and the two
// commands of the scheduler's backup action. Each type's interface identifier is also its registry
// identifier.

#include "qkolsbackuprecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(KolsBackupTaskStateNotifyMsg, "{A93E9465-3656-42B9-8310-123C5008712B}", QKolsBackupTaskStateNotify)
Q_DECLARE_CMD(KolsBackupTaskAdd, "{C8C9AED4-D568-491F-964B-1C854696B781}", QKolsBackupTaskAddReq,
    QKolsBackupTaskAddRes)
Q_DECLARE_CMD(KolsBackupTaskDel, "{F4386718-51D2-49EC-A08E-10EF9739951B}", QKolsBackupTaskDelReq,
    QKolsBackupTaskDelRes)
Q_DECLARE_CMD(KolsBackupTaskState, "{7A43D5F2-2BAE-40F0-BA20-612D75DE7B29}", QKolsBackupTaskStateReq,
    QKolsBackupTaskStateRes)
Q_DECLARE_CMD(KolsBackupTaskSetQueuePosition, "{0441D75C-CAA5-48F3-8805-F1B38C58E3CF}",
    QKolsBackupTaskSetQueuePositionReq, QKolsBackupTaskSetQueuePositionRes)
Q_DECLARE_CMD(KolsBackupSetSchedulerAction, "{977783F9-679F-44DE-B8CD-3105BE4E1ED1}",
    QKolsBackupSetSchedulerActionReq, QKolsBackupSetSchedulerActionRes)
Q_DECLARE_CMD(KolsBackupGetSchedulerAction, "{5CEB0419-1AF0-418E-A38C-1593CE0C1712}",
    QKolsBackupGetSchedulerActionReq, QKolsBackupGetSchedulerActionRes)

// Registers the family's types in table order. The registry keeps the first registration, so a
// second call changes nothing.
void registerKolsBackupMessages(IfIoManager* manager);
