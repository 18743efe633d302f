#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifdevicesettings.h"

#include <QtCore/QMap>

class IfIoManager;

// A device settings object in memory: one message per entry and type, stored at once (no device
// object behind it). Reads follow the real object: a channel without an entry of its own reads its
// channel type's entry, and a missing value is a new default message from the registry (false
// without a registry or for an unknown type).
class FakeDeviceSettings : public FakeChannelProxy<IfDeviceSettings, IfObjectProxyService>
{
public:
    static QIfPtr<FakeDeviceSettings> create(IfIoManager* messages = nullptr);

    void setData(const QString& id, IfMsg* message) override;
    bool data(const QString& id, const QGuid& iid, void** out) override;
    void setChannelData(const QString& type, int number, IfMsg* message) override;
    bool channelData(const QString& type, int number, const QGuid& iid, void** out) override;
    using IfDeviceSettings::channelData;
    using IfDeviceSettings::data;

    // A stored message of the entry (tests store one type per entry), or null.
    QIfPtr<IfMsg> entry(const QString& type, int number) const;
    QIfPtr<IfMsg> entry(const QString& id) const;
    int setCount() const;

private:
    explicit FakeDeviceSettings(IfIoManager* messages)
        : m_messages(messages)
    {
    }
    static QString key(const QString& type, int number);

    IfIoManager* const m_messages;
    QMap<QString, QMap<QGuid, QIfPtr<IfMsg>>> m_entries;
    int m_setCount = 0;
};
