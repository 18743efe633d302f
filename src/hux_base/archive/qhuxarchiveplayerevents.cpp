#include "archive/qhuxarchiveplayerevents.h"

#include "qassert.h"

#include <algorithm>
#include <limits>

namespace {

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

constexpr qint64 WatchPeriod = 1000;

} // namespace

QHuxArchivePlayerEvents::QHuxArchivePlayerEvents(ArchivePlayerInterface* player, IfTaskScheduler* guiQueue)
    : m_player(player)
    , m_watch(guiQueue)
{
    Q_ASSERTL(m_player);
}

QHuxArchivePlayerEvents::~QHuxArchivePlayerEvents()
{
    if (!m_internal)
        reset();
}

qint64 QHuxArchivePlayerEvents::effectiveEnd(const ArchivePlayerEvent& event)
{
    return event.endTime > event.startTime ? event.endTime : saturatedAdd(event.startTime, 3000);
}

int QHuxArchivePlayerEvents::indexOf(const QList<ArchivePlayerEvent>& events, qint64 p)
{
    for (int i = 0; i < events.size(); ++i)
        if (events.at(i).startTime <= p && p <= effectiveEnd(events.at(i)))
            return i;
    for (int i = 0; i < events.size(); ++i)
        if (events.at(i).startTime > p)
            return i;
    return -1;
}

void QHuxArchivePlayerEvents::reset()
{
    if (m_internal)
        return;
    if (m_current != -1) {
        m_current = -1;
        emit currEventChanged();
    }
    m_events.clear();
    m_watch.cancel();
}

bool QHuxArchivePlayerEvents::isPlaying() const { return !m_events.isEmpty() && m_current != -1; }

ArchivePlayerEvent QHuxArchivePlayerEvents::currentEvent() const
{
    if (m_current < 0 || m_current >= m_events.size())
        return {};
    return m_events.at(m_current);
}

void QHuxArchivePlayerEvents::playChannelEvents(const QString& channel)
{
    if (m_player)
        playEvents(m_player->events(channel));
}

void QHuxArchivePlayerEvents::playEvents(const QList<ArchivePlayerEvent>& list)
{
    if (!m_player)
        return;
    m_player->stop();
    QList<ArchivePlayerEvent> events = list;
    for (ArchivePlayerEvent& event : events)
        event.endTime = std::max(event.endTime, saturatedAdd(event.startTime, 2000));
    std::stable_sort(events.begin(), events.end(),
        [](const ArchivePlayerEvent& a, const ArchivePlayerEvent& b) { return a.startTime < b.startTime; });
    if (events.isEmpty())
        return;
    m_events = events;
    m_current = 0;
    m_internal = true;
    m_player->seek(m_events.first().startTime);
    m_player->playForw();
    m_internal = false;
    emit currEventChanged();
    scheduleWatch();
}

void QHuxArchivePlayerEvents::scheduleWatch()
{
    m_watch.set(this, &QHuxArchivePlayerEvents::watch);
    m_watch.schedule(WatchPeriod);
}

void QHuxArchivePlayerEvents::watch()
{
    if (m_events.isEmpty() || m_current == -1)
        return;
    if (!m_player->isSyncing()) {
        const qint64 p = m_player->currentTime();
        const ArchivePlayerEvent& event = m_events.at(m_current);
        if (p < event.startTime || p > effectiveEnd(event)) {
            const int index = indexOf(m_events, p);
            if (index != m_current) {
                m_current = index;
                if (index == -1) {
                    // Past the last event: the player's stop empties the playlist.
                    m_player->stop();
                    emit currEventChanged();
                    return;
                }
                m_internal = true;
                m_player->seek(m_events.at(index).startTime);
                m_internal = false;
                emit currEventChanged();
            }
        }
    }
    scheduleWatch();
}
