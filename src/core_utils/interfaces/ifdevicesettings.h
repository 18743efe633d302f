#pragma once

#include "devicesettings/qdevicesettingsmessages.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

// The settings object of a device, registered as QConfigItemInfo("settings", device).name(): the
// additional information of the device and its channels as typed values (messages), one per message
// type in each entry. Entries are "settings" (or another word) for the device, a channel type for all
// channels of that type, and "<type>.<number>" for one channel. Reads come from a cache and may be
// made from any thread.
class IfDeviceSettings : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{3E75E27F-8133-4BBA-9FAD-CF344D1A10C9}")

    // Asks the device to store the message in the entry as the value of the message's own type. The
    // outcome shows as the change notification that follows.
    virtual void setData(const QString& id, IfMsg* message) = 0;
    // The entry's value of that type with one reference, or a new default one; a channel id without
    // an entry of its own reads the entry of its channel type. False only when the type cannot be
    // made. *out must be null.
    virtual bool data(const QString& id, const QGuid& iid, void** out) = 0;
    // setData and data for the entry "<type>.<number>".
    virtual void setChannelData(const QString& type, int number, IfMsg* message) = 0;
    virtual bool channelData(const QString& type, int number, const QGuid& iid, void** out) = 0;

    template <class I> bool data(const QString& id, I** out)
    {
        return data(id, I::IID, reinterpret_cast<void**>(out));
    }
    template <class I> bool channelData(const QString& type, int number, I** out)
    {
        return channelData(type, number, I::IID, reinterpret_cast<void**>(out));
    }
};
