#include "archive/qhuxcalendarwidget.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextCharFormat>

QHuxCalendarWidget::QHuxCalendarWidget(QWidget* parent)
    : QCalendarWidget(parent)
    , m_rangeStart(QDate::currentDate())
    , m_rangeEnd(QDate::currentDate())
{
    connect(this, &QCalendarWidget::clicked, this, &QHuxCalendarWidget::onClicked);
    // Weekends look like the other days.
    QTextCharFormat plain;
    plain.setForeground(QBrush(palette().color(foregroundRole())));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
}

bool QHuxCalendarWidget::allowed(const QDate& date) const
{
    return date.isValid() && date >= minimumDate() && date <= maximumDate();
}

void QHuxCalendarWidget::setRange(QDate start, QDate end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    emit rangeChanged();
    updateCells();
}

void QHuxCalendarWidget::onClicked(const QDate& date)
{
    const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (!shift) {
        if (m_rangeStart == date && m_rangeEnd == date)
            updateCells();
        else
            setRange(date, date);
        return;
    }
    if (m_rangeStart != m_rangeEnd || !m_rangeStart.isValid()) {
        setRange(date, date);
    } else if (date < m_rangeStart) {
        setRange(date, m_rangeStart);
    } else if (date > m_rangeStart) {
        setRange(m_rangeStart, date);
    } else {
        updateCells();
    }
}

void QHuxCalendarWidget::setRangeStart(const QDate& date)
{
    if (!allowed(m_rangeStart) || m_rangeStart == date)
        return;
    m_rangeStart = date;
    updateCells();
    emit rangeChanged();
}

void QHuxCalendarWidget::setRangeEnd(const QDate& date)
{
    if (!allowed(m_rangeEnd) || m_rangeEnd == date)
        return;
    m_rangeEnd = date;
    updateCells();
    emit rangeChanged();
}

void QHuxCalendarWidget::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    QColor background = palette().color(backgroundRole());
    QColor foreground = palette().color(foregroundRole());
    if (m_rangeStart <= date && date <= m_rangeEnd)
        background = Qt::darkGray;
    if (date < minimumDate() || date > maximumDate())
        foreground.setAlpha(64);
    painter->save();
    painter->setPen(foreground);
    painter->fillRect(rect, background);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
