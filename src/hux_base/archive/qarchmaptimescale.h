#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtCore/QtGlobal>
#include <QtCore/qnamespace.h>

class QPainter;

// The time scale of the archive time bar: picks a step that gives about one labelled tick per 150
// pixels, and paints ticks and labels (or, without labels, the grid lines of a bar row). Times are
// milliseconds since the epoch; steps and labels follow local wall-clock time.
class QArchMapTimeScale
{
public:
    QArchMapTimeScale();

    // The step closest to range / (width / 150), at least two per range; the smaller one on a tie.
    qint64 nearestStep(qint64 range, int width) const;
    QString dateLabel(qint64 time, qint64 step) const;
    QString tickLabel(qint64 time, qint64 step) const;
    void paintScale(QPainter* painter, const QRect& rect, qint64 start, qint64 end, bool labels) const;

    const QVector<qint64>& steps() const { return m_steps; }
    QString timeWithSeconds() const { return m_timeWithSeconds; }
    QString timeWithoutSeconds() const { return m_timeWithoutSeconds; }
    // Where the label of the tick at h (pixels from the band's left) is drawn: centred on the tick, box
    // wide or as wide as its text when that is wider, and moved inside the band where it would stick
    // out of it.
    static QRect labelBox(const QRect& band, int h, int box, int textWidth);
    // How the label is written in that box: centred on its tick, or against the side the box was moved
    // to, so that a label moved in from an edge stays as near its tick as the ruler lets it.
    static Qt::Alignment labelAlignment(const QRect& band, int h, const QRect& labelBox);
    // The first multiple of the step in local wall-clock time after the time.
    static qint64 firstTickAfter(qint64 time, qint64 step);

private:
    QVector<qint64> m_steps;
    QString m_timeWithSeconds;
    QString m_timeWithoutSeconds;
};
