#include "channels/qchannelinfo.h"

#include "dvrevents/qdvreventsmessages.h"
#include "qassert.h"

#include <QtCore/QStringBuilder>
#include <QtCore/QStringList>

#include <charconv>

namespace {
const QString separator() { return QStringLiteral(".."); }
const QLatin1String subdevicePrefix("subdevice.");
} // namespace

QChannelInfo::QChannelInfo(const QString& device, const QString& type, int number, int archive)
    : type(type)
    , number(number)
    , archive(archive >= 0)
    , archiveIndex(qMax(archive, 0))
    , device(device)
{
}

QChannelInfo::QChannelInfo(const QDvrEvent& event)
    : type(event.sourceType)
    , number(event.source)
    , device(event.dvrId)
{
}

QChannelInfo::QChannelInfo(const QString& name) { parse(name); }

bool QChannelInfo::parse(const QString& name)
{
    clear();
    const QStringList parts = name.split(separator(), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 5)
        return false;
    type = parts.at(0);
    archive = parts.at(1) == QLatin1String("arch");
    archiveIndex = parts.at(2).toInt(nullptr, 10);
    device = parts.at(3);
    number = parts.at(4).toInt(nullptr, 10);
    return isValid();
}

QString QChannelInfo::name() const
{
    // Names are made for every channel row of a device list: the assertions are evaluated only
    // when they fail, and the name is built in one allocation.
    const QLatin1String dots("..");
    if (type.contains(dots))
        Q_ASSERTL(type.count("..") == 0);
    if (device.contains(dots))
        Q_ASSERTL(device.count("..") == 0);
    char index[16];
    char channel[16];
    const QLatin1String indexText(
        index, int(std::to_chars(index, index + sizeof(index), archiveIndex).ptr - index));
    const QLatin1String channelText(
        channel, int(std::to_chars(channel, channel + sizeof(channel), number).ptr - channel));
    return type % dots % (archive ? QLatin1String("arch") : QLatin1String("live")) % dots % indexText % dots
        % device % dots % channelText;
}

bool QChannelInfo::isValid() const
{
    return !type.isEmpty() && !device.isEmpty() && archiveIndex >= 0 && number >= 0;
}

bool QChannelInfo::isNull() const
{
    return type.isEmpty() && number == 0 && !archive && archiveIndex == 0 && device.isEmpty();
}

void QChannelInfo::clear() { *this = QChannelInfo(); }

QString subdeviceId(const QString& name, const QString& parent)
{
    return QStringLiteral("subdevice.%1.%2").arg(name, parent);
}

bool isSubdevice(const QString& id) { return id.startsWith(subdevicePrefix, Qt::CaseSensitive); }

QString subdeviceName(const QString& id)
{
    return isSubdevice(id) ? id.section(QLatin1Char('.'), 1, 1) : QString();
}

QString subdeviceParent(const QString& id)
{
    return isSubdevice(id) ? id.section(QLatin1Char('.'), 2) : QString();
}
