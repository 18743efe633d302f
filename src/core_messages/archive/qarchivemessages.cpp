#include "qarchivemessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("archive_messages")

Q_DEFINE_RECORD(QArchiveRecordInfo)
Q_DEFINE_RECORD(QArchiveRecordData)
Q_DEFINE_RECORD(QSetSchedulerArchiveRecordActionReq)
Q_DEFINE_RECORD(QSetSchedulerArchiveRecordActionRes)
Q_DEFINE_RECORD(QGetSchedulerArchiveRecordActionReq)
Q_DEFINE_RECORD(QGetSchedulerArchiveRecordActionRes)

Q_DEFINE_MSG(ArchiveRecordStartMsg)
Q_DEFINE_CMD(SetSchedulerArchiveRecordAction, 0)
Q_DEFINE_CMD(GetSchedulerArchiveRecordAction, 0)

void registerArchiveMessages(IfIoManager* manager)
{
    qRegisterMessages<QArchiveRecordStartMsg, QSetSchedulerArchiveRecordAction, QGetSchedulerArchiveRecordAction>(
        manager);
}
