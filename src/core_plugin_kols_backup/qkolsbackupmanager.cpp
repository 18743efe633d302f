#include "qkolsbackupmanager.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "qkolsbackupfolder.h"
#include "qkolsbackupmasterdeviceconnection.h"
#include "qkolsbackupprotocol.h"
#include "qkolsbackuptask.h"
#include "qkolsutils.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QCoreApplication>

namespace {

const char* const Context = "QKolsBackupManager";
const QString ObjectName = QStringLiteral("object.KolsBackupManager");
const QString LogSource = QStringLiteral("Backup");
// The connection kind of a server's backup port.
constexpr int BackupConnection = 4;

QString assertion(const char* text, int line)
{
    return QString::fromLatin1(text) + QLatin1Char(' ') + QLatin1String(__FILE__) + QLatin1Char(':')
        + QString::number(line);
}

} // namespace

QKolsBackupManager::QKolsBackupManager(
    IfApp* app, const QString& device, QKolsBackupMasterDeviceConnection* master)
    : m_app(app)
    , m_device(device)
    , m_master(master)
    , m_playerSource(QKolsBackupFolder::playerSource(QCoreApplication::applicationDirPath()))
{
}

QKolsBackupManager::~QKolsBackupManager()
{
    disconnect();
    exit();
}

void QKolsBackupManager::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory*)
{
    m_scheduler = scheduler;
    m_sockets = sockets;
    m_observer = std::make_unique<QObjectProxyObserver>(scheduler, m_device);
    // A task writes files wherever its request says, so changing the queues from a peer needs an
    // administrator of this device; the list is open to every logged-in user.
    // clang-format off
    if (!m_observer->registerHandlerForAdmin(this, &QKolsBackupManager::addTask))
        log(QString(), assertion("Q_VERIFY(m_observer->registerHandler(this,&QKolsBackupManager::addTask))", __LINE__));
    if (!m_observer->registerHandlerForAdmin(this, &QKolsBackupManager::delTask))
        log(QString(), assertion("Q_VERIFY(m_observer->registerHandler(this,&QKolsBackupManager::delTask))", __LINE__));
    if (!m_observer->registerHandler(this, &QKolsBackupManager::getBackupTaskStatus))
        log(QString(), assertion("Q_VERIFY(m_observer->registerHandler(this,&QKolsBackupManager::getBackupTaskStatus))", __LINE__));
    if (!m_observer->registerHandlerForAdmin(this, &QKolsBackupManager::setQueuePosition))
        log(QString(), assertion("Q_VERIFY(m_observer->registerHandler(this,&QKolsBackupManager::setQueuePosition))", __LINE__));
    // clang-format on
}

void QKolsBackupManager::connect()
{
    if (!m_app || !m_observer || m_observer->isConnected())
        return;
    IfDeviceManager* devices = m_app->devices();
    IfDeviceInfo* raw = nullptr;
    if (!devices || !devices->device(m_device, &raw) || !raw)
        return;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->addConfigItem(QStringLiteral("KolsBackupConfig"), ObjectName,
        QCoreApplication::translate(Context, "Video backup"), QStringLiteral("backup"), QString());
    const QString objectName = device->configItemObject(ObjectName);
    IfObjectManager* objects = m_app->objects();
    if (!m_observer->connectEx(objects, objectName)) {
        log(QString(),
            assertion("Q_VERIFY(m_observer->connectEx(m_app->objects(), "
                      "deviceInfo->configItemObject(\"object.KolsBackupManager\")))",
                __LINE__));
        return;
    }
    IfObjectProxyService* service = nullptr;
    if (objects->object(objectName, &service) && service)
        m_service = service;
}

void QKolsBackupManager::disconnect()
{
    if (m_observer)
        m_observer->disconnect();
    if (m_service)
        m_service->release();
    m_service = nullptr;
    deleteAll();
}

void QKolsBackupManager::exit() { m_observer.reset(); }

void QKolsBackupManager::deleteAll()
{
    for (Queue& queue : m_queues) {
        const Queue tasks = queue;
        queue.clear();
        qDeleteAll(tasks);
    }
}

bool QKolsBackupManager::isServing() const { return m_observer && m_observer->isConnected(); }

QList<QKolsBackupTaskStateData> QKolsBackupManager::states(int queue) const
{
    QList<QKolsBackupTaskStateData> out;
    if (queue >= 0 && queue < QueueCount)
        for (const QKolsBackupTask* task : m_queues[size_t(queue)])
            out << task->stateData();
    return out;
}

QKolsBackupTaskStateData QKolsBackupManager::withoutPassword(QKolsBackupTaskStateData state)
{
    state.data.connection.password.clear();
    return state;
}

bool QKolsBackupManager::checkQueue(int queue, const char* text, int line)
{
    if (queue >= 0 && queue < QueueCount)
        return true;
    log(QString(), assertion(text, line));
    return false;
}

void QKolsBackupManager::log(const QString& category, const QString& text) const
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, LogSource, category);
}

qint64 QKolsBackupManager::startDelayMin() const
{
    IfCmdLine* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    if (!cmdLine)
        return 5;
    bool ok = false;
    const qint64 value = cmdLine->value(QStringLiteral("kolsBackup.startDelayMin"), 5).toLongLong(&ok);
    return ok ? value : 5;
}

QKolsBackupConnection QKolsBackupManager::resolveConnection(const QKolsBackupTaskData& data) const
{
    if (!data.connection.address.isEmpty())
        return data.connection;
    if (m_app && data.serverId == m_app->name())
        return m_master ? m_master->get() : data.connection;
    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    if (!plugins
        || !plugins->object(QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&controller))
        || !controller)
        return data.connection;
    const QKolsServerAddress address = controller->connectionInfo(data.serverId, BackupConnection);
    QKolsBackupConnection out;
    out.address = address.address;
    out.port = address.port;
    out.login = address.login;
    out.password = address.password;
    return out;
}

QByteArray QKolsBackupManager::locationIni(const QKolsBackupTaskData& data) const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    // Asked by its text first: device() would register a server the model does not know.
    if (!devices || data.serverId.isEmpty() || devices->deviceText(data.serverId).isEmpty())
        return QKolsBackupFolder::locationIniText(data.channels, nullptr);
    IfDeviceInfo* raw = nullptr;
    if (!devices->device(data.serverId, &raw) || !raw)
        return QKolsBackupFolder::locationIniText(data.channels, nullptr);
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    return QKolsBackupFolder::locationIniText(
        data.channels, [&](int index) { return device->itemName(QStringLiteral("video"), index); });
}

void QKolsBackupManager::addTask(int, IfKolsBackupTaskAdd* cmd)
{
    const int queue = cmd->req().queue;
    if (!checkQueue(queue, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)", __LINE__)) {
        cmd->setResult(false);
        return;
    }
    QKolsBackupTaskData data = cmd->req().data;
    data.connection = resolveConnection(data);
    QKolsBackupTask::Environment env;
    env.nowMs = m_nowMs;
    env.startDelayMin = startDelayMin();
    env.minimumDelayMs = m_minimumDelayMs;
    const QString category = data.taskName;
    env.log = [this, category](const QString& text) { log(category, text); };
    env.notify = [this](const QKolsBackupTaskStateData& state) { notifyTaskState(state); };
    env.ended = [this](QKolsBackupTask* task) { requeueFailedConnections(task->queue()); };
    env.locationIni = [this](const QKolsBackupTaskData& d) { return locationIni(d); };
    env.playerSource = m_playerSource;
    auto* task = new QKolsBackupTask(m_scheduler, m_sockets, queue, data, std::move(env));
    // The range goes to the recorder as Windows file times: one they cannot hold is a bad request.
    if (!inFileTimeRange(task->stateData().data.time1)
        || !inFileTimeRange(task->stateData().data.time2)) {
        delete task;
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_queues[size_t(queue)].append(task);
    cmd->res().state = withoutPassword(task->stateData());
    startNext(queue);
    cmd->setResult(true);
}

void QKolsBackupManager::delTask(int, IfKolsBackupTaskDel* cmd)
{
    const int queue = cmd->req().queue;
    if (!checkQueue(queue, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)", __LINE__)) {
        cmd->setResult(false);
        return;
    }
    Queue& tasks = m_queues[size_t(queue)];
    for (int i = 0; i < tasks.size(); ++i) {
        if (tasks[i]->stateData().data.taskId != cmd->req().taskId)
            continue;
        // Out of the queue first: a running task closes its socket as it goes.
        QKolsBackupTask* task = tasks.takeAt(i);
        delete task;
        startNext(queue);
        cmd->setResult(true);
        return;
    }
    cmd->setResult(false);
}

void QKolsBackupManager::getBackupTaskStatus(int, IfKolsBackupTaskState* cmd)
{
    const int queue = cmd->req().queue;
    if (!checkQueue(queue, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)", __LINE__)) {
        cmd->setResult(false);
        return;
    }
    for (const QKolsBackupTask* task : m_queues[size_t(queue)])
        cmd->res().status << withoutPassword(task->stateData());
    cmd->setResult(true);
}

void QKolsBackupManager::setQueuePosition(int, IfKolsBackupTaskSetQueuePosition* cmd)
{
    const QKolsBackupTaskSetQueuePositionReq& req = cmd->req();
    const int queue = req.queue;
    if (queue < 0 || queue >= QueueCount) {
        if (queue >= QueueCount)
            log(QString(), assertion("Q_ASSERTL(i < 3)", __LINE__));
        cmd->setResult(false);
        return;
    }
    Queue& tasks = m_queues[size_t(queue)];
    const int position = req.queuePosition;
    if (position >= tasks.size())
        log(QString(), assertion("Q_ASSERTL(k < m_queues[i].size())", __LINE__));
    if (position < 0 || position >= tasks.size() || tasks[position]->stateData().state != QKolsBackupTask::Waiting) {
        cmd->setResult(false);
        return;
    }
    for (int i = 0; i < tasks.size(); ++i) {
        const QKolsBackupTaskStateData& s = tasks[i]->stateData();
        if (s.data.taskId != req.taskId || s.state != QKolsBackupTask::Waiting)
            continue;
        QKolsBackupTask* task = tasks.takeAt(i);
        tasks.insert(position, task);
        cmd->setResult(true);
        return;
    }
    cmd->setResult(false);
}

void QKolsBackupManager::startNext(int queue)
{
    if (queue < 0 || queue >= QueueCount)
        return;
    const Queue tasks = m_queues[size_t(queue)];
    for (QKolsBackupTask* task : tasks) {
        const int state = task->stateData().state;
        if (state == QKolsBackupTask::Running)
            return;
        if (state == QKolsBackupTask::Waiting) {
            task->start();
            return;
        }
    }
}

void QKolsBackupManager::requeueFailedConnections(int queue)
{
    if (queue < 0 || queue >= QueueCount)
        return;
    Queue& tasks = m_queues[size_t(queue)];
    Queue failed;
    for (int i = 0; i < tasks.size();) {
        if (tasks[i]->stateData().state == QKolsBackupTask::ConnectionFailed)
            failed << tasks.takeAt(i);
        else
            ++i;
    }
    for (QKolsBackupTask* task : failed) {
        task->requeue(m_retryDelayMs);
        tasks << task;
    }
    startNext(queue);
}

void QKolsBackupManager::notifyTaskState(const QKolsBackupTaskStateData& state)
{
    if (!m_app || !m_app->ioManager() || !m_service || !isServing())
        return;
    IfKolsBackupTaskStateNotifyMsg* msg = nullptr;
    if (!m_app->ioManager()->create(&msg) || !msg)
        return;
    const QIfPtr<IfKolsBackupTaskStateNotifyMsg> held = QIfPtr<IfKolsBackupTaskStateNotifyMsg>::adopt(msg);
    held->data().state = withoutPassword(state);
    m_service->post(held.get());
}
