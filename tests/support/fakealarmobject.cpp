#include "fakealarmobject.h"

#include "devices/qconfigiteminfo.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxyservice.h"

#include <algorithm>

namespace {

// A copy that shares no storage with the engine's own list. A list that Qt shares is written in place
// once its writer sees it unshared, and that look is a relaxed read, which orders nothing: the test
// thread's reads of a shared copy would race with the engine thread's later writes.
template <class T> QList<T> unshared(const QList<T>& list)
{
    QList<T> copy;
    copy.reserve(list.size());
    for (const T& item : list)
        copy.append(item);
    return copy;
}

} // namespace

FakeAlarmObject::FakeAlarmObject(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.alarms"), device).name())
    , m_device(device)
    , observer(queue, device)
{
    observer.registerHandler<IfDvrAlarmGetConfigList>(this, &FakeAlarmObject::onList);
    observer.registerHandler<IfDvrAlarmGetAction>(this, &FakeAlarmObject::onGet);
    observer.registerHandler<IfDvrAlarmSetAction>(this, &FakeAlarmObject::onSetAction);
    observer.registerHandler<IfDvrAlarmSet>(this, &FakeAlarmObject::onSet);
    observer.registerHandler<IfDvrAlarmRemove>(this, &FakeAlarmObject::onRemove);
    observer.registerHandler<IfDvrAlarmBrowse>(this, &FakeAlarmObject::onBrowse);
    observer.registerHandler<IfDvrAlarmModifiedBrowse>(this, &FakeAlarmObject::onModifiedBrowse);
    observer.registerHandler<IfDvrAlarmsGetUnhandledList>(this, &FakeAlarmObject::onUnhandled);
    observer.registerHandler<IfDvrAlarmComment>(this, &FakeAlarmObject::onComment);
    observer.registerHandler<IfDvrAlarmActionCheck>(this, &FakeAlarmObject::onActionCheck);
    observer.registerHandler<IfDvrAlarmStartHandle>(this, &FakeAlarmObject::onStartHandle);
    observer.registerHandler<IfDvrAlarmHandle>(this, &FakeAlarmObject::onHandle);
    observer.registerHandler<IfDvrAlarmInvoke>(this, &FakeAlarmObject::onInvoke);
    observer.registerHandler<IfDvrAlarmGetSchedulerAction>(this, &FakeAlarmObject::onGetSchedulerAction);
    observer.registerHandler<IfDvrAlarmSetSchedulerAction>(this, &FakeAlarmObject::onSetSchedulerAction);
    observer.registerHandler<IfDvrAlarmGetStatusNames>(this, &FakeAlarmObject::onGetStatusNames);
    observer.registerHandler<IfDvrAlarmSetStatusNames>(this, &FakeAlarmObject::onSetStatusNames);
    observer.registerHandler<IfDvrAlarmGetSnapshotPath>(this, &FakeAlarmObject::onGetSnapshotPath);
    observer.registerHandler<IfDvrAlarmSetSnapshotPath>(this, &FakeAlarmObject::onSetSnapshotPath);
    observer.registerHandler<IfDvrAlarmGetSound>(this, &FakeAlarmObject::onGetSound);
}

FakeAlarmObject::~FakeAlarmObject()
{
    unbind();
    completeHeld();
}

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

bool FakeAlarmObject::post(IfMsg* message)
{
    if (!m_service || !message)
        return false;
    m_service->post(message);
    return true;
}

template <class I> void FakeAlarmObject::postNotification()
{
    I* changed = nullptr;
    if (!m_service || !m_app->ioManager()->create(&changed) || !changed)
        return;
    m_service->post(changed);
    changed->release();
}

void FakeAlarmObject::postDvrEvent(const QDvrEvent& event)
{
    IfDvrEventNotify* notify = nullptr;
    if (!m_service || !m_app->ioManager()->create(&notify) || !notify)
        return;
    notify->data().event = event;
    m_service->post(notify);
    notify->release();
}

void FakeAlarmObject::postUnhandledListChanged() { postNotification<IfDvrAlarmUnhandledListChanged>(); }

void FakeAlarmObject::setConfigurations(const QList<QDvrAlarmConfiguration>& list)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list = unshared(list);
    }
    postNotification<IfDvrAlarmListChanged>();
}

QList<QDvrAlarmConfiguration> FakeAlarmObject::configurations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_list);
}

QString FakeAlarmObject::key(const QDvrAlarmCause& cause)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(cause.eventType)
        .arg(cause.dvrId, cause.sourceType)
        .arg(cause.sourceNumber);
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

QList<QDvrAlarmStatusName> FakeAlarmObject::statusNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_statusNames);
}

QDvrAlarmSetSchedulerActionReq FakeAlarmObject::schedulerAction(const QString& taskId, const QString& actionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedulerActions.value(taskId + QLatin1Char('|') + actionId);
}

void FakeAlarmObject::setSchedulerAction(const QDvrAlarmSetSchedulerActionReq& action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schedulerActions.insert(action.taskId + QLatin1Char('|') + action.actionId, action);
}

void FakeAlarmObject::setStatusNames(const QList<QDvrAlarmStatusName>& names)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusNames = unshared(names);
}

void FakeAlarmObject::setSound(const QString& path, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sounds.insert(path, bytes);
}

void FakeAlarmObject::setFailure(const QString& command, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(command, status);
}

qint64 FakeAlarmObject::raise(const QString& alarmId, const QString& dvrId, const QString& sourceType,
    int sourceNumber, qint64 time, qint64 expiresAt, const QString& message)
{
    QDvrEvent event;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        event.id = m_nextId++;
        event.time1 = time;
        event.dvrId = dvrId;
        event.sourceType = sourceType;
        event.source = sourceNumber;
        event.type = 100;
        event.data = alarmId;
        event.flags = expiresAt;
        for (const QDvrAlarmConfiguration& c : m_list) {
            if (c.id == alarmId) {
                event.severity = c.severity;
                event.message = c.message;
            }
        }
        if (!message.isEmpty())
            event.message = message;
        m_unhandled << event;
    }
    postDvrEvent(event);
    return event.id;
}

void FakeAlarmObject::addUnhandled(const QDvrEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unhandled << event;
    m_nextId = qMax(m_nextId, event.id + 1);
}

QList<QDvrEvent> FakeAlarmObject::unhandled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_unhandled);
}

QList<QDvrEvent> FakeAlarmObject::history() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_history);
}

int FakeAlarmObject::calls(const QString& command) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.value(command);
}

QList<qint64> FakeAlarmObject::startedHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_startedHandles);
}

QList<QDvrAlarmHandleReq> FakeAlarmObject::handles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_handles);
}

QList<QDvrAlarmAction> FakeAlarmObject::setActions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_setActions);
}

QList<QDvrAlarmCause> FakeAlarmObject::askedCauses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unshared(m_askedCauses);
}

QString FakeAlarmObject::snapshotPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshotPath;
}

FakeAlarmObject::Counts FakeAlarmObject::counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

bool FakeAlarmObject::failed(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    ++m_calls[name];
    const int status = m_failures.value(name);
    if (status <= 1)
        return false;
    cmd->setError(status);
    return true;
}

void FakeAlarmObject::finish(IfCmd* cmd)
{
    if (!m_holding.contains(QString::fromLatin1(cmd->name()))) {
        cmd->setResult(true);
        return;
    }
    cmd->addRef();
    m_held << cmd;
}

void FakeAlarmObject::hold(const QString& command, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on)
        m_holding.insert(command);
    else
        m_holding.remove(command);
}

int FakeAlarmObject::completeHeld()
{
    QList<IfCmd*> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
    }
    for (IfCmd* cmd : held) {
        cmd->setResult(true);
        cmd->release();
    }
    return held.size();
}

qint64 FakeAlarmObject::addHistoryLocked(
    qint64 occurrence, qint64 kind, const QString& data, const QString& message)
{
    QDvrEvent entry;
    entry.id = m_nextId++;
    entry.type = 101;
    entry.flags = occurrence;
    entry.value = kind;
    entry.data = data;
    entry.message = message;
    entry.dvrId = m_device;
    m_history << entry;
    m_pendingPosts << entry;
    return entry.id;
}

void FakeAlarmObject::holdHistory(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdingHistory = on;
}

int FakeAlarmObject::releaseHistory()
{
    QList<QDvrEvent> posts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdingHistory = false;
        posts.swap(m_pendingPosts);
    }
    for (const QDvrEvent& entry : posts)
        postDvrEvent(entry);
    return posts.size();
}

// History entries are announced once the command's lock is gone.
void FakeAlarmObject::postHistory()
{
    QList<QDvrEvent> posts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holdingHistory)
            return;
        posts.swap(m_pendingPosts);
    }
    for (const QDvrEvent& entry : posts)
        postDvrEvent(entry);
}

void FakeAlarmObject::onList(int, IfDvrAlarmGetConfigList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.list;
    if (failed(cmd))
        return;
    cmd->res().configurations = m_list;
    finish(cmd);
}

void FakeAlarmObject::onGet(int, IfDvrAlarmGetAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.get;
    m_askedCauses << cmd->req().cause;
    if (failed(cmd))
        return;
    cmd->res().alarmId = m_bindings.value(key(cmd->req().cause));
    finish(cmd);
}

void FakeAlarmObject::onSetAction(int, IfDvrAlarmSetAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.set;
    m_setActions << cmd->req().action;
    if (failed(cmd))
        return;
    const QDvrAlarmAction& action = cmd->req().action;
    if (action.alarmId.isEmpty())
        m_bindings.remove(key(action.cause));
    else
        m_bindings.insert(key(action.cause), action.alarmId);
    finish(cmd);
}

void FakeAlarmObject::onSet(int, IfDvrAlarmSet* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        const QDvrAlarmConfiguration& alarm = cmd->req().alarm;
        if (alarm.id.isEmpty()) {
            cmd->setError(5);
            return;
        }
        bool replaced = false;
        for (QDvrAlarmConfiguration& c : m_list) {
            if (c.id == alarm.id) {
                c = alarm;
                replaced = true;
            }
        }
        if (!replaced)
            m_list << alarm;
    }
    postNotification<IfDvrAlarmListChanged>();
    finish(cmd);
}

void FakeAlarmObject::onRemove(int, IfDvrAlarmRemove* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        const QString id = cmd->req().alarmId;
        m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                         [&id](const QDvrAlarmConfiguration& c) { return c.id == id; }),
            m_list.end());
    }
    postNotification<IfDvrAlarmListChanged>();
    finish(cmd);
}

void FakeAlarmObject::onBrowse(int, IfDvrAlarmBrowse* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    const QDvrAlarmBrowseReq& q = cmd->req();
    QList<QDvrEvent> all = m_closed + m_unhandled;
    for (const QDvrEvent& e : all) {
        if ((q.begin && e.time1 < q.begin) || (q.end && e.time1 > q.end))
            continue;
        if (!q.severities.isEmpty() && !q.severities.contains(e.severity))
            continue;
        if (q.status != -1 && e.value != q.status)
            continue;
        if (!q.dvrIds.isEmpty() && !q.dvrIds.contains(e.dvrId))
            continue;
        if (!q.user.isEmpty() && !e.user.contains(q.user))
            continue;
        if (cmd->res().events.size() >= q.limit) {
            cmd->res().overflow = true;
            break;
        }
        cmd->res().events << e;
    }
    finish(cmd);
}

void FakeAlarmObject::onModifiedBrowse(int, IfDvrAlarmModifiedBrowse* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    for (const QDvrEvent& e : m_history) {
        if (e.flags == cmd->req().id)
            cmd->res().events << e;
    }
    finish(cmd);
}

void FakeAlarmObject::onUnhandled(int, IfDvrAlarmsGetUnhandledList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    const int limit = qMax(0, cmd->req().limit);
    cmd->res().events = m_unhandled.mid(0, limit);
    cmd->res().overflow = m_unhandled.size() > limit;
    finish(cmd);
}

void FakeAlarmObject::onComment(int, IfDvrAlarmComment* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        addHistoryLocked(cmd->req().eventId, 3, QString(), cmd->req().comment);
    }
    postHistory();
    finish(cmd);
}

void FakeAlarmObject::onActionCheck(int, IfDvrAlarmActionCheck* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        addHistoryLocked(cmd->req().eventId, cmd->req().value ? 4 : 5, cmd->req().action, QString());
    }
    postHistory();
    finish(cmd);
}

void FakeAlarmObject::onStartHandle(int, IfDvrAlarmStartHandle* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startedHandles << cmd->req().eventId;
    if (failed(cmd))
        return;
    for (QDvrEvent& e : m_unhandled) {
        if (e.id == cmd->req().eventId)
            e.value = 1;
    }
    finish(cmd);
}

void FakeAlarmObject::onHandle(int, IfDvrAlarmHandle* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handles << cmd->req();
        if (failed(cmd))
            return;
        for (int i = 0; i < m_unhandled.size(); ++i) {
            if (m_unhandled[i].id == cmd->req().eventId) {
                QDvrEvent closed = m_unhandled.takeAt(i);
                closed.value = cmd->req().alarmStatus;
                m_closed << closed;
                break;
            }
        }
        // A closed occurrence handled again (the browser's status edit) takes the new status.
        for (QDvrEvent& closed : m_closed) {
            if (closed.id == cmd->req().eventId)
                closed.value = cmd->req().alarmStatus;
        }
        addHistoryLocked(cmd->req().eventId, 7, QString(), cmd->req().comment);
    }
    postHistory();
    postNotification<IfDvrAlarmUnhandledListChanged>();
    finish(cmd);
}

void FakeAlarmObject::onInvoke(int, IfDvrAlarmInvoke* cmd)
{
    QDvrAlarmInvokeReq req;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        req = cmd->req();
    }
    raise(req.alarmId, req.dvrId, req.sourceType, req.sourceNumber, 0, 0, req.message);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unhandled.last().sourceName = req.sourceName;
    }
    finish(cmd);
}

void FakeAlarmObject::onGetSchedulerAction(int, IfDvrAlarmGetSchedulerAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    const QDvrAlarmSetSchedulerActionReq stored
        = m_schedulerActions.value(cmd->req().taskId + QLatin1Char('|') + cmd->req().actionId);
    cmd->res().alarmId = stored.alarmId;
    cmd->res().message = stored.message;
    finish(cmd);
}

void FakeAlarmObject::onSetSchedulerAction(int, IfDvrAlarmSetSchedulerAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    m_schedulerActions.insert(cmd->req().taskId + QLatin1Char('|') + cmd->req().actionId, cmd->req());
    finish(cmd);
}

void FakeAlarmObject::onGetStatusNames(int, IfDvrAlarmGetStatusNames* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    cmd->res().status = m_statusNames;
    finish(cmd);
}

void FakeAlarmObject::onSetStatusNames(int, IfDvrAlarmSetStatusNames* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed(cmd))
            return;
        m_statusNames = cmd->req().status;
    }
    postNotification<IfDvrAlarmListChanged>();
    finish(cmd);
}

void FakeAlarmObject::onGetSnapshotPath(int, IfDvrAlarmGetSnapshotPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    cmd->res().path = m_snapshotPath;
    finish(cmd);
}

void FakeAlarmObject::onSetSnapshotPath(int, IfDvrAlarmSetSnapshotPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    m_snapshotPath = cmd->req().path;
    finish(cmd);
}

void FakeAlarmObject::onGetSound(int, IfDvrAlarmGetSound* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    const auto it = m_sounds.constFind(cmd->req().soundFilePath);
    if (it == m_sounds.constEnd()) {
        cmd->setError(5);
        return;
    }
    cmd->res().soundFileData = *it;
    finish(cmd);
}
