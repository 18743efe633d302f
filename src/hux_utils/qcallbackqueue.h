#pragma once

#include "ifnotify.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>

#include <atomic>
#include <mutex>
#include <shared_mutex>

class AppLogInterface;
class QObject;

// The firing side of QCallback: an observer of engine notifiers that stores each firing (with a
// reference on its object) in a bounded list and wakes its owner with a posted event. When the list
// is full the firing is dropped and counted; the count reaches the log with a later firing, at most
// once per report period.
class QCallbackQueue : public IfCallback
{
public:
    static constexpr int EventType = 1001;
    static constexpr qint64 DefaultReportPeriod = 5000;

    struct Pair
    {
        IfUnknownObject* message = nullptr;
        int parameter = 0;
    };

    QCallbackQueue(QObject* owner, int maxLength, AppLogInterface* log);

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    int release() override;
    int refCount() const override;
    bool call(void* context, IfUnknownObject* message, int parameter) override;

    // Moves the first pending pair (with its reference) out; false when none is pending.
    bool take(Pair& out);
    // Called by the owner as it dies: no event is posted after this returns.
    void clearOwner();
    int rejectedCount() const;
    int pendingCount() const;

    // The shortest time between two reports (tests shorten it); process-wide.
    static void setReportPeriod(qint64 ms);

private:
    ~QCallbackQueue() override;

    std::atomic<int> m_refCount { 0 };
    // Posting threads share this lock; clearOwner takes it alone, so no event is posted once it returns.
    std::shared_mutex m_ownerLock;
    QObject* m_owner = nullptr;
    mutable std::mutex m_mutex;
    int m_maxLength = 0;
    int m_rejected = 0;
    QElapsedTimer m_reportTimer;
    QList<Pair> m_queue;
    AppLogInterface* m_log = nullptr;
};
