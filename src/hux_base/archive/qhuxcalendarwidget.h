#pragma once

#include <QtCore/QDate>
#include <QtWidgets/QCalendarWidget>

// A calendar that keeps and paints a range of days: a click selects one day, Shift and a click
// extends a one-day selection to a range (and starts a new day when a range is selected already).
class QHuxCalendarWidget : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit QHuxCalendarWidget(QWidget* parent = nullptr);

    QDate rangeStart() const { return m_rangeStart; }
    QDate rangeEnd() const { return m_rangeEnd; }
    // Moves one end, but only while that end lies within the allowed dates.
    void setRangeStart(const QDate& date);
    void setRangeEnd(const QDate& date);

signals:
    void rangeChanged();

public slots:
    void onClicked(const QDate& date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;

private:
    // By value: callers pass the members themselves.
    void setRange(QDate start, QDate end);
    bool allowed(const QDate& date) const;

    QDate m_rangeStart;
    QDate m_rangeEnd;
};
