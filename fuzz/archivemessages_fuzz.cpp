// The binary, XML and JSON readers of the local-archive family's records.

#include "archive/qarchivemessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QArchiveChannelInfo, QArchiveRecordInfo, QArchiveChannelListChanged, QArchiveRecordData,
        QArchiveAddChannelReq, QArchiveAddChannelRes, QArchiveDelChannelReq, QArchiveDelChannelRes,
        QArchiveGetChannelReq, QArchiveGetChannelRes, QArchiveGetChannelListReq, QArchiveGetChannelListRes,
        QArchiveGetStatusReq, QArchiveGetStatusRes, QArchiveGetConfigReq, QArchiveGetConfigRes, QArchiveOpenReq,
        QArchiveOpenRes, QArchiveCancelOperationReq, QArchiveCancelOperationRes, QArchiveAddPathReq,
        QArchiveAddPathRes, QArchiveDelPathReq, QArchiveDelPathRes, QArchiveSetPathSizeReq, QArchiveSetPathSizeRes,
        QArchiveCheckReq, QArchiveCheckRes, QSetSchedulerArchiveRecordActionReq, QSetSchedulerArchiveRecordActionRes,
        QGetSchedulerArchiveRecordActionReq, QGetSchedulerArchiveRecordActionRes, QArchiveRecordStartReq,
        QArchiveRecordStartRes>(data, size);
}
