#pragma once

// The scheduler action "QArchiveScheduler" (local recording): while its task is active it asks one
// archive channel to record, and after a pulse of the task it asks for the configured seconds. It
// sends ArchiveRecordStart commands, with its item id as the requester, to the channel's player
// object, whose local stream hands them to the channel writer.

#include "interfaces/ifscheduleraction.h"
#include "callbacks/qcorecallback.h"

#include <QtCore/QString>

class IfApp;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

class QArchiveScheduler : public IfSchedulerAction
{
public:
    struct Config
    {
        QString channelId;
        qint64 time = 0; // seconds; 0 or less: no expiry
        qint32 mode = 0;
        bool ignoreLimits = false; // always false
    };

    QArchiveScheduler(
        IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* queue, const QString& id);
    ~QArchiveScheduler() override;
    QArchiveScheduler(const QArchiveScheduler&) = delete;
    QArchiveScheduler& operator=(const QArchiveScheduler&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool flag) override;
    void processCommand(IfCmdBase* cmd) override;

    const Config& config() const { return m_action; }
    bool isActive() const { return m_active; }

private:
    void rebind();
    void connectionChanged();
    // False when the channel's player object has no provider (not made yet, or gone already).
    bool send(qint32 mode, qint64 time);

    const QString m_id;
    IfApp* const m_app;
    bool m_active = false;
    QCoreCallback m_callback;
    IfSchedulerTask* const m_task;
    IfSettings* m_settings = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    Config m_action;
    // A stop that found no player: its withdrawal goes out when the player comes.
    bool m_withdrawPending = false;
    qint64 m_withdrawTime = 0;
};

// Adds the category "Archive" and the action factory "QArchiveScheduler" to the scheduler's items.
bool registerArchiveRecordAction(IfApp* app);
