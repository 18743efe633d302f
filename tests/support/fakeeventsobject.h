#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QHash>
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

    // Keeps the event (replacing one of the same id) without telling anybody.
    void addEvent(const QDvrEvent& event);
    // Keeps the event and posts it as DvrEventNotify; false when nothing was posted.
    bool postEvent(const QDvrEvent& event);
    QList<QDvrEvent> events() const;
    // Every later browse is answered with exactly this response, as a faulty server might send it.
    void setBrowseAnswer(const QDvrEventBrowseRes& answer);
    // Browses are left pending until releaseBrowses(), which answers them.
    void holdBrowses(bool hold);
    void releaseBrowses();
    int browses() const;
    QDvrEventBrowseReq lastBrowse() const;
    // The status of DvrEventGetStatus; a failure status above 1 fails it.
    bool bindStatus();
    void setStatus(const QDvrStatus& status, int failure = 0);
    int statusRequests() const;

private:
    void onGetErrors(int, IfDvrEventGetErrors* cmd);
    void onBrowse(int, IfDvrEventBrowse* cmd);
    void onStatus(int, IfDvrEventGetStatus* cmd);
    void answer(IfDvrEventBrowse* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QDvrEvent> m_errors;
    int m_failure = 0;
    int m_requests = 0;
    QList<QDvrEvent> m_events;
    // Where each id is in m_events: a notification burst replaces or adds without a scan.
    QHash<qint64, int> m_indexById;
    bool m_fixedAnswer = false;
    QDvrEventBrowseRes m_answer;
    bool m_hold = false;
    QList<IfDvrEventBrowse*> m_held;
    int m_browses = 0;
    QDvrEventBrowseReq m_lastBrowse;
    QString m_device;
    QDvrStatus m_status;
    int m_statusFailure = 0;
    int m_statusRequests = 0;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
    QObjectProxyObserver statusObserver;
};
