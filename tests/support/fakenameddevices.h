#pragma once

#include "fakedevicemanager.h"
#include "channels/qchannelinfo.h"

// The device register that also names channels by their object names, as the runtime objects ask.
class FakeNamedDevices : public FakeDeviceManager
{
public:
    using FakeDeviceManager::channelName;
    QString channelName(const QString& objectName) const override
    {
        const QChannelInfo info(objectName);
        return info.isValid() ? channelName(info.device, info.type, info.number) : QString();
    }
    // Gives the channel a name in its device's schema; the device is made when missing.
    void nameChannel(const QString& device, const QString& type, int number, const QString& name)
    {
        IfDeviceInfo* created = nullptr;
        if (!this->device(device, &created) || !created)
            return;
        created->release();
        if (const QIfPtr<FakeDevice> found = find(device))
            found->setChannelName(type, number, name);
    }
};
