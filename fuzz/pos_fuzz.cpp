// The binary, XML and JSON readers of the larger point-of-sale records.

#include "pos/qposmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QPosEventNotifyData,
        QPosOverlayData,
        QPosConfigResponse,
        QPosEventQueryRequest,
        QPosEventQueryResponse,
        QPosCashiersQueryResponse,
        QPosGetNextEventsRes,
        QPosSetRequest,
        QPosGetListResponse,
        QPosSetCamOverlayRequest,
        QPosParseBufferRequest,
        QPosParseBufferResponse,
        QPosAddProtocolResponse,
        QPosGetProtocolListResponse,
        QPosGetColumnNamesResponse,
        QSetPosSchedulerEventRequest,
        QGetPosSchedulerEventResponse,
        QAddPosImageRequest,
        QGetPosImageListResponse,
        QPackageScanReq,
        QPosMetaData>(data, size);
}
