#include "video/qvideodisplaygeometry.h"

#include "qassert.h"
#include "channels/qchannelinfo.h"

#include <climits>

QVideoDisplayClock::QVideoDisplayClock(int intervalMsec)
    : m_interval(intervalMsec > 0 ? intervalMsec : DefaultInterval)
{
}

void QVideoDisplayClock::start(qint64 nowMsec)
{
    m_start = nowMsec;
    m_next = 0;
    // Stored as other threads read it (readVideoTicks).
    __atomic_store_n(&m_ticks, 0, __ATOMIC_RELAXED);
}

qint64 QVideoDisplayClock::advance(qint64 nowMsec)
{
    if (nowMsec <= 0)
        return m_interval;
    qint64 due = 0;
    qint64 ticks = m_ticks;
    do {
        due = m_start + qint64(m_interval) * m_next;
        ++m_next;
        ++ticks;
    } while (due < nowMsec);
    // The layers read the count on the GUI thread while it moves on here (readVideoTicks).
    __atomic_store_n(&m_ticks, ticks, __ATOMIC_RELAXED);
    const qint64 delay = due - nowMsec;
    Q_ASSERTL(delay >= 0);
    return delay;
}

namespace QVideoDisplayGeometry {

QRect mapFromGrid(const QRect& gridRect, const QSize& size, const QSize& gridSize, int spacing)
{
    if (gridRect.isNull() || gridSize.width() <= 0 || gridSize.height() <= 0)
        return QRect();
    // Only the part inside the grid has pixels: a stored rectangle of any size stays on the display.
    const QRect inside = gridRect & QRect(QPoint(0, 0), gridSize);
    if (inside.isEmpty())
        return QRect();
    // Every value is bounded by the display's size and spacing, but a hostile spacing or size
    // must not reach an int conversion out of range either.
    const auto bounded = [](double v) { return int(qBound(-double(INT_MAX), v, double(INT_MAX))); };
    const double s = spacing;
    const int cellW = bounded((size.width() - (gridSize.width() + 1) * s) / gridSize.width());
    const int cellH = bounded((size.height() - (gridSize.height() + 1) * s) / gridSize.height());
    const double x = inside.x(), y = inside.y(), w = inside.width(), h = inside.height();
    return QRect(bounded(x * cellW + x * s + s), bounded(y * cellH + y * s + s), bounded(w * cellW + w * s - s),
                 bounded(h * cellH + h * s - s));
}

QRect fitVideoRect(const QRect& rect, const QSize& picture)
{
    if (picture.isEmpty() || rect.isEmpty())
        return rect;
    QSize size = picture.scaled(rect.size(), Qt::KeepAspectRatio);
    // A side scaled to 0 (a 4096x2 picture) would leave nothing to draw into.
    size = QSize(qMax(size.width(), qMin(2, rect.width())), qMax(size.height(), qMin(2, rect.height())));
    QRect fitted(QPoint(0, 0), size);
    fitted.moveCenter(rect.center());
    return fitted;
}

int areaAt(const QList<QRect>& rects, const QPoint& pos)
{
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos))
            return i;
    return -1;
}

QString resolveChannelName(const QString& name, int archmode, int archnum, bool* isArchive)
{
    QChannelInfo info;
    if (!info.parse(name)) {
        if (isArchive)
            *isArchive = false;
        return name;
    }
    if (archmode == 0) {
        info.archive = false;
        info.archiveIndex = 0;
    } else if (archmode == 1) {
        info.archive = true;
        info.archiveIndex = archnum;
    }
    if (isArchive)
        *isArchive = info.archive;
    return info.name();
}

} // namespace QVideoDisplayGeometry
