#include "manager/qhardwaremanagerstate.h"

#include "channels/qchannelinfo.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringBuilder>

#include <algorithm>
#include <charconv>

const QString QHardwareManagerState::UnknownCategoryId = QStringLiteral("unknown");

void QHardwareManagerState::clear()
{
    m_categories.clear();
    m_types.clear();
    m_devices.clear();
    m_connections.clear();
    m_maxVideoChannelCount = 0;
}

void QHardwareManagerState::setCategories(const QList<QHardwareCategoryInfo>& categories)
{
    m_categories = categories;
    QHardwareCategoryInfo unknown;
    unknown.id = UnknownCategoryId;
    unknown.name = QCoreApplication::translate("QHardwareManagerConfigView", "UNKNOWN");
    m_categories << unknown;
}

QString QHardwareManagerState::typeIdOf(const QString& hardwareId)
{
    return hardwareId.section(QLatin1Char('.'), 0, 0);
}

QString QHardwareManagerState::deviceCategory(const QString& hardwareId) const
{
    const QString typeId = typeIdOf(hardwareId);
    for (const QHardwareTypeInfo& t : m_types) {
        if (t.id == typeId)
            return t.categoryId;
    }
    return UnknownCategoryId;
}

QHardwareDeviceData QHardwareManagerState::findDevice(const QString& hardwareId) const
{
    for (const QHardwareDeviceData& d : m_devices) {
        if (d.hardwareId == hardwareId)
            return d;
    }
    return QHardwareDeviceData();
}

QHardwareTypeInfo QHardwareManagerState::findType(const QString& id) const
{
    for (const QHardwareTypeInfo& t : m_types) {
        if (t.id == id)
            return t;
    }
    return QHardwareTypeInfo();
}

bool QHardwareManagerState::isRemovable(const QHardwareDeviceData& device) const
{
    return !findType(typeIdOf(device.hardwareId)).addView.isEmpty();
}

QList<int> QHardwareManagerState::recordedChannels(const QString& hardwareId, const IfDeviceInfo* local) const
{
    // Not the archive mask: every camera's own bit is in it once an archive exists.
    QList<int> out;
    if (!local)
        return out;
    for (const QHardwareChannelConnection& c : m_connections) {
        const int n = c.deviceChannel;
        if (c.hardwareId == hardwareId && c.channelType == QLatin1String("video") && n >= 0 && !out.contains(n)
            && local->hasItemProperty(c.channelType, n, QStringLiteral("recorded")))
            out << n;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString QHardwareManagerState::removeQuestion(const QList<int>& recorded)
{
    const QString question = QCoreApplication::translate("QHardwareManagerConfigView",
        "Are you sure you want to remove this device ?");
    if (recorded.isEmpty())
        return question;
    QStringList names;
    for (int n : recorded)
        names << QStringLiteral("C%1").arg(n + 1);
    return question + QStringLiteral("\n\n")
        + QCoreApplication::translate("QHardwareManagerConfigView",
            "It is recorded in the local archive (%1). Its recordings are kept there under their channel and "
            "name, its recording ends with it, and its channel number is not given to another device.")
              .arg(names.join(QStringLiteral(", ")));
}

int QHardwareManagerState::connectedDeviceChannel(const QHardwareChannel& channel) const
{
    for (const QHardwareChannelConnection& c : m_connections) {
        if (c.channelType == channel.channelType && c.hardwareId == channel.hardwareId
            && c.hardwareChannel == channel.channel)
            return c.deviceChannel;
    }
    return -1;
}

QHash<QString, int> QHardwareManagerState::connectionIndex() const
{
    QHash<QString, int> index;
    index.reserve(m_connections.size());
    for (const QHardwareChannelConnection& c : m_connections) {
        if (c.channelType.contains(QLatin1Char('@')) || c.hardwareId.contains(QLatin1Char('@')))
            continue;
        QHardwareChannel channel;
        channel.channelType = c.channelType;
        channel.hardwareId = c.hardwareId;
        channel.channel = c.hardwareChannel;
        const QString key = stateKey(channel);
        if (!index.contains(key))
            index.insert(key, c.deviceChannel);
    }
    return index;
}

QHardwareChannel QHardwareManagerState::connectedHardwareChannel(const QString& type, int deviceChannel) const
{
    QHardwareChannel out;
    for (const QHardwareChannelConnection& c : m_connections) {
        if (c.channelType == type && c.deviceChannel == deviceChannel) {
            out.channelType = c.channelType;
            out.hardwareId = c.hardwareId;
            out.channel = c.hardwareChannel;
            return out;
        }
    }
    return out;
}

QVector<QHardwareTreeChannel> QHardwareManagerState::schemaChannels(
    IfDeviceManager* devices, const QString& hardwareId, const QString& schema)
{
    QVector<QHardwareTreeChannel> out;
    IfDeviceInfo* raw = nullptr;
    if (!devices || schema.isEmpty() || !devices->createDetachedDevice(hardwareId, &raw) || !raw)
        return out;
    QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
    if (!info->loadSchema(schema))
        return out;
    for (const QString& type : info->types()) {
        const QBitArray bits = info->mask(type, 3, -1);
        for (int n = 0; n < bits.size(); ++n) {
            if (!bits.testBit(n))
                continue;
            QHardwareTreeChannel c;
            c.type = type;
            c.number = n;
            c.title = info->itemName(type, n);
            c.object = info->channelObject(type, n, -1);
            out << c;
        }
    }
    return out;
}

QList<QHardwareTreeCategory> QHardwareManagerState::buildTree(IfDeviceManager* devices) const
{
    QList<QHardwareTreeCategory> tree;
    QHash<QString, int> rowOf;
    for (const QHardwareCategoryInfo& c : m_categories) {
        QHardwareTreeCategory row;
        row.id = c.id;
        row.name = c.name;
        tree << row;
        // The first row of an id takes the devices, as a lookup by id finds it first.
        if (!rowOf.contains(c.id))
            rowOf.insert(c.id, tree.size() - 1);
    }
    // Devices of one type usually share their schema: each text is loaded once, and only the object
    // names, which carry the device id, are made per device.
    QHash<QString, QVector<QHardwareTreeChannel>> bySchema;
    for (const QHardwareDeviceData& d : m_devices) {
        if (d.hardwareId.isEmpty() || d.hardwareId.contains(QLatin1Char('@')))
            continue;
        const auto at = rowOf.constFind(deviceCategory(d.hardwareId));
        if (at == rowOf.constEnd())
            continue;
        QHardwareTreeDevice device;
        device.data = d;
        device.removable = isRemovable(d);
        auto known = bySchema.constFind(d.schema);
        if (known == bySchema.constEnd())
            known = bySchema.insert(d.schema, schemaChannels(devices, d.hardwareId, d.schema));
        device.channels = *known;
        for (QHardwareTreeChannel& c : device.channels)
            c.object = QChannelInfo(d.hardwareId, c.type, c.number, -1).name();
        tree[*at].devices << device;
    }
    return tree;
}

QString QHardwareManagerState::stateKey(const QHardwareChannel& channel)
{
    // One allocation: a key is made for every channel row of each rebuild.
    char number[16];
    const QLatin1String text(
        number, int(std::to_chars(number, number + sizeof(number), channel.channel).ptr - number));
    return channel.channelType % QLatin1Char('@') % channel.hardwareId % QLatin1Char('@') % text;
}

QHash<QString, QHardwareState> QHardwareManagerState::stateIndex(const QList<QHardwareChannelState>& states)
{
    QHash<QString, QHardwareState> index;
    index.reserve(states.size());
    for (const QHardwareChannelState& s : states)
        index.insert(stateKey(s.channel), s.state);
    return index;
}

int QHardwareManagerState::channelRowCount(const QBitArray& mask, int limit)
{
    int n = 0;
    if (!mask.isEmpty()) {
        n = 1;
        for (int i = mask.size() - 1; i >= 1; --i) {
            if (mask.testBit(i)) {
                n = i + 1;
                break;
            }
        }
    }
    const int rounded = (n + 15) / 16 * 16;
    return std::max(1, std::min(rounded, limit));
}

QHardwareStatusCell hardwareStatusCell(const QHash<QString, QHardwareState>& index, const QString& key,
    bool showFull, bool rowDisabled, const QString& inactiveText)
{
    QHardwareStatusCell cell;
    const auto at = index.constFind(key);
    if (at != index.constEnd() && (showFull || at->error)) {
        cell.text = at->message;
        cell.errorIcon = at->error;
        cell.statusFont = true;
        return cell;
    }
    if (rowDisabled)
        cell.text = inactiveText;
    return cell;
}
