#pragma once

#include <QtCore/QEvent>
#include <QtCore/QObject>

#include <memory>

// Defers a call to its parent to the next pass of the event loop: post() queues one event of its
// own type, cancel() takes the queued ones back, and on delivery the parent receives the stored
// event, sent at once. The stored event is reused for every delivery and stays owned here.
class QNotifyObject : public QObject
{
    Q_OBJECT

public:
    static constexpr int EventType = 65534;

    // Takes the event (may be null: then nothing is delivered).
    QNotifyObject(QObject* parent, QEvent* event);
    // With a timer event of id 0 (a QBasicTimer never has that id).
    explicit QNotifyObject(QObject* parent);

    QEvent* storedEvent() const { return m_event.get(); }

    void post();
    void cancel();

protected:
    bool event(QEvent* e) override;

private:
    std::unique_ptr<QEvent> m_event;
};
