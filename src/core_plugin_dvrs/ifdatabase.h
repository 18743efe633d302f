#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

class IfTaskScheduler;

// The interfaces between the server list and a host database plugin: the engine plugin named
// "Database" that opens the central server's database, holds the database plugins handed to it and
// drives them. The host is not part of this program; tests/support/fakedatabasehost.h is a test
// host. Header only, so that a host needs nothing else of this module.

// What a host supplies to its database plugins. Not owned by them; it outlives their stop.
class IfDatabaseConnection
{
public:
    virtual ~IfDatabaseConnection() = default;

    // The thread of all the plugin's database work and of its command handlers: a Qt SQL connection
    // belongs to the thread that opened it.
    virtual IfTaskScheduler* scheduler() = 0;
    // The open database; used on scheduler()'s thread only.
    virtual QSqlDatabase database() = 0;
    // Set when the host has made the tables itself: start then creates none.
    virtual bool tablesCreated() const = 0;

    // For backup tasks: a step's text and the percentage done so far.
    virtual void progress(const QString& text, int percent) = 0;
    // Whether the running backup is to stop.
    virtual bool cancelled() = 0;
    // A failed statement of a backup (its text and error in query), source "DvrDatabase".
    virtual void failed(const QSqlQuery& query, const QString& source) = 0;
};

// One copy from a source database into a target, made by a database plugin, run and released by
// the host.
class IfDatabaseBackupTask
{
public:
    // False when a statement failed or the host cancelled; the copy is never rolled back.
    virtual bool backup(QSqlDatabase& source, QSqlDatabase& target) = 0;
    // Whether the host should run the task at all; the server list's task always wants to.
    virtual bool isWanted() const = 0;
    // Deletes the task.
    virtual void release() = 0;

protected:
    virtual ~IfDatabaseBackupTask() = default;
};

// A database plugin, reference-counted; the host holds one reference from add until it lets go.
// The host calls setDatabase first, start once the database is usable (on the connection's
// scheduler), stop before the database goes away (on the scheduler too), then deleteTimer, then
// release. createBackupTask may be called at any time after setDatabase.
class IfDatabasePlugin : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{6B0E3D41-9C2A-4F57-8E16-3A7D25C90B84}")

    virtual QString name() const = 0;
    // Translated, for the host's views.
    virtual QString title() const = 0;
    virtual void setDatabase(IfDatabaseConnection* connection) = 0;
    virtual void start() = 0;
    // Null before setDatabase; the caller owns the task.
    virtual IfDatabaseBackupTask* createBackupTask() = 0;
    virtual void stop() = 0;
    virtual void deleteTimer() = 0;
};

// The host itself, as its plugin answers the lookup "Database" with this interface.
class IfDatabase : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{8F27EE4C-52C5-42CA-899A-B40333D0F318}")

    // Takes the plugin (adding its own reference) and from then on drives it; false when refused.
    virtual bool add(IfDatabasePlugin* plugin) = 0;
};
