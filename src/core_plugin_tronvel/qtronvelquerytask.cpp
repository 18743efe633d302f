#include "qtronvelquerytask.h"

#include "qtronveldatabase.h"
#include "qtronveldecimal.h"

#include <QtCore/QDateTime>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <algorithm>

void QTronvelOperationsSink::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_database = nullptr;
}

bool QTronvelOperationsSink::setOperations(const QStringList& operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_database)
        return false;
    m_database->setOperations(operations);
    return true;
}

QTronvelQueryTask::QTronvelQueryTask(IfAppLog* log, const QString& databaseName,
    std::shared_ptr<QTronvelConnector> connector, IfTronvelBrowseDatabase* command)
    : QTronvelTaskBase(log, databaseName, std::move(connector), command)
{
}

void QTronvelQueryTask::run()
{
    if (!pending())
        return;
    // Names and operators are checked before anything reaches the database.
    if (!QTronvelSqlDialect().searchStatement(m_command->req(), nullptr)) {
        m_command->setError(5);
        return;
    }
    int status = 8;
    {
        QTronvelConnection connection(m_connector.get(), QString::fromLatin1(ConnectionName), m_databaseName);
        QString error;
        if (!connection.open(&error)) {
            m_log.info(error);
        } else {
            status = search(connection);
            connection.close();
        }
    }
    if (status == 1)
        m_command->setResult(true);
    else
        m_command->setError(status);
}

int QTronvelQueryTask::search(QTronvelConnection& connection)
{
    const QTronvelSqlDialect dialect = connection.dialect();
    const QString setup = dialect.sessionSetup();
    if (!setup.isEmpty()) {
        QSqlQuery query(connection.database());
        if (!query.exec(setup)) {
            m_log.info(QTronvelLog::sqlError(setup, query.lastError().text()));
            return 8;
        }
    }
    if (!pending())
        return 1; // the completion changes nothing then
    QTronvelSqlDialect::Statement statement;
    dialect.searchStatement(m_command->req(), &statement);

    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // Decimal fields come as their text, read exactly.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = query.prepare(statement.text);
    if (ok) {
        for (const QVariant& value : statement.values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        m_log.info(QTronvelLog::sqlError(statement.text, query.lastError().text()));
        return 2;
    }
    // Gathered apart: a command cancelled meanwhile may already be read by its sender.
    QVector<QTronvelEvent> events;
    for (int row = 0; pending(); ++row) {
        m_connector->beforeRow(row);
        if (!pending() || !query.next())
            break;
        QTronvelEvent event;
        readRow(query, &event);
        events.append(event);
    }
    if (pending())
        m_command->res().events = std::move(events);
    return 1;
}

void QTronvelQueryTask::readRow(const QSqlQuery& query, QTronvelEvent* event)
{
    event->clear();
    event->id = query.value(0).toInt();
    const QDateTime time = query.value(1).toDateTime();
    event->time = time.isValid() ? time.toMSecsSinceEpoch() : 0;
    event->cameras = query.value(2).toString();
    event->operations = query.value(3).toString();
    for (int i = 0; i < 10; ++i)
        event->values[i] = query.value(4 + i).toString();
    for (int i = 0; i < 5; ++i)
        event->decimals[i] = qTronvelDecimalUnits(query.value(14 + i).toString());
}

QTronvelOperationsQueryTask::QTronvelOperationsQueryTask(IfAppLog* log, const QString& databaseName,
    std::shared_ptr<QTronvelConnector> connector, std::shared_ptr<QTronvelOperationsSink> sink,
    IfTronvelGetOperations* command)
    : QTronvelTaskBase(log, databaseName, std::move(connector), command)
    , m_sink(std::move(sink))
{
}

void QTronvelOperationsQueryTask::run()
{
    // The refresh the object starts by itself without a name ends here, its command left pending.
    if (m_databaseName.isEmpty() || !pending())
        return;
    int status = 8;
    QStringList operations;
    {
        QTronvelConnection connection(m_connector.get(), QString::fromLatin1(ConnectionName), m_databaseName);
        QString error;
        if (!connection.open(&error)) {
            m_log.info(error);
        } else {
            const QString statement = connection.dialect().operationsStatement();
            QSqlQuery query(connection.database());
            query.setForwardOnly(true);
            if (!query.exec(statement)) {
                m_log.info(QTronvelLog::sqlError(statement, query.lastError().text()));
                status = 2;
            } else {
                while (pending() && query.next())
                    operations << query.value(0).toString();
                // By UTF-16 code units: upper-case names before lower-case ones.
                std::sort(operations.begin(), operations.end());
                if (m_sink)
                    m_sink->setOperations(operations);
                status = 1;
            }
            query = QSqlQuery();
            connection.close();
        }
    }
    if (status == 1) {
        if (pending())
            m_command->res().operations = operations;
        m_command->setResult(true);
    } else {
        m_command->setError(status);
    }
}
