#pragma once

#include "hardware/qhardwaremessages.h"

#include <QtCore/QBitArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVector>

class IfDeviceInfo;
class IfDeviceManager;

// One hardware channel row of the device tree, as the device's schema describes it.
struct QHardwareTreeChannel
{
    QString type;
    int number = 0;
    QString title;
    QString object; // the channel's object name, which names its icon
};

struct QHardwareTreeDevice
{
    QHardwareDeviceData data;
    bool removable = false;
    QVector<QHardwareTreeChannel> channels; // contiguous: a device list holds thousands
};

// A category row; categories without devices are kept here and hidden by the view.
struct QHardwareTreeCategory
{
    QString id;
    QString name; // untranslated; the view translates and upper-cases it
    QList<QHardwareTreeDevice> devices;
};

// What the hardware manager view knows: the answers of the five list commands and what follows from
// them. Plain data, so that the rows the tree shows are tested (and fuzzed) without a widget.
class QHardwareManagerState
{
public:
    static const QString UnknownCategoryId;

    // Empties every list and the maximum video channel count, as at the start of a reload.
    void clear();
    // The manager's categories followed by the view's own unknown category.
    void setCategories(const QList<QHardwareCategoryInfo>& categories);
    void setTypes(const QList<QHardwareTypeInfo>& types) { m_types = types; }
    void setDevices(const QList<QHardwareDeviceData>& devices) { m_devices = devices; }
    void setConnections(const QList<QHardwareChannelConnection>& connections) { m_connections = connections; }
    void setMaxVideoChannelCount(int count) { m_maxVideoChannelCount = count; }

    const QList<QHardwareCategoryInfo>& categories() const { return m_categories; }
    const QList<QHardwareTypeInfo>& types() const { return m_types; }
    const QList<QHardwareDeviceData>& devices() const { return m_devices; }
    const QList<QHardwareChannelConnection>& connections() const { return m_connections; }
    int maxVideoChannelCount() const { return m_maxVideoChannelCount; }

    static QString typeIdOf(const QString& hardwareId);
    QString deviceCategory(const QString& hardwareId) const;
    QHardwareDeviceData findDevice(const QString& hardwareId) const;
    QHardwareTypeInfo findType(const QString& id) const;
    bool isRemovable(const QHardwareDeviceData& device) const;
    int connectedDeviceChannel(const QHardwareChannel& channel) const;
    // The video device channels of a device under which the local archive's media files hold
    // recordings (the archive marks such an item of the workstation's device "recorded", and the
    // manager gives their numbers to no other device), ascending, once each.
    QList<int> recordedChannels(const QString& hardwareId, const IfDeviceInfo* local) const;
    // The removal's question: a recorded device's says its recordings are kept.
    static QString removeQuestion(const QList<int>& recorded);
    // connectedDeviceChannel for every connection at once, by state key: the first entry of a key
    // wins, as the search finds it. Entries whose type or id holds "@" are left out, so that no
    // two channels share a key (the manager refuses such types and ids).
    QHash<QString, int> connectionIndex() const;
    QHardwareChannel connectedHardwareChannel(const QString& type, int deviceChannel) const;

    // The category rows and their devices with the channels their schemas declare. A device whose
    // category has no row is left out, as is one whose id holds "@" (its state key would be
    // ambiguous, and the manager refuses such ids).
    QList<QHardwareTreeCategory> buildTree(IfDeviceManager* devices) const;
    // The channels a device's schema declares, in type order and ascending numbers; empty when
    // the schema does not load.
    static QVector<QHardwareTreeChannel> schemaChannels(
        IfDeviceManager* devices, const QString& hardwareId, const QString& schema);

    static QString stateKey(const QHardwareChannel& channel);
    // Later entries of the same key replace earlier ones.
    static QHash<QString, QHardwareState> stateIndex(const QList<QHardwareChannelState>& states);

    // The number of DVR channel rows of the channel manager dialog for a channel device mask.
    static int channelRowCount(const QBitArray& mask, int limit);

private:
    QList<QHardwareCategoryInfo> m_categories;
    QList<QHardwareTypeInfo> m_types;
    QList<QHardwareDeviceData> m_devices;
    QList<QHardwareChannelConnection> m_connections;
    int m_maxVideoChannelCount = 0;
};

// The text a row's Status column shows for an indexed state, or none.
struct QHardwareStatusCell
{
    QString text;
    bool errorIcon = false;
    bool statusFont = false;
};
QHardwareStatusCell hardwareStatusCell(const QHash<QString, QHardwareState>& index, const QString& key,
    bool showFull, bool rowDisabled, const QString& inactiveText);
