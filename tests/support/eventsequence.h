#pragma once

#include "ifnotify.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <mutex>

// One ordered record of the calls of several notifiers: each call adds the notifier's label, or what
// the notifier's describer makes of the sender and argument (an empty text records nothing). Calls
// may come from any thread; the order is the order of the calls.
class EventSequence
{
public:
    using Describe = std::function<QString(IfUnknownObject* sender, int argument)>;

    EventSequence();
    ~EventSequence();
    EventSequence(const EventSequence&) = delete;
    EventSequence& operator=(const EventSequence&) = delete;

    // Watches until the sequence is destroyed or unwatchAll is called.
    void watch(IfNotify* notify, const QString& label, Describe describe = Describe());
    void unwatchAll();
    // A marker of the test's own between the recorded calls.
    void note(const QString& text) { add(text); }
    QStringList events() const;
    void clear();

private:
    class Recorder;
    void add(const QString& event);

    mutable std::mutex m_mutex;
    QStringList m_events;
    QList<QPair<IfNotify*, IfCallback*>> m_watched;
};
