#pragma once

#include "ifunknown.h"

#include <QtCore/QBitArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomElement>

class IfNotify;

// How a device builds its item tree (buildTree). The device manager's tree reads the last four flags.
struct QDeviceTreeOptions
{
    // Configuration pages rather than channels.
    bool configuration = false;
    // 1 live, 2 archive, 3 both.
    qint32 streamKinds = 1;
    // The archive whose masks and names are used; -1 for live (forced when streamKinds is 1).
    qint32 archiveIndex = -1;
    // Pages under category nodes; configured channels named by their configuration views.
    bool categories = false;
    // Only items with this property; empty for all.
    QString property;
    // Device manager: take the central server's tree as the base.
    bool centralTree = true;
    // Each type's items under a node of the type.
    bool typeNodes = false;
    // Device manager: drop group and device items that end up without children.
    bool dropEmpty = true;
    // Device manager: keep the "object" attribute of group items and of device items.
    bool keepGroupObject = false;
    bool keepDeviceObject = false;
};

// One device of the engine (the workstation, a recording server, a camera, a sub-device) and the
// description of its items that its XML schema gives. Reference-counted; a handed-out device
// belongs to the caller, who releases it.
//
// The operations after schema() were added later; their defaults answer empty values so that small
// stand-ins need only the first block.
class IfDeviceInfo : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{66D3B94B-F8DE-438F-91D7-27A1FA9A8872}")

    // Change notifier: the sender is the device, the argument its change flags (1 for the online
    // flag). Lives with the device.
    virtual IfNotify* notifier() = 0;
    virtual QString id() const = 0;

    // Marks the device present or absent; absence clears what its schema described.
    virtual void setOnline(bool online) = 0;
    virtual bool isOnline() const = 0;
    // The device's identifier at the peer that serves it; the id when none was set.
    virtual void setAlias(const QString& alias) = 0;
    virtual QString alias() const = 0;

    // Child devices, by full id ("subdevice.<name>.<this id>"), in id order.
    virtual QStringList children() const = 0;
    // A new reference to the child; false when it is not a child or out is null.
    virtual bool child(const QString& childId, IfDeviceInfo** out) = 0;
    virtual void removeChild(const QString& childId) = 0;

    // The channels of a type: bit n set for channel n. streamKinds 1 live, 2 archive, 3 both;
    // archiveIndex 1 for the second archive, any other value for the first.
    virtual QBitArray mask(const QString& type, int streamKinds = 1, int archiveIndex = -1) const = 0;
    // The configuration items (views) of one channel; empty for an unknown type or number.
    virtual QStringList itemConfigViews(const QString& type, int item) const = 0;
    // Replaces them, duplicates removed; numbers outside 0 to 4095 are ignored.
    virtual void setItemConfigViews(const QString& type, int item, const QStringList& views) = 0;

    // "<object>..<id>"; empty for an empty object.
    virtual QString configItemObject(const QString& object) const = 0;
    // The registry name of a channel object; archiveIndex -1 for the live channel.
    virtual QString channelObject(const QString& type, int item, int archiveIndex = -1) const = 0;
    // The registry names of every object the device publishes: configuration items, then the
    // channels of each type, then, when asked, those of the children.
    virtual QStringList allObjects(bool withChildren) const = 0;

    // False when the text is not a schema this device can load.
    virtual bool loadSchema(const QString& schema) = 0;
    virtual QString schema() const = 0;

    // Identity: icon + "." + id, the display name, icon, version and information texts. Setters report
    // 0x10 when the value changes.
    virtual QString iconName() const { return QString(); }
    virtual void setName(const QString&) { }
    virtual QString name() const { return QString(); }
    virtual void setIcon(const QString&) { }
    virtual QString icon() const { return QString(); }
    virtual void setVersion(const QString&) { }
    virtual QString version() const { return QString(); }
    virtual void setInternalVersion(qint32) { }
    virtual qint32 internalVersion() const { return 0; }
    // An empty text removes the entry.
    virtual void setInfo(const QString&, const QString&) { }
    virtual QString info(const QString&) const { return QString(); }
    virtual bool isSubdevice() const { return false; }
    // For a sub-device the parent's id, else empty.
    virtual QString parentId() const { return QString(); }

    // False for an empty id, on a sub-device, and for an id whose parent part is not this device.
    virtual bool addChild(const QString&) { return false; }
    // Forwards what the children's notifiers send, on "mainThread".
    virtual IfNotify* childNotifier() { return nullptr; }

    // Item types. Missing types are created by the setters (see each).
    virtual void setTypeName(const QString&, const QString&) { }
    virtual void setShortcut(const QString&, int) { }
    virtual void setConfigOnly(const QString&, bool) { }
    virtual void setMask(const QString&, const QBitArray&, int, int) { }
    virtual void setMaskBit(const QString&, int, bool, int, int) { }
    virtual void setItemConfigView(const QString&, int, const QString&) { }
    virtual void addItemConfigView(const QString&, int, const QString&) { }
    virtual void removeItemConfigView(const QString&, int, const QString&) { }
    virtual void setItemName(const QString&, int, const QString&) { }
    virtual void setItemProperties(const QString&, int, const QSet<QString>&) { }
    virtual void addItemProperty(const QString&, int, const QString&) { }
    virtual void removeItemProperty(const QString&, int, const QString&) { }

    // Configuration pages, kept under object + "." + view.
    virtual void addConfigItem(const QString&, const QString&, const QString&, const QString&, const QString&)
    {
    }
    virtual void removeConfigItem(const QString&, const QString&) { }
    virtual bool hasConfigObject(const QString&) const { return false; }
    // Every page loses its view, so the pages of one object merge into one.
    virtual void clearConfigViews() { }

    // The catalogue of access rights the device defines (type -> text).
    virtual QStringList rights() const { return QStringList(); }
    virtual void setRight(const QString&, const QString&) { }
    virtual void removeRight(const QString&) { }
    virtual QString right(const QString&) const { return QString(); }

    virtual QStringList types() const { return QStringList(); }
    virtual QString typeName(const QString&) const { return QString(); }
    // Empty, the one view, or "TabView.<count>.<view>.<view>..." for several.
    virtual QString itemConfigView(const QString&, int) const { return QString(); }
    virtual bool inMask(const QString&, int, int, int) const { return false; }
    virtual QString itemName(const QString&, int) const { return QString(); }
    virtual QSet<QString> itemProperties(const QString&, int) const { return QSet<QString>(); }
    virtual bool hasItemProperties(const QString&, int, const QStringList&) const { return false; }
    virtual bool hasItemProperty(const QString&, int, const QString&) const { return false; }

    // Channel names of the set bits of a type's mask, then (when asked) the children's.
    virtual QStringList channelObjects(const QString&, int, bool) const { return QStringList(); }
    // Registry lookups of this device's configuration and channel objects.
    virtual bool configObjectProxy(const QString&, const QGuid&, void**) { return false; }
    virtual bool channelObjectProxy(const QString&, int, int, const QGuid&, void**) { return false; }
    virtual bool channelObjectProxy(const QString&, int, const QGuid&, void**) { return false; }
    virtual QStringList configItemObjects() const { return QStringList(); }

    // The schema document: load from a "device" element, write into an element, the JSON form.
    virtual bool loadSchema(const QDomElement&) { return false; }
    virtual bool saveSchema(QDomElement&) const { return false; }
    virtual QJsonObject toJson() const { return QJsonObject(); }

    // Item trees for views, built below the parent in the parent's document.
    virtual void buildTree(const QString&, QDomElement&, QDeviceTreeOptions) const { }
    virtual void appendItems(const QString&, QDomElement&, int, const QString&) const { }
};
