#include "qdevicesettingsmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("device_settings_messages")

Q_DEFINE_RECORD(QDeviceSettingsItem)
Q_DEFINE_RECORD(QDeviceSettingsTypeData)
Q_DEFINE_RECORD(QDeviceSettingsChangedData)
Q_DEFINE_RECORD(QDeviceSettingsChannelData)
Q_DEFINE_RECORD(QDeviceSettingsGeneralData)
Q_DEFINE_RECORD(QDeviceSettingsSetDataReq)
Q_DEFINE_RECORD(QDeviceSettingsSetDataRes)
Q_DEFINE_RECORD(QDeviceSettingsGetReq)
Q_DEFINE_RECORD(QDeviceSettingsGetRes)

Q_DEFINE_MSG(DeviceSettingsChangedMsg)
Q_DEFINE_MSG(DeviceSettingsForChannel)
Q_DEFINE_MSG(DeviceSettingsGeneral)
Q_DEFINE_CMD(DeviceSettingsSetData, 0)
Q_DEFINE_CMD(DeviceSettingsGet, 0)

void registerDeviceSettingsMessages(IfIoManager* manager)
{
    qRegisterMessages<QDeviceSettingsChangedMsg, QDeviceSettingsForChannel, QDeviceSettingsGeneral,
        QDeviceSettingsSetData, QDeviceSettingsGet>(manager);
}
