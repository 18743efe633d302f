#pragma once

#include "ifschedulerevent.h"

// A scheduler event whose description the test sets. destroy deletes it, as for real items.
class FakeSchedulerEvent : public IfSchedulerEvent
{
public:
    explicit FakeSchedulerEvent(const QString& description = QString())
        : m_description(description)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString description() const override { return m_description; }

    void setDescription(const QString& description) { m_description = description; }

private:
    QString m_description;
};
