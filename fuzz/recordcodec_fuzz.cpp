// The binary, XML and JSON readers of the server-event records.

#include "dvrevents/qdvreventsmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDvrEvent,
        QDvrListItem,
        QDvrStatus,
        QDvrEventNotifyData,
        QDvrEventErrorNotifyData,
        QDvrEventBrowseReq,
        QDvrEventBrowseRes,
        QDvrEventGetStatusReq,
        QDvrEventGetStatusRes,
        QDvrEventGetErrorsRes,
        QDvrEventGetServerRes,
        QDvrEventSetServerReq,
        QDvrEventGetMyIPAddrRes,
        QDvrSetSchedulerEventReq,
        QDvrGetSchedulerEventReq,
        QDvrGetSchedulerEventRes,
        QDvrCrashReportReq>(data, size);
}
