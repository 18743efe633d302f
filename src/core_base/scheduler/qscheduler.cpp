#include "scheduler/qscheduler.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qobjectproxyobserver.h"
#include "scheduler/qschedulertask.h"

#include <QtCore/QCoreApplication>

#include <utility>

namespace {
const QString tasksKey = QStringLiteral("tasks");
const QString commandObject = QStringLiteral("scheduler");
} // namespace

QScheduler::QScheduler(const QString& deviceId)
    : m_deviceId(deviceId)
{
}

QScheduler::~QScheduler()
{
    // Normally save has run; otherwise no command may reach the tasks while they go, and tasks
    // still held here would outlive the plugin.
    m_observer.reset();
    destroyTasks();
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
    if (m_device)
        m_device->release();
    m_device = nullptr;
}

bool QScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
}

void QScheduler::destroy() { delete this; }

QString QScheduler::name() const { return QStringLiteral("scheduler.") + m_deviceId; }

QString QScheduler::deviceId() const { return m_deviceId; }

QString QScheduler::settingsGroupName() const
{
    QString device = m_deviceId;
    device.remove(QLatin1Char('.'));
    return QStringLiteral("scheduler") + device;
}

bool QScheduler::init(IfApp* app, const QString& pluginPath)
{
    Q_UNUSED(pluginPath)
    // One initialisation per plugin: a second would register the handlers twice.
    if (!Q_ASSERTL(!m_observer))
        return false;
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;

    if (m_app->ioManager())
        registerSchedulerMessages(m_app->ioManager());

    IfTaskScheduler* mainThread = m_app->mainThread();
    if (!Q_ASSERTL(mainThread))
        return false;
    m_observer.reset(new QObjectProxyObserver(mainThread, m_deviceId, 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::getTasks));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::getAvailableItems));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::setTaskItem));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::delTaskItem));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::getTaskItem));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::testTaskItem));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::addEvent));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::delEvent));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::addCondition));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::delCondition));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::addAction));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::delAction));
    Q_VERIFY(m_observer->registerHandlerForAdmin(this,&QScheduler::otherCommand));
    // clang-format on

    IfDeviceManager* devices = m_app->devices();
    IfDeviceInfo* device = nullptr;
    if (!devices || !devices->device(m_deviceId, &device) || !device)
        return false;
    m_device = device;

    m_device->addConfigItem(QStringLiteral("SchedulerConfigView"), commandObject,
        QCoreApplication::translate("QScheduler", "Task scheduler"), QStringLiteral("scheduler"), QString());
    return true;
}

void QScheduler::start() { }

void QScheduler::stop() { }

void QScheduler::load()
{
    // Without a successful init there is neither an observer nor a device to serve.
    if (!m_app || !m_observer || !m_device)
        return;
    // A second load without save would build every task twice.
    if (!Q_ASSERTL(!m_settings && m_tasks.isEmpty()))
        return;

    IfSettingsManagerEx* manager = m_app->settings();
    IfSettings* group = nullptr;
    if (manager && manager->globalGroupForConnection(settingsGroupName(), &group) && group)
        m_settings = group;

    if (m_settings) {
        const QStringList ids = m_settings->value(tasksKey, QStringList()).toStringList();
        for (const QString& taskId : ids) {
            if (!Q_ASSERTL(!taskId.isEmpty()))
                continue;
            if (m_tasks.contains(taskId))
                continue;
            // The file may have been edited by hand: an id that reaches other sections stays out.
            if (!Q_ASSERTL(isValidTaskId(taskId)))
                continue;
            IfSettings* settings = nullptr;
            if (!Q_VERIFY(m_settings->subgroup(taskId, &settings)))
                continue;
            m_tasks.insert(taskId, new QSchedulerTask(m_app, settings, taskId));
            settings->release();
        }
    }

    Q_VERIFY(m_observer->connectEx(m_app->objects(), m_device->configItemObject("scheduler")));
}

void QScheduler::save()
{
    if (m_observer && m_observer->isConnected())
        Q_VERIFY(m_observer->disconnect());
    destroyTasks();
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
}

void QScheduler::exit() { m_observer.reset(); }

void QScheduler::destroyTasks()
{
    // Out of the map first: a task going away must not be found by anything it calls.
    const QMap<QString, QSchedulerTask*> tasks = std::exchange(m_tasks, {});
    for (QSchedulerTask* t : tasks)
        delete t;
}

bool QScheduler::isValidTaskId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('.')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char('\\'));
}

QSchedulerTask* QScheduler::createTask(const QString& id)
{
    if (m_tasks.contains(id))
        return nullptr;
    if (!isValidTaskId(id))
        return nullptr;
    IfSettings* settings = nullptr;
    if (!m_settings || !Q_VERIFY(m_settings->subgroup(id, &settings)))
        return nullptr;
    QSchedulerTask* t = new QSchedulerTask(m_app, settings, id);
    m_tasks.insert(id, t);
    saveTaskList();
    settings->release();
    return t;
}

bool QScheduler::deleteTask(const QString& id)
{
    if (!m_tasks.contains(id))
        return false;
    // Out of the map before it goes, like at save.
    delete m_tasks.take(id);
    if (m_settings)
        m_settings->removeSubgroup(id);
    saveTaskList();
    return true;
}

void QScheduler::saveTaskList()
{
    if (!m_settings)
        return;
    m_settings->setValue(tasksKey, QStringList(m_tasks.keys()));
    m_settings->sync();
}

bool QScheduler::writeTaskList(const QStringList& ids)
{
    if (!m_settings)
        return true;
    m_settings->setValue(tasksKey, ids);
    if (m_settings->sync())
        return true;
    saveTaskList();
    return false;
}

QSchedulerTask* QScheduler::task(const QString& id) const { return m_tasks.value(id); }

QStringList QScheduler::taskIds() const { return m_tasks.keys(); }
