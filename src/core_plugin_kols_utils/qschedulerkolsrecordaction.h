#pragma once

// The scheduler action "DVR recording": while its task is active it keeps a video channel recording,
// and after the task or one of its events it asks for the configured number of seconds more. It
// records nothing itself: it posts a recording request (ArchiveRecordStartMsg, with its own item id
// as the requester) to the channel object, whose provider does the recording.

#include "interfaces/ifscheduleraction.h"
#include "callbacks/qcorecallback.h"

#include <QtCore/QString>

class IfApp;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

class QSchedulerKolsRecordAction : public IfSchedulerAction
{
public:
    // The configuration, as the Get command answers it.
    struct Config
    {
        QString channelId; // the channel object's name
        qint64 time = 0; // seconds; 0 records without an end until the next request
        qint32 mode = 0; // handed through
        bool ignoreLimits = false; // handed through
    };

    QSchedulerKolsRecordAction(
        IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* queue, const QString& id);
    ~QSchedulerKolsRecordAction() override;
    QSchedulerKolsRecordAction(const QSchedulerKolsRecordAction&) = delete;
    QSchedulerKolsRecordAction& operator=(const QSchedulerKolsRecordAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    const Config& config() const { return m_action; }

private:
    void loadSettings();
    void connectChannel();
    void channelChanged();
    void sendRecord(qint32 mode, qint64 time, bool ignoreLimits);
    QString channelTitle() const;

    const QString m_id;
    IfApp* const m_app;
    bool m_running = false;
    QCoreCallback m_callbacks;
    IfSchedulerTask* const m_task;
    IfSettings* m_settings = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    Config m_action;
};

// Registers the action type "KolsRecordSchedulerAction" in the scheduler category "Archive" (and the
// record messages it sends and is configured with). False when the item registry refuses it.
bool registerKolsRecordAction(IfApp* app);
