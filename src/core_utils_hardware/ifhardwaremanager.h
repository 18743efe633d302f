#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifunknown.h"
#include "qguid.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfDeviceInfo;

// A hardware type as a device plugin registers it: the first five fields are its QHardwareTypeInfo.
struct QHardwareType
{
    QString id; // also the part before the first "." of every hardware id of the type
    QString itemName;
    QString categoryId;
    QString addView;
    QString configView;
    // Commands of the plugin's own family that the manager passes on to object unchanged.
    QSet<QGuid> interfaces;
    // The engine object on which the plugin answers the hardware-manager commands.
    QString object;

    QHardwareTypeInfo info() const { return { id, itemName, categoryId, addView, configView }; }
};

// The hardware manager as device plugins reach it in-process: the plugin manager hands it out for
// the plugin "HardwareManager". Every operation is thread-safe.
class IfHardwareManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{BA24614E-4315-4098-8AD8-FE1C1FADB393}")

    // The local device record; no reference is added.
    virtual IfDeviceInfo* device() = 0;

    virtual bool addHardwareCategory(const QHardwareCategoryInfo& category) = 0;
    virtual QHardwareCategoryInfo hardwareCategory(const QString& id) const = 0;
    // In ascending id order.
    virtual QList<QHardwareCategoryInfo> hardwareCategories() const = 0;

    virtual QStringList hardwareTypeIds() const = 0;
    // False for an empty or known id, or a command interface another type declared.
    virtual bool addHardwareType(const QHardwareType& type) = 0;
    virtual bool delHardwareType(const QString& typeId) = 0;
    virtual QHardwareType hardwareType(const QString& typeId) const = 0;

    virtual QStringList hardwareDeviceIds() const = 0;
    // Each posts HardwareListNotify ("add", "change", "remove") when it succeeds.
    virtual bool addHardwareDevice(const QHardwareDeviceData& device) = 0;
    virtual bool setHardwareDevice(const QHardwareDeviceData& device) = 0;
    virtual bool delHardwareDevice(const QString& hardwareId) = 0;
    virtual QHardwareDeviceData hardwareDevice(const QString& hardwareId) const = 0;
    // "<typeId>.<n>", n above every number handed out or registered so far.
    virtual QString newHardwareId(const QString& typeId) = 0;
    // The end of a command that added a device under a new id while its client waits: writes the
    // channel map and the last number now, not a second later, and answers whether the file took
    // them (else *refusal is "The channel map cannot be saved: "<file>": <why>.").
    virtual bool storeAdded(QString* refusal) = 0;
    // Undoes what a refused add left once its device is unregistered: the channels given to the new
    // id are dropped, so that the map is what the file keeps. Its number stays used.
    virtual void dropAdded(const QString& hardwareId) = 0;

    // Posts HardwareStateNotify when the state of a registered device's channel changes.
    virtual void setHardwareState(const QHardwareChannel& channel, const QHardwareState& state) = 0;
    // The device-wide state: the channel {"", hardwareId, 0}.
    virtual void setHardwareState(const QString& hardwareId, const QHardwareState& state) = 0;
    virtual QHardwareState hardwareState(const QString& hardwareId) const = 0;
    virtual QHardwareState hardwareState(const QHardwareChannel& channel) const = 0;

    // The local device channel a hardware channel holds, -1 for none; a new hardware channel gets
    // the preferred one when it is free, else the lowest free one. Preferred -2 only asks.
    virtual qint32 deviceChannel(
        const QString& channelType, const QString& hardwareId, qint32 hardwareChannel, qint32 preferred)
        = 0;
    virtual qint32 deviceChannel(const QHardwareChannel& channel, qint32 preferred) = 0;
    // The hardware channel connected to a device channel; hardware id empty and channel -1 for none.
    virtual QHardwareChannel hardwareChannel(const QString& channelType, qint32 deviceChannel) const = 0;
    // Why a hardware channel holds no usable device channel for want of a free one, as its device
    // shows it: "no free video channel (4 of 4 in use)", the numbers held by recordings counted as
    // in use. Empty while it holds one, or when it was disconnected on purpose.
    virtual QString noFreeChannelText(const QHardwareChannel& channel) const = 0;
};
