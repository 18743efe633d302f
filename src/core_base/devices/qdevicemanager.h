#pragma once

#include "interfaces/ifdevicemanager.h"
#include "qnotify.h"

#include <QtCore/QMap>

#include <functional>
#include <mutex>

class IfDeviceInfo;
class IfObjectManager;
class IfPluginManager;
class IfTaskScheduler;
class IfUserEx;
class QDeviceInfo;
class QDomElement;
struct QDeviceTreeOptions;

// The engine's register of devices by identifier, with the address helpers of channel and
// configuration objects, the device trees of views and the HTTP API, and the cut of a schema to
// what a user may see. Its notifier hears of every device's changes and removals.
class QDeviceManager : public IfDeviceManager
{
public:
    // Notifier codes besides the devices' change flags.
    static constexpr int DeviceEnabledChanged = 1;
    static constexpr int DeviceRemoved = 4;
    // The tree-text flags asked of the central-server controller.
    static constexpr int CentralTreeFlags = 15;

    // scheduler: "mainThread", where device changes are announced; plugins: where the central-server
    // controller is looked up (may be null).
    QDeviceManager(IfTaskScheduler* scheduler, IfObjectManager* objects, IfPluginManager* plugins);
    ~QDeviceManager() override;
    QDeviceManager(const QDeviceManager&) = delete;
    QDeviceManager& operator=(const QDeviceManager&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    QStringList enabledDevices() const override;
    bool createDetachedDevice(const QString& deviceId, IfDeviceInfo** out) override;
    bool device(const QString& deviceId, IfDeviceInfo** out) override;
    void removeDevice(const QString& deviceId) override;
    bool isDeviceEnabled(const QString& deviceId) const override;
    bool tree(const QString& prefix, const QString& type, QDomElement& element,
        const QDeviceTreeOptions& options) override;
    bool deviceList(const QString& prefix, QDomElement& element) override;
    bool deviceTree(const QString& prefix, QDomElement& element) override;
    bool updateTreeItem(const QString& deviceId, QDomElement& element) override;
    bool defaultTree(const QString& prefix, const QString& type, QDomElement& element, int value) override;
    bool schemaToTree(const QString& schema, QDomElement& element) override;
    // Every device whose identifier is deviceId (all devices for an empty one), with its items of
    // one type; options is the stream kinds of the default tree.
    bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options) override;
    QString deviceText(const QString& deviceId) const override;
    QString channelName(const QString& deviceId, const QString& type, int number) const override;
    QString channelName(const QString& name) const override;
    bool isChannelObject(const QString& name) const override;
    bool isConfigItemObject(const QString& name) const override;
    QChannelInfo channelInfo(const QString& name) const override;
    QString channelObject(const QChannelInfo& info) const override;
    bool isChannelAvailable(const QString& name) const override;
    QConfigItemInfo configItemInfo(const QString& name) const override;
    QString configItemObject(const QConfigItemInfo& info) const override;
    QString channelObjectForDevice(const QString& name, const QString& newDevice) const override;
    QString configItemObjectForDevice(const QString& name, const QString& newDevice) const override;
    QString objectForDevice(const QString& name, const QString& newDevice) const override;
    IfNotify* notifier() override { return &m_notify; }
    QString schemaForUser(const QString& deviceId, const QString& schema, IfUnknownObject* user) override;
    QString subdeviceId(const QString& deviceId) const override;
    QStringList children(const QString& deviceId) const override;

    // Called by a managed device when it announces its changes (1 for its online flag).
    void notifyDeviceChanged(IfDeviceInfo* device, int flags);

    // The sub-device part of an identifier: its sections from the third on, for "subdevice." ids.
    static QString subdevicePart(const QString& deviceId);

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    // Decides, for one child element, what the decoration does with it.
    using Decorate = std::function<void(QDomElement& element)>;

    // The devices (and their enabled children), or the central server's tree when asked and offered.
    bool baseTree(QDomElement& element, bool askCentralServer);
    QString centralTreeText() const;
    void appendDeviceItem(QDomElement& parent, const QIfPtr<IfDeviceInfo>& device, bool withChildren) const;
    void appendEnabledChildren(QDomElement& item, const QIfPtr<IfDeviceInfo>& device,
        const std::function<bool(const QString&)>& accept) const;
    // Children before their parent, so that what a visit adds is not visited again.
    void visit(QDomElement& node, const Decorate& decorate);
    void decorateTree(QDomElement& element, const QString& type, const QDeviceTreeOptions& options,
        const std::function<bool(const QString&)>& matches);
    // Locked lookup; null when unknown.
    QIfPtr<IfDeviceInfo> find(const QString& deviceId) const;
    void restrict(IfDeviceInfo* device, IfUserEx* user) const;

    IfTaskScheduler* const m_scheduler;
    IfObjectManager* const m_objects;
    IfPluginManager* const m_plugins;
    QNotify m_notify;
    mutable std::recursive_mutex m_mutex;
    QMap<QString, QIfPtr<IfDeviceInfo>> m_devices;
};
