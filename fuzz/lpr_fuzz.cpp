// The binary, XML and JSON readers of the plate-recognition records.

#include "lpr/qlprmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QLprEvent,
        QLprChannelInfo,
        QLprChannelConfig,
        QLprDeviceInfo,
        QLprEventNotifyData,
        QLprEventEndNotifyData,
        QLprQueryReq,
        QLprQueryRes,
        QLprQueryExReq,
        QLprQueryExRes,
        QLprGetDetailsReq,
        QLprGetDetailsRes,
        QLprGetLinkedEventReq,
        QLprGetLinkedEventRes,
        QSetLprConfigReq,
        QGetLprConfigRes,
        QLprSetEventDetectionActiveReq,
        QSetLprSchedulerEventReq,
        QGetLprSchedulerEventReq,
        QGetLprSchedulerEventRes,
        QLprSetSchedulerActionReq,
        QLprGetSchedulerActionReq,
        QLprGetSchedulerActionRes,
        QLprSetNumberOkConfigReq,
        QLprGetNumberOkConfigRes>(data, size);
}
