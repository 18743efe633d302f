#pragma once

#include "onvif/qonvifrecords.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>

// The ranges one playback channel is to fetch from a camera's edge recordings: the range being played
// and the waiting requests, earliest start first, with overlapping or touching requests merged into
// one. It decides, and says in texts what it did; the recording control owns it, logs those texts and
// turns rejections into system events.
class QOnvifPlaybackQueue
{
public:
    // No range is played: {0, 0} with rate control.
    static QOnvifPlaybackOptions idle();
    // "<from> - <to>" in log time; empty for a from of 0 or less, no end for a to of 0 or less.
    static QString rangeText(qint64 from, qint64 to);
    static QString rejectionText(const QOnvifPlaybackOptions& range);
    // The recording to replay for [from, to]: one with a replay URI that reaches to; the first found
    // that also starts by from, else the one that covers most of the range (none: empty token).
    static QString chooseRecording(const QHash<QString, QOnvifRecording>& recordings, qint64 from, qint64 to);
    // The oldest recorded time of the table, but not later than now (now for an empty table).
    static qint64 oldestRecorded(const QHash<QString, QOnvifRecording>& recordings, qint64 now);

    // Queues a request, merged with every waiting one it overlaps or touches (each merge logged);
    // false, changing nothing, for an empty range, one inside the range being played, or one a
    // waiting request already covers.
    bool schedule(QOnvifPlaybackOptions request, QStringList* log);
    // Removes the waiting requests that end at or before oldest, earliest first; returns them.
    QList<QOnvifPlaybackOptions> dropExpired(qint64 oldest);
    // Removes the waiting request of exactly [from, to]; false when there is none.
    bool remove(qint64 from, qint64 to);
    // Removes the waiting requests that start at from.
    void removeStart(qint64 from) { m_scheduled.remove(from); }

    bool isEmpty() const { return m_scheduled.isEmpty(); }
    QOnvifPlaybackOptions first() const { return m_scheduled.isEmpty() ? idle() : m_scheduled.first(); }
    QList<QOnvifPlaybackOptions> waiting() const { return m_scheduled.values(); }

    const QOnvifPlaybackOptions& current() const { return m_current; }
    void setCurrent(const QOnvifPlaybackOptions& range) { m_current = range; }
    void clearCurrent() { m_current = idle(); }

private:
    QMap<qint64, QOnvifPlaybackOptions> m_scheduled;
    QOnvifPlaybackOptions m_current = idle();
};
