#pragma once

// The report family ("report_messages"): eight commands answered by the "object.reports" object of
// a server device, reached as "object.reports..<device id>". ReportCreate is registered but sent
// by nothing here; "ReportEmpty" names a record, not a message.

#include "qmessageclass.h"
#include "qreportrecords.h"

class IfIoManager;

Q_DECLARE_CMD(ReportCreate, "{1B25A8E2-D353-481F-8653-0A277BCBF81F}", QReportCreateReq, QReportCreateRes)
Q_DECLARE_CMD(ReportQuery, "{4EB433BB-72B4-4892-B9CD-B36CC08E0619}", QReportQueryReq, QReportQueryRes)
Q_DECLARE_CMD(ReportGetInfo, "{FB8B624F-8298-431A-BDE0-EE6CCC5E1D96}", QReportGetInfoReq, QReportGetInfoRes)
Q_DECLARE_CMD(ReportSetInfo, "{22E8FB13-B7CC-4DD2-BDFE-6304EE0FE329}", QReportSetInfoReq, QReportSetInfoRes)
Q_DECLARE_CMD(
    ReportGetStatus, "{83ABF07C-E55A-4C73-AB2E-D2ABFBD1B2CE}", QReportGetStatusReq, QReportGetStatusRes)
Q_DECLARE_CMD(
    ReportGetConfig, "{A6BDBFC0-59B1-4ED8-971B-70EFBF46FC2E}", QReportGetConfigReq, QReportGetConfigRes)
Q_DECLARE_CMD(
    ReportGetDvrNames, "{4CEA59EF-96C9-4406-B9B4-071A1CB1D5DA}", QReportGetDvrNamesReq, QReportGetDvrNamesRes)
Q_DECLARE_CMD(ReportUpdateData, "{F46F0340-CDBC-44A5-9E00-5417E07F4CCD}", QReportEmpty, QReportEmpty)

// The object every device that offers reports publishes.
inline constexpr const char* kReportsObject = "object.reports";

// Registers the 8 commands in this order; identifiers or names already registered stay as they are.
void registerReportMessages(IfIoManager* manager);
