#include "ifdevicesettings.h"

#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("device_settings_messages")

Q_DEFINE_RECORD(QDeviceSettingsChannelData)

Q_DEFINE_MSG(DeviceSettingsForChannel)

void registerDeviceSettingsForChannel(IfIoManager* manager)
{
    qRegisterMessages<QDeviceSettingsForChannel>(manager);
}
