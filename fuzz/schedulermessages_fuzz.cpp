// The binary, XML and JSON readers of every record of the scheduler family. The family has more
// records than one byte can pick with its encoding, so the first input byte picks the encoding (its
// value modulo 3) and the second the record; the rest is the input.

#include "recordfuzz.h"
#include "scheduler/qschedulermessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// clang-format off
const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QSchedulerTaskInfo>,
    RecordFuzz::kReaders<QSchedulerEventParam>,
    RecordFuzz::kReaders<QSchedulerTasksReq>,
    RecordFuzz::kReaders<QSchedulerTasksRes>,
    RecordFuzz::kReaders<QSchedulerFactoryListReq>,
    RecordFuzz::kReaders<QSchedulerFactoryListRes>,
    RecordFuzz::kReaders<QSchedulerSetTaskItemReq>,
    RecordFuzz::kReaders<QSchedulerSetTaskItemRes>,
    RecordFuzz::kReaders<QSchedulerDelTaskItemReq>,
    RecordFuzz::kReaders<QSchedulerDelTaskItemRes>,
    RecordFuzz::kReaders<QSchedulerGetTaskItemReq>,
    RecordFuzz::kReaders<QSchedulerGetTaskItemRes>,
    RecordFuzz::kReaders<QSchedulerTestTaskItemReq>,
    RecordFuzz::kReaders<QSchedulerTestTaskItemRes>,
    RecordFuzz::kReaders<QSchedulerAddEventReq>,
    RecordFuzz::kReaders<QSchedulerAddEventRes>,
    RecordFuzz::kReaders<QSchedulerDelEventReq>,
    RecordFuzz::kReaders<QSchedulerDelEventRes>,
    RecordFuzz::kReaders<QSchedulerAddConditionReq>,
    RecordFuzz::kReaders<QSchedulerAddConditionRes>,
    RecordFuzz::kReaders<QSchedulerDelConditionReq>,
    RecordFuzz::kReaders<QSchedulerDelConditionRes>,
    RecordFuzz::kReaders<QSchedulerAddActionReq>,
    RecordFuzz::kReaders<QSchedulerAddActionRes>,
    RecordFuzz::kReaders<QSchedulerDelActionReq>,
    RecordFuzz::kReaders<QSchedulerDelActionRes>,
    RecordFuzz::kReaders<QSchedulerSetOutputEventReq>,
    RecordFuzz::kReaders<QSchedulerSetOutputEventRes>,
    RecordFuzz::kReaders<QSchedulerGetOutputEventReq>,
    RecordFuzz::kReaders<QSchedulerGetOutputEventRes>,
    RecordFuzz::kReaders<QSchedulerSetOutputActionReq>,
    RecordFuzz::kReaders<QSchedulerSetOutputActionRes>,
    RecordFuzz::kReaders<QSchedulerGetOutputActionReq>,
    RecordFuzz::kReaders<QSchedulerGetOutputActionRes>,
    RecordFuzz::kReaders<QSchedulerSetInputEventReq>,
    RecordFuzz::kReaders<QSchedulerSetInputEventRes>,
    RecordFuzz::kReaders<QSchedulerGetInputEventReq>,
    RecordFuzz::kReaders<QSchedulerGetInputEventRes>,
    RecordFuzz::kReaders<QSchedulerSetVideoMotionEventReq>,
    RecordFuzz::kReaders<QSchedulerSetVideoMotionEventRes>,
    RecordFuzz::kReaders<QSchedulerGetVideoMotionEventReq>,
    RecordFuzz::kReaders<QSchedulerGetVideoMotionEventRes>,
    RecordFuzz::kReaders<QSchedulerSetVideoNoSignalEventReq>,
    RecordFuzz::kReaders<QSchedulerSetVideoNoSignalEventRes>,
    RecordFuzz::kReaders<QSchedulerGetVideoNoSignalEventReq>,
    RecordFuzz::kReaders<QSchedulerGetVideoNoSignalEventRes>,
    RecordFuzz::kReaders<QSchedulerSetTaskDatesReq>,
    RecordFuzz::kReaders<QSchedulerSetTaskDatesRes>,
    RecordFuzz::kReaders<QSchedulerGetTaskDatesReq>,
    RecordFuzz::kReaders<QSchedulerGetTaskDatesRes>,
    RecordFuzz::kReaders<QSchedulerSetTimeTableReq>,
    RecordFuzz::kReaders<QSchedulerSetTimeTableRes>,
    RecordFuzz::kReaders<QSchedulerGetTimeTableReq>,
    RecordFuzz::kReaders<QSchedulerGetTimeTableRes>,
    RecordFuzz::kReaders<QSchedulerSetTimeEventReq>,
    RecordFuzz::kReaders<QSchedulerSetTimeEventRes>,
    RecordFuzz::kReaders<QSchedulerGetTimeEventReq>,
    RecordFuzz::kReaders<QSchedulerGetTimeEventRes>,
    RecordFuzz::kReaders<QSchedulerSetPtzPresetsReq>,
    RecordFuzz::kReaders<QSchedulerSetPtzPresetsRes>,
    RecordFuzz::kReaders<QSchedulerGetPtzPresetsReq>,
    RecordFuzz::kReaders<QSchedulerGetPtzPresetsRes>,
    RecordFuzz::kReaders<QSchedulerSetPtzPresetReq>,
    RecordFuzz::kReaders<QSchedulerSetPtzPresetRes>,
    RecordFuzz::kReaders<QSchedulerGetPtzPresetReq>,
    RecordFuzz::kReaders<QSchedulerGetPtzPresetRes>,
    RecordFuzz::kReaders<QSchedulerSetNoDeviceEventReq>,
    RecordFuzz::kReaders<QSchedulerSetNoDeviceEventRes>,
    RecordFuzz::kReaders<QSchedulerGetNoDeviceEventReq>,
    RecordFuzz::kReaders<QSchedulerGetNoDeviceEventRes>,
    RecordFuzz::kReaders<QSchedulerSetStartProgramReq>,
    RecordFuzz::kReaders<QSchedulerSetStartProgramRes>,
    RecordFuzz::kReaders<QSchedulerGetStartProgramReq>,
    RecordFuzz::kReaders<QSchedulerGetStartProgramRes>,
    RecordFuzz::kReaders<QSchedulerSetLayoutActionReq>,
    RecordFuzz::kReaders<QSchedulerSetLayoutActionRes>,
    RecordFuzz::kReaders<QSchedulerGetLayoutActionReq>,
    RecordFuzz::kReaders<QSchedulerGetLayoutActionRes>,
    RecordFuzz::kReaders<QSchedulerSetCameraActionReq>,
    RecordFuzz::kReaders<QSchedulerSetCameraActionRes>,
    RecordFuzz::kReaders<QSchedulerGetCameraActionReq>,
    RecordFuzz::kReaders<QSchedulerGetCameraActionRes>,
    RecordFuzz::kReaders<QSchedulerSetMessageActionReq>,
    RecordFuzz::kReaders<QSchedulerSetMessageActionRes>,
    RecordFuzz::kReaders<QSchedulerGetMessageActionReq>,
    RecordFuzz::kReaders<QSchedulerGetMessageActionRes>,
    RecordFuzz::kReaders<QSchedulerSetAudioActionReq>,
    RecordFuzz::kReaders<QSchedulerSetAudioActionRes>,
    RecordFuzz::kReaders<QSchedulerGetAudioActionReq>,
    RecordFuzz::kReaders<QSchedulerGetAudioActionRes>,
    RecordFuzz::kReaders<QSchedulerSetPlaySoundActionReq>,
    RecordFuzz::kReaders<QSchedulerSetPlaySoundActionRes>,
    RecordFuzz::kReaders<QSchedulerGetPlaySoundActionReq>,
    RecordFuzz::kReaders<QSchedulerGetPlaySoundActionRes>,
    RecordFuzz::kReaders<QSchedulerSetBackChannelActionReq>,
    RecordFuzz::kReaders<QSchedulerSetBackChannelActionRes>,
    RecordFuzz::kReaders<QSchedulerGetBackChannelActionReq>,
    RecordFuzz::kReaders<QSchedulerGetBackChannelActionRes>,
    RecordFuzz::kReaders<QKolsSetServerManagerNewEventReq>,
    RecordFuzz::kReaders<QKolsSetServerManagerNewEventRes>,
    RecordFuzz::kReaders<QKolsGetServerManagerNewEventReq>,
    RecordFuzz::kReaders<QKolsGetServerManagerNewEventRes>,
    RecordFuzz::kReaders<QKolsSetKolsServerManagerSendReportReq>,
    RecordFuzz::kReaders<QKolsSetKolsServerManagerSendReportRes>,
    RecordFuzz::kReaders<QKolsGetKolsServerManagerSendReportReq>,
    RecordFuzz::kReaders<QKolsGetKolsServerManagerSendReportRes>,
};
// clang-format on

constexpr size_t kRecordCount = sizeof(kTable) / sizeof(kTable[0]);

void quiet(const char*, const char*, int) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    const QByteArray input(reinterpret_cast<const char*>(data) + 2, int(size - 2));
    kTable[data[1] % kRecordCount][data[0] % 3](input);
    return 0;
}
