// The binary, XML and JSON readers of the local-archive family's records.

#include "archive/qarchivemessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QArchiveRecordInfo, QArchiveRecordData, QSetSchedulerArchiveRecordActionReq,
        QSetSchedulerArchiveRecordActionRes, QGetSchedulerArchiveRecordActionReq,
        QGetSchedulerArchiveRecordActionRes>(data, size);
}
