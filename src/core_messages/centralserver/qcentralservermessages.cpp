#include "qcentralservermessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("central_server_messages")

Q_DEFINE_RECORD(QCesLastEntriesReq)
Q_DEFINE_RECORD(QCesLastEntriesRes)
Q_DEFINE_RECORD(QCesGetLogsReq)
Q_DEFINE_RECORD(QCesGetLogsRes)
Q_DEFINE_RECORD(QCesGetConfigurationReq)
Q_DEFINE_RECORD(QCesGetConfigurationRes)
Q_DEFINE_RECORD(QCesSetConfigurationReq)
Q_DEFINE_RECORD(QCesSetConfigurationRes)

Q_DEFINE_CMD(CesConsoleGetLastEntries, 0)
Q_DEFINE_CMD(CesGetLogs, 0)
Q_DEFINE_CMD(CesGetConfiguration, 0)
Q_DEFINE_CMD(CesSetConfiguration, 0)

void registerCentralServerMessages(IfIoManager* manager)
{
    qRegisterMessages<QCesConsoleGetLastEntries, QCesGetLogs, QCesGetConfiguration, QCesSetConfiguration>(
        manager);
}
