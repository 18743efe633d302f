#include "qonvifplaybackqueue.h"

#include "texts/qtimestamp.h"

QOnvifPlaybackOptions QOnvifPlaybackQueue::idle()
{
    return QOnvifPlaybackOptions();
}

QString QOnvifPlaybackQueue::rangeText(qint64 from, qint64 to)
{
    if (from <= 0)
        return QString();
    QString text = QTimestamp::toLogString(from) + QStringLiteral(" - ");
    if (to > 0)
        text += QTimestamp::toLogString(to);
    return text;
}

QString QOnvifPlaybackQueue::rejectionText(const QOnvifPlaybackOptions& range)
{
    return QStringLiteral("Requested video recordings for time range: %1 is eariler than recordings available on "
                          "camera. Playback request was rejected.")
        .arg(rangeText(range.from, range.to));
}

QString QOnvifPlaybackQueue::chooseRecording(const QHash<QString, QOnvifRecording>& recordings, qint64 from, qint64 to)
{
    QString best;
    qint64 bestSpan = 0;
    for (auto it = recordings.constBegin(); it != recordings.constEnd(); ++it) {
        const QOnvifRecording& r = it.value();
        if (r.replayUri.isEmpty() || r.latestRecording < to || r.latestRecording <= from)
            continue;
        if (r.earliestRecording <= from)
            return it.key();
        const qint64 span = to - r.earliestRecording;
        if (span > bestSpan) {
            bestSpan = span;
            best = it.key();
        }
    }
    return best;
}

qint64 QOnvifPlaybackQueue::oldestRecorded(const QHash<QString, QOnvifRecording>& recordings, qint64 now)
{
    qint64 oldest = now;
    for (const QOnvifRecording& r : recordings)
        oldest = qMin(oldest, r.earliestRecording);
    return oldest;
}

bool QOnvifPlaybackQueue::schedule(QOnvifPlaybackOptions r, QStringList* log)
{
    if ((m_current.from <= r.from && r.to <= m_current.to) || r.from >= r.to)
        return false;
    for (auto it = m_scheduled.begin(); it != m_scheduled.end();) {
        const QOnvifPlaybackOptions e = it.value();
        if (r.from >= e.from && e.to >= r.to)
            return false; // already asked for
        if (r.to < e.from)
            break; // ends before e and everything after it
        if (e.to < r.from) {
            ++it; // apart
            continue;
        }
        // Overlapping or touching: one request for both.
        r.from = qMin(r.from, e.from);
        r.to = qMax(r.to, e.to);
        r.rateControl = r.rateControl || e.rateControl;
        r.reversePlayback = r.reversePlayback || e.reversePlayback;
        r.immediate = r.immediate || e.immediate;
        r.intraOnly = r.intraOnly && e.intraOnly;
        if (log)
            *log << QStringLiteral("Updating scheduled playbacks list. Removing request for the time range: %1")
                        .arg(rangeText(e.from, e.to));
        it = m_scheduled.erase(it);
    }
    m_scheduled.insert(r.from, r);
    if (log)
        *log << QStringLiteral("Playback for the time range: %1 has been scheduled").arg(rangeText(r.from, r.to));
    return true;
}

QList<QOnvifPlaybackOptions> QOnvifPlaybackQueue::dropExpired(qint64 oldest)
{
    QList<QOnvifPlaybackOptions> dropped;
    while (!m_scheduled.isEmpty() && m_scheduled.first().to <= oldest) {
        dropped << m_scheduled.first();
        m_scheduled.erase(m_scheduled.begin());
    }
    return dropped;
}

bool QOnvifPlaybackQueue::remove(qint64 from, qint64 to)
{
    const auto it = m_scheduled.constFind(from);
    if (it == m_scheduled.constEnd() || it.value().to != to)
        return false;
    m_scheduled.remove(from);
    return true;
}
