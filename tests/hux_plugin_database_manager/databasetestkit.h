#pragma once

// The database views in a small engine: a message registry with the database family, an object
// registry with the fake database service bound under DatabaseObject on an SQLite file of a
// temporary folder, and a connection manager that counts its disconnects.

#include "fakeapp.h"
#include "fakedatabaseservice.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

const QString DatabaseObject = QStringLiteral("object.database..centralServer");

class DatabaseConnections : public QObject, public ConnectionManagerInterface
{
public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return true; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return true; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return ++disconnects > 0; }
    bool disconnect(const QString&) override { return ++disconnects > 0; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }
    int disconnects = 0;
};

class DatabaseHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    ConnectionManagerInterface* connection() override { return connections; }
    IfApp* coreApp = nullptr;
    ConnectionManagerInterface* connections = nullptr;
};

class DatabaseLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class DatabaseEngine
{
public:
    DatabaseEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerDatabaseMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.connections = &connections;
        addEvents({});
    }
    ~DatabaseEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        service.unbind();
        queue.waitIdle();
        messages.exit();
    }
    bool bind() { return service.bind(&registry, DatabaseObject); }
    QString file() const { return dir.filePath(QStringLiteral("events.db")); }
    // Rows of the event table, keyed by id (the event's time in ms); the table is made when missing.
    void addEvents(const QList<qint64>& ids) { exec(file(), ids, QString()); }
    QList<qint64> eventIds(const QString& path) const
    {
        QList<qint64> ids;
        exec(path, {}, QString(), &ids);
        return ids;
    }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeDatabaseService service { &queue, file() };
    DatabaseLog log;
    DatabaseConnections connections;
    DatabaseHux hux;

private:
    static void exec(
        const QString& path, const QList<qint64>& add, const QString&, QList<qint64>* read = nullptr)
    {
        const QString name = QStringLiteral("databasetestkit");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS dvrEvents (id BIGINT PRIMARY KEY, sourceName TEXT, "
                    "message TEXT);"));
                for (qint64 id : add) {
                    q.prepare(QStringLiteral(
                        "INSERT INTO dvrEvents (id, sourceName, message) VALUES (?, 'cam', 'm')"));
                    q.addBindValue(id);
                    q.exec();
                }
                if (read && q.exec(QStringLiteral("SELECT id FROM dvrEvents ORDER BY id"))) {
                    while (q.next())
                        *read << q.value(0).toLongLong();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};
