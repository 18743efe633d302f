#include "qtronveldatabase.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "callbacks/qobjectproxyobserver.h"
#include "tasks/qthreadpoolqueue.h"
#include "qtronvelquerytask.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

namespace {

const QString kDatabaseNameKey = QStringLiteral("databaseName");
const QString kOperationsKey = QStringLiteral("pml_operations");

std::shared_ptr<QTronvelConnector> defaultConnector(IfApp* app)
{
    int timeout = QTronvelConnector::DefaultLoginTimeoutSec;
    if (app && app->cmdLine()) {
        bool ok = false;
        const int value = app->cmdLine()
                              ->value(QLatin1String(QTronvelDatabase::LoginTimeoutOption), timeout)
                              .toInt(&ok);
        if (ok && value > 0)
            timeout = value;
    }
    return std::make_shared<QTronvelConnector>(timeout);
}

} // namespace

QTronvelDatabase::QTronvelDatabase(IfApp* app, const QString& deviceId, std::shared_ptr<QTronvelConnector> connector)
    : m_app(app)
    , m_deviceId(deviceId)
    , m_connector(connector ? std::move(connector) : defaultConnector(app))
{
    m_sink = std::make_shared<QTronvelOperationsSink>(this);
    m_proxy.reset(new QObjectProxyObserver(m_app->mainThread(), m_deviceId, 0));

    if (m_app->devices())
        Q_VERIFYL(m_app->devices()->device(deviceId, &m_device));
    const QString object = QLatin1String(ObjectName);
    if (m_device)
        m_device->addConfigItem(QString(), object, QString(), QString(), QString());

    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFYL(m_proxy->registerHandler(this, &QTronvelDatabase::getDatabase));
    Q_VERIFYL(m_proxy->registerHandlerForAdmin(this, &QTronvelDatabase::setDatabase));
    Q_VERIFYL(m_proxy->registerHandler(this, &QTronvelDatabase::getOperations));
    Q_VERIFYL(m_proxy->registerHandler(this, &QTronvelDatabase::browseEvents));
    // clang-format on
    if (m_device)
        Q_VERIFYL(m_proxy->connectEx(m_app->objects(), m_device->configItemObject(object)));

    m_queue.reset(new QThreadPoolQueue(m_app->taskPool(), 1));

    if (m_app->settings())
        Q_VERIFYL(m_app->settings()->globalGroupForConnection(QLatin1String(SettingsGroup), m_settings.out()));
    if (m_settings) {
        m_databaseName = m_settings->value(kDatabaseNameKey).toString();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_operations = m_settings->value(kOperationsKey).toStringList();
        std::sort(m_operations.begin(), m_operations.end());
    }

    IfTronvelGetOperations* refreshCmd = nullptr;
    if (m_app->ioManager() && Q_VERIFY(m_app->ioManager()->create(&refreshCmd))) {
        refreshOperations(refreshCmd);
        refreshCmd->release();
    }
}

QTronvelDatabase::~QTronvelDatabase()
{
    // Queued tasks never run; a running one completes its command as cancelled and, once detached
    // from the sink, touches nothing of this object.
    if (m_queue)
        m_queue->cancel();
    if (m_sink)
        m_sink->detach();
    m_proxy.reset();
    m_queue.reset();
    m_settings.reset();
    if (m_device)
        m_device->release();
    m_device = nullptr;
}

void QTronvelDatabase::getDatabase(int, IfTronvelGetDatabase* cmd)
{
    // The name may be a connection string with its password: only administrators see it whole.
    const bool admin = qCheckSenderRights(cmd, [&](const IfUserEx& user) { return user.isAdmin(m_deviceId); });
    cmd->res().databaseName = admin ? m_databaseName : qTronvelMaskSecrets(m_databaseName, m_databaseName);
    queryColumnNames();
    cmd->res().columnNames = m_columns;
    cmd->setResult(true);
}

void QTronvelDatabase::setDatabase(int, IfTronvelSetDatabase* cmd)
{
    {
        // Stored first: a name its file cannot keep is refused, the database and what waits on it
        // left as they were.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_settings
            && !QSettingsWrites::storeValues(m_settings.get(), { { kDatabaseNameKey, cmd->req().databaseName } })) {
            cmd->setError(IfCmdBase::Failed,
                QSettingsWrites::refusal(QStringLiteral("The database setting"), m_settings.get()));
            return;
        }
    }
    m_databaseName = cmd->req().databaseName;
    if (m_queue)
        m_queue->cancel();
    cmd->setResult(true);
}

void QTronvelDatabase::getOperations(int, IfTronvelGetOperations* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!cmd->req().refresh && !m_operations.isEmpty()) {
            cmd->res().operations = m_operations;
            cmd->setResult(true);
            return;
        }
    }
    if (m_databaseName.isEmpty()) {
        cmd->setError(5);
        return;
    }
    refreshOperations(cmd);
}

void QTronvelDatabase::browseEvents(int, IfTronvelBrowseDatabase* cmd)
{
    if (m_databaseName.isEmpty()) {
        cmd->setError(5);
        return;
    }
    const QIfPtr<QTronvelQueryTask> task(new QTronvelQueryTask(m_app->log(), m_databaseName, m_connector, cmd));
    if (!m_queue || !m_queue->queue(task.get()))
        cmd->setError(2);
}

void QTronvelDatabase::refreshOperations(IfTronvelGetOperations* cmd)
{
    QIfPtr<IfTronvelGetOperations> command(cmd);
    if (!command) {
        if (!Q_VERIFY(m_app->ioManager() && m_app->ioManager()->create(command.out())))
            return;
    }
    const QIfPtr<QTronvelOperationsQueryTask> task(
        new QTronvelOperationsQueryTask(m_app->log(), m_databaseName, m_connector, m_sink, command.get()));
    if (!m_queue || !m_queue->queue(task.get()))
        command->setError(2);
}

void QTronvelDatabase::setOperations(const QStringList& operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operations = operations;
    if (m_settings) {
        m_settings->setValue(kOperationsKey, operations);
        m_settings->sync();
    }
}

QStringList QTronvelDatabase::operations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_operations;
}

int QTronvelDatabase::pendingQueries() const { return m_queue ? m_queue->pendingCount() : 0; }

void QTronvelDatabase::queryColumnNames()
{
    // An empty name names no database; a driver might take it for a file name.
    if (m_databaseName.isEmpty())
        return;
    const QTronvelLog log(m_app->log(), m_databaseName);
    QTronvelConnection connection(m_connector.get(), QLatin1String(ColumnsConnectionName), m_databaseName);
    QString error;
    if (!connection.open(&error)) {
        log.info(error);
        return;
    }
    const QString statement = connection.dialect().columnNamesStatement();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        log.warning(QTronvelLog::sqlError(statement, query.lastError().text()));
        return; // the query goes before the connection
    }
    QList<QTronvelColumnName> columns;
    while (query.next())
        columns.append({ query.value(0).toString(), query.value(1).toString() });
    m_columns = columns;
}
