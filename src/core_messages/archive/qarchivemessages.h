#pragma once

// The local-archive family ("archive_messages"): the commands and notifications that open the local
// archive, administer its paths, read its status and configuration, cancel its operations, manage
// and record its channels, and configure the scheduler's record actions. Each type's interface
// identifier is also its registry identifier.

#include "qarchiverecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(ArchiveNotifyChannelListChanged, "{E087313B-21D2-4FDC-B61B-997E9D4BBE91}", QArchiveChannelListChanged)
Q_DECLARE_MSG(ArchiveRecordStartMsg, "{E4EB51FD-9275-4CB0-B2F1-D23B9915EE3A}", QArchiveRecordData)
Q_DECLARE_CMD(ArchiveAddChannel, "{477879B5-F6D9-423E-876C-A0426FD43409}", QArchiveAddChannelReq,
    QArchiveAddChannelRes)
Q_DECLARE_CMD(ArchiveDelChannel, "{E93D285A-966A-47EF-8331-F1065FE02156}", QArchiveDelChannelReq,
    QArchiveDelChannelRes)
Q_DECLARE_CMD(ArchiveGetChannel, "{FAA2F40D-D904-43B2-BD8E-E707148BA75D}", QArchiveGetChannelReq,
    QArchiveGetChannelRes)
Q_DECLARE_CMD(ArchiveGetChannelList, "{A08AF329-6CBB-423C-84FC-E6F27B5E7575}", QArchiveGetChannelListReq,
    QArchiveGetChannelListRes)
Q_DECLARE_CMD(ArchiveGetStatus, "{647F6D3D-8B54-4321-8489-57DAC0230F46}", QArchiveGetStatusReq,
    QArchiveGetStatusRes)
Q_DECLARE_CMD(ArchiveGetConfig, "{41FC608B-F519-4748-A293-0E3F9A28E289}", QArchiveGetConfigReq,
    QArchiveGetConfigRes)
Q_DECLARE_CMD(ArchiveOpen, "{6CE9746B-9DF6-4747-992D-6C0F3B94E5CA}", QArchiveOpenReq, QArchiveOpenRes)
Q_DECLARE_CMD(ArchiveCancelOperation, "{FEE32037-EE29-45D5-BA97-2DD6DA55E97D}", QArchiveCancelOperationReq,
    QArchiveCancelOperationRes)
Q_DECLARE_CMD(ArchiveAddPath, "{ABF334AE-43CD-49D5-80E3-4F872F002019}", QArchiveAddPathReq, QArchiveAddPathRes)
Q_DECLARE_CMD(ArchiveDelPath, "{C52465E9-A79D-43F8-B38B-8158B8BDED37}", QArchiveDelPathReq, QArchiveDelPathRes)
Q_DECLARE_CMD(ArchiveSetPathSize, "{5B26713C-4F09-4D9C-945E-CF7A902A17AE}", QArchiveSetPathSizeReq,
    QArchiveSetPathSizeRes)
Q_DECLARE_CMD(ArchiveCheck, "{54419EE9-3C80-471E-BDBC-5678B7E8142B}", QArchiveCheckReq, QArchiveCheckRes)
Q_DECLARE_CMD(SetSchedulerArchiveRecordAction, "{06050B08-1BEE-4378-A5C9-2425C3F2F9C3}",
    QSetSchedulerArchiveRecordActionReq, QSetSchedulerArchiveRecordActionRes)
Q_DECLARE_CMD(GetSchedulerArchiveRecordAction, "{A90107C7-95A0-4FD3-AB70-3ADBBCEA4E96}",
    QGetSchedulerArchiveRecordActionReq, QGetSchedulerArchiveRecordActionRes)
Q_DECLARE_CMD(ArchiveRecordStart, "{76BF2844-A6D0-404E-8089-2E6FE7E467E5}", QArchiveRecordStartReq,
    QArchiveRecordStartRes)

// Registers the family's types in table order. The registry keeps the first registration, so a
// second call changes nothing.
void registerArchiveMessages(IfIoManager* manager);
