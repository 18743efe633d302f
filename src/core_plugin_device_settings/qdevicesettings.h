#pragma once

#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectproxyservice.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <QtCore/QHash>

class IfApp;

// The settings object of one device ("settings..<device>"), made by the registry's factory under
// "settings" on the first lookup. The device's QDeviceSettingsObject binds to it as its provider. It
// keeps a cache of the typed values per entry: one "DeviceSettingsGet" fills it whenever a provider
// binds, every "DeviceSettingsChangedMsg" keeps it current before the subscribers hear of it, reads
// come from it (from any thread), changes go out as "DeviceSettingsSetData".
class QDeviceSettings final
    : public QObjectProxyCounted<QObjectProxyBase<IfDeviceSettings, IfObjectProxyService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfDeviceSettings, IfObjectProxyService>>;

public:
    QDeviceSettings(IfApp* app, const QString& name);
    ~QDeviceSettings() override;

    void setData(const QString& id, IfMsg* message) override;
    bool data(const QString& id, const QGuid& iid, void** out) override;
    void setChannelData(const QString& type, int number, IfMsg* message) override;
    bool channelData(const QString& type, int number, const QGuid& iid, void** out) override;
    using IfDeviceSettings::channelData;
    using IfDeviceSettings::data;

    // Asking the object for its state reads every entry afresh.
    void initState() override { requestAll(); }

private:
    void onConnected() override;
    bool interceptPost(IfMsg* message) override;

    void requestAll();
    void getFinished();
    // With the lock held.
    void store(const QString& id, const QDeviceSettingsItem& item);
    void dropBelow(const QString& id, const QGuid& type);
    QIfPtr<IfMsg> createMessage(const QGuid& iid) const;

    IfApp* const m_app;
    IfCmd* m_getCmd = nullptr; // the Get in flight, one reference
    QCoreCallback m_callback;
    QCoreTask m_task;
    QHash<QString, QHash<QGuid, IfMsg*>> m_cache; // one reference per message
};
