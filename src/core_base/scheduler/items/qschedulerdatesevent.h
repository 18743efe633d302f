#pragma once

#include "interfaces/ifschedulerevent.h"
#include "tasks/qcoretask.h"

#include <QtCore/QString>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// On from a begin instant up to (not including) an end instant, as event or as condition. It fires
// once on entering the range and reports its state at each change; the range is checked a second
// after (re)configuration and then every 30 seconds until the end has passed.
class QSchedulerDatesEvent : public IfSchedulerEvent
{
public:
    static constexpr qint64 StartDelayMsec = 1000;
    static constexpr qint64 CheckPeriodMsec = 30000;

    QSchedulerDatesEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerDatesEvent() override;
    QSchedulerDatesEvent(const QSchedulerDatesEvent&) = delete;
    QSchedulerDatesEvent& operator=(const QSchedulerDatesEvent&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    bool isActive() const override { return m_state; }
    QEventParameterTexts parameters() const override { return {}; }
    void processCommand(IfCmdBase* command) override;

    qint64 beginTime() const { return m_beginTime; }
    qint64 endTime() const { return m_endTime; }

private:
    void restart();
    void check();
    void setState(bool on);

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    const QString m_id;
    qint64 m_beginTime = 0;
    qint64 m_endTime = 0;
    bool m_state = false;
    QCoreTask m_timer;
};
