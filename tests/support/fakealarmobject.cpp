#include "fakealarmobject.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "devices/qconfigiteminfo.h"

FakeAlarmObject::FakeAlarmObject(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.alarms"), device).name())
    , observer(queue, device)
{
    observer.registerHandler<IfDvrAlarmGetConfigList>(this, &FakeAlarmObject::onList);
    observer.registerHandler<IfDvrAlarmGetAction>(this, &FakeAlarmObject::onGet);
    observer.registerHandler<IfDvrAlarmSetAction>(this, &FakeAlarmObject::onSet);
}

FakeAlarmObject::~FakeAlarmObject() { unbind(); }

bool FakeAlarmObject::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (!m_service && objects->object(m_name, &service) && service)
        m_service = service;
    return true;
}

void FakeAlarmObject::unbind()
{
    observer.disconnect();
    if (m_service)
        m_service->release();
    m_service = nullptr;
}

void FakeAlarmObject::setConfigurations(const QList<QDvrAlarmConfiguration>& list)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list = list;
    }
    IfDvrAlarmListChanged* changed = nullptr;
    if (!m_service || !m_app->ioManager()->create(&changed) || !changed)
        return;
    m_service->post(changed);
    changed->release();
}

QString FakeAlarmObject::key(const QDvrAlarmCause& cause)
{
    return QStringLiteral("%1|%2|%3|%4").arg(cause.eventType).arg(cause.dvrId, cause.sourceType).arg(cause.sourceNumber);
}

QString FakeAlarmObject::binding(const QDvrAlarmCause& cause) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bindings.value(key(cause));
}

void FakeAlarmObject::setBinding(const QDvrAlarmCause& cause, const QString& alarmId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (alarmId.isEmpty())
        m_bindings.remove(key(cause));
    else
        m_bindings.insert(key(cause), alarmId);
}

void FakeAlarmObject::setFailure(const QString& command, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(command, status);
}

int FakeAlarmObject::failure(const QString& command) const { return m_failures.value(command); }

FakeAlarmObject::Counts FakeAlarmObject::counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

QList<QDvrAlarmAction> FakeAlarmObject::setActions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setActions;
}

void FakeAlarmObject::onList(int, IfDvrAlarmGetConfigList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.list;
    if (failure(QStringLiteral("DvrAlarmGetConfigList")) > 1) {
        cmd->setError(failure(QStringLiteral("DvrAlarmGetConfigList")));
        return;
    }
    cmd->res().configurations = m_list;
    cmd->setResult(true);
}

void FakeAlarmObject::onGet(int, IfDvrAlarmGetAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.get;
    if (failure(QStringLiteral("DvrAlarmGetAction")) > 1) {
        cmd->setError(failure(QStringLiteral("DvrAlarmGetAction")));
        return;
    }
    cmd->res().alarmId = m_bindings.value(key(cmd->req().cause));
    cmd->setResult(true);
}

void FakeAlarmObject::onSet(int, IfDvrAlarmSetAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.set;
    m_setActions << cmd->req().action;
    if (failure(QStringLiteral("DvrAlarmSetAction")) > 1) {
        cmd->setError(failure(QStringLiteral("DvrAlarmSetAction")));
        return;
    }
    const QDvrAlarmAction& action = cmd->req().action;
    if (action.alarmId.isEmpty())
        m_bindings.remove(key(action.cause));
    else
        m_bindings.insert(key(action.cause), action.alarmId);
    cmd->setResult(true);
}
