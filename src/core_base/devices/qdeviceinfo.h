#pragma once

#include "interfaces/ifdeviceinfo.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "devices/qdevicedescription.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

#include <mutex>

class IfObjectManager;
class IfTaskScheduler;
class QDeviceManager;

// One device's description (items by type, masks, configuration pages, rights, information texts,
// sub-devices) with its schema document. Changes are announced once per burst, 1000 ms after the
// last one, on the scheduler's thread; the online flag at once, on the caller's thread.
class QDeviceInfo : public QRefCounted<IfDeviceInfo>
{
public:
    // Change flags.
    static constexpr int ChangedOnline = 0x1;
    static constexpr int ChangedData = 0x10;
    static constexpr int ChangedItem = 0x20;
    static constexpr int ChangedChildren = 0x40;
    static constexpr int ChangedLoaded = 0x100;
    static constexpr int NotifyDelayMsec = 1000;

    // manager null makes a detached device, whose children are detached too. The scheduler
    // ("mainThread") runs the change notifications and the forwarding of the children's.
    QDeviceInfo(
        QDeviceManager* manager, IfTaskScheduler* scheduler, IfObjectManager* objects, const QString& id);
    ~QDeviceInfo() override;
    QDeviceInfo(const QDeviceInfo&) = delete;
    QDeviceInfo& operator=(const QDeviceInfo&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    IfNotify* notifier() override { return &m_notify; }
    QString id() const override { return m_id; }
    QString iconName() const override;
    void setOnline(bool online) override;
    bool isOnline() const override;
    void setName(const QString& name) override;
    QString name() const override;
    void setIcon(const QString& icon) override;
    QString icon() const override;
    void setAlias(const QString& alias) override;
    QString alias() const override;
    void setVersion(const QString& version) override;
    QString version() const override;
    void setInternalVersion(qint32 version) override;
    qint32 internalVersion() const override;
    void setInfo(const QString& type, const QString& text) override;
    QString info(const QString& type) const override;
    bool isSubdevice() const override;
    QString parentId() const override;

    bool addChild(const QString& childId) override;
    void removeChild(const QString& childId) override;
    QStringList children() const override;
    IfNotify* childNotifier() override { return &m_childNotify; }
    bool child(const QString& childId, IfDeviceInfo** out) override;

    void setTypeName(const QString& type, const QString& title) override;
    void setShortcut(const QString& type, int value) override;
    void setConfigOnly(const QString& type, bool configOnly) override;
    void setMask(const QString& type, const QBitArray& bits, int streamKinds, int archiveIndex) override;
    void setMaskBit(const QString& type, int item, bool value, int streamKinds, int archiveIndex) override;
    void setItemConfigViews(const QString& type, int item, const QStringList& views) override;
    void setItemConfigView(const QString& type, int item, const QString& view) override;
    void addItemConfigView(const QString& type, int item, const QString& view) override;
    void removeItemConfigView(const QString& type, int item, const QString& view) override;
    void setItemName(const QString& type, int item, const QString& name) override;
    void setItemProperties(const QString& type, int item, const QSet<QString>& properties) override;
    void addItemProperty(const QString& type, int item, const QString& property) override;
    void removeItemProperty(const QString& type, int item, const QString& property) override;

    void addConfigItem(const QString& view, const QString& object, const QString& name, const QString& icon,
        const QString& category) override;
    void removeConfigItem(const QString& view, const QString& object) override;
    bool hasConfigObject(const QString& object) const override;
    void clearConfigViews() override;

    QStringList rights() const override;
    void setRight(const QString& type, const QString& text) override;
    void removeRight(const QString& type) override;
    QString right(const QString& type) const override;

    QStringList types() const override;
    QString typeName(const QString& type) const override;
    QStringList itemConfigViews(const QString& type, int item) const override;
    QString itemConfigView(const QString& type, int item) const override;
    QBitArray mask(const QString& type, int streamKinds = 1, int archiveIndex = -1) const override;
    bool inMask(const QString& type, int item, int streamKinds, int archiveIndex) const override;
    QString itemName(const QString& type, int item) const override;
    QSet<QString> itemProperties(const QString& type, int item) const override;
    bool hasItemProperties(const QString& type, int item, const QStringList& properties) const override;
    bool hasItemProperty(const QString& type, int item, const QString& property) const override;

    QString channelObject(const QString& type, int item, int archiveIndex = -1) const override;
    QStringList channelObjects(const QString& type, int archiveIndex, bool withChildren) const override;
    bool configObjectProxy(const QString& object, const QGuid& iid, void** out) override;
    bool channelObjectProxy(
        const QString& type, int item, int archiveIndex, const QGuid& iid, void** out) override;
    bool channelObjectProxy(const QString& type, int item, const QGuid& iid, void** out) override;
    QString configItemObject(const QString& object) const override;
    QStringList configItemObjects() const override;
    QStringList allObjects(bool withChildren) const override;

    bool loadSchema(const QDomElement& element) override;
    bool loadSchema(const QString& schema) override;
    bool saveSchema(QDomElement& element) const override;
    QString schema() const override;
    QJsonObject toJson() const override;

    void buildTree(const QString& type, QDomElement& parent, QDeviceTreeOptions options) const override;
    void appendItems(
        const QString& type, QDomElement& parent, int streamKinds, const QString& property) const override;

    // The built-in title of a type id; empty for other ids.
    static QString builtInTitle(const QString& type);

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    // With the lock held: adds the flags and pushes the change notification back.
    void changed(int flags);
    void deliverChanges();
    void childChanged(IfUnknownObject* sender, int argument);
    // The type record, created with its built-in title when missing.
    QDeviceItemType& typeRecord(const QString& type);
    // The item record (items grown to item + 1); null for a number outside 0 to 4095.
    QDeviceItem* itemRecord(const QString& type, int item);
    const QDeviceItem* findItem(const QString& type, int item) const;
    QBitArray maskLocked(const QString& type, int streamKinds, int archiveIndex) const;
    // A child for the id: the manager's device, or a new detached one. Call without the lock.
    QIfPtr<IfDeviceInfo> makeChild(const QString& childId);
    bool isChildIdFor(const QString& childId) const;
    // With the lock held.
    void attachChild(const QString& childId, const QIfPtr<IfDeviceInfo>& child);
    // Disconnects every child and moves them into keep, to be released after the lock.
    void detachChildren(QMap<QString, QIfPtr<IfDeviceInfo>>& keep);

    QDeviceManager* const m_deviceManager;
    IfTaskScheduler* const m_scheduler;
    IfObjectManager* const m_objects;
    const QString m_id;

    mutable std::recursive_mutex m_mutex;
    QDeviceDescription m_data;
    QString m_alias;
    bool m_online = false;
    int m_changes = 0;
    QMap<QString, QIfPtr<IfDeviceInfo>> m_children;

    QCoreTask m_changeTask;
    QNotify m_notify;
    QNotify m_childNotify;
    QCoreCallback m_childCallbacks;
};
