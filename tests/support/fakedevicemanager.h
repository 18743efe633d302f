#pragma once

#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QPair>

#include <functional>
#include <map>
#include <mutex>

class FakeDeviceManager;

// A device whose schema is a small XML text (its name attribute names the device, as the real
// device's document does):
//   <device name="...">
//     <config object="object.vca"/>
//     <channel type="video" number="0" views="ViewA,ViewB"/>
//     <child name="cam1"> ...the same elements for the sub-device... </child>
//   </device>
// Loading replaces the configuration objects, channels and children; a managed device gets its
// children from its manager, a detached one makes detached children. Every change fires the notifier
// on the changing thread (sender the device; 0x10 for a new schema, 1 for the online flag).
class FakeDevice : public QRefCounted<IfDeviceInfo>
{
public:
    FakeDevice(FakeDeviceManager* manager, const QString& id);
    ~FakeDevice() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    IfNotify* notifier() override { return &m_notify; }
    QString id() const override { return m_id; }
    void setOnline(bool online) override;
    bool isOnline() const override;
    void setAlias(const QString& alias) override;
    QString alias() const override;
    QStringList children() const override;
    bool child(const QString& childId, IfDeviceInfo** out) override;
    void removeChild(const QString& childId) override;
    QBitArray mask(const QString& type, int streamKinds = 1, int archiveIndex = -1) const override;
    QStringList itemConfigViews(const QString& type, int item) const override;
    void setItemConfigViews(const QString& type, int item, const QStringList& views) override;
    QString configItemObject(const QString& object) const override;
    QString channelObject(const QString& type, int item, int archiveIndex = -1) const override;
    QStringList allObjects(bool withChildren) const override;
    bool loadSchema(const QString& schema) override;
    QString schema() const override;

    void setName(const QString& name) override;
    QString name() const override;
    void setChannelName(const QString& type, int number, const QString& name);
    QString channelName(const QString& type, int number) const;
    QString itemName(const QString& type, int number) const override { return channelName(type, number); }
    // How often the online flag went from false to true.
    int onlineCount() const;

    // What a schema describes of one device; children by name.
    struct Description
    {
        QStringList configs;
        QMap<QString, QBitArray> masks;
        QMap<QPair<QString, int>, QStringList> views;
        QMap<QString, Description> children;
    };

private:
    void apply(const Description& description, const QString& schema);

    FakeDeviceManager* const m_manager;
    const QString m_id;
    mutable std::recursive_mutex m_mutex;
    bool m_online = false;
    int m_onlineCount = 0;
    QString m_alias;
    QString m_name;
    QString m_schema;
    Description m_description;
    QMap<QPair<QString, int>, QString> m_channelNames;
    std::map<QString, QIfPtr<FakeDevice>> m_children;
    QNotify m_notify;
};

// The engine's device register, with the address helpers the device mirrors use.
class FakeDeviceManager : public IfDeviceManager
{
public:
    using SchemaFilter
        = std::function<QString(const QString& deviceId, const QString& schema, IfUnknownObject* user)>;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool createDetachedDevice(const QString& deviceId, IfDeviceInfo** out) override;
    bool device(const QString& deviceId, IfDeviceInfo** out) override;
    void removeDevice(const QString& deviceId) override;
    QString deviceText(const QString& deviceId) const override;
    QString channelName(const QString& deviceId, const QString& type, int number) const override;
    QChannelInfo channelInfo(const QString& name) const override;
    QString objectForDevice(const QString& name, const QString& newDevice) const override;
    QString schemaForUser(const QString& deviceId, const QString& schema, IfUnknownObject* user) override;
    // The fake builds no object trees: false, the element untouched.
    bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options) override;

    // The registry's own notifier: a device's online change is told there too (flag 1), as the
    // real registry tells its subscribers.
    IfNotify* notifier() override { return &m_notify; }
    // The online devices, in identifier order.
    QStringList enabledDevices() const override;
    void deviceOnlineChanged(IfDeviceInfo* device) { m_notify.notify(device, 1); }
    // The registry's report of a device's other changes, which the real one gives a while after
    // them, once per burst (a loaded document: 0x110, its data and the load); the test tells when.
    void reportChanges(IfDeviceInfo* device, int flags) { m_notify.notify(device, flags); }

    // The kept device, null when unknown; creates nothing.
    QIfPtr<FakeDevice> find(const QString& deviceId) const;
    bool contains(const QString& deviceId) const;
    QStringList deviceIds() const;
    QStringList removed() const;
    // Without a filter every user sees the whole schema.
    void setSchemaFilter(SchemaFilter filter);

private:
    mutable std::mutex m_mutex;
    std::map<QString, QIfPtr<FakeDevice>> m_devices;
    QNotify m_notify;
    QStringList m_removed;
    SchemaFilter m_filter;
};
