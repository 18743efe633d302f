#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>

#include <mutex>

class IfApp;

// A device's events object ("object.events" of the device) as the central-server engine serves it:
// it answers DvrEventGetErrors with the current error list and posts DvrEventErrorNotify when the
// list is changed. Handled on the given queue.
class FakeEventsObject
{
public:
    FakeEventsObject(IfApp* app, IfTaskQueue* queue, const QString& device);
    ~FakeEventsObject();
    FakeEventsObject(const FakeEventsObject&) = delete;
    FakeEventsObject& operator=(const FakeEventsObject&) = delete;

    // Binds to the registry's object; false when there is none.
    bool bind();
    // Replaces the error list and announces it.
    void setErrors(const QList<QDvrEvent>& errors);
    // A status other than 1 makes every answer fail with it.
    void setFailure(int status);
    int requests() const;

private:
    void onGetErrors(int, IfDvrEventGetErrors* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QDvrEvent> m_errors;
    int m_failure = 0;
    int m_requests = 0;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
};
