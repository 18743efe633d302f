#pragma once

#include "heatmap/qheatmapmessages.h"

#include <QtWidgets/QLabel>

// The enlarged tile: its own window with the tile's picture, showing the matrix value under the mouse.
class QHeatmapLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QHeatmapLabel(QWidget* parent = nullptr);

    void setHeatmap(const QHeatmapData& heatmap, const QPixmap& pixmap);
    const QHeatmapData& heatmap() const { return m_heatmap; }
    // The index of the matrix value under a point, -1 outside it.
    int indexAt(const QPoint& position) const;
    // The tooltip text at a point (empty outside), counting every shown tooltip.
    QString tooltipAt(const QPoint& position);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QHeatmapData m_heatmap;
    QPixmap m_pixmap;
    int m_tooltips = 0;
};
