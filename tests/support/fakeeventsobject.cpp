#include "fakeeventsobject.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"

#include <algorithm>
#include <limits>

FakeEventsObject::FakeEventsObject(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.events"), device).name())
    , m_device(device)
    , observer(queue, device)
    , statusObserver(queue, device)
{
    observer.registerHandler<IfDvrEventGetErrors>(this, &FakeEventsObject::onGetErrors);
    observer.registerHandler<IfDvrEventBrowse>(this, &FakeEventsObject::onBrowse);
    statusObserver.registerHandler<IfDvrEventGetStatus>(this, &FakeEventsObject::onStatus);
}

FakeEventsObject::~FakeEventsObject()
{
    observer.disconnect();
    statusObserver.disconnect();
    releaseBrowses();
    if (m_service)
        m_service->release();
}

bool FakeEventsObject::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_name, &service) && service) {
        // A second bind after a disconnect finds the same object.
        if (m_service)
            m_service->release();
        m_service = service;
    }
    return true;
}

void FakeEventsObject::setErrors(const QList<QDvrEvent>& errors)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors = errors;
    }
    IfDvrEventErrorNotify* notify = nullptr;
    if (!m_service || !m_app->ioManager()->create(&notify) || !notify)
        return;
    m_service->post(notify);
    notify->release();
}

void FakeEventsObject::setFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = status;
}

int FakeEventsObject::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeEventsObject::onGetErrors(int, IfDvrEventGetErrors* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_requests;
    if (m_failure > 1) {
        cmd->setError(m_failure);
        return;
    }
    cmd->res().list = m_errors;
    cmd->setResult(true);
}

void FakeEventsObject::addEvent(const QDvrEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_indexById.constFind(event.id);
    if (held != m_indexById.constEnd()) {
        m_events[*held] = event;
        return;
    }
    m_indexById.insert(event.id, m_events.size());
    m_events << event;
}

bool FakeEventsObject::postEvent(const QDvrEvent& event)
{
    addEvent(event);
    IfDvrEventNotify* notify = nullptr;
    if (!m_service || !m_app->ioManager()->create(&notify) || !notify)
        return false;
    notify->data().event = event;
    const bool posted = m_service->post(notify);
    notify->release();
    return posted;
}

QList<QDvrEvent> FakeEventsObject::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void FakeEventsObject::setBrowseAnswer(const QDvrEventBrowseRes& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedAnswer = true;
    m_answer = answer;
}

void FakeEventsObject::holdBrowses(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = hold;
}

void FakeEventsObject::releaseBrowses()
{
    QList<IfDvrEventBrowse*> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
    }
    for (IfDvrEventBrowse* cmd : held) {
        answer(cmd);
        cmd->release();
    }
}

int FakeEventsObject::browses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browses;
}

QDvrEventBrowseReq FakeEventsObject::lastBrowse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastBrowse;
}

bool FakeEventsObject::bindStatus()
{
    return statusObserver.connectEx(m_app->objects(), QConfigItemInfo(QStringLiteral("app"), m_device).name());
}

void FakeEventsObject::setStatus(const QDvrStatus& status, int failure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
    m_statusFailure = failure;
}

int FakeEventsObject::statusRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusRequests;
}

void FakeEventsObject::onBrowse(int, IfDvrEventBrowse* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_browses;
        m_lastBrowse = cmd->req();
        if (m_hold) {
            cmd->addRef();
            m_held << cmd;
            return;
        }
    }
    answer(cmd);
}

void FakeEventsObject::answer(IfDvrEventBrowse* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failure > 1) {
        cmd->setError(m_failure);
        return;
    }
    if (m_fixedAnswer) {
        cmd->res() = m_answer;
        cmd->setResult(true);
        return;
    }
    const QDvrEventBrowseReq& req = cmd->req();
    QList<QDvrEvent> found;
    for (const QDvrEvent& e : m_events) {
        // An event overlaps the range; one still going on lasts until now.
        const qint64 end = e.time2 > 0 ? e.time2 : std::numeric_limits<qint64>::max();
        if (e.time1 > req.time2 || end < req.time1)
            continue;
        if (!req.types.isEmpty() && !req.types.contains(e.type))
            continue;
        if (!req.severities.isEmpty() && !req.severities.contains(e.severity))
            continue;
        if (!req.user.isEmpty() && e.user != req.user)
            continue;
        if (!req.objectIds.isEmpty() && !req.objectIds.contains(e.dvrId)
            && !req.objectIds.contains(QChannelInfo(e).name()))
            continue;
        found << e;
    }
    std::sort(found.begin(), found.end(), [](const QDvrEvent& a, const QDvrEvent& b) { return a.id < b.id; });
    // The most recent ones when more match than asked for.
    const int limit = qMax(0, req.limit);
    cmd->res().overflow = found.size() > limit;
    if (found.size() > limit)
        found = found.mid(found.size() - limit);
    cmd->res().events = found;
    cmd->setResult(true);
}

void FakeEventsObject::onStatus(int, IfDvrEventGetStatus* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_statusRequests;
    if (m_statusFailure > 1) {
        cmd->setError(m_statusFailure);
        return;
    }
    cmd->res().status = m_status;
    cmd->setResult(true);
}
