// The binary, XML and JSON readers of the alarm-system and Bolid records.

#include "alarmsystem/qalarmsystemmessages.h"
#include "bolid/qbolidmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QAlarmSystemZoneNotifyData,
        QAlarmSystemSensorNotifyData,
        QAlarmSystemSensorPropertyNotifyData,
        QAlarmSystemArmZoneReq,
        QAlarmSystemClearAlarmReq,
        QAlarmSystemSetSchedulerSensorEventReq,
        QAlarmSystemGetSchedulerSensorEventRes,
        QAlarmSystemSetSensorTemperatureEventReq,
        QAlarmSystemGetSensorTemperatureEventRes,
        QAlarmSystemSetSchedulerZoneEventReq,
        QAlarmSystemGetSchedulerZoneEventRes,
        QAlarmSystemSchedulerSetZoneActionReq,
        QAlarmSystemSchedulerGetZoneActionRes,
        QAlarmSystemSchedulerSetSensorActionReq,
        QAlarmSystemSchedulerGetSensorActionRes,
        QBolidActionItem,
        QBolidConfiguration,
        QBolidGetConfigurationResponse,
        QBolidSetConfigurationRequest,
        QBolidGetMessagesListResponse,
        QBolidGetActionItemResponse,
        QBolidSetActionItemRequest,
        QBolidSetSchedulerEventReq,
        QBolidGetSchedulerEventReq,
        QBolidGetSchedulerEventRes>(data, size);
}
