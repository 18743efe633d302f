#pragma once

#include "interfaces/ifschedulerevent.h"
#include "tasks/qcoretask.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTime>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// Fires once at a time of day (local time) on each of the chosen weekdays. Between firings one timer
// waits: for today's firing, or for the next midnight, which arms the item again.
class QSchedulerTimeEvent : public IfSchedulerEvent
{
public:
    QSchedulerTimeEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerTimeEvent() override;
    QSchedulerTimeEvent(const QSchedulerTimeEvent&) = delete;
    QSchedulerTimeEvent& operator=(const QSchedulerTimeEvent&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override { return {}; }
    void processCommand(IfCmdBase* command) override;

    QTime time() const { return m_time; }
    QList<int> weekdays() const { return m_weekdays; }

private:
    bool isConfigured() const { return m_time.isValid() && !m_weekdays.isEmpty(); }
    void arm();
    void fire();
    void armAtMidnight();

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    const QString m_id;
    QTime m_time;
    QList<int> m_weekdays; // ascending
    QDate m_firedOn; // the local date of the latest firing of this configuration
    QCoreTask m_fireTimer;
    QCoreTask m_midnightTimer;
};
