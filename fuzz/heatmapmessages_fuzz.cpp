// The heatmap family's records from arbitrary bytes in the three encodings: whatever a reader
// accepts writes a form that reads back to the same record.

#include "heatmap/qheatmapmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QHeatmapData, QHeatmapQueryResult, QHeatmapQueryReq, QHeatmapQueryRes, QHeatmapDeviceReadReq,
        QHeatmapDeviceReadRes, QHeatmapGetSnapshotPathRes, QHeatmapSetSnapshotPathReq>(data, size);
}
