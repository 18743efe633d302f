#pragma once

// The database object on a real engine core (settings, objects, devices, message registry) against
// the SQLite monitoring log through unixODBC. "mainThread" and the task pool are drained by hand,
// so each step is seen in order; connections are counted.

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "fakeuser.h"
#include "interfaces/ifobjectproxy.h"
#include "odbcsqlite.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qtronvelconnection.h"
#include "qtronveldatabase.h"
#include "requiretool.h"
#include "tronvel/qtronvelmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QSettings>

#include <atomic>
#include <functional>
#include <memory>

class CountingConnector : public QTronvelConnector
{
public:
    bool open(QSqlDatabase& database, QString* error) override
    {
        ++opens;
        names.append(database.connectionName());
        const bool opened = QTronvelConnector::open(database, error);
        options = database.connectOptions();
        return opened;
    }
    void beforeRow(int index) override
    {
        ++rows;
        if (onRow)
            onRow(index);
    }
    std::atomic<int> opens { 0 };
    std::atomic<int> rows { 0 };
    QStringList names;
    QString options;
    std::function<void(int)> onRow;
};

class TronvelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!OdbcSqliteDatabase::available(&why))
            HUX_SKIP_WITHOUT_TOOL() << qPrintable(why);
        // Database times are local: rows are checked in a zone with summer time.
        qputenv("TZ", "Europe/Warsaw");
        tzset();
        ASSERT_TRUE(m_db.create()) << qPrintable(m_db.error());
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        registerTronvelMessages(&m_io);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setTaskPool(&m_pool);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_admin->setAdmin(QStringLiteral("hux"));
    }
    void TearDown() override
    {
        m_database.reset();
        m_pool.runAll();
        m_main.runPending();
        m_main.clear();
        m_io.exit();
        qunsetenv("TZ");
        tzset();
    }

    void saveSettings(const QString& name, const QStringList& operations = {})
    {
        IfSettings* group = nullptr;
        ASSERT_TRUE(m_settings.globalGroupForConnection(QStringLiteral("Tronvel"), &group));
        group->setValue(QStringLiteral("databaseName"), name);
        if (!operations.isEmpty())
            group->setValue(QStringLiteral("pml_operations"), operations);
        group->sync();
        group->release();
    }
    QVariant storedValue(const QString& key)
    {
        QSettings file(m_dir.path() + "/core/global/conn1/Tronvel.ini", QSettings::IniFormat);
        return file.value(QStringLiteral("Tronvel/") + key);
    }
    void start(const QString& name = QString(), const QStringList& operations = {})
    {
        if (!name.isNull())
            saveSettings(name, operations);
        m_database.reset(new QTronvelDatabase(&m_app, QStringLiteral("hux"), m_connector));
    }
    // Runs the queued queries and what they complete.
    void drain()
    {
        m_main.runPending();
        m_pool.runAll();
        m_main.runPending();
    }
    template <class I> QIfPtr<I> make(IfUnknownObject* user = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        if (user)
            raw->setUser(user);
        return QIfPtr<I>::adopt(raw);
    }
    // Sends to the object and runs the handler; the state right after it.
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.tronvel..hux"), &raw));
        QIfPtr<IfObjectProxy> object = QIfPtr<IfObjectProxy>::adopt(raw);
        object->send(command);
        m_main.runPending();
        return command->state();
    }
    int sendAndDrain(IfCmdBase* command)
    {
        send(command);
        drain();
        return command->state();
    }
    QIfPtr<IfTronvelBrowseDatabase> browse(const QTronvelBrowseDatabaseReq& request)
    {
        auto cmd = make<IfTronvelBrowseDatabase>();
        cmd->req() = request;
        sendAndDrain(cmd.get());
        return cmd;
    }
    QList<FakeLog::Line> linesFrom(const QString& source)
    {
        QList<FakeLog::Line> out;
        for (const FakeLog::Line& line : m_log.lines())
            if (line.source == source)
                out << line;
        return out;
    }
    static qint64 localMs(const char* text)
    {
        return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
    }

    OdbcSqliteDatabase m_db;
    QFakeClockScheduler m_main;
    QFakeManualQueue m_pool { true };
    FakeApp m_app;
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> m_operator { new FakeUser(QStringLiteral("operator")) };
    std::shared_ptr<CountingConnector> m_connector = std::make_shared<CountingConnector>();
    std::unique_ptr<QTronvelDatabase> m_database;
};
