#include "widgets/qtimetablewidget.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

QTimeTableWidget::QTimeTableWidget(QWidget* parent)
    : QWidget(parent)
    , m_grid(m_left, m_top, Quarters * m_cellWidth, Days * m_cellHeight)
    , m_week(Cells, false)
{
    m_cells.reserve(Cells);
    for (int d = 0; d < Days; ++d)
        for (int q = 0; q < Quarters; ++q)
            m_cells << QRect(m_left + m_cellWidth * q, m_top + m_cellHeight * d, m_cellWidth, m_cellHeight);
    for (int k = 1; k <= 23; ++k) {
        const int x = m_left + 4 * m_cellWidth * k;
        m_hourLines << QLine(x, m_top, x, m_top + Days * m_cellHeight);
    }
    setFocusPolicy(Qt::StrongFocus);
    const QSize size(m_cellWidth * Quarters + m_left, m_cellHeight * Days + m_top);
    setMinimumSize(size);
    setMaximumSize(size);
}

void QTimeTableWidget::setTimeTable(const QBitArray& week)
{
    // A table from a peer may be short or long; reading it as it is would run past its end.
    m_week = week;
    m_week.resize(Cells);
    update();
}

void QTimeTableWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = palette().color(backgroundRole());
    const QColor foreground = palette().color(foregroundRole());
    for (int i = 0; i < Cells; ++i)
        painter.fillRect(m_cells[i], m_week.testBit(i) ? QColor(Qt::darkGreen) : background);
    painter.setPen(foreground);
    for (int i = 1; i <= Days; ++i)
        painter.drawText(1, m_cellHeight * i, QLocale::system().dayName(i, QLocale::ShortFormat));
    int x = m_left + 6 * m_cellWidth;
    for (int hour = 2; hour <= 22; hour += 2, x += 8 * m_cellWidth)
        painter.drawText(x, 15, QStringLiteral("%1:00").arg(hour));
    painter.setOpacity(0.2);
    for (const QRect& cell : qAsConst(m_cells))
        painter.drawRect(cell);
    painter.setPen(QPen(foreground, 2));
    painter.setOpacity(0.3);
    painter.drawLines(m_hourLines);
    painter.setOpacity(0.5);
    painter.drawRect(m_grid);
}

void QTimeTableWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_grid.contains(event->pos()) || event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_origin = event->pos() - QPoint(m_left, m_top);
    const int column = std::min(m_origin.x() / m_cellWidth, Quarters - 1);
    const int row = std::min(m_origin.y() / m_cellHeight, Days - 1);
    m_week.setBit(row * Quarters + column, !m_erase);
    update();
}

void QTimeTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint p(std::clamp(event->pos().x(), m_grid.left(), m_grid.right()) - m_left,
        std::clamp(event->pos().y(), m_grid.top(), m_grid.bottom()) - m_top);
    const int c0 = std::min(m_origin.x(), p.x()) / m_cellWidth;
    const int c1 = std::min(std::max(m_origin.x(), p.x()) / m_cellWidth, Quarters - 1);
    const int r0 = std::min(m_origin.y(), p.y()) / m_cellHeight;
    const int r1 = std::min(std::max(m_origin.y(), p.y()) / m_cellHeight, Days - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            m_week.setBit(r * Quarters + c, !m_erase);
    update();
}

void QTimeTableWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}

void QTimeTableWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control && !m_pressed)
        m_erase = true;
    QWidget::keyPressEvent(event);
}

void QTimeTableWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        m_erase = false;
        m_pressed = false;
    }
    QWidget::keyReleaseEvent(event);
}
