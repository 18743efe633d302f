#include "qhardwarechannelmap.h"

#include "ifapplog.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"

#include <QtCore/QSet>

#include <algorithm>

namespace {

const char kSubgroup[] = "HardwareChannelMap";

QHardwareChannelConnection emptyConnection() { return { QString(), QString(), -1, -1 }; }

} // namespace

QString QHardwareChannelMap::key(const QString& channelType, const QString& hardwareId, qint32 channel)
{
    // Joined, not substituted: a type or id holding "%1" must not take the channel number.
    return channelType + QLatin1Char('@') + hardwareId + QLatin1Char('@') + QString::number(channel);
}

bool QHardwareChannelMap::validAddress(
    const QString& channelType, const QString& hardwareId, qint32 hardwareChannel)
{
    // An "@" would make the key ambiguous: the entry would not load back as the same address.
    return !channelType.isEmpty() && !hardwareId.isEmpty() && hardwareChannel >= 0
        && !channelType.contains('@') && !hardwareId.contains('@');
}

void QHardwareChannelMap::warning(const QString& text) const
{
    if (m_log)
        m_log->warning(text, "HardwareManager", "HardwareChannelMap");
}

qint32 QHardwareChannelMap::find(
    const QString& channelType, const QString& hardwareId, qint32 hardwareChannel) const
{
    const auto it = m_entries.constFind(key(channelType, hardwareId, hardwareChannel));
    return it == m_entries.constEnd() ? -1 : it->deviceChannel;
}

bool QHardwareChannelMap::connect(
    const QString& channelType, const QString& hardwareId, qint32 hardwareChannel, qint32 deviceChannel)
{
    if (!validAddress(channelType, hardwareId, hardwareChannel) || deviceChannel < 0
        || deviceChannel > MaxChannel)
        return false;
    disconnect(channelType, hardwareId, hardwareChannel);
    disconnectDeviceChannel(channelType, deviceChannel);
    m_entries.insert(key(channelType, hardwareId, hardwareChannel),
        { channelType, hardwareId, hardwareChannel, deviceChannel });
    return true;
}

bool QHardwareChannelMap::disconnect(
    const QString& channelType, const QString& hardwareId, qint32 hardwareChannel)
{
    const auto it = m_entries.find(key(channelType, hardwareId, hardwareChannel));
    if (it == m_entries.end())
        return false;
    it->deviceChannel = -1;
    return true;
}

bool QHardwareChannelMap::disconnectDeviceChannel(const QString& channelType, qint32 deviceChannel)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->channelType == channelType && it->deviceChannel == deviceChannel) {
            it->deviceChannel = -1;
            return true;
        }
    }
    return false;
}

QHardwareChannelConnection QHardwareChannelMap::connectionOf(
    const QString& channelType, qint32 deviceChannel) const
{
    for (const QHardwareChannelConnection& e : m_entries) {
        if (e.channelType == channelType && e.deviceChannel == deviceChannel)
            return e;
    }
    return emptyConnection();
}

bool QHardwareChannelMap::isDeviceChannelUsed(const QString& channelType, qint32 deviceChannel) const
{
    return !connectionOf(channelType, deviceChannel).hardwareId.isEmpty();
}

qint32 QHardwareChannelMap::connectAuto(const QString& channelType, const QString& hardwareId,
    qint32 hardwareChannel, qint32 preferred, const QSet<qint32>& held)
{
    if (!validAddress(channelType, hardwareId, hardwareChannel))
        return -1;
    const auto it = m_entries.constFind(key(channelType, hardwareId, hardwareChannel));
    if (it != m_entries.constEnd())
        return it->deviceChannel;
    if (preferred == -2)
        return -1;
    QSet<qint32> used;
    for (const QHardwareChannelConnection& e : qAsConst(m_entries)) {
        if (e.channelType == channelType && e.deviceChannel >= 0)
            used.insert(e.deviceChannel);
    }
    qint32 chosen = -1;
    if (preferred >= 0 && preferred <= MaxChannel && !used.contains(preferred)) {
        chosen = preferred;
    } else {
        for (qint32 n = 0; n <= MaxChannel && chosen < 0; ++n) {
            if (!used.contains(n) && !held.contains(n))
                chosen = n;
        }
    }
    if (chosen < 0)
        return -1;
    Q_VERIFY(connect(channelType, hardwareId, hardwareChannel, chosen));
    return chosen;
}

QList<QHardwareChannelConnection> QHardwareChannelMap::connections() const
{
    QStringList keys = m_entries.keys();
    std::sort(keys.begin(), keys.end());
    QList<QHardwareChannelConnection> out;
    for (const QString& k : qAsConst(keys)) {
        const QHardwareChannelConnection& e = m_entries[k];
        if (e.deviceChannel != -1)
            out << e;
    }
    return out;
}

void QHardwareChannelMap::removeHardware(const QString& hardwareId)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->hardwareId == hardwareId)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void QHardwareChannelMap::load(IfSettings* group)
{
    m_entries.clear();
    IfSettings* sub = nullptr;
    if (!group || !group->subgroup(kSubgroup, &sub) || !sub)
        return;
    const QVariantHash values = sub->values();
    sub->release();
    // Sorted, so that which of several entries sharing a device channel keeps it does not depend on
    // the hash order.
    QStringList keys = values.keys();
    std::sort(keys.begin(), keys.end());
    QSet<QString> held; // "<type>@<device channel>"
    for (const QString& k : qAsConst(keys)) {
        const int first = k.indexOf('@');
        const int second = first < 0 ? -1 : k.indexOf('@', first + 1);
        if (second < 0)
            continue;
        const int third = k.indexOf('@', second + 1);
        const QString channelType = k.left(first);
        const QString hardwareId = k.mid(first + 1, second - first - 1);
        bool ok = false;
        const qint32 hardwareChannel = k.mid(second + 1, third < 0 ? -1 : third - second - 1).toInt(&ok);
        if (!ok || channelType.isEmpty() || hardwareId.isEmpty() || hardwareChannel < 0
            || hardwareChannel > MaxChannel)
            continue;
        bool valueOk = false;
        qint32 deviceChannel = values.value(k).toString().toInt(&valueOk);
        if (!valueOk || deviceChannel < -1 || deviceChannel > MaxChannel)
            continue;
        if (deviceChannel >= 0) {
            const QString slot = channelType + QLatin1Char('@') + QString::number(deviceChannel);
            if (held.contains(slot)) {
                // Two hardware channels must never feed one channel object.
                warning(QString("\"%1\" shares device channel %2; disconnected").arg(k, QString::number(deviceChannel)));
                deviceChannel = -1;
            } else {
                held.insert(slot);
            }
        }
        m_entries.insert(key(channelType, hardwareId, hardwareChannel),
            { channelType, hardwareId, hardwareChannel, deviceChannel });
    }
}

bool QHardwareChannelMap::save(IfSettings* group) const
{
    if (!group)
        return false;
    group->removeSubgroup(kSubgroup);
    IfSettings* sub = nullptr;
    if (!group->subgroup(kSubgroup, &sub) || !sub)
        return false;
    QVariantHash values;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        values.insert(it.key(), it->deviceChannel);
    sub->setValues(values);
    const bool written = sub->sync();
    sub->release();
    return written;
}
