#pragma once

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

// The display's clock: ticks fall on the grid start + k x interval; a tick that overruns skips the
// slots already passed instead of catching up, and the counter counts every slot passed, so
// animations keep wall-clock pace. Milliseconds come from the caller (an injectable clock).
class QVideoDisplayClock
{
public:
    // An interval of 0 or less would make no grid: the default 17 ms is used.
    explicit QVideoDisplayClock(int intervalMsec = DefaultInterval);

    void start(qint64 nowMsec);
    // After a tick ended at nowMsec: advances the counter past every slot up to now and answers
    // the delay to the next free slot (0 or more).
    qint64 advance(qint64 nowMsec);

    int interval() const { return m_interval; }
    qint64 ticks() const { return __atomic_load_n(&m_ticks, __ATOMIC_RELAXED); }
    // The animation clock of the display's layers.
    const qint64* timer() const { return &m_ticks; }

    static constexpr int DefaultInterval = 17;

private:
    int m_interval;
    qint64 m_start = 0;
    qint64 m_next = 0;
    qint64 m_ticks = 0;
};

// Where a display's areas and pictures go.
namespace QVideoDisplayGeometry {
// A grid rectangle (columns, rows) in pixels of a display of size, spacing pixels between areas and
// at the edges; the pixels left over by truncation stay at the right and bottom. Only the part of
// the rectangle inside the grid counts; null for a null rectangle, one outside the grid or an
// empty grid.
QRect mapFromGrid(const QRect& gridRect, const QSize& size, const QSize& gridSize, int spacing);
// The picture scaled into rect keeping its aspect ratio, centred; rect for an empty picture.
QRect fitVideoRect(const QRect& rect, const QSize& picture);
// The lowest area whose rectangle contains pos; -1 for none.
int areaAt(const QList<QRect>& rects, const QPoint& pos);
// A layout's channel name for a display: archmode 0 makes it live, 1 the archive channel of archnum,
// anything else keeps it; a name that is not a channel name stays as it is.
QString resolveChannelName(const QString& name, int archmode, int archnum, bool* isArchive = nullptr);
} // namespace QVideoDisplayGeometry
