#pragma once

#include "ifnotify.h"

#include <QtCore/QList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// A notifier observer that records every call (sender with a reference, argument) and may run a hook
// in the firing thread.
class RecordingCallback : public QRefCounted<IfCallback>
{
public:
    struct Call
    {
        QIfPtr<IfUnknownObject> sender;
        int argument;
    };

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        std::function<void(IfUnknownObject*, int)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.append({ QIfPtr<IfUnknownObject>(sender), argument });
            hook = m_hook;
        }
        m_changed.notify_all();
        if (hook)
            hook(sender, argument);
        return true;
    }

    void setHook(std::function<void(IfUnknownObject*, int)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }
    QList<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }
    QList<int> arguments() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<int> out;
        for (const Call& c : m_calls)
            out << c.argument;
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    // Waits for at least n calls; false after the deadline.
    bool waitFor(int n, int timeoutMsec = 10000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(timeoutMsec), [&] { return m_calls.size() >= n; });
    }
    // The senders of every call that answer I, in order.
    template <class I> QList<QIfPtr<I>> senders() const
    {
        QList<QIfPtr<I>> out;
        for (const Call& c : calls()) {
            I* typed = nullptr;
            if (c.sender && c.sender->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) && typed)
                out << QIfPtr<I>::adopt(typed);
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QList<Call> m_calls;
    std::function<void(IfUnknownObject*, int)> m_hook;
};

// Connects a new recorder to a notifier for the life of the guard.
class RecordingConnection
{
public:
    explicit RecordingConnection(IfNotify* source)
        : m_source(source)
        , m_callback(new RecordingCallback)
    {
        if (m_source)
            m_source->connect(m_callback.get(), nullptr);
    }
    ~RecordingConnection()
    {
        if (m_source)
            m_source->disconnect(m_callback.get(), nullptr);
    }
    RecordingConnection(const RecordingConnection&) = delete;
    RecordingConnection& operator=(const RecordingConnection&) = delete;
    RecordingCallback* operator->() const { return m_callback.get(); }
    RecordingCallback* get() const { return m_callback.get(); }

private:
    IfNotify* m_source;
    QIfPtr<RecordingCallback> m_callback;
};

#include "functiontask.h"

// Runs fn on the queue's thread and waits for it (generous deadline).
template <class Queue> bool runOn(Queue& queue, std::function<void()> fn)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QIfPtr<FunctionTask> task(new FunctionTask([&] {
        fn();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_all();
    }));
    if (!queue.queue(task.get()))
        return false;
    std::unique_lock<std::mutex> lock(mutex);
    return done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; });
}
