// The binary, XML and JSON readers of the larger serial-port and door records.

#include "door/qdoormessages.h"
#include "serial/qserialmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QSerialPortStatus,
        QSerialGetPortsRes,
        QSerialGetTypesRes,
        QSerialGetStatusRes,
        QSerialSetConfigReq,
        QSerialWriteDataReq,
        QSerialSetCaptureReq,
        QSerialGetCaptureRes,
        QSerialGetCaptureBufferRes,
        QSerialSetPortWriteReq,
        QSerialGetPortWriteRes,
        QSerialSetPortReadReq,
        QSerialGetPortReadRes,
        QSerialTeleSnifferAddPortReq,
        QSerialTeleSnifferGetListRes,
        QSerialVirtualFileAddPortReq,
        QSerialVirtualDirSetConfigReq,
        QSerialTcpAddPortReq,
        QSerialAddFuelPosClientReq,
        QSerialUdpGetConfigRes,
        QSerialTeleSnifferRebootReq,
        QDoorEvent,
        QDoorEventNotifyData,
        QDoorChangedData,
        QDoorControlSetConfigReq,
        QDoorSetModeReq,
        QDoorEventQueryReq,
        QDoorEventQueryRes,
        QDoorGetAccessControllersRes,
        QDoorSetACAddressReq,
        QDoorSetSchedulerEventReq,
        QDoorGetSchedulerEventRes,
        QDoorSetSchedulerActionReq,
        QDoorGetSchedulerActionRes,
        QDoorGetShortInfoRes,
        QDoorGetShortInfoReq>(data, size);
}
