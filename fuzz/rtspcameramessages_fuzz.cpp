// The binary, XML and JSON readers of the RTSP camera family's records.

#include "recordfuzz.h"
#include "rtspcamera/qrtspcameramessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QRtspStreamConfig, QRtspCameraConfig, QRtspAddCameraReq, QRtspAddCameraRes,
        QRtspGetConfigReq, QRtspGetConfigRes, QRtspSetConfigReq, QRtspSetConfigRes>(data, size);
}
