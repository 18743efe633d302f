#pragma once

#include "hardware/qhardwaremessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

class IfAppLog;
class IfSettings;

// The persistent assignment of hardware channels to the channels of the local device. An entry with
// device channel -1 is a known hardware channel that stays disconnected: it is never assigned
// automatically again. Used under the hardware manager's mutex only; no lock of its own.
class QHardwareChannelMap
{
public:
    // Device channels lie in 0 to this; so do the hardware channels read from the settings.
    static constexpr qint32 MaxChannel = 9998;

    // "<channelType>@<hardwareId>@<channel>", also the key of a channel's state.
    static QString key(const QString& channelType, const QString& hardwareId, qint32 channel);

    // log receives the warnings of load; may be null.
    explicit QHardwareChannelMap(IfAppLog* log = nullptr)
        : m_log(log)
    {
    }

    // The entry's device channel; -1 without an entry.
    qint32 find(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel) const;
    // An entry exists, also a disconnected one.
    bool contains(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel) const
    {
        return m_entries.contains(key(channelType, hardwareId, hardwareChannel));
    }
    // False for an empty or "@"-holding type or id, a negative channel, or a device channel above
    // MaxChannel. The former holder of the device channel is disconnected.
    bool connect(
        const QString& channelType, const QString& hardwareId, qint32 hardwareChannel, qint32 deviceChannel);
    // Sets the entry's device channel to -1; false without an entry.
    bool disconnect(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel);
    bool disconnectDeviceChannel(const QString& channelType, qint32 deviceChannel);
    // The entry of that type holding the device channel, or {"", "", -1, -1}.
    QHardwareChannelConnection connectionOf(const QString& channelType, qint32 deviceChannel) const;
    bool isDeviceChannelUsed(const QString& channelType, qint32 deviceChannel) const;
    // The device channel of a hardware channel; a new one gets the preferred channel when it is free,
    // else the lowest free one. A preferred channel of -2 only asks.
    // `held` device channels are passed by when one is chosen (a preferred one is still given).
    qint32 connectAuto(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel,
        qint32 preferred, const QSet<qint32>& held = QSet<qint32>());
    // Every connected entry, in key order.
    QList<QHardwareChannelConnection> connections() const;
    // Every entry, disconnected ones (device channel -1) too, in no order.
    QList<QHardwareChannelConnection> entries() const { return m_entries.values(); }
    void removeHardware(const QString& hardwareId);

    // Replaces the map with the subgroup "HardwareChannelMap" of group; malformed entries are skipped.
    void load(IfSettings* group);
    // Replaces the subgroup with the map and syncs it to disk; whether the file took it.
    bool save(IfSettings* group) const;

    int size() const { return m_entries.size(); }

private:
    static bool validAddress(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel);
    void warning(const QString& text) const;

    IfAppLog* m_log;
    QHash<QString, QHardwareChannelConnection> m_entries;
};
