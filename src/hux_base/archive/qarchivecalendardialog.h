#pragma once

#include <QtWidgets/QDialog>

class QDateTimeEdit;
class QHuxCalendarWidget;

// Chooses the time range the archive time bar shows: a range of days on the calendar, or a begin and
// an end in the two edits; each side follows the other.
class QArchiveCalendarDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QArchiveCalendarDialog(QWidget* parent = nullptr);

    // The allowed days (ms since 1970); ignored unless both are above 0.
    void setDateRange(qint64 min, qint64 max);
    // The initial selection; ignored unless both are above 0.
    void setRange(qint64 start, qint64 end);
    // The edits' times in ms since 1970, 0 for an invalid one.
    qint64 startTime() const;
    qint64 endTime() const;

    QHuxCalendarWidget* calendar() const { return m_calendar; }
    QDateTimeEdit* startEdit() const { return m_start; }
    QDateTimeEdit* endEdit() const { return m_end; }

public slots:
    void calendarRangeChanged();
    void dateTimeChanged();

private:
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QHuxCalendarWidget* m_calendar;
    bool m_writing = false;
};

// "Go to ...": one date and time to seek to; the last accepted one is offered at the next opening.
class QArchiveDateTimeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QArchiveDateTimeDialog(QWidget* parent = nullptr);

    QDateTimeEdit* edit() const { return m_edit; }

    // Shared by every dialog of the process; 0 until the first opening.
    static qint64 lastTime;
    // The wall clock of the first opening (ms since 1970); tests replace it.
    static qint64 (*clock)();

public slots:
    void accept() override;

private:
    QDateTimeEdit* m_edit;
};
