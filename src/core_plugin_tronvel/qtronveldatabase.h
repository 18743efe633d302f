#pragma once

// The engine object "object.tronvel" of the local device: answers the four commands of the
// monitoring-log family on "mainThread", keeps the database name and the known operation names in
// the global settings group "Tronvel", and runs the search and the operations query on a serial
// queue of the task pool (one task at a time).

#include "qtronvelconnection.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>

class IfApp;
class IfDeviceInfo;
class IfSettings;
class QObjectProxyObserver;
class QThreadPoolQueue;
class QTronvelOperationsSink;

class QTronvelDatabase
{
public:
    static constexpr const char* ObjectName = "object.tronvel";
    static constexpr const char* SettingsGroup = "Tronvel";
    static constexpr const char* ColumnsConnectionName = "TronvelQueryColumnsConnection";
    // The engine option of the ODBC login time-out, in seconds.
    static constexpr const char* LoginTimeoutOption = "tronvel.loginTimeoutSec";

    // connector: how the queries open their connections; null for the ODBC driver with the
    // login time-out of the engine option.
    QTronvelDatabase(IfApp* app, const QString& deviceId, std::shared_ptr<QTronvelConnector> connector = nullptr);
    ~QTronvelDatabase();
    QTronvelDatabase(const QTronvelDatabase&) = delete;
    QTronvelDatabase& operator=(const QTronvelDatabase&) = delete;

    // The handlers, on "mainThread".
    void getDatabase(int, IfTronvelGetDatabase* cmd);
    void setDatabase(int, IfTronvelSetDatabase* cmd);
    void getOperations(int, IfTronvelGetOperations* cmd);
    void browseEvents(int, IfTronvelBrowseDatabase* cmd);

    // Replaces the operation cache and stores it; from the operations query's pool thread.
    void setOperations(const QStringList& operations);
    // The column titles, read on the calling thread; the cache changes only when the query succeeds.
    void queryColumnNames();
    // Queues an operations query for cmd, or for a new command when cmd is null.
    void refreshOperations(IfTronvelGetOperations* cmd);

    QString databaseName() const { return m_databaseName; }
    QStringList operations() const;
    QList<QTronvelColumnName> columnNames() const { return m_columns; }
    int loginTimeoutSec() const { return m_connector->loginTimeoutSec(); }
    // Tasks waiting in the query queue.
    int pendingQueries() const;

private:
    IfApp* const m_app;
    const QString m_deviceId;
    std::shared_ptr<QTronvelConnector> m_connector;
    IfDeviceInfo* m_device = nullptr;
    QIfPtr<IfSettings> m_settings;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<QThreadPoolQueue> m_queue;
    std::shared_ptr<QTronvelOperationsSink> m_sink;
    QString m_databaseName;
    // Guards the operation cache and the settings group, which the pool thread writes too.
    mutable std::mutex m_mutex;
    QStringList m_operations;
    QList<QTronvelColumnName> m_columns;
};
