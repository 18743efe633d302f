// The binary, XML and JSON readers of the hardware-manager records.

#include "hardware/qhardwaremessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QHardwareListData,
        QHardwareStateNotifyData,
        QHardwareCategoryListRes,
        QHardwareTypeListRes,
        QHardwareDeviceListRes,
        QHardwareStateListReq,
        QHardwareStateListRes,
        QHardwareRemoveReq,
        QHardwareDiscoveryStartReq,
        QHardwareDiscoveryDataRes,
        QHardwareChannelListRes,
        QHardwareConnectChannelReq,
        QHardwareGetConnectedChannelReq,
        QHardwareGetConnectedChannelRes,
        QHardwareConnectReq,
        QHardwareSetChannelNameReq,
        QHardwareGetDeviceRes,
        QHardwareSetVirtualOutputCountReq,
        QHardwareDiscoveryCancelReq>(data, size);
}
