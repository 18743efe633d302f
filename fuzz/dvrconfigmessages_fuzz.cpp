// The binary, XML and JSON readers of the recording-server database update family's records.

#include "config/qdvrconfigmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDvrConfigStatus, QDvrConfigGetUpdateHourReq, QDvrConfigGetUpdateHourRes,
        QDvrConfigSetUpdateHourReq, QDvrConfigSetUpdateHourRes, QDvrConfigGetUpdateStatusReq,
        QDvrConfigGetUpdateStatusRes, QDvrConfigUpdateDvrsReq, QDvrConfigUpdateDvrsRes>(data, size);
}
