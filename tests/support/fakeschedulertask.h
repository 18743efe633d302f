#pragma once

#include "interfaces/ifschedulertask.h"

#include <QtCore/QVector>

// A scheduler task that records what its items report: every eventFired with its parameters and
// every eventStateChanged, in one ordered list. Id, name and the parameter list are set by the test.
class FakeSchedulerTask : public IfSchedulerTask
{
public:
    enum Kind { Fired, StateChanged };
    struct Report
    {
        Kind kind;
        IfSchedulerEvent* event;
        QEventParameters parameters; // empty for StateChanged
    };

    explicit FakeSchedulerTask(const QString& id = QStringLiteral("task"), const QString& name = QString())
        : m_id(id)
        , m_name(name)
    {
    }

    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    QSchedulerTaskParameters parameters() const override { return m_parameters; }
    void eventFired(IfSchedulerEvent* event, const QEventParameters& parameters) override
    {
        m_reports.append({ Fired, event, parameters });
    }
    void eventStateChanged(IfSchedulerEvent* event) override
    {
        m_reports.append({ StateChanged, event, {} });
    }

    void setId(const QString& id) { m_id = id; }
    void setName(const QString& name) { m_name = name; }
    void setParameters(const QSchedulerTaskParameters& parameters) { m_parameters = parameters; }

    const QVector<Report>& reports() const { return m_reports; }
    int firedCount() const { return count(Fired); }
    int stateChangedCount() const { return count(StateChanged); }
    // Parameters of the latest firing; empty when none.
    QEventParameters lastFired() const
    {
        for (int i = m_reports.size() - 1; i >= 0; --i)
            if (m_reports[i].kind == Fired)
                return m_reports[i].parameters;
        return {};
    }
    void clear() { m_reports.clear(); }

private:
    int count(Kind kind) const
    {
        int n = 0;
        for (const Report& r : m_reports)
            n += r.kind == kind;
        return n;
    }

    QString m_id;
    QString m_name;
    QSchedulerTaskParameters m_parameters;
    QVector<Report> m_reports;
};
