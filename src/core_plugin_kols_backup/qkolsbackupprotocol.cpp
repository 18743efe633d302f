#include "qkolsbackupprotocol.h"

#include "qcoreutils.h"
#include "qkolslogin.h"
#include "auth/qrelayaddress.h"
#include "texts/qtimestamp.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <limits>

namespace QKolsBackupProtocol {

namespace {

// A zero-terminated Latin-1 field of `size` bytes: at most size - 1 characters.
void putLatin1(QByteArray& out, int offset, int size, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(size - 1);
    std::copy(bytes.begin(), bytes.end(), out.begin() + offset);
}

QString latin1Until0(const char* data, int size) { return QString::fromLatin1(data, int(qstrnlen(data, uint(size)))); }

} // namespace

bool readChallenge(const QByteArray& payload, QString* text)
{
    if (payload.size() != ChallengeSize)
        return false;
    *text = latin1Until0(payload.constData(), ChallengeSize);
    return true;
}

QByteArray loginPayload(const QString& login, const QString& password, const QString& challenge)
{
    QByteArray out(LoginSize, '\0');
    putLatin1(out, 0, 300, login);
    putLatin1(out, 300, 300, isSimpleLoginName(login) ? password : QKolsLogin::digest(password, challenge));
    return out;
}

QByteArray relayRequest(const QString& address, const QString& login, const QString& password)
{
    return QKolsLogin::relaySetupRecord(relayTarget(address), relayNumber(address), 0, login, password);
}

QByteArray timeRangePayload(qint64 time1, qint64 time2)
{
    QByteArray out(16, '\0');
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(time1), out.data());
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(time2), out.data() + 8);
    return out;
}

QByteArray channelListPayload(const QList<qint32>& channels)
{
    QByteArray out(channels.size() * ChannelRecordSize, '\0');
    for (int i = 0; i < channels.size(); ++i)
        qToLittleEndian<qint32>(channels[i], out.data() + i * ChannelRecordSize);
    return out;
}

bool readFileListEntry(const QByteArray& payload, FileEntry* entry)
{
    if (payload.size() != FileListEntrySize)
        return false;
    entry->key = payload.left(FileKeySize);
    entry->size = qFromLittleEndian<qint64>(payload.constData() + 24);
    entry->more = qFromLittleEndian<qint64>(payload.constData() + 32);
    return true;
}

QByteArray fileRequest(const QByteArray& key, qint64 received)
{
    QByteArray out(FileRequestSize, '\0');
    std::copy_n(key.constData(), std::min(int(key.size()), FileKeySize), out.data());
    qToLittleEndian<qint64>(received, out.data() + FileKeySize);
    return out;
}

bool readFileHeader(const QByteArray& payload, FileHeaderData* header)
{
    if (payload.size() != FileHeaderSize)
        return false;
    header->name = latin1Until0(payload.constData(), 304);
    header->sizeHint = qFromLittleEndian<quint32>(payload.constData() + 304);
    return true;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void resolveTimeRange(QKolsBackupTaskData& task, const QDateTime& now)
{
    const auto at = [&](const QKolsBackupActionTime& t) {
        return QDateTime(now.date().addDays(-t.daysAgo), QTime(t.hour, t.min, t.sec), now.timeSpec())
            .toMSecsSinceEpoch();
    };
    switch (task.type) {
    case 1: {
        const QDateTime end(now.date(), QTime(now.time().hour(), 0), now.timeSpec());
        task.time2 = end.toMSecsSinceEpoch();
        task.time1 = end.addSecs(-3600 * qint64(task.pastHours)).toMSecsSinceEpoch();
        break;
    }
    case 2:
        task.time1 = at(task.pastTime1);
        task.time2 = at(task.pastTime2);
        break;
    case 3:
        task.time1 = 1;
        task.time2 = now.addDays(-task.olderThanDays).toMSecsSinceEpoch();
        break;
    default:
        return;
    }
    task.type = 0;
}

qint64 startDelay(qint64 time2, qint64 nowMs, qint64 marginMinutes, qint64 minimumMs)
{
    // Wide enough for any margin, range end and clock the engine is handed.
    const __int128 delay = __int128(marginMinutes) * 60000 + time2 - nowMs;
    if (delay > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    return delay < minimumMs ? minimumMs : qint64(delay);
}

} // namespace QKolsBackupProtocol
