#pragma once

#include "interfaces/ifcallbackproxy.h"
#include "interfaces/iftask.h"

#include <type_traits>
#include <vector>

class IfFrame;

template <class T> struct QCoreCallbackNoDeduce
{
    using type = T;
};

// Embedded in an observer: connects the observer's member functions to notifiers through callback
// proxies. With a queue every proxy is queued (the method runs on the queue's thread), otherwise
// direct (the method runs on the notifier's thread). Used from the observer's thread only.
//
// The connect templates are defined in qcorecallbackqueued.h; include it where they are called.
// Every owner disconnects before it is destroyed and before its sources go away; the destructor does
// so at the latest.
class QCoreCallback
{
public:
    explicit QCoreCallback(IfTaskQueue* queue = nullptr, int locked = 0);
    virtual ~QCoreCallback();
    QCoreCallback(const QCoreCallback&) = delete;
    QCoreCallback& operator=(const QCoreCallback&) = delete;

    IfTaskQueue* queue() const { return m_queue; }
    // Only the low byte counts.
    bool isLocked() const { return (m_locked & 0xff) != 0; }

    // method (sender as If) or method (sender as If, argument); a sender without If is not passed on.
    template <class T, class If> bool connect(IfNotify* source, T* observer, void (T::*method)(If*));
    template <class T, class If, class Arg>
    bool connect(IfNotify* source, T* observer, void (T::*method)(If*, Arg));

    // method () or method (context value); sender and argument are not passed on.
    template <class T> bool connectEmpty(IfNotify* source, T* observer, void (T::*method)());
    template <class T, class Arg>
    bool connectEmpty(IfNotify* source, T* observer, void (T::*method)(Arg),
        typename QCoreCallbackNoDeduce<std::decay_t<Arg>>::type context);

    // method (frame, context value); a queued proxy keeps the waiting frames within maxDelayMsec of the
    // newest key frame and, with maxBytes above 0, their buffers within maxBytes (see QFrameQueue); a
    // direct one ignores both.
    template <class T, class Arg>
    bool connectFrame(IfNotify* source, T* observer, void (T::*method)(IfFrame*, Arg),
        typename QCoreCallbackNoDeduce<std::decay_t<Arg>>::type context, int maxDelayMsec, qint64 maxBytes = 0);

    // Disconnects every proxy connected to source; false when there was none.
    bool disconnect(IfNotify* source);
    void disconnectAll();

    int count() const { return int(m_proxies.size()); }

private:
    bool canConnect(IfNotify* source, const void* observer, bool hasMethod) const;
    void add(IfCallbackProxy* proxy);

    IfTaskQueue* m_queue;
    int m_locked;
    std::vector<QIfPtr<IfCallbackProxy>> m_proxies;
};
