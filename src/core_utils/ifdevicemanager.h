#pragma once

#include "ifunknown.h"
#include "qchannelinfo.h"

#include <QtCore/QString>

class IfDeviceInfo;
class QDomElement;

// The engine's register of devices (the engine root's devices()). Not reference-counted: it lives
// with the engine root. Every handed-out device carries one reference for the caller.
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
};
