#include "qkolschanneltable.h"

#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "qkolsutils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTextCodec>

#include <algorithm>

const char* const QKolsChannelTable::LocalDevice = "kols.localarchive";

namespace {

QString channelsFile(const QString& folder)
{
    return QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("channels.ini"));
}

} // namespace

QKolsChannelTable::QKolsChannelTable(Log log)
    : m_log(std::move(log))
{
}

bool QKolsChannelTable::checkName(const QString& name)
{
    QChannelInfo info;
    return info.parse(name) && info.archive && info.archiveIndex == 0;
}

void QKolsChannelTable::clear()
{
    m_channels.clear();
    m_devices.clear();
}

int QKolsChannelTable::firstFreeNumber() const
{
    QList<int> numbers;
    for (const Channel& c : m_channels)
        numbers.append(c.number);
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers[i] > i)
            return i;
    return numbers.size();
}

void QKolsChannelTable::repair()
{
    QSet<int> seen;
    QStringList invalid;
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
        if (it->number < 0 || seen.contains(it->number))
            invalid.append(it.key());
        else
            seen.insert(it->number);
    }
    // Numbers are handed out only after every valid one is known, so a repaired name never takes a
    // number a later name keeps.
    for (const QString& name : invalid) {
        int n = 0;
        while (seen.contains(n))
            ++n;
        m_channels[name].number = n;
        seen.insert(n);
        if (m_log)
            m_log(QStringLiteral("invalid channel number"));
    }
}

void QKolsChannelTable::load(const QString& folder, const std::function<quint32()>& recordedMask)
{
    Q_ASSERTL(!folder.isEmpty());
    clear();
    QSettings file(channelsFile(folder), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("numbers"));
    const QStringList keys = file.childKeys();
    int outOfRange = 0;
    for (const QString& channel : keys) {
        if (!Q_ASSERTL(checkName(channel)))
            continue;
        bool ok = false;
        const qlonglong number = file.value(channel).toString().trimmed().toLongLong(&ok);
        if (ok && number > MaxNumber) {
            ++outOfRange;
            continue;
        }
        // Unreadable and negative numbers are repaired below.
        m_channels[channel].number = ok && number >= 0 ? int(number) : -1;
    }
    file.endGroup();
    if (outOfRange > 0 && m_log)
        m_log(QStringLiteral("channel number above %1 skipped (%2 channels)").arg(MaxNumber).arg(outOfRange));
    file.beginGroup(QStringLiteral("names"));
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        it->name = file.value(it.key()).toString();
    file.endGroup();
    file.beginGroup(QStringLiteral("devices"));
    for (const QString& key : file.childKeys())
        m_devices[key] = file.value(key).toString();
    file.endGroup();
    repair();
    if (!m_channels.isEmpty())
        return;

    QFile location(QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("location.ini")));
    QMap<int, QString> names;
    if (location.open(QIODevice::ReadOnly))
        names = locationNames(location.read(1 << 20));
    const quint32 mask = recordedMask ? recordedMask() : 0;
    for (int i = 0; i < ImportedChannels; ++i) {
        if (!(mask & (quint32(1) << i)))
            continue;
        const QString name = QChannelInfo(QLatin1String(LocalDevice), QStringLiteral("video"), i, 0).name();
        m_channels[name] = Channel { i, names.value(i) };
    }
    m_devices[QLatin1String(LocalDevice)] = QStringLiteral("DVR");
}

bool QKolsChannelTable::save(const QString& folder) const
{
    if (folder.isEmpty())
        return false;
    QSettings file(channelsFile(folder), QSettings::IniFormat);
    file.remove(QStringLiteral("names"));
    file.remove(QStringLiteral("numbers"));
    file.remove(QStringLiteral("devices"));
    file.beginGroup(QStringLiteral("names"));
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        file.setValue(it.key(), it->name);
    file.endGroup();
    file.beginGroup(QStringLiteral("numbers"));
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        file.setValue(it.key(), it->number);
    file.endGroup();
    file.beginGroup(QStringLiteral("devices"));
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
        file.setValue(it.key(), it.value());
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

bool QKolsChannelTable::add(const QString& name, const QString& description, int number)
{
    if (!checkName(name))
        return false;
    auto it = m_channels.find(name);
    if (it == m_channels.end()) {
        bool taken = false;
        for (const Channel& c : m_channels)
            taken = taken || c.number == number;
        if (number < -1 || number > MaxNumber || taken) {
            if (m_log)
                m_log(QStringLiteral("invalid channel number"));
            number = -1;
        }
        if (number == -1)
            number = firstFreeNumber();
        it = m_channels.insert(name, Channel { number, QString() });
    }
    it->name = description;
    return true;
}

bool QKolsChannelTable::remove(const QString& name) { return m_channels.remove(name) > 0; }

QMap<int, QString> QKolsChannelTable::locationNames(const QByteArray& text)
{
    QMap<int, QString> names;
    int channel = -1;
    QTextCodec* codec = archiveTextCodec();
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            const QByteArray group = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toUpper();
            channel = -1;
            if (group.size() == 10 && group.startsWith("CHANNEL")) {
                bool ok = false;
                const int n = group.mid(7).toInt(&ok, 10);
                if (ok && n >= 0 && n < ImportedChannels && group.mid(7).at(0) != '+' && group.mid(7).at(0) != '-')
                    channel = n;
            }
            continue;
        }
        const int eq = line.indexOf('=');
        if (channel < 0 || eq < 0 || line.left(eq).trimmed().toUpper() != "NAME" || names.contains(channel))
            continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        const int nul = value.indexOf('\0');
        if (nul >= 0)
            value.truncate(nul);
        names[channel] = codec->toUnicode(value);
    }
    return names;
}
