#pragma once

#include "interfaces/ifschedulerevent.h"

// A scheduler event whose id, description, state and parameters the test sets. destroy deletes it, as
// for real items; commands are left alone.
class FakeSchedulerEvent : public IfSchedulerEvent
{
public:
    explicit FakeSchedulerEvent(const QString& description = QString(), const QString& id = QString())
        : m_id(id)
        , m_description(description)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override { return m_description; }
    bool isActive() const override { return m_active; }
    QEventParameterTexts parameters() const override { return m_parameters; }
    void processCommand(IfCmdBase*) override { }

    void setDescription(const QString& description) { m_description = description; }
    void setActive(bool active) { m_active = active; }
    void setParameters(const QEventParameterTexts& parameters) { m_parameters = parameters; }

private:
    QString m_id;
    QString m_description;
    bool m_active = false;
    QEventParameterTexts m_parameters;
};
