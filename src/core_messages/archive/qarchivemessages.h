#pragma once

// The local-archive family ("archive_messages"): the recording request a channel's recording side
// accepts, and the Set/Get pair of the scheduler's record actions. Each type's interface identifier
// is also its registry identifier.

#include "qarchiverecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(ArchiveRecordStartMsg, "{E4EB51FD-9275-4CB0-B2F1-D23B9915EE3A}", QArchiveRecordData)
Q_DECLARE_CMD(SetSchedulerArchiveRecordAction, "{06050B08-1BEE-4378-A5C9-2425C3F2F9C3}",
    QSetSchedulerArchiveRecordActionReq, QSetSchedulerArchiveRecordActionRes)
Q_DECLARE_CMD(GetSchedulerArchiveRecordAction, "{A90107C7-95A0-4FD3-AB70-3ADBBCEA4E96}",
    QGetSchedulerArchiveRecordActionReq, QGetSchedulerArchiveRecordActionRes)

// Registers the family's types in table order. The registry keeps the first registration, so a
// second call changes nothing.
void registerArchiveMessages(IfIoManager* manager);
