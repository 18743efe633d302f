#include "qtronvelmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("tronvel_messages")

Q_DEFINE_RECORD(QTronvelColumnName)
Q_DEFINE_RECORD(QTronvelTextFilter)
Q_DEFINE_RECORD(QTronvelFilter)
Q_DEFINE_RECORD(QTronvelEvent)
Q_DEFINE_RECORD(QTronvelGetDatabaseReq)
Q_DEFINE_RECORD(QTronvelGetDatabaseRes)
Q_DEFINE_RECORD(QTronvelSetDatabaseReq)
Q_DEFINE_RECORD(QTronvelSetDatabaseRes)
Q_DEFINE_RECORD(QTronvelGetOperationsReq)
Q_DEFINE_RECORD(QTronvelGetOperationsRes)
Q_DEFINE_RECORD(QTronvelBrowseDatabaseReq)
Q_DEFINE_RECORD(QTronvelBrowseDatabaseRes)

Q_DEFINE_CMD(TronvelGetDatabase, 0)
// Changing the database is a configuration change.
Q_DEFINE_CMD(TronvelSetDatabase, 1)
Q_DEFINE_CMD(TronvelGetOperations, 0)
Q_DEFINE_CMD(TronvelBrowseDatabase, 0)

void registerTronvelMessages(IfIoManager* manager)
{
    qRegisterMessages<QTronvelGetDatabase, QTronvelSetDatabase, QTronvelGetOperations, QTronvelBrowseDatabase>(
        manager);
}
