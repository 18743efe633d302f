#pragma once

// Owns every backup task of the workstation in three first-in-first-out queues, runs at most one task
// of each queue at a time, and answers the four backup commands on "object.KolsBackupManager..<device>".
// It is a network plugin: its handlers, the tasks' delayed starts and their sockets all run on the
// network thread, so the queues need no lock. Tasks live in memory only and are dropped at disconnect.
//
// From a peer, adding, deleting and moving tasks needs an administrator of the local device (a task
// writes files wherever its request says); the task list is open to every logged-in user. No copy of
// a task that leaves the manager carries the server password.

#include "ifnetworkplugin.h"
#include "kolsbackup/qkolsbackupmessages.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <functional>
#include <memory>

class IfApp;
class IfObjectProxyService;
class QKolsBackupMasterDeviceConnection;
class QKolsBackupTask;
class QObjectProxyObserver;

class QKolsBackupManager : public IfNetworkPlugin
{
public:
    static constexpr int QueueCount = 3;
    static constexpr qint64 RetryDelayMs = 2000;

    QKolsBackupManager(IfApp* app, const QString& device, QKolsBackupMasterDeviceConnection* master);
    ~QKolsBackupManager() override;
    QKolsBackupManager(const QKolsBackupManager&) = delete;
    QKolsBackupManager& operator=(const QKolsBackupManager&) = delete;

    const char* name() const override { return "KolsBackupManager"; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // For tests: the clock (UTC ms), the smallest wait before a task connects, the wait before a lost
    // connection is tried again, and the player bundle.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    void setMinimumDelay(qint64 ms) { m_minimumDelayMs = ms; }
    void setRetryDelay(qint64 ms) { m_retryDelayMs = ms; }
    void setPlayerSource(const QString& folder) { m_playerSource = folder; }
    QString playerSource() const { return m_playerSource; }

    // The state records of a queue, front to back, as they are (password included); for tests.
    QList<QKolsBackupTaskStateData> states(int queue) const;
    bool isServing() const;

    void addTask(int, IfKolsBackupTaskAdd* cmd);
    void delTask(int, IfKolsBackupTaskDel* cmd);
    void getBackupTaskStatus(int, IfKolsBackupTaskState* cmd);
    void setQueuePosition(int, IfKolsBackupTaskSetQueuePosition* cmd);

    // What the tasks call: publish a state, and after a task ended put connection errors at the end of
    // their queue and start the next task.
    void notifyTaskState(const QKolsBackupTaskStateData& state);
    void requeueFailedConnections(int queue);

    // A copy to hand out: the server password blanked.
    static QKolsBackupTaskStateData withoutPassword(QKolsBackupTaskStateData state);

private:
    using Queue = QList<QKolsBackupTask*>;

    bool checkQueue(int queue, const char* assertion, int line);
    void startNext(int queue);
    void deleteAll();
    QKolsBackupConnection resolveConnection(const QKolsBackupTaskData& data) const;
    QByteArray locationIni(const QKolsBackupTaskData& data) const;
    void log(const QString& category, const QString& text) const;
    qint64 startDelayMin() const;

    IfApp* const m_app;
    const QString m_device;
    IfTaskScheduler* m_scheduler = nullptr;
    IfNetworkSocketFactory* m_sockets = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_observer;
    IfObjectProxyService* m_service = nullptr; // one reference held while connected
    std::array<Queue, QueueCount> m_queues;
    QKolsBackupMasterDeviceConnection* const m_master;
    std::function<qint64()> m_nowMs;
    qint64 m_minimumDelayMs = 2000;
    qint64 m_retryDelayMs = RetryDelayMs;
    QString m_playerSource;
};
