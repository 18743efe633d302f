// The alarm family's records, all 22 types' requests, responses and data with the nested records,
// from arbitrary bytes in the three encodings: whatever a reader accepts writes a form that reads
// back to the same record.

#include "dvralarms/qdvralarmmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDvrAlarmCause, QDvrAlarmAction, QDvrAlarmData, QDvrAlarmConfiguration,
        QDvrAlarmStatusName, QDvrAlarmActionCheckReq, QDvrAlarmActionCheckRes, QDvrAlarmBrowseReq,
        QDvrAlarmBrowseRes, QDvrAlarmCommentReq, QDvrAlarmCommentRes, QDvrAlarmGetActionReq,
        QDvrAlarmGetActionRes, QDvrAlarmGetConfigListReq, QDvrAlarmGetConfigListRes,
        QDvrAlarmGetSchedulerActionReq, QDvrAlarmGetSchedulerActionRes, QDvrAlarmGetSnapshotPathReq,
        QDvrAlarmGetSnapshotPathRes, QDvrAlarmGetSoundReq, QDvrAlarmGetSoundRes, QDvrAlarmGetStatusNamesReq,
        QDvrAlarmGetStatusNamesRes, QDvrAlarmHandleReq, QDvrAlarmHandleRes, QDvrAlarmInvokeReq,
        QDvrAlarmInvokeRes, QDvrAlarmModifiedBrowseReq, QDvrAlarmModifiedBrowseRes, QDvrAlarmRemoveReq,
        QDvrAlarmRemoveRes, QDvrAlarmSetActionReq, QDvrAlarmSetActionRes, QDvrAlarmSetReq, QDvrAlarmSetRes,
        QDvrAlarmSetSchedulerActionReq, QDvrAlarmSetSchedulerActionRes, QDvrAlarmSetSnapshotPathReq,
        QDvrAlarmSetSnapshotPathRes, QDvrAlarmSetStatusNamesReq, QDvrAlarmSetStatusNamesRes,
        QDvrAlarmStartHandleReq, QDvrAlarmStartHandleRes, QDvrAlarmsGetUnhandledListReq,
        QDvrAlarmsGetUnhandledListRes, QDvrAlarmListChangedData, QDvrAlarmUnhandledListChangedData>(
        data, size);
}
