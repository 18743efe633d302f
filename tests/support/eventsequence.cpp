#include "eventsequence.h"

class EventSequence::Recorder : public QRefCounted<IfCallback>
{
public:
    Recorder(EventSequence* owner, const QString& label, Describe describe)
        : m_owner(owner)
        , m_label(label)
        , m_describe(std::move(describe))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        const QString event = m_describe ? m_describe(sender, argument) : m_label;
        if (!event.isEmpty())
            m_owner->add(event);
        return true;
    }

private:
    EventSequence* const m_owner;
    const QString m_label;
    const Describe m_describe;
};

EventSequence::EventSequence() = default;

EventSequence::~EventSequence() { unwatchAll(); }

void EventSequence::watch(IfNotify* notify, const QString& label, Describe describe)
{
    if (!notify)
        return;
    Recorder* recorder = new Recorder(this, label, std::move(describe));
    recorder->addRef();
    notify->connect(recorder, nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watched.append(qMakePair(notify, static_cast<IfCallback*>(recorder)));
}

void EventSequence::unwatchAll()
{
    QList<QPair<IfNotify*, IfCallback*>> watched;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        watched.swap(m_watched);
    }
    for (const auto& entry : watched) {
        entry.first->disconnect(entry.second, nullptr);
        entry.second->release();
    }
}

void EventSequence::add(const QString& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.append(event);
}

QStringList EventSequence::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void EventSequence::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}
