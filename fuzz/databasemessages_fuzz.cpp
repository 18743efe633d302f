// The binary, XML and JSON readers of the database family's records.

#include "database/qdatabasemessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDatabaseConfig, QDatabasePluginInfo, QSetDatabaseRequest, QSetDatabaseResponse,
        QGetDatabaseResponse, QGetStatusResponse, QGetPluginsResponse, QStartCleanRequest,
        QStartCleanResponse, QScheduleCleanRequest, QGetCleanupConfigRes, QStartBackupRequest,
        QStartBackupResponse, QCancelBackupRequest, QGetBackupStateResponse, QSetBackupDatabaseRequest,
        QGetBackupDatabaseResponse, QConvertAccessDatabaseRequest, QConvertAccessDatabaseResponse>(
        data, size);
}
