// The binary, XML and JSON readers of the larger video-analytics records.

#include "vca/qvcachannelmessages.h"
#include "vca/qvcamessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QVcaEventNotifyData,
        QVcaEventObjectUpdateNotifyData,
        QVcaMetaMsgData,
        QVcaQueryReq,
        QVcaQueryRes,
        QVcaGetInfoRes,
        QVcaSetCounterConfigReq,
        QVcaSetSchedulerEventReq,
        QVcaGetSchedulerEventRes,
        QVcaGetSchedulerCounterRes,
        QVcaGetSchedulerCounterActionRes,
        QVcaBridgeGetConfigRes,
        QVcaUdpGetConfigurationRes,
        QVcaUdpSetChannelsReq,
        QVcaUdpUpdateChannelConfigReq,
        QVcaUdpGetChannelConfigRes>(data, size);
}
