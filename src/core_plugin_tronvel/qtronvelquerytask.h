#pragma once

// The two queued queries of the monitoring-log integration, run one at a time on the database
// object's serial queue of the task pool: the search of one TronvelBrowseDatabase command and the
// distinct operation names of one TronvelGetOperations command. Cancelling a task cancels its
// command (status 3); the row reading stops at the next row.

#include "interfaces/iftask.h"
#include "qtronvelconnection.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QStringList>

#include <memory>
#include <mutex>

class IfAppLog;
class QSqlQuery;
class QTronvelDatabase;

// Where an operations query hands its names: the database object while it lives. The object
// detaches it when it goes, without waiting for a task still running.
class QTronvelOperationsSink
{
public:
    explicit QTronvelOperationsSink(QTronvelDatabase* database) : m_database(database) { }
    void detach();
    // False once detached.
    bool setOperations(const QStringList& operations);

private:
    std::mutex m_mutex;
    QTronvelDatabase* m_database;
};

template <class Cmd> class QTronvelTaskBase : public QRefCounted<IfTaskCancellable>
{
public:
    QTronvelTaskBase(IfAppLog* log, const QString& databaseName, std::shared_ptr<QTronvelConnector> connector,
        Cmd* command)
        : m_log(log, databaseName)
        , m_databaseName(databaseName)
        , m_connector(std::move(connector))
        , m_command(command)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool cancel() override
    {
        if (!m_command)
            return true;
        return m_command->cancel() != IfCmdBase::Ready;
    }

protected:
    bool pending() const { return m_command && m_command->isReady(); }

    QTronvelLog m_log;
    const QString m_databaseName;
    std::shared_ptr<QTronvelConnector> m_connector;
    QIfPtr<Cmd> m_command;
};

class QTronvelQueryTask final : public QTronvelTaskBase<IfTronvelBrowseDatabase>
{
public:
    static constexpr const char* ConnectionName = "TronvelDatabaseConnection";

    QTronvelQueryTask(IfAppLog* log, const QString& databaseName, std::shared_ptr<QTronvelConnector> connector,
        IfTronvelBrowseDatabase* command);
    void run() override;

    // One search row as an event; the record is cleared first.
    static void readRow(const QSqlQuery& query, QTronvelEvent* event);

private:
    // Runs the search on an open connection; the status to complete with (1 also when cancelled).
    int search(QTronvelConnection& connection);
};

class QTronvelOperationsQueryTask final : public QTronvelTaskBase<IfTronvelGetOperations>
{
public:
    static constexpr const char* ConnectionName = "TronvelOperationsQueryConnection";

    QTronvelOperationsQueryTask(IfAppLog* log, const QString& databaseName,
        std::shared_ptr<QTronvelConnector> connector, std::shared_ptr<QTronvelOperationsSink> sink,
        IfTronvelGetOperations* command);
    void run() override;

private:
    std::shared_ptr<QTronvelOperationsSink> m_sink;
};
