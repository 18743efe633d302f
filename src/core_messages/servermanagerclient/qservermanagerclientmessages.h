#pragma once

// The central-server client family ("server_manager_client_messages"): six commands on the client
// settings of a recording server and on configuring one, and three notifications. Only
// CsConfigureDvr is answered here ("object.dvrs"); the client commands go to recording servers.

#include "qmessageclass.h"
#include "qservermanagerclientrecords.h"

class IfIoManager;

Q_DECLARE_MSG(CsGenerateDvrReportMsg, "{DADA2FB7-675F-4EB3-ADB1-FBBDD3874F7A}", QCsClientNoData)
Q_DECLARE_MSG(ZarvikSignalMsg, "{F1BEDB35-45D8-4D26-A626-CE13C603AB6F}", QZarvikSignal)
Q_DECLARE_MSG(ZarvikTestMsg, "{17450DB4-81A1-443C-9A7A-77306D2E69DF}", QZarvikTest)
Q_DECLARE_CMD(CsSetClientDvrId, "{9CB41804-BB94-464B-8EBA-6A8DCEC88C0E}", QCsClientDvrConfig, QCsClientNoData)
Q_DECLARE_CMD(CsGetClientDvrId, "{6ECCA446-027B-4E83-9D49-34D4C2416982}", QCsClientNoData, QCsClientDvrConfig)
Q_DECLARE_CMD(CsSetClientConfig, "{9CECB173-F886-4CCF-A53A-221CA19D08BF}", QCsClientConfig, QCsClientNoData)
Q_DECLARE_CMD(CsGetClientConfig, "{FEC9825F-4626-444D-9C7F-AE1DC3FB1C64}", QCsClientNoData, QCsClientConfig)
Q_DECLARE_CMD(
    CsGetClientAccountInfo, "{0D17AC48-DE42-470D-A733-24C3B7E1E3BA}", QCsClientAccountInfoReq, QCsClientNoData)
Q_DECLARE_CMD(CsConfigureDvr, "{3E1E4FA1-CE96-4DAD-9AC8-EAC1E193EA38}", QCsConfigureDvrReq, QCsConfigureDvrRes)

// Registers the 9 types in catalogue order; identifiers or names already registered stay as they are.
void registerServerManagerClientMessages(IfIoManager* manager);
