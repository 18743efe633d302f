#pragma once

#include "ifunknown.h"
#include "channels/qchannelinfo.h"

#include "devices/qconfigiteminfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfDeviceInfo;
class IfNotify;
class QDomElement;
struct QDeviceTreeOptions;

// The engine's register of devices (the engine root's devices()). Not reference-counted: it lives
// with the engine root. Every handed-out device carries one reference for the caller.
//
// The operations after objectTree were added later; their defaults answer empty values so that small
// stand-ins need only the first block.
class IfDeviceManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{0C3F8A71-5E2B-4D9A-8F46-B27D1E9C5A03}")

    // A new device that the manager does not keep and that reports to nobody; false for a null out.
    virtual bool createDetachedDevice(const QString& deviceId, IfDeviceInfo** out) = 0;
    // The kept device of that identifier, created and registered when unknown; false for an empty
    // identifier or a null out.
    virtual bool device(const QString& deviceId, IfDeviceInfo** out) = 0;
    // Forgets the device; subscribers hear of the removal even for an unknown identifier.
    virtual void removeDevice(const QString& deviceId) = 0;

    // The device's display name; empty for an unknown device.
    virtual QString deviceText(const QString& deviceId) const = 0;
    // The name of one source (channel) of a device; empty when the device, type or number is unknown.
    virtual QString channelName(const QString& deviceId, const QString& type, int number) const = 0;
    // The parse of a channel object name.
    virtual QChannelInfo channelInfo(const QString& name) const = 0;
    // The same channel or configuration-item object on another device: a sub-device keeps its own
    // section and takes newDevice as its parent part. Empty when the name is neither.
    virtual QString objectForDevice(const QString& name, const QString& newDevice) const = 0;
    // The schema cut down to what the user may see; user null means an in-process reader.
    virtual QString schemaForUser(const QString& deviceId, const QString& schema, IfUnknownObject* user) = 0;
    // Fills the element with the tree of one object type ("zone", "sensor", "door") of a device, or of
    // every device for an empty identifier.
    virtual bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options)
        = 0;

    // The devices whose enabled (online) flag is set, in identifier order.
    virtual QStringList enabledDevices() const { return QStringList(); }
    virtual bool isDeviceEnabled(const QString&) const { return false; }
    // The device tree of every device whose identifier starts with the prefix, with its items of
    // one type (every type for an empty one); false when the element is null.
    virtual bool tree(const QString&, const QString&, QDomElement&, const QDeviceTreeOptions&) { return false; }
    // The flat list of the HTTP API: enabled top-level devices with their enabled children.
    virtual bool deviceList(const QString&, QDomElement&) { return false; }
    // The tree of devices (and central-server groups) that offer the configuration object prefix.
    virtual bool deviceTree(const QString&, QDomElement&) { return false; }
    // Fills one device item with the device's attributes and enabled children.
    virtual bool updateTreeItem(const QString&, QDomElement&) { return false; }
    // tree() with the default options, streamKinds = value.
    virtual bool defaultTree(const QString&, const QString&, QDomElement&, int) { return false; }
    // The item tree of one schema text.
    virtual bool schemaToTree(const QString&, QDomElement&) { return false; }
    // The name of a channel given by its object name.
    virtual QString channelName(const QString&) const { return QString(); }
    virtual bool isChannelObject(const QString&) const { return false; }
    virtual bool isConfigItemObject(const QString&) const { return false; }
    virtual QString channelObject(const QChannelInfo&) const { return QString(); }
    // Whether the channel is set in its device's live or archive mask.
    virtual bool isChannelAvailable(const QString&) const { return false; }
    virtual QConfigItemInfo configItemInfo(const QString&) const { return QConfigItemInfo(); }
    virtual QString configItemObject(const QConfigItemInfo&) const { return QString(); }
    virtual QString channelObjectForDevice(const QString&, const QString&) const { return QString(); }
    virtual QString configItemObjectForDevice(const QString&, const QString&) const { return QString(); }
    // Sender the device; argument 1 (enabled flag), 4 (removed) or the device's change flags.
    virtual IfNotify* notifier() { return nullptr; }
    // The sub-device part of a known device's identifier.
    virtual QString subdeviceId(const QString&) const { return QString(); }
    virtual QStringList children(const QString&) const { return QStringList(); }
};
