#include "qmodbusmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("modbus_messages")

Q_DEFINE_RECORD(QModbusAddressRange)
Q_DEFINE_RECORD(QModbusAddressTable)
Q_DEFINE_RECORD(QModbusHwModel)
Q_DEFINE_RECORD(QModbusTcpConfig)
Q_DEFINE_RECORD(QModbusRtuConfig)
Q_DEFINE_RECORD(QModbusGetHwModelsReq)
Q_DEFINE_RECORD(QModbusGetHwModelsRes)
Q_DEFINE_RECORD(QModbusTcpAddConfigReq)
Q_DEFINE_RECORD(QModbusRtuAddConfigReq)
Q_DEFINE_RECORD(QModbusAddConfigRes)
Q_DEFINE_RECORD(QModbusTcpSetConfigReq)
Q_DEFINE_RECORD(QModbusRtuSetConfigReq)
Q_DEFINE_RECORD(QModbusSetConfigRes)
Q_DEFINE_RECORD(QModbusGetConfigReq)
Q_DEFINE_RECORD(QModbusGetConfigRes)

Q_DEFINE_CMD(ModbusGetHwModels, 0)
Q_DEFINE_CMD(ModbusTcpAddConfig, 1)
Q_DEFINE_CMD(ModbusRtuAddConfig, 1)
Q_DEFINE_CMD(ModbusTcpSetConfig, 1)
Q_DEFINE_CMD(ModbusRtuSetConfig, 1)
Q_DEFINE_CMD(ModbusGetConfig, 0)

void registerModbusMessages(IfIoManager* manager)
{
    qRegisterMessages<QModbusGetHwModels, QModbusTcpAddConfig, QModbusRtuAddConfig, QModbusTcpSetConfig,
        QModbusRtuSetConfig, QModbusGetConfig>(manager);
}
