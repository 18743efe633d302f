#include "archive/qarchmaptimescale.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRect>
#include <QtGui/QPainter>

#include <cmath>
#include <cstdlib>

QArchMapTimeScale::QArchMapTimeScale()
    : m_steps { 10, 20, 100, 500, 1000, 5000, 15000, 30000, 60000, 300000, 900000, 1800000, 3600000, 7200000,
        21600000, 43200000, 86400000, 172800000, 604800000, 2678400000LL }
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1Char('s'))) {
        m_timeWithSeconds = format;
        QString without = format;
        without.remove(QStringLiteral(":ss"));
        without.remove(QStringLiteral(":s"));
        m_timeWithoutSeconds = without;
    } else {
        QString with = format;
        const int m = with.lastIndexOf(QLatin1Char('m'));
        if (m >= 0)
            with.insert(m + 1, QStringLiteral(":ss"));
        m_timeWithSeconds = with;
        m_timeWithoutSeconds = format;
    }
}

qint64 QArchMapTimeScale::nearestStep(qint64 range, int width) const
{
    const int n = width / 150;
    const qint64 target = n > 1 ? range / n : range / 2;
    qint64 best = m_steps.first();
    qint64 bestDistance = std::llabs(best - target);
    for (qint64 step : m_steps) {
        const qint64 distance = std::llabs(step - target);
        // Strictly closer only: the earlier step wins a tie.
        if (distance < bestDistance) {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

QString QArchMapTimeScale::dateLabel(qint64 time, qint64 step) const
{
    if (step > 86399999)
        return QString();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime);
    if (step >= 500)
        return QLocale().toString(local.date(), QLocale::LongFormat);
    return QLocale().toString(local, QLocale::LongFormat);
}

QString QArchMapTimeScale::tickLabel(qint64 time, qint64 step) const
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime);
    const QTime clock = local.time();
    if (step <= 1000) {
        // The number itself: Qt's "z" drops trailing zeros (250 would read "25").
        if (clock.msec() != 0)
            return QString::number(clock.msec()) + QStringLiteral("ms");
        return QLocale().toString(clock, m_timeWithSeconds);
    }
    if (step <= 59999)
        return QLocale().toString(clock, m_timeWithSeconds);
    if (step <= 86399999 && (clock.hour() != 0 || clock.minute() != 0))
        return QLocale().toString(clock, m_timeWithoutSeconds);
    return QLocale().toString(local, QLocale::ShortFormat);
}

qint64 QArchMapTimeScale::firstTickAfter(qint64 time, qint64 step)
{
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime).offsetFromUtc()) * 1000;
    const qint64 local = time + offset;
    // Floor division: times before the epoch round the same way.
    qint64 ticks = local / step;
    if (local % step < 0)
        --ticks;
    const qint64 next = (ticks + 1) * step;
    return next - offset;
}

QRect QArchMapTimeScale::labelBox(const QRect& band, int h, int box, int textWidth)
{
    const int w = qMax(box, textWidth);
    // The last (or first) label is moved in rather than cut by the ruler's edge.
    int x = band.left() + h - w / 2;
    x = qMin(x, band.left() + band.width() - w);
    x = qMax(x, band.left());
    return QRect(x, band.top(), w, band.height());
}

Qt::Alignment QArchMapTimeScale::labelAlignment(const QRect& band, int h, const QRect& labelBox)
{
    const int centre = labelBox.left() + labelBox.width() / 2;
    const int tick = band.left() + h;
    if (centre > tick)
        return Qt::AlignLeft;
    if (centre < tick)
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

void QArchMapTimeScale::paintScale(QPainter* painter, const QRect& rect, qint64 start, qint64 end, bool labels) const
{
    if (rect.isEmpty())
        return;
    if (labels) {
        painter->setPen(QPen(QColor(Qt::lightGray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(rect.left(), rect.top() + 1, rect.right(), rect.top() + 1);
        painter->setPen(QPen(QColor(Qt::lightGray), 1));
    } else {
        painter->setPen(QColor(0, 0, 0, 64));
    }
    const qint64 range = end - start;
    if (range <= 0)
        return;
    const int width = rect.width();
    const qint64 step = nearestStep(range, width);
    qint64 t = firstTickAfter(start, step);
    if (labels) {
        painter->drawText(QRect(5, rect.top() + 20, width, rect.height() - 20),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, dateLabel(t, step));
    }
    const int f = int(std::lround(double(width) * double(step) / double(range)));
    // Less than a pixel per step would never reach the right edge.
    if (f < 1)
        return;
    int h = int(std::lround(double(t - start) * double(width) / double(range)));
    const int box = qMin(70, f);
    int m = f / 2 < h ? h - f / 2 : h + f / 2;
    const int left = rect.left();
    while (h < width) {
        if (labels) {
            painter->drawLine(left + h, rect.top(), left + h, rect.top() + 5);
            painter->drawLine(left + m, rect.top(), left + m, rect.top() + 2);
            const QString label = tickLabel(t, step);
            const QRect band(left, rect.top() + 6, width, rect.bottom() - rect.top() - 6);
            const QRect labelRect
                = labelBox(band, h, box, qMin(f, painter->fontMetrics().horizontalAdvance(label) + 2));
            painter->drawText(
                labelRect, labelAlignment(band, h, labelRect) | Qt::AlignTop | Qt::TextWordWrap, label);
        } else {
            painter->drawLine(left + h, rect.top(), left + h, rect.bottom());
            painter->drawLine(left + m, rect.top(), left + m, rect.bottom());
        }
        h += f;
        m += f;
        t += step;
    }
}
