#include "fakeeventsobject.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "devices/qconfigiteminfo.h"

FakeEventsObject::FakeEventsObject(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.events"), device).name())
    , observer(queue, device)
{
    observer.registerHandler<IfDvrEventGetErrors>(this, &FakeEventsObject::onGetErrors);
}

FakeEventsObject::~FakeEventsObject()
{
    observer.disconnect();
    if (m_service)
        m_service->release();
}

bool FakeEventsObject::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_name, &service) && service)
        m_service = service;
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
