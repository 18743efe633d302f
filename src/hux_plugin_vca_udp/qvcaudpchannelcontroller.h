#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

class HuxInterface;

// One cached UDP analytics channel: its record, zones and lines, and rules.
struct QVcaUdpChannelConfig
{
    QVcaUdpChannelInfo channelInfo;
    QList<QVcaUdpZone> zones;
    QList<QVcaUdpRule> rules;
};

// A zone made in the GUI: id -1 until a channel gives it one, detecting and closed. The message
// record keeps its own defaults (id 0, neither flag), which decoding relies on.
QVcaUdpZone newVcaUdpZone();

// The id a new zone of the list gets: the smallest id >= 0 that no zone uses. Unlike a walk that
// counts matching ids in list order, it never repeats an id after removals and re-adds, so rules
// (which name their zone by id) never attach to another zone.
int smallestUnusedZoneId(const QList<QVcaUdpZone>& zones);

// The GUI's one keeper of UDP analytics channel configurations, named by live video channel
// ("video..live..0..<device>..<number>"). It reads a channel from "object.vca.udpManager..<device>"
// the first time somebody asks, hands out copies, takes changes into its cache and writes a channel
// back when an editor saves. It is the only writer: editors work on copies. GUI thread only.
class QVcaUdpChannelController : public QObject
{
    Q_OBJECT

public:
    explicit QVcaUdpChannelController(HuxInterface* app, QObject* parent = nullptr);

    // Reads the channel and replaces its entry; a failed read leaves the cache as it was.
    void loadChannel(const QString& videoChannel);
    // Sends the cached entry; on success reads it back, then emits vcaChannelSaved. A channel never
    // read or written sends nothing.
    void saveChannel(const QString& videoChannel);

    // The getters read a channel not cached yet; when that fails they answer the cleared record or
    // an empty list and keep no entry.
    QVcaUdpChannelInfo channelInfo(const QString& videoChannel);
    void setChannelInfo(const QString& videoChannel, const QVcaUdpChannelInfo& info);
    QVcaUdpCalibration calibration(const QString& videoChannel);
    void setCalibration(const QString& videoChannel, const QVcaUdpCalibration& calibration);
    QList<QVcaUdpZone> zones(const QString& videoChannel);
    void setZones(const QString& videoChannel, const QList<QVcaUdpZone>& zones);
    QList<QVcaUdpRule> rules(const QString& videoChannel);
    // Stores the rules with ids 0, 1, 2 ... in list order.
    void setRules(const QString& videoChannel, const QList<QVcaUdpRule>& rules);

    // Gives zone the channel's next id (written into the caller's record), appends a copy and makes
    // it current.
    void addZone(const QString& videoChannel, QVcaUdpZone& zone);
    // Removes the first zone with the id with every rule naming it, and clears the current zone.
    void removeZone(const QString& videoChannel, int zoneId);
    // From the cache only; 0 for a channel not cached.
    int nextZoneId(const QString& videoChannel) const;

    void setCurrentZone(const QString& videoChannel, int zoneId, int vertex);
    QString currentChannel() const { return m_currentChannel; }
    int currentZone() const { return m_currentZone; }
    int currentVertex() const { return m_currentVertex; }

    // Whether the channel has a cache entry (read, or written by a setter).
    bool isCached(const QString& videoChannel) const { return m_cache.contains(videoChannel); }

    // "object.vca.udpManager..<device>" of a channel name; empty for a name that is not a channel.
    static QString managerObject(const QString& videoChannel);

signals:
    void vcaChannelSaved(const QString& videoChannel);
    void calibrationChanged(const QString& videoChannel);
    void zoneConfigurationChanged(const QString& videoChannel);
    void currentZoneChanged(const QString& videoChannel, int zoneId);

public slots:
    // Drops every entry (the GUI starts to disconnect); the selection stays.
    void clearSettings();

private:
    // The cached entry, read first when missing; null when the read failed.
    const QVcaUdpChannelConfig* cached(const QString& videoChannel);
    // The entry the setters change, made from the cleared record when missing.
    QVcaUdpChannelConfig& entry(const QString& videoChannel);

    HuxInterface* m_app = nullptr;
    QString m_currentChannel;
    int m_currentZone = -1;
    int m_currentVertex = -1;
    QHash<QString, QVcaUdpChannelConfig> m_cache;
};
