#include "qheatmaplabel.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolTip>

QHeatmapLabel::QHeatmapLabel(QWidget* parent)
    : QLabel(parent, Qt::Window)
{
    setScaledContents(true);
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
}

void QHeatmapLabel::setHeatmap(const QHeatmapData& heatmap, const QPixmap& pixmap)
{
    m_heatmap = heatmap;
    m_pixmap = pixmap;
    setPixmap(pixmap);
}

int QHeatmapLabel::indexAt(const QPoint& position) const
{
    if (m_heatmap.rows <= 0 || m_heatmap.columns <= 0 || width() <= 0 || height() <= 0)
        return -1;
    const qint64 column = qint64(position.x()) * m_heatmap.columns / width();
    const qint64 row = qint64(position.y()) * m_heatmap.rows / height();
    const qint64 index = row * m_heatmap.columns + column;
    if (position.x() < 0 || position.y() < 0 || index < 0 || index >= m_heatmap.values.size())
        return -1;
    return int(index);
}

QString QHeatmapLabel::tooltipAt(const QPoint& position)
{
    const int index = indexAt(position);
    if (index < 0)
        return QString();
    QString text = tr("Value: %1").arg(m_heatmap.values.at(index));
    // Qt keeps a tooltip whose text did not change where it is; alternating makes it follow.
    if (++m_tooltips % 2 == 0)
        text += QLatin1Char(' ');
    return text;
}

void QHeatmapLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    const QString text = tooltipAt(event->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, this);
}
