// The GUI remote-control family's records from arbitrary bytes in the three encodings: whatever a
// reader accepts writes a form that reads back to the same record.

#include "gui/qguimessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QGuiGetLayoutListReq, QGuiGetLayoutListRes, QGuiSetLayoutReq, QGuiSetLayoutByNameReq,
        QGuiSetLayoutExReq, QGuiGetTabListRes, QGuiSetCurrentTabReq, QGuiSetWindowStateReq, QGuiGetWindowStateRes,
        QGuiResizeWindowReq, QGuiSetAutoShowPanelsReq, QGuiGetCameraListRes, QGuiArchiveSeekReq,
        QGuiArchiveSeekDateReq, QGuiArchivePlayReq, QGuiArchiveStopReq, QGuiLayoutListChanged>(data, size);
}
