#pragma once

// The records of the database family ("database_messages"): a database connection, a database
// plugin of the server's database service, and the request and response records of the family's
// 13 commands. Instants are milliseconds since 1970-01-01 00:00 UTC. A record without fields is
// written as nothing and never read, whatever bytes follow.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// For type 0 (SQL server) name is the database, for type 1 (local) the folder that holds it; host,
// user, password and port are used by type 0 only. The password travels as the service takes it.
struct QDatabaseConfig
{
    QString name;
    QString host;
    QString user;
    QString password;
    qint32 port = 0; // 0 when unset
    QString options; // no view edits it

    Q_DECLARE_RECORD(QDatabaseConfig)
    template <class V> void fields(V& v)
    {
        v("name", name), v("host", host), v("user", user), v("password", password), v("port", port),
            v("options", options);
    }
};

// name is what a backup request sends back; description is what the operator sees.
struct QDatabasePluginInfo
{
    QString name;
    QString description;

    Q_DECLARE_RECORD(QDatabasePluginInfo)
    template <class V> void fields(V& v) { v("name", name), v("description", description); }
};

#define Q_DATABASE_EMPTY_RECORD(T)                                                                           \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

#define Q_DATABASE_RECORD1(T, Type, field)                                                                   \
    struct T                                                                                                 \
    {                                                                                                        \
        Type field {};                                                                                       \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v(#field, field); }                                           \
    };

// The set and get shapes are declared twice, for the event and the backup database: the forms are
// the same but the XML root names differ. type: 0 "MS SQL Server", 1 "Local database".
#define Q_DATABASE_SET_REQUEST(T)                                                                            \
    struct T                                                                                                 \
    {                                                                                                        \
        QDatabaseConfig info;                                                                                \
        qint32 type = 0;                                                                                     \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("info", info), v("type", type); }                           \
    };

#define Q_DATABASE_GET_RESPONSE(T)                                                                           \
    struct T                                                                                                 \
    {                                                                                                        \
        QDatabaseConfig info;                                                                                \
        qint32 type = 0;                                                                                     \
        bool readOnly = false;                                                                               \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("info", info), v("type", type), v("readOnly", readOnly); }  \
    };

Q_DATABASE_SET_REQUEST(QSetDatabaseRequest)

// result false: the server refused, with its reason in errorString.
struct QSetDatabaseResponse
{
    bool result = false;
    QString errorString;

    Q_DECLARE_RECORD(QSetDatabaseResponse)
    template <class V> void fields(V& v) { v("result", result), v("errorString", errorString); }
};

Q_DATABASE_EMPTY_RECORD(QGetDatabaseRequest)
Q_DATABASE_GET_RESPONSE(QGetDatabaseResponse)
Q_DATABASE_EMPTY_RECORD(QGetStatusRequest)

struct QGetStatusResponse
{
    bool openAndReady = false;
    QString errorString;

    Q_DECLARE_RECORD(QGetStatusResponse)
    template <class V> void fields(V& v) { v("openAndReady", openAndReady), v("errorString", errorString); }
};

Q_DATABASE_EMPTY_RECORD(QGetPluginsRequest)
Q_DATABASE_RECORD1(QGetPluginsResponse, QList<QDatabasePluginInfo>, pluginList)

// Removes every entry older than to.
Q_DATABASE_RECORD1(QStartCleanRequest, qint64, to)
Q_DATABASE_RECORD1(QStartCleanResponse, QString, errorString)

// days 0 switches the daily cleanup off; otherwise it keeps days of entries and runs at hour:minute.
#define Q_DATABASE_SCHEDULE(T)                                                                               \
    struct T                                                                                                 \
    {                                                                                                        \
        qint32 days = 0;                                                                                     \
        qint32 hour = 0;                                                                                     \
        qint32 minute = 0;                                                                                   \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("days", days), v("hour", hour), v("minute", minute); }      \
    };

Q_DATABASE_SCHEDULE(QScheduleCleanRequest)
Q_DATABASE_EMPTY_RECORD(QScheduleCleanResponse)
Q_DATABASE_EMPTY_RECORD(QGetCleanupConfigReq)
Q_DATABASE_SCHEDULE(QGetCleanupConfigRes)

// Backs up the entries of the named plugins between from and to; cleanup then removes the entries
// older than to from the event database.
struct QStartBackupRequest
{
    bool cleanup = false;
    qint64 from = 0;
    qint64 to = 0;
    QStringList pluginList;

    Q_DECLARE_RECORD(QStartBackupRequest)
    template <class V> void fields(V& v)
    {
        v("cleanup", cleanup), v("from", from), v("to", to), v("pluginList", pluginList);
    }
};
Q_DATABASE_RECORD1(QStartBackupResponse, QString, errorString)
Q_DATABASE_EMPTY_RECORD(QCancelBackupRequest)
Q_DATABASE_EMPTY_RECORD(QCancelBackupResponse)
Q_DATABASE_EMPTY_RECORD(QGetBackupStateRequest)

// canceled false means a backup is in progress, whatever progress (0 to 100) says.
struct QGetBackupStateResponse
{
    bool canceled = false;
    QString message;
    qint32 progress = 0;

    Q_DECLARE_RECORD(QGetBackupStateResponse)
    template <class V> void fields(V& v)
    {
        v("canceled", canceled), v("message", message), v("progress", progress);
    }
};

Q_DATABASE_SET_REQUEST(QSetBackupDatabaseRequest)
Q_DATABASE_EMPTY_RECORD(QSetBackupDatabaseResponse)
Q_DATABASE_EMPTY_RECORD(QGetBackupDatabaseRequest)
Q_DATABASE_GET_RESPONSE(QGetBackupDatabaseResponse)
Q_DATABASE_RECORD1(QConvertAccessDatabaseRequest, QString, path)
Q_DATABASE_RECORD1(QConvertAccessDatabaseResponse, qint32, itemCount)

#undef Q_DATABASE_SCHEDULE
#undef Q_DATABASE_GET_RESPONSE
#undef Q_DATABASE_SET_REQUEST
#undef Q_DATABASE_RECORD1
#undef Q_DATABASE_EMPTY_RECORD
