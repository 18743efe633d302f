#pragma once

#include "ifnotify.h"

#include <mutex>

// The event source of the object model: a thread-safe list of observers called one after the other,
// in connection order, on the thread that fires. Embedded in its owner (every command has one), so the
// first three entries live inside the object and a fourth moves the list to the heap.
class QNotify : public IfNotify
{
public:
    QNotify() = default;
    ~QNotify() override;
    QNotify(const QNotify&) = delete;
    QNotify& operator=(const QNotify&) = delete;

    // IfUnknownInterface and IfNotify; adds no reference (the notifier lives with its owner).
    bool queryInterface(const QGuid& iid, void** out) override;

    // Adds one entry per call (the same pair may be connected twice). A null observer is refused.
    bool connect(IfCallback* observer, void* context) override;
    // Removes the first entry of the pair; false when it is not connected.
    bool disconnect(IfCallback* observer, void* context) override;
    bool disconnectAll() override;

    // Calls every observer with (context, parameter, value) under the lock and answers the OR of
    // their results; false without observers. Observers may connect or disconnect from inside.
    bool notify(IfUnknownObject* parameter, int value);

    // Entries including the empty ones kept for their position, and the room before the next growth.
    int entryCount() const;
    int capacity() const;

private:
    struct Entry
    {
        IfCallback* observer = nullptr;
        void* context = nullptr;
        bool isEmpty() const { return !observer && !context; }
    };
    static constexpr int InlineEntries = 3;

    void grow();
    void dropAll();

    // std:: rather than Qt's mutex so that thread checkers see the locking.
    mutable std::recursive_mutex m_lock;
    Entry m_inline[InlineEntries];
    Entry* m_entries = m_inline;
    int m_count = 0;
    int m_capacity = InlineEntries;
};
