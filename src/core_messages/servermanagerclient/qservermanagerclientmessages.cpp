#include "qservermanagerclientmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("server_manager_client_messages")

Q_DEFINE_RECORD(QCsServerAddress)
Q_DEFINE_RECORD(QCsClientNoData)
Q_DEFINE_RECORD(QCsClientDvrConfig)
Q_DEFINE_RECORD(QCsClientConfig)
Q_DEFINE_RECORD(QCsClientAccountInfoReq)
Q_DEFINE_RECORD(QCsConfigureDvrReq)
Q_DEFINE_RECORD(QCsConfigureDvrRes)
Q_DEFINE_RECORD(QZarvikSignal)
Q_DEFINE_RECORD(QZarvikTest)

Q_DEFINE_MSG(CsGenerateDvrReportMsg)
Q_DEFINE_MSG(ZarvikSignalMsg)
Q_DEFINE_MSG(ZarvikTestMsg)
// Kind 1: the command changes a client setting or configures a server.
Q_DEFINE_CMD(CsSetClientDvrId, 1)
Q_DEFINE_CMD(CsGetClientDvrId, 0)
Q_DEFINE_CMD(CsSetClientConfig, 1)
Q_DEFINE_CMD(CsGetClientConfig, 0)
Q_DEFINE_CMD(CsGetClientAccountInfo, 0)
Q_DEFINE_CMD(CsConfigureDvr, 1)

void registerServerManagerClientMessages(IfIoManager* manager)
{
    qRegisterMessages<QCsGenerateDvrReportMsg, QZarvikSignalMsg, QZarvikTestMsg, QCsSetClientDvrId,
        QCsGetClientDvrId, QCsSetClientConfig, QCsGetClientConfig, QCsGetClientAccountInfo, QCsConfigureDvr>(
        manager);
}
