#pragma once

#include "interfaces/ifconnectionmanager.h"
#include "tasks/qcorefunction.h"
#include "qnotify.h"

#include <mutex>

// Told on "mainThread" inside each transition (the engine root loads and saves its per-connection
// state here). It must not wait for the thread that asked for the transition.
class QCoreConnectionManagerObserver
{
public:
    virtual ~QCoreConnectionManagerObserver() = default;
    // The state already reads Connected.
    virtual void connected() = 0;
    // The state still reads Connected.
    virtual void disconnecting() = 0;
};

class QCoreConnectionManager : public IfConnectionManager
{
public:
    // thread: the task queue of "mainThread"; the observer is not owned and may be null.
    QCoreConnectionManager(IfTaskQueue* thread, QCoreConnectionManagerObserver* observer);
    ~QCoreConnectionManager() override = default;
    QCoreConnectionManager(const QCoreConnectionManager&) = delete;
    QCoreConnectionManager& operator=(const QCoreConnectionManager&) = delete;

    // IfUnknownInterface and IfConnectionManager; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    bool connect(const QString& id, const QString& login, const QString& password) override;
    QString login() const override;
    QString password() const override;
    bool disconnect() override;
    bool isConnected() const override;
    QString id() const override;
    State state() const override;
    IfNotify* stateChangedNotify() override { return &m_stateChanged; }
    IfNotify* connectedNotify() override { return &m_connected; }
    IfNotify* disconnectingNotify() override { return &m_disconnecting; }

private:
    // The transitions, run on "mainThread".
    bool connectStep(const QString& id, const QString& login, const QString& password);
    bool disconnectStep();

    mutable std::mutex m_lock;
    State m_state = Disconnected;
    QString m_id;
    QString m_login;
    QString m_password;
    QNotify m_disconnecting;
    QNotify m_connected;
    QNotify m_stateChanged;
    QCoreFunction m_function;
    QCoreConnectionManagerObserver* const m_observer;
};
