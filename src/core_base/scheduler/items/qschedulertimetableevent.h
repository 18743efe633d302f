#pragma once

#include "interfaces/ifschedulerevent.h"
#include "tasks/qcoretask.h"

#include "core_messages/scheduler/qschedulerrecords.h"

#include <QtCore/QBitArray>
#include <QtCore/QString>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// On during the quarter hours of the week that its table marks (local time), as event or as
// condition. It only reports its state, it never fires: as an event it starts and stops the task's
// actions. Checked a second after (re)configuration, then every 30 seconds.
class QSchedulerTimeTableEvent : public IfSchedulerEvent
{
public:
    static constexpr qint64 StartDelayMsec = 1000;
    static constexpr qint64 CheckPeriodMsec = 30000;

    QSchedulerTimeTableEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerTimeTableEvent() override;
    QSchedulerTimeTableEvent(const QSchedulerTimeTableEvent&) = delete;
    QSchedulerTimeTableEvent& operator=(const QSchedulerTimeTableEvent&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    bool isActive() const override { return m_state; }
    QEventParameterTexts parameters() const override { return {}; }
    void processCommand(IfCmdBase* command) override;

    QString title() const { return m_title; }
    const QBitArray& week() const { return m_week; }

private:
    static constexpr int m_weekSize = QSchedulerWeekSlots;

    void restart();
    void check();
    void setState(bool on);

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    const QString m_id;
    const qint64 m_period = CheckPeriodMsec;
    QString m_title;
    QBitArray m_week;
    bool m_state = false;
    QCoreTask m_timer;
};
