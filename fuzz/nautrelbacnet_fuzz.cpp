// The binary, XML and JSON readers of the navigation-data and BACnet records.

#include "bacnet/qbacnetmessages.h"
#include "nautrel/qnautrelmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QNautrelNavigationData,
        QNautrelNavigationGetConfigReq,
        QNautrelNavigationGetConfigRes,
        QNautrelNavigationSetConfigReq,
        QBacnetDeviceInfo,
        QBacnetDeviceConfig,
        QBacnetDiscoverDevicesRes,
        QBacnetGetDeviceListRes,
        QBacnetDeviceSetReq,
        QBacnetDeviceDelReq,
        QBacnetDeviceGetRes,
        QBacnetGetSupportedTypesRes,
        QBacnetDeviceGetReq>(data, size);
}
