#include "qarchivemessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("archive_messages")

Q_DEFINE_RECORD(QArchiveChannelInfo)
Q_DEFINE_RECORD(QArchiveRecordInfo)
Q_DEFINE_RECORD(QArchiveChannelListChanged)
Q_DEFINE_RECORD(QArchiveRecordData)
Q_DEFINE_RECORD(QArchiveAddChannelReq)
Q_DEFINE_RECORD(QArchiveAddChannelRes)
Q_DEFINE_RECORD(QArchiveDelChannelReq)
Q_DEFINE_RECORD(QArchiveDelChannelRes)
Q_DEFINE_RECORD(QArchiveGetChannelReq)
Q_DEFINE_RECORD(QArchiveGetChannelRes)
Q_DEFINE_RECORD(QArchiveGetChannelListReq)
Q_DEFINE_RECORD(QArchiveGetChannelListRes)
Q_DEFINE_RECORD(QArchiveGetStatusReq)
Q_DEFINE_RECORD(QArchiveGetStatusRes)
Q_DEFINE_RECORD(QArchiveGetConfigReq)
Q_DEFINE_RECORD(QArchiveGetConfigRes)
Q_DEFINE_RECORD(QArchiveOpenReq)
Q_DEFINE_RECORD(QArchiveOpenRes)
Q_DEFINE_RECORD(QArchiveCancelOperationReq)
Q_DEFINE_RECORD(QArchiveCancelOperationRes)
Q_DEFINE_RECORD(QArchiveAddPathReq)
Q_DEFINE_RECORD(QArchiveAddPathRes)
Q_DEFINE_RECORD(QArchiveDelPathReq)
Q_DEFINE_RECORD(QArchiveDelPathRes)
Q_DEFINE_RECORD(QArchiveSetPathSizeReq)
Q_DEFINE_RECORD(QArchiveSetPathSizeRes)
Q_DEFINE_RECORD(QArchiveCheckReq)
Q_DEFINE_RECORD(QArchiveCheckRes)
Q_DEFINE_RECORD(QSetSchedulerArchiveRecordActionReq)
Q_DEFINE_RECORD(QSetSchedulerArchiveRecordActionRes)
Q_DEFINE_RECORD(QGetSchedulerArchiveRecordActionReq)
Q_DEFINE_RECORD(QGetSchedulerArchiveRecordActionRes)
Q_DEFINE_RECORD(QArchiveRecordStartReq)
Q_DEFINE_RECORD(QArchiveRecordStartRes)

Q_DEFINE_MSG(ArchiveNotifyChannelListChanged)
Q_DEFINE_MSG(ArchiveRecordStartMsg)
Q_DEFINE_CMD(ArchiveAddChannel, 0)
Q_DEFINE_CMD(ArchiveDelChannel, 0)
Q_DEFINE_CMD(ArchiveGetChannel, 0)
Q_DEFINE_CMD(ArchiveGetChannelList, 0)
Q_DEFINE_CMD(ArchiveGetStatus, 0)
Q_DEFINE_CMD(ArchiveGetConfig, 0)
Q_DEFINE_CMD(ArchiveOpen, 0)
Q_DEFINE_CMD(ArchiveCancelOperation, 0)
Q_DEFINE_CMD(ArchiveAddPath, 0)
Q_DEFINE_CMD(ArchiveDelPath, 0)
Q_DEFINE_CMD(ArchiveSetPathSize, 0)
Q_DEFINE_CMD(ArchiveCheck, 0)
Q_DEFINE_CMD(SetSchedulerArchiveRecordAction, 0)
Q_DEFINE_CMD(GetSchedulerArchiveRecordAction, 0)
Q_DEFINE_CMD(ArchiveRecordStart, 0)

void registerArchiveMessages(IfIoManager* manager)
{
    qRegisterMessages<QArchiveNotifyChannelListChanged, QArchiveRecordStartMsg, QArchiveAddChannel,
        QArchiveDelChannel, QArchiveGetChannel, QArchiveGetChannelList, QArchiveGetStatus, QArchiveGetConfig,
        QArchiveOpen, QArchiveCancelOperation, QArchiveAddPath, QArchiveDelPath, QArchiveSetPathSize,
        QArchiveCheck, QSetSchedulerArchiveRecordAction, QGetSchedulerArchiveRecordAction,
        QArchiveRecordStart>(manager);
}
