#pragma once

#include "ifunknown.h"

#include <QtCore/QBitArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfNotify;

// One device of the engine (the workstation, a recording server, a camera, a sub-device) and the
// description of its items that its XML schema gives. Reference-counted; a handed-out device
// belongs to the caller, who releases it.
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
    // archiveIndex -1 for the first archive.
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
};
