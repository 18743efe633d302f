#pragma once

#include <QtCore/QBasicTimer>
#include <QtCore/QObject>
#include <QtCore/QTimerEvent>

// Defers a call to its parent to the next pass of the event loop: post() queues one event of its
// own type, cancel() takes the queued ones back, and on delivery the parent receives a timer event
// of id 0 (a QBasicTimer never has that id), sent at once.
class QNotifyObject : public QObject
{
    Q_OBJECT

public:
    static constexpr int EventType = 65534;

    explicit QNotifyObject(QObject* parent);

    void post();
    void cancel();

protected:
    bool event(QEvent* e) override;

private:
    QTimerEvent m_timerEvent { 0 };
};
