#pragma once

#include "dialogs/qscheduleritemconfigview.h"

#include <QtCore/QBitArray>
#include <QtCore/QList>
#include <QtCore/QVector>

class QDateTimeEdit;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QTimeEdit;
class QTimeTableWidget;
class ViewFactoryInterface;

// The week table as the scheduler carries it: one byte per quarter-hour, day * 96 + quarter. Bytes
// past `count` read as clear and bytes past the week are ignored, so a short or long reply cannot
// shift the table.
QBitArray schedulerWeekTable(const bool* week, int count);
// The checked entries of the seven-day list (entry 0 = Monday) for weekdays 1..7; numbers outside
// that range are counted in *skipped and change nothing.
QVector<bool> schedulerWeekdayChecks(const QList<qint32>& weekdays, int* skipped = nullptr);

// A span of calendar days: the first second of the start day to the last second of the end day.
class QSchedulerDatesEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerDatesEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }

public slots:
    void configureEvent();
    void startDateChanged(const QDate& date);

private:
    QDateTimeEdit* m_beginEdit;
    QDateTimeEdit* m_endEdit;
};

class QSchedulerTimeTableEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerTimeTableEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QLineEdit* titleEdit() const { return m_titleEdit; }
    QTimeTableWidget* drawWidget() const { return m_drawWidget; }

public slots:
    void configureEvent();

private:
    QLineEdit* m_titleEdit;
    QTimeTableWidget* m_drawWidget;
};

// A time of day on chosen weekdays.
class QSchedulerTimeEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerTimeEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QTimeEdit* timeEdit() const { return m_timeEdit; }
    QListWidget* dayOfWeekWidget() const { return m_dayOfWeekWidget; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    // What the context menu's "Select all" (true) and "Clear selection" (false) do.
    void setAllDays(bool checked);

public slots:
    void configureEvent();
    void showDaysContextMenu(const QPoint& position);

private:
    QTimeEdit* m_timeEdit;
    QListWidget* m_dayOfWeekWidget;
    QDialogButtonBox* m_buttonBox;
};
