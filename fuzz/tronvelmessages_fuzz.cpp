// The binary, XML and JSON readers of the Tronvel monitoring-log family's records.

#include "recordfuzz.h"
#include "tronvel/qtronvelmessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QTronvelColumnName, QTronvelTextFilter, QTronvelFilter, QTronvelEvent,
        QTronvelGetDatabaseReq, QTronvelGetDatabaseRes, QTronvelSetDatabaseReq, QTronvelSetDatabaseRes,
        QTronvelGetOperationsReq, QTronvelGetOperationsRes, QTronvelBrowseDatabaseReq, QTronvelBrowseDatabaseRes>(
        data, size);
}
