// The motion-search family's records from arbitrary bytes in the three encodings: whatever a reader
// accepts writes a form that reads back to the same record.

#include "motionsearch/qmotionsearchmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QMotionSearchStartReq, QMotionSearchStartRes, QMotionSearchCancelReq,
        QMotionSearchGetStateReq, QMotionSearchGetStateRes, QMotionSearchResult, QMotionSearchAddMetaChannelReq,
        QMotionSearchGetMetaChannelsRes, QMotionSearchMetaData>(data, size);
}
