#pragma once

#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QStringList>
#include <QtCore/QVector>

class IfApp;
class IfSchedulerTask;
class IfTaskScheduler;

// A scheduler action that records start, stop and execute (with parameters and taskActive). Several
// actions may share a journal ("<id>:start", "<id>:stop", "<id>:execute", "<id>:destroyed") that shows
// the order across actions and outlives them. Also constructible as a built-in
// item, so a factory template can make it; it then holds a reference on its settings like real items.
class FakeSchedulerAction : public IfSchedulerAction
{
public:
    struct Execution
    {
        IfSchedulerEvent* event;
        QEventParameters parameters;
        bool taskActive;
    };

    explicit FakeSchedulerAction(const QString& id = QString(), const QString& description = QString())
        : m_id(id)
        , m_description(description)
    {
    }
    FakeSchedulerAction(
        IfApp*, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler*, const QString& id)
        : m_id(id)
        , m_description(id)
        , m_task(task)
        , m_settings(settings)
    {
        if (m_settings)
            m_settings->addRef();
    }
    ~FakeSchedulerAction() override
    {
        note(QStringLiteral("destroyed"));
        if (m_settings)
            m_settings->release();
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override { return m_description; }
    void start() override
    {
        ++m_starts;
        note(QStringLiteral("start"));
    }
    void stop() override
    {
        ++m_stops;
        note(QStringLiteral("stop"));
    }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override
    {
        m_executions.append({ event, parameters, taskActive });
        note(QStringLiteral("execute"));
    }
    void processCommand(IfCmdBase*) override { ++m_commands; }

    void setId(const QString& id) { m_id = id; }
    void setDescription(const QString& description) { m_description = description; }
    void setJournal(QStringList* journal) { m_journal = journal; }

    int startCount() const { return m_starts; }
    int stopCount() const { return m_stops; }
    int commandCount() const { return m_commands; }
    const QVector<Execution>& executions() const { return m_executions; }
    IfSchedulerTask* task() const { return m_task; }
    IfSettings* settings() const { return m_settings; }

private:
    void note(const QString& what)
    {
        if (m_journal)
            m_journal->append(m_id + QLatin1Char(':') + what);
    }

    QString m_id;
    QString m_description;
    IfSchedulerTask* m_task = nullptr;
    IfSettings* m_settings = nullptr;
    QStringList* m_journal = nullptr;
    int m_starts = 0;
    int m_stops = 0;
    int m_commands = 0;
    QVector<Execution> m_executions;
};
