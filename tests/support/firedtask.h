#pragma once

#include "interfaces/ifschedulertask.h"

#include <QtCore/QList>

#include <mutex>

// A scheduler task for road tests whose events fire on the engine's thread while the test reads:
// it keeps the parameters of every firing under a lock.
class FiredTask : public IfSchedulerTask
{
public:
    QString id() const override { return QStringLiteral("task"); }
    QString name() const override { return QString(); }
    QSchedulerTaskParameters parameters() const override { return {}; }
    void eventFired(IfSchedulerEvent*, const QEventParameters& parameters) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fired << parameters;
    }
    void eventStateChanged(IfSchedulerEvent*) override { }
    QList<QEventParameters> fired() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    mutable std::mutex m_mutex;
    QList<QEventParameters> m_fired;
};
