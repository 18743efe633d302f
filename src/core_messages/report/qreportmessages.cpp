#include "qreportmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("report_messages")

Q_DEFINE_RECORD(QReportDate)
Q_DEFINE_RECORD(QReportTime)
Q_DEFINE_RECORD(QReportRow)
Q_DEFINE_RECORD(QReportCell)
Q_DEFINE_RECORD(QReportInfo)
Q_DEFINE_RECORD(QReportActivation)
Q_DEFINE_RECORD(QReportStatus)
Q_DEFINE_RECORD(QReportName)
Q_DEFINE_RECORD(QReportGroups)
Q_DEFINE_RECORD(QReportColumn)
Q_DEFINE_RECORD(QReportDvr)
Q_DEFINE_RECORD(QReportCreateReq)
Q_DEFINE_RECORD(QReportCreateRes)
Q_DEFINE_RECORD(QReportQueryReq)
Q_DEFINE_RECORD(QReportQueryRes)
Q_DEFINE_RECORD(QReportGetInfoReq)
Q_DEFINE_RECORD(QReportGetInfoRes)
Q_DEFINE_RECORD(QReportSetInfoReq)
Q_DEFINE_RECORD(QReportSetInfoRes)
Q_DEFINE_RECORD(QReportGetStatusReq)
Q_DEFINE_RECORD(QReportGetStatusRes)
Q_DEFINE_RECORD(QReportGetConfigReq)
Q_DEFINE_RECORD(QReportGetConfigRes)
Q_DEFINE_RECORD(QReportGetDvrNamesReq)
Q_DEFINE_RECORD(QReportGetDvrNamesRes)
Q_DEFINE_RECORD(QReportEmpty)

Q_DEFINE_CMD(ReportCreate, 0)
Q_DEFINE_CMD(ReportQuery, 0)
Q_DEFINE_CMD(ReportGetInfo, 0)
Q_DEFINE_CMD(ReportSetInfo, 1)
Q_DEFINE_CMD(ReportGetStatus, 0)
Q_DEFINE_CMD(ReportGetConfig, 0)
Q_DEFINE_CMD(ReportGetDvrNames, 0)
Q_DEFINE_CMD(ReportUpdateData, 0)

void registerReportMessages(IfIoManager* manager)
{
    qRegisterMessages<QReportCreate, QReportQuery, QReportGetInfo, QReportSetInfo, QReportGetStatus,
        QReportGetConfig, QReportGetDvrNames, QReportUpdateData>(manager);
}
