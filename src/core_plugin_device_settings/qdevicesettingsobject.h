#pragma once

#include "devicesettings/qdevicesettingsmessages.h"
#include "ifmsg.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfObjectProxyService;
class IfUnknownObject;
class QObjectProxyObserver;

// Whether user may see the entry id of device: "<type>" asks for the right of the whole type (-1),
// "<type>.<number>" for that channel (a number that is no number as 0); other ids never.
bool qDeviceSettingsEntryVisible(IfUnknownObject* user, const QString& device, const QString& id);

// Lets a change notification reach a receiver with rights only when it may see the changed entry.
class QDeviceSettingsFilter : public QRefCounted<IfMsgFilter>
{
public:
    explicit QDeviceSettingsFilter(const QString& deviceId)
        : m_deviceId(deviceId)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override;
    bool filter(IfUnknownObject* receiver, void* context, IfMsg* message, IfMsg** out) override;

private:
    const QString m_deviceId;
};

// The stored entries of one device: bound to the device's settings object as its provider from
// construction to destruction, answers "DeviceSettingsGet" and "DeviceSettingsSetData" on
// "mainThread", writes every change to its settings group at once and announces it with
// "DeviceSettingsChangedMsg".
class QDeviceSettingsObject
{
public:
    // settings may be null: the entries are then kept in memory only.
    QDeviceSettingsObject(IfApp* app, IfSettings* settings, const QString& deviceId);
    ~QDeviceSettingsObject();
    QDeviceSettingsObject(const QDeviceSettingsObject&) = delete;
    QDeviceSettingsObject& operator=(const QDeviceSettingsObject&) = delete;

    QString deviceId() const { return m_deviceId; }
    bool isBound() const;

private:
    void loadSettings();
    // Whether the file took the entries.
    bool saveSettings();
    void postChanged(const QString& id, const QDeviceSettingsItem& item);
    bool isValueType(const QByteArray& uuid) const;

    void get(int, IfDeviceSettingsGet* cmd);
    void setData(int, IfDeviceSettingsSetData* cmd);

    IfApp* const m_app;
    const QString m_deviceId;
    QIfPtr<IfSettings> m_settings;
    QIfPtr<QDeviceSettingsFilter> m_filter;
    QIfPtr<IfObjectProxyService> m_service;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QHash<QString, QHash<QByteArray, QDeviceSettingsItem>> m_entries;
};
