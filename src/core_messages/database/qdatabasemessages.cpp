#include "qdatabasemessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("database_messages")

namespace {

// A whole body is accepted when it ends exactly where one of the record's fields begins; a body
// that ends inside a field, a string's characters included, is refused.
struct BinReadToFieldEnd : QRecordVisitorKind<QRecordEncoding::Binary, true>
{
    QBinIoReader& r;
    bool ok = true;
    bool endedBeforeField = false;
    template <class F> void operator()(const char*, F& field, const char* = nullptr)
    {
        if (!ok)
            return;
        const bool before = r.atEnd();
        ok = qBinReadField(r, field);
        if (!ok)
            endedBeforeField = before;
    }
};

template <class T> bool readWholeBody(QBinIoReader& r, T& record)
{
    BinReadToFieldEnd v { {}, r };
    record.fields(v);
    return v.ok || v.endedBeforeField;
}

} // namespace

#define Q_DEFINE_DATABASE_RECORD(T)                                                                          \
    qint64 binSize(const T& record) { return QRecordCodec::recordBinSize(record); }                          \
    bool qBinWrite(QBinIoWriter& w, const T& record) { return QRecordCodec::recordBinWrite(w, record); }     \
    bool qBinReadField(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record); }        \
    bool qBinRead(QBinIoReader& r, T& record) { return readWholeBody(r, record); }                           \
    Q_DEFINE_RECORD_XML(T)                                                                                   \
    Q_DEFINE_RECORD_JSON_WRITE(T)                                                                            \
    Q_DEFINE_RECORD_JSON_READ(T)

Q_DEFINE_DATABASE_RECORD(QDatabaseConfig)
Q_DEFINE_DATABASE_RECORD(QDatabasePluginInfo)
Q_DEFINE_DATABASE_RECORD(QSetDatabaseRequest)
Q_DEFINE_DATABASE_RECORD(QSetDatabaseResponse)
Q_DEFINE_DATABASE_RECORD(QGetDatabaseRequest)
Q_DEFINE_DATABASE_RECORD(QGetDatabaseResponse)
Q_DEFINE_DATABASE_RECORD(QGetStatusRequest)
Q_DEFINE_DATABASE_RECORD(QGetStatusResponse)
Q_DEFINE_DATABASE_RECORD(QGetPluginsRequest)
Q_DEFINE_DATABASE_RECORD(QGetPluginsResponse)
Q_DEFINE_DATABASE_RECORD(QStartCleanRequest)
Q_DEFINE_DATABASE_RECORD(QStartCleanResponse)
Q_DEFINE_DATABASE_RECORD(QScheduleCleanRequest)
Q_DEFINE_DATABASE_RECORD(QScheduleCleanResponse)
Q_DEFINE_DATABASE_RECORD(QGetCleanupConfigReq)
Q_DEFINE_DATABASE_RECORD(QGetCleanupConfigRes)
Q_DEFINE_DATABASE_RECORD(QStartBackupRequest)
Q_DEFINE_DATABASE_RECORD(QStartBackupResponse)
Q_DEFINE_DATABASE_RECORD(QCancelBackupRequest)
Q_DEFINE_DATABASE_RECORD(QCancelBackupResponse)
Q_DEFINE_DATABASE_RECORD(QGetBackupStateRequest)
Q_DEFINE_DATABASE_RECORD(QGetBackupStateResponse)
Q_DEFINE_DATABASE_RECORD(QSetBackupDatabaseRequest)
Q_DEFINE_DATABASE_RECORD(QSetBackupDatabaseResponse)
Q_DEFINE_DATABASE_RECORD(QGetBackupDatabaseRequest)
Q_DEFINE_DATABASE_RECORD(QGetBackupDatabaseResponse)
Q_DEFINE_DATABASE_RECORD(QConvertAccessDatabaseRequest)
Q_DEFINE_DATABASE_RECORD(QConvertAccessDatabaseResponse)

// The category value: 0 for every type of the family.
Q_DEFINE_CMD(DbSetDatabase, 0)
Q_DEFINE_CMD(DbGetDatabase, 0)
Q_DEFINE_CMD(DbGetStatus, 0)
Q_DEFINE_CMD(DbGetPluginList, 0)
Q_DEFINE_CMD(DbStartClean, 0)
Q_DEFINE_CMD(DbScheduleClean, 0)
Q_DEFINE_CMD(DbGetCleanupConfig, 0)
Q_DEFINE_CMD(DbStartBackup, 0)
Q_DEFINE_CMD(DbCancelBackup, 0)
Q_DEFINE_CMD(DbGetBackupState, 0)
Q_DEFINE_CMD(DbSetBackupDatabase, 0)
Q_DEFINE_CMD(DbGetBackupDatabase, 0)
Q_DEFINE_CMD(DbConvertAccessDatabase, 0)

void registerDatabaseMessages(IfIoManager* manager)
{
    qRegisterMessages<QDbSetDatabase, QDbGetDatabase, QDbGetStatus, QDbGetPluginList, QDbStartClean,
        QDbScheduleClean, QDbGetCleanupConfig, QDbStartBackup, QDbCancelBackup, QDbGetBackupState,
        QDbSetBackupDatabase, QDbGetBackupDatabase, QDbConvertAccessDatabase>(manager);
}
