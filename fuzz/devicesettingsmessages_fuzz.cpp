// The binary, XML and JSON readers of the device-settings family's records.

#include "devicesettings/qdevicesettingsmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QDeviceSettingsItem, QDeviceSettingsTypeData, QDeviceSettingsChangedData,
        QDeviceSettingsChannelData, QDeviceSettingsGeneralData, QDeviceSettingsSetDataReq, QDeviceSettingsSetDataRes,
        QDeviceSettingsGetReq, QDeviceSettingsGetRes>(data, size);
}
