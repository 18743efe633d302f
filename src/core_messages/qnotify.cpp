#include "qnotify.h"

QNotify::~QNotify()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    dropAll();
}

bool QNotify::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfNotify, IfUnknownInterface>(this, iid, out);
}

bool QNotify::connect(IfCallback* observer, void* context)
{
    // An entry without an observer could only be reached by a firing with nothing to call.
    if (!observer)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    observer->addRef();
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].isEmpty()) {
            m_entries[i] = Entry { observer, context };
            return true;
        }
    }
    if (m_count == m_capacity)
        grow();
    m_entries[m_count++] = Entry { observer, context };
    return true;
}

bool QNotify::disconnect(IfCallback* observer, void* context)
{
    if (!observer)
        return false;
    IfCallback* found = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        int i = 0;
        while (i < m_count && !(m_entries[i].observer == observer && m_entries[i].context == context))
            ++i;
        if (i == m_count)
            return false;
        found = m_entries[i].observer;
        m_entries[i] = Entry {};
        if (i == m_count - 1) {
            while (m_count > 0 && m_entries[m_count - 1].isEmpty())
                --m_count;
        }
        // Released with the list already consistent: the observer's destructor may come back here.
        found->release();
    }
    return true;
}

bool QNotify::disconnectAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    dropAll();
    return true;
}

bool QNotify::notify(IfUnknownObject* parameter, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool result = false;
    // Observers may change the list from inside their call: walk by index, re-reading the count.
    for (int i = 0; i < m_count; ++i) {
        Entry entry = m_entries[i];
        if (!entry.observer)
            continue;
        // Keeps an observer that disconnects itself alive until its call has returned.
        entry.observer->addRef();
        if (entry.observer->call(entry.context, parameter, value))
            result = true;
        entry.observer->release();
    }
    return result;
}

int QNotify::entryCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_count;
}

int QNotify::capacity() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_capacity;
}

void QNotify::grow()
{
    const int capacity = m_capacity * 2;
    Entry* entries = new Entry[capacity];
    for (int i = 0; i < m_count; ++i)
        entries[i] = m_entries[i];
    if (m_entries != m_inline)
        delete[] m_entries;
    m_entries = entries;
    m_capacity = capacity;
}

void QNotify::dropAll()
{
    // Detach the list first so that releases that re-enter the notifier see it empty.
    Entry* entries = m_entries;
    const int count = m_count;
    Entry inlineCopy[InlineEntries];
    if (entries == m_inline) {
        for (int i = 0; i < count; ++i)
            inlineCopy[i] = m_inline[i];
        entries = inlineCopy;
    }
    m_entries = m_inline;
    m_count = 0;
    m_capacity = InlineEntries;
    for (int i = 0; i < InlineEntries; ++i)
        m_inline[i] = Entry {};
    for (int i = 0; i < count; ++i)
        if (entries[i].observer)
            entries[i].observer->release();
    if (entries != inlineCopy)
        delete[] entries;
}
