#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QLine>
#include <QtCore/QRect>
#include <QtCore/QVector>
#include <QtWidgets/QWidget>

// The weekly table of quarter-hours: seven rows (Monday first) of 96 cells. The left button paints
// cells on; with Control held before the press it paints them off. Bit day * 96 + quarter.
class QTimeTableWidget : public QWidget
{
public:
    static constexpr int Days = 7;
    static constexpr int Quarters = 96;
    static constexpr int Cells = Days * Quarters;

    explicit QTimeTableWidget(QWidget* parent = nullptr);

    // Cut or padded (with clear cells) to the table's 672 bits.
    void setTimeTable(const QBitArray& week);
    QBitArray timeTable() const { return m_week; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
    bool m_erase = false;
    int m_cellWidth = 8;
    int m_cellHeight = 36;
    int m_left = 24;
    int m_top = 20;
    QPoint m_origin;
    QRect m_grid;
    QVector<QRect> m_cells;
    QVector<QLine> m_hourLines;
    QBitArray m_week;
};
