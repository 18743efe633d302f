#include "channels/qposchannel.h"

#include "pos/qposmessages.h"
#include "auth/qmsgfilter.h"

#include <algorithm>

QPosChannel::QPosChannel(IfApp*, const QString& name)
    : Base(name)
    , m_filter(new QMsgFilter(name, QString()))
{
}

QPosChannel::~QPosChannel() = default;

bool QPosChannel::post(IfMsg* message)
{
    if (!message)
        return false;
    IfPosEventNotify* event = nullptr;
    if (message->queryInterface(IfPosEventNotify::IID, reinterpret_cast<void**>(&event)) && event) {
        const QIfPtr<IfPosEventNotify> held = QIfPtr<IfPosEventNotify>::adopt(event);
        // Receipt lines are no business of users who may not see the terminal.
        IfMsgFilter* existing = nullptr;
        if (message->filter(&existing) && existing)
            existing->release();
        else
            message->setFilter(m_filter.get());
        record(event->data());
    }
    m_messages.notify(message, 0);
    return true;
}

void QPosChannel::record(const QPosEventNotifyData& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_events.isEmpty()) {
        // A new group: keep the last entry's group (the previous one) and what follows it.
        const qint64 previous = m_events.last().event.groupId;
        if (event.event.groupId != previous) {
            while (m_events.first().event.groupId != previous)
                m_events.removeFirst();
        }
    }
    m_events.append(event);

    while (m_events.size() > m_eventLimit) {
        const qint64 oldest = m_events.first().event.groupId;
        if (oldest == m_events.last().event.groupId) {
            // The current group alone is too long: it loses its oldest events.
            m_events.removeFirst();
            continue;
        }
        // A whole older group goes, wherever its entries stand.
        m_events.erase(
            std::remove_if(m_events.begin(), m_events.end(),
                [oldest](const QPosEventNotifyData& entry) { return entry.event.groupId == oldest; }),
            m_events.end());
    }
}

QList<QPosEventNotifyData> QPosChannel::events() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_events;
}

void QPosChannel::setEventLimit(int limit)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_eventLimit = qMax(1, limit);
}

int QPosChannel::eventLimit() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_eventLimit;
}
