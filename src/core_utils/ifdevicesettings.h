#pragma once

#include "ifobjectproxy.h"
#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// The settings entry of one channel of a device. A linked camera of the same device is stored with
// the device identifier "kols", so that the entry stays valid under another device identifier.
struct QDeviceSettingsChannelData
{
    QString description;
    QString camera; // channel name of the camera linked for viewing; empty for none
    QString layout;
    QStringList layoutsForMontior; // per monitor, in monitor order; the name is spelled so on the wire
    QList<qint64> persons;

    Q_DECLARE_RECORD(QDeviceSettingsChannelData)
    template <class V> void fields(V& v)
    {
        v("description", description), v("camera", camera), v("layout", layout);
        v("layoutsForMontior", layoutsForMontior), v("persons", persons);
    }
};

Q_DECLARE_MSG(DeviceSettingsForChannel, "{7AD5929C-2474-42F7-BBF2-98B664058657}", QDeviceSettingsChannelData)

// Registers "DeviceSettingsForChannel" in the message registry.
void registerDeviceSettingsForChannel(IfIoManager* manager);

// The settings object of a device, registered as QConfigItemInfo("settings", device).name(). Channel
// entries are kept under "<type>.<number>".
class IfDeviceSettings : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{3E75E27F-8133-4BBA-9FAD-CF344D1A10C9}")

    // Stores the message as the channel's entry of the message's type.
    virtual void setChannelData(const QString& type, int number, IfMsg* message) = 0;
    // The channel's entry of the given message type with one reference; false when there is none
    // and none can be made. *out must be null.
    virtual bool channelData(const QString& type, int number, const QGuid& iid, void** out) = 0;

    template <class I> bool channelData(const QString& type, int number, I** out)
    {
        return channelData(type, number, I::IID, reinterpret_cast<void**>(out));
    }
};
