#include "qdvreventsmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("dvr_events_messages")

Q_DEFINE_RECORD(QDvrEvent)
Q_DEFINE_RECORD(QDvrListItem)
Q_DEFINE_RECORD(QDvrStatus)
Q_DEFINE_RECORD(QDvrEventNotifyData)
Q_DEFINE_RECORD(QDvrEventErrorNotifyData)
Q_DEFINE_RECORD(QDvrEventBrowseReq)
Q_DEFINE_RECORD(QDvrEventBrowseRes)
Q_DEFINE_RECORD(QDvrEventGetStatusReq)
Q_DEFINE_RECORD(QDvrEventGetStatusRes)
Q_DEFINE_RECORD(QDvrEventGetErrorsReq)
Q_DEFINE_RECORD(QDvrEventGetErrorsRes)
Q_DEFINE_RECORD(QDvrEventGetServerReq)
Q_DEFINE_RECORD(QDvrEventGetServerRes)
Q_DEFINE_RECORD(QDvrEventSetServerReq)
Q_DEFINE_RECORD(QDvrEventSetServerRes)
Q_DEFINE_RECORD(QDvrEventGetMyIPAddrReq)
Q_DEFINE_RECORD(QDvrEventGetMyIPAddrRes)
Q_DEFINE_RECORD(QDvrSetSchedulerEventReq)
Q_DEFINE_RECORD(QDvrSetSchedulerEventRes)
Q_DEFINE_RECORD(QDvrGetSchedulerEventReq)
Q_DEFINE_RECORD(QDvrGetSchedulerEventRes)
Q_DEFINE_RECORD(QDvrCrashReportReq)
Q_DEFINE_RECORD(QDvrCrashReportRes)

Q_DEFINE_MSG(DvrEventNotify)
Q_DEFINE_MSG(DvrEventErrorNotify)
Q_DEFINE_CMD(DvrEventBrowse, 0)
Q_DEFINE_CMD(DvrEventGetStatus, 0)
Q_DEFINE_CMD(DvrEventGetErrors, 0)
Q_DEFINE_CMD(DvrEventGetServer, 0)
Q_DEFINE_CMD(DvrEventSetServer, 1)
Q_DEFINE_CMD(DvrEventGetMyIPAddr, 0)
Q_DEFINE_CMD(DvrSetSchedulerEvent, 1)
Q_DEFINE_CMD(DvrGetSchedulerEvent, 0)
Q_DEFINE_CMD(DvrCrashReport, 0)

void registerDvrEventsMessages(IfIoManager* manager)
{
    qRegisterMessages<QDvrEventNotify, QDvrEventErrorNotify, QDvrEventBrowse, QDvrEventGetStatus,
        QDvrEventGetErrors, QDvrEventGetServer, QDvrEventSetServer, QDvrEventGetMyIPAddr,
        QDvrSetSchedulerEvent, QDvrGetSchedulerEvent, QDvrCrashReport>(manager);
}
