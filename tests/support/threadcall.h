#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

// A context object whose call() runs a function on the object's thread and waits for it. The
// function reaches that thread through a process-wide std::mutex, not through Qt's queued or
// blocking connections: Qt is not built with ThreadSanitizer, so a hand-over inside Qt is not seen
// and every value passed either way would be reported as a race.
class QThreadCallTarget : public QObject
{
public:
    using QObject::QObject;

    void call(const std::function<void()>& f)
    {
        if (QThread::currentThread() == thread()) {
            f();
            return;
        }
        Call pending { this, &f };
        std::unique_lock<std::mutex> lock(state().mutex);
        state().calls.push_back(&pending);
        QCoreApplication::postEvent(this, new QEvent(eventType()));
        state().ended.wait(lock, [&] { return pending.done; });
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != eventType())
            return QObject::event(e);
        Call* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            for (auto it = state().calls.begin(); it != state().calls.end(); ++it) {
                if ((*it)->target == this) {
                    next = *it;
                    state().calls.erase(it);
                    break;
                }
            }
        }
        if (!next)
            return true;
        (*next->f)();
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            next->done = true;
        }
        state().ended.notify_all();
        return true;
    }

private:
    struct Call
    {
        QObject* target;
        const std::function<void()>* f;
        bool done = false;
    };
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::list<Call*> calls;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
};
