#pragma once

#include "fakechannelproxy.h"
#include "ifdevicesettings.h"

#include <QtCore/QMap>

// A device settings object in memory: one message per channel entry ("<type>.<number>").
class FakeDeviceSettings : public FakeChannelProxy<IfDeviceSettings, IfObjectProxyService>
{
public:
    static QIfPtr<FakeDeviceSettings> create();

    void setChannelData(const QString& type, int number, IfMsg* message) override;
    bool channelData(const QString& type, int number, const QGuid& iid, void** out) override;
    using IfDeviceSettings::channelData;

    // The stored entry's message, or null.
    QIfPtr<IfMsg> entry(const QString& type, int number) const;
    int setCount() const;

private:
    FakeDeviceSettings() = default;
    static QString key(const QString& type, int number);

    QMap<QString, QIfPtr<IfMsg>> m_entries;
    int m_setCount = 0;
};
