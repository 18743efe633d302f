#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class AppLogInterface;
class IfNotify;
class IfUnknownObject;
class QCallbackQueue;

// One firing as the owner's slot sees it; valid only during the slot call. The message object is
// released after the slot returns: a slot that keeps it adds its own reference.
struct QCallbackArgs
{
    IfUnknownObject* message = nullptr;
    int parameter = 0;
};

// Turns the firings of an engine notifier, on whatever thread they happen, into the signal
// callback(QCallbackArgs*) on the owner's thread, one signal per firing, in order. The queue
// between them is bounded (maxLength); firings beyond it are dropped and reported to the log.
class QCallback : public QObject
{
    Q_OBJECT

public:
    // method: the parent's slot as SLOT() gives it ("1onVideoConnected()").
    QCallback(QObject* parent, const char* method, IfNotify* notify, AppLogInterface* log, int maxLength);
    ~QCallback() override;

    QCallbackQueue* queue() const { return m_queue; }

signals:
    void callback(QCallbackArgs* args);

protected:
    bool event(QEvent* e) override;

private:
    AppLogInterface* m_log = nullptr;
    QCallbackQueue* m_queue = nullptr;
    QList<IfNotify*> m_notifiers;
};
