// The binary, XML and JSON readers of the Advantech, Hikvision and Modbus records.

#include "advantech/qadvantechmessages.h"
#include "hikvision/qhikvisionmessages.h"
#include "modbus/qmodbusmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QAdvantechAdamNetwork, QAdvantechAdamAddReq, QAdvantechAdamGetConfigReq,
        QAdvantechAdamGetConfigRes, QAdvantechAdamChangeConfigReq, QHikvisionIoGetConfigReq,
        QHikvisionIoGetConfigRes, QHikvisionIoChangeConfigReq, QModbusAddressRange, QModbusAddressTable,
        QModbusHwModel, QModbusTcpConfig, QModbusRtuConfig, QModbusGetHwModelsRes, QModbusTcpAddConfigReq,
        QModbusRtuAddConfigReq, QModbusTcpSetConfigReq, QModbusRtuSetConfigReq, QModbusGetConfigReq,
        QModbusGetConfigRes>(data, size);
}
