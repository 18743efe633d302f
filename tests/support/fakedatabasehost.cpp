#include "fakedatabasehost.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlError>

#include <atomic>
#include <functional>

namespace {

std::atomic<int> g_connections { 0 };

QString uniqueName(const char* what)
{
    return QStringLiteral("FakeDatabaseHost-%1-%2").arg(QLatin1String(what)).arg(++g_connections);
}

// One call on the host's scheduler.
class HostTask : public QRefCounted<IfTask>
{
public:
    explicit HostTask(std::function<void()> run)
        : m_run(std::move(run))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_run(); }

private:
    std::function<void()> m_run;
};

void onScheduler(QFakeClockScheduler& scheduler, std::function<void()> run)
{
    const QIfPtr<IfTask> task(new HostTask(std::move(run)));
    scheduler.queue(task.get());
    scheduler.runPending();
}

} // namespace

FakeDatabaseHost::FakeDatabaseHost(const QString& file)
    : m_file(file)
    , m_connectionName(uniqueName("main"))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(file);
    if (m_db.open()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dvrEvents (id BIGINT PRIMARY KEY, sourceName TEXT, "
                              "message TEXT);"));
    }
}

FakeDatabaseHost::~FakeDatabaseHost()
{
    releasePlugins();
    m_scheduler.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool FakeDatabaseHost::queryInterface(const QGuid& iid, void** out)
{
    if (out && iid == IfUnknownInterface::IID) {
        *out = static_cast<IfUnknownInterface*>(static_cast<IfPlugin*>(this));
        return true;
    }
    return qLookupInterface<IfPlugin, IfDatabase, IfUnknownDeleteable>(this, iid, out);
}

bool FakeDatabaseHost::add(IfDatabasePlugin* plugin)
{
    if (!plugin)
        return false;
    plugin->addRef();
    m_plugins.append(plugin);
    m_calls << "setDatabase " + plugin->name();
    plugin->setDatabase(this);
    return true;
}

void FakeDatabaseHost::startPlugins()
{
    for (IfDatabasePlugin* plugin : qAsConst(m_plugins)) {
        const QIfPtr<IfDatabasePlugin> held(plugin);
        // Queued, not run: the test drains the scheduler when it wants the plugins started.
        const QIfPtr<IfTask> task(new HostTask([this, held] {
            m_calls << "start " + held->name();
            held->start();
        }));
        m_scheduler.queue(task.get());
    }
}

void FakeDatabaseHost::stopPlugins()
{
    for (IfDatabasePlugin* plugin : qAsConst(m_plugins)) {
        onScheduler(m_scheduler, [this, plugin] {
            m_calls << "stop " + plugin->name();
            plugin->stop();
        });
    }
}

void FakeDatabaseHost::releasePlugins()
{
    const QList<IfDatabasePlugin*> plugins = m_plugins;
    m_plugins.clear();
    for (IfDatabasePlugin* plugin : plugins) {
        const QString name = plugin->name();
        m_calls << "deleteTimer " + name;
        plugin->deleteTimer();
        m_calls << "release " + name;
        plugin->release();
    }
}

bool FakeDatabaseHost::addEvent(qint64 id, const QString& sourceName, const QString& message)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO dvrEvents (id, sourceName, message) VALUES(?, ?, ?);"));
    q.addBindValue(QVariant(id));
    q.addBindValue(QVariant(sourceName));
    q.addBindValue(QVariant(message));
    return q.exec();
}

void FakeDatabaseHost::progress(const QString& text, int percent) { m_progress.append({ text, percent }); }

bool FakeDatabaseHost::cancelled()
{
    ++m_cancelledCalls;
    return m_cancelFrom > 0 && m_cancelledCalls >= m_cancelFrom;
}

void FakeDatabaseHost::failed(const QSqlQuery& query, const QString& source)
{
    m_failures.append({ query.lastQuery(), query.lastError().text(), source });
}

void FakeDatabaseHost::clearRecords()
{
    m_progress.clear();
    m_failures.clear();
    m_cancelledCalls = 0;
}

bool FakeDatabaseHost::backup(const QString& sourceFile, const QString& targetFile, IfDatabasePlugin* plugin)
{
    if (!plugin)
        plugin = m_plugins.value(0);
    IfDatabaseBackupTask* task = plugin ? plugin->createBackupTask() : nullptr;
    if (!task)
        return false;
    bool answer = false;
    const QString sourceName = uniqueName("source");
    const QString targetName = uniqueName("target");
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sourceName);
        source.setDatabaseName(sourceFile);
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), targetName);
        target.setDatabaseName(targetFile);
        if (source.open() && target.open() && task->isWanted())
            onScheduler(m_scheduler, [&] { answer = task->backup(source, target); });
        task->release();
        source.close();
        target.close();
    }
    QSqlDatabase::removeDatabase(sourceName);
    QSqlDatabase::removeDatabase(targetName);
    return answer;
}
