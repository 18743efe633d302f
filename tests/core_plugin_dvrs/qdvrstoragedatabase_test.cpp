#include "qdvrmanager.h"
#include "qdvrstoragedatabase.h"
#include "qserverreportscan.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakedatabasehost.h"
#include "fakegroupuser.h"
#include "fakelog.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcorepluginmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"
#include "texts/qtimestamp.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace {

constexpr qint64 Base = 1700000000000; // the injected clock's start, ms since 1970

// Runs sql through Debian's sqlite3 on the file: one row a line, fields split by "|".
QString sqlite(const QString& file, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { file, sql });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The provider of the events object: keeps what the storage hands it.
class EventsProvider
{
public:
    EventsProvider(IfTaskQueue* queue, IfObjectManager* objects)
        : m_observer(queue, QStringLiteral("hux"), 0)
    {
        m_observer.registerHandler(this, &EventsProvider::receive);
        EXPECT_TRUE(m_observer.connectEx(objects, QStringLiteral("object.events..hux")));
    }
    void receive(int, IfMsgBase* msg)
    {
        IfDvrEventNotify* notify = nullptr;
        if (msg->queryInterface(IfDvrEventNotify::IID, reinterpret_cast<void**>(&notify)) && notify) {
            events << notify->data().event;
            notify->release();
        }
    }
    QList<QDvrEvent> events;

private:
    QObjectProxyObserver m_observer;
};

QDvrInfo server(const QString& id, qint32 type = 1)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = "Server " + id;
    info.type = type;
    info.address = "10.0.0.1";
    info.port = 7000;
    info.adminLogin = "admin-" + id;
    info.adminPassword = "apw-" + id;
    info.userLogin = "user-" + id;
    info.userPassword = "upw-" + id;
    info.reportInterval = 1;
    info.online = 1;
    return info;
}

class DvrDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "sqlite3 is not installed";
        m_file = m_dir.filePath("central.db");
        m_io.init(&m_app);
        registerDvrEventsMessages(&m_io);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_options);
        m_app.setPlugins(m_plugins.get());
        m_admin->setAdmin("hux");
        m_confirmer->grant("hux", "DvrConfirmAlarm");
    }
    void TearDown() override { stopEngine(); }

    // The plugin manager with the server list's manager (database choice) and the host, started.
    void startEngine(bool tablesCreated = false)
    {
        m_plugins.reset(new QCorePluginManager(&m_app));
        m_app.setPlugins(m_plugins.get());
        ASSERT_TRUE(m_plugins->addObject(new QDvrManager("hux", false)));
        m_host = new FakeDatabaseHost(m_file);
        ASSERT_TRUE(m_host->isOpen());
        m_host->setTablesCreated(tablesCreated);
        ASSERT_TRUE(m_plugins->addObject(m_host));
        m_plugins->init(m_dir.filePath("no-plugins"));
        ASSERT_EQ(m_host->plugins().size(), 1);
        m_storage = dynamic_cast<QDvrStorageDatabase*>(m_host->plugins()[0]);
        ASSERT_NE(m_storage, nullptr);
        m_storage->setClock([this] { return Base + m_host->clock().now(); });
        m_events.reset(new EventsProvider(&m_host->clock(), &m_objects));
        m_plugins->start();
        drain();
    }
    void stopEngine()
    {
        if (!m_plugins)
            return;
        m_plugins->stop();
        m_events.reset();
        m_plugins->exit();
        m_plugins.reset();
        m_app.setPlugins(nullptr);
        m_host = nullptr;
        m_storage = nullptr;
        m_main.runPending();
        m_main.clear();
    }
    void drain()
    {
        for (int i = 0; i < 10 && (m_main.runPending() + m_host->clock().runPending()) > 0; ++i) { }
    }
    void advance(qint64 msec)
    {
        m_host->clock().advance(msec);
        drain();
    }
    template <class I> QIfPtr<I> make(IfUnknownObject* user = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        auto cmd = QIfPtr<I>::adopt(raw);
        if (user)
            cmd->setUser(user);
        return cmd;
    }
    QIfPtr<IfObjectProxy> object(const QString& name)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(name, &raw));
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    int send(IfCmdBase* cmd)
    {
        object("object.dvrs..hux")->send(cmd);
        drain();
        return cmd->state();
    }
    int addServer(const QString& group, const QDvrInfo& info, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfDvrAdd>(user);
        cmd->req().groupId = group;
        cmd->req().dvr = info;
        return send(cmd.get());
    }
    void postEvent(const QDvrEvent& event)
    {
        auto msg = make<IfDvrEventNotify>();
        msg->data().event = event;
        object("object.events..hux")->post(msg.get());
        drain();
    }
    QString row(const QString& id, const QString& columns)
    {
        return sqlite(m_file, QStringLiteral("SELECT %1 FROM dvrList WHERE id = '%2';").arg(columns, id));
    }
    QStringList sqlWarnings() const
    {
        QStringList out;
        for (const FakeLog::Line& line : m_log.warnings())
            if (line.text.startsWith("SQL ERROR"))
                out << line.text;
        return out;
    }

    QTemporaryDir m_dir;
    QString m_file;
    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    FakeCmdLine m_options;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    std::unique_ptr<QCorePluginManager> m_plugins;
    FakeDatabaseHost* m_host = nullptr; // owned by the plugin manager
    QDvrStorageDatabase* m_storage = nullptr; // held by the host
    std::unique_ptr<EventsProvider> m_events;
    QIfPtr<FakeGroupUser> m_admin { new FakeGroupUser("admin") };
    QIfPtr<FakeGroupUser> m_plain { new FakeGroupUser("plain") };
    QIfPtr<FakeGroupUser> m_confirmer { new FakeGroupUser("confirmer") };
};

} // namespace

TEST_F(DvrDatabaseTest, HostDrivesTheStorageAndTheRowsAreWhatWasSent)
{
    startEngine();
    EXPECT_EQ(
        m_host->calls(), (QStringList { "setDatabase DvrStorageDatabase", "start DvrStorageDatabase" }));
    EXPECT_EQ(m_storage->title(), "DVR Database");
    const QString schema = sqlite(m_file, ".schema dvrList");
    EXPECT_TRUE(schema.contains("description TEXT")) << schema.toStdString();
    EXPECT_TRUE(schema.contains("lastReportTime BIGINT")) << schema.toStdString();
    EXPECT_TRUE(sqlite(m_file, ".schema dvrTree").contains("tree TEXT"));

    EXPECT_EQ(addServer("group.root", server("s1"), m_plain.get()), IfCmdBase::PermissionDenied);
    m_host->clock().advance(5);
    EXPECT_EQ(addServer("group.root", server("s1"), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(row("s1", "id, name, type, port, adminPassword, reportInterval, online, lastReportTime"),
        QString("s1|Server s1|1|7000|apw-s1|1|1|%1").arg(Base + 5));
    EXPECT_TRUE(sqlite(m_file, "SELECT id, tree FROM dvrTree;").startsWith("0|"));
    EXPECT_TRUE(sqlite(m_file, "SELECT tree FROM dvrTree;").contains("object=\"s1\""));

    // A change with empty accounts keeps the stored ones; the other fields are taken as given.
    auto set = make<IfDvrSet>(m_admin.get());
    set->req().data.dvrId = "s1";
    set->req().data.name = "renamed";
    set->req().data.address = "10.0.0.9";
    set->req().data.adminPassword = "new";
    EXPECT_EQ(send(set.get()), IfCmdBase::Success);
    EXPECT_EQ(row("s1", "name, address, port, adminLogin, adminPassword, userLogin, userPassword, type"),
        "renamed|10.0.0.9|0|admin-s1|new|user-s1|upw-s1|1");
    auto unknown = make<IfDvrSet>(m_admin.get());
    unknown->req().data.dvrId = "none";
    EXPECT_EQ(send(unknown.get()), IfCmdBase::Success); // no row: nothing changed, still done
    EXPECT_EQ(sqlite(m_file, "SELECT count(*) FROM dvrList;"), "1");

    auto get = make<IfDvrGet>();
    get->req().dvrId = "s1";
    EXPECT_EQ(send(get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().dvr.name, "renamed");
    EXPECT_EQ(get->res().dvr.adminPassword, "new");
    auto missing = make<IfDvrGet>();
    missing->req().dvrId = "none";
    send(missing.get());
    EXPECT_TRUE(missing->res().dvr.dvrId.isEmpty());
    EXPECT_EQ(missing->res().dvr.type, 0); // a cleared record

    auto del = make<IfDvrDel>(m_admin.get());
    del->req().dvrId = "s1";
    EXPECT_EQ(send(del.get()), IfCmdBase::Success);
    EXPECT_EQ(sqlite(m_file, "SELECT count(*) FROM dvrList;"), "0");
    EXPECT_FALSE(sqlite(m_file, "SELECT tree FROM dvrTree;").contains("s1"));
    EXPECT_EQ(sqlite(m_file, "SELECT count(*) FROM dvrTree;"), "1");
    EXPECT_EQ(sqlite(m_file, "PRAGMA integrity_check;"), "ok");
    EXPECT_TRUE(sqlWarnings().isEmpty()) << sqlWarnings().join("\n").toStdString();
}

TEST_F(DvrDatabaseTest, HostCallOrderAndTheCreationFlag)
{
    startEngine(true);
    FakeDatabaseHost* host = m_host;
    // The host made no tables, and the flag says it did: the storage makes none either and every
    // statement fails, reported.
    EXPECT_EQ(
        sqlite(m_file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"), "dvrEvents");
    EXPECT_FALSE(sqlWarnings().isEmpty());
    EXPECT_EQ(addServer("group.root", server("s1")), IfCmdBase::Failed);
    QStringList calls;
    m_plugins->stop();
    calls = host->calls();
    m_events.reset();
    m_plugins->exit();
    m_plugins.reset();
    m_app.setPlugins(nullptr);
    m_host = nullptr;
    EXPECT_EQ(calls,
        (QStringList {
            "setDatabase DvrStorageDatabase", "start DvrStorageDatabase", "stop DvrStorageDatabase" }));
    // Once stopped nobody serves the list.
    auto list = make<IfDvrGetList>();
    object("object.dvrs..hux")->send(list.get());
    m_main.runPending();
    EXPECT_NE(list->state(), IfCmdBase::Success);

    // Without the flag the tables are made; a second start keeps what is there.
    startEngine(false);
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    stopEngine();
    startEngine(false);
    auto again = make<IfDvrGetList>();
    ASSERT_EQ(send(again.get()), IfCmdBase::Success);
    ASSERT_EQ(again->res().dvrList.size(), 1);
    EXPECT_EQ(again->res().dvrList[0].adminPassword, "apw-s1");
}

TEST_F(DvrDatabaseTest, OneManagerOnly)
{
    QCorePluginManager plugins(&m_app);
    ASSERT_TRUE(plugins.addObject(new QDvrManager("hux", false)));
    std::unique_ptr<QDvrManager> second(new QDvrManager("other", false));
    EXPECT_FALSE(plugins.addObject(second.get())); // the name "DvrManager" is taken
    plugins.exit();
}

TEST_F(DvrDatabaseTest, DuplicateIdIsAnSqlErrorAndTheRowIsKept)
{
    startEngine();
    // A row the tree does not know of (written by another station, say).
    sqlite(m_file, "INSERT INTO dvrList (id, name, type, online) VALUES('s1', 'kept', 1, 1);");
    m_log.clear();
    EXPECT_EQ(addServer("group.root", server("s1"), m_admin.get()), IfCmdBase::Failed);
    EXPECT_EQ(row("s1", "name"), "kept");
    const QStringList warnings = sqlWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(
        "SQL ERROR\r\nINSERT INTO dvrList VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);\r\n"))
        << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("apw-s1")); // bound values are not logged
    EXPECT_EQ(m_log.warnings()[0].source, "DvrDatabase");
    EXPECT_EQ(m_log.warnings()[0].category, "Core");
    auto tree = make<IfDvrGetTree>();
    send(tree.get());
    EXPECT_FALSE(tree->res().dvrTree.contains("object=\"s1\""));

    // Central server entries are stored all the same, with the assertion's warning.
    QAssertCapture capture;
    EXPECT_EQ(addServer("group.root", server("cs", 2)), IfCmdBase::Success);
    ASSERT_EQ(capture.count(), 1);
    EXPECT_TRUE(
        capture.texts()[0].startsWith("Q_ASSERTL(device.type != IfDvrEvent::CentralServer) failed at"));
    EXPECT_EQ(row("cs", "type"), "2");
}

TEST_F(DvrDatabaseTest, SchemaOptionRecreatesTheTables)
{
    startEngine();
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    stopEngine();
    m_options.set("dvrs.createDatabaseSchema", 1);
    m_log.clear();
    startEngine();
    bool logged = false;
    for (const FakeLog::Line& line : m_log.lines())
        logged |= !line.warning
            && line.text == "Recreating DVR database schema.\r\nREMOVING ALL DATABASE TABLES!"
            && line.source == "DvrDatabase" && line.category == "Core";
    EXPECT_TRUE(logged);
    EXPECT_EQ(sqlite(m_file, "SELECT count(*) FROM dvrList;"), "0");
    EXPECT_TRUE(sqlite(m_file, ".schema dvrList").contains("CREATE TABLE dvrList"));
    stopEngine();
    m_options.set("dvrs.createDatabaseSchema", 0);
    startEngine();
    ASSERT_EQ(addServer("group.root", server("s2")), IfCmdBase::Success);
    stopEngine();
    startEngine();
    EXPECT_EQ(sqlite(m_file, "SELECT id FROM dvrList;"), "s2");
}

TEST_F(DvrDatabaseTest, EventsUpdateTheirServerRow)
{
    startEngine();
    const QString report = "<report appUptime=\"1\"><device name=\"rec\"/></report>";
    struct Case
    {
        const char* what;
        QString dvrId;
        int onlineBefore;
        qint32 severity;
        qint32 type;
        QString data;
        bool changed; // DvrChanged posted
        QString columns; // online|lastAlarmId|lastReportId|lastReportData|lastReportTime|dvrSchema afterwards
        int endEvents; // offline periods ended
        int infoLines; // log lines of an invalid report
    };
    const QString schema = "<device name=\"rec\"/>";
    // One element with 40,000 attributes (389 KB): the XML readers' attribute checks would take
    // seconds on it.
    QString wide = "<report appUptime=\"1\"><device";
    for (int i = 0; i < 40000; ++i)
        wide += QString(" a%1=\"0\"").arg(i);
    wide += "/></report>";
    // Larger than any real report, though flat.
    const QString large = "<report>" + QString(ServerReportScanMaxSize, QLatin1Char('x')) + "</report>";
    const Case cases[] = {
        { "report of an offline server", "s1", 0, 0, 10, report, true,
            QString("1|0|77|%1|500|%2").arg(report, schema), 1, 0 },
        { "report of an online server", "s1", 1, 1, 10, report, true,
            QString("1|0|77|%1|500|%2").arg(report, schema), 0, 0 },
        { "critical report: an alarm only", "s1", 0, 3, 10, report, true, "0|77|0||1|", 0, 0 },
        { "the central server", "centralServer", 0, 3, 10, report, false, "0|0|0||1|", 0, 0 },
        { "not XML", "s1", 0, 0, 10, "<report", false, "0|0|0||1|", 0, 2 },
        { "an element with 40,000 attributes", "s1", 0, 0, 10, wide, false, "0|0|0||1|", 0, 2 },
        { "past the size of a report", "s1", 0, 0, 10, large, false, "0|0|0||1|", 0, 2 },
        { "root other than report", "s1", 1, 0, 10, "<other><device/></other>", true,
            "1|0|77|<other><device/></other>|500|", 0, 0 },
        { "neither a report nor critical", "s1", 0, 2, 4, report, false, "0|0|0||1|", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite(m_file, "DELETE FROM dvrList;");
        sqlite(m_file,
            QString("INSERT INTO dvrList (id, type, online, lastAlarmId, lastReportId, lastReportData, "
                    "lastReportTime, dvrSchema, reportInterval) VALUES('%1', 0, %2, 0, 0, '', 1, '', 5);")
                .arg(c.dvrId)
                .arg(c.onlineBefore));
        m_events->events.clear();
        m_log.clear();
        QIfPtr<IfObjectProxy> dvrs = object("object.dvrs..hux");
        int changed = 0;
        QDvrEvent event;
        event.id = 77;
        event.dvrId = c.dvrId;
        event.time1 = 500;
        event.severity = c.severity;
        event.type = c.type;
        event.data = c.data;
        event.sourceName = "camera 1";
        event.message = "motion";
        // What the storage posts, counted through the list object's subscribers.
        struct Counter : QRefCounted<IfCallback>
        {
            int* count;
            explicit Counter(int* c)
                : count(c)
            {
            }
            bool queryInterface(const QGuid& iid, void** out) override
            {
                if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
                    return false;
                addRef();
                return true;
            }
            bool call(void*, IfUnknownObject* sender, int) override
            {
                IfDvrChanged* msg = nullptr;
                if (sender && sender->queryInterface(IfDvrChanged::IID, reinterpret_cast<void**>(&msg))
                    && msg) {
                    ++*count;
                    msg->release();
                }
                return true;
            }
        };
        QIfPtr<Counter> counter(new Counter(&changed));
        ASSERT_TRUE(dvrs->messageNotify()->connect(counter.get(), nullptr));
        postEvent(event);
        dvrs->messageNotify()->disconnectAll();
        EXPECT_EQ(changed, c.changed ? 1 : 0);
        EXPECT_EQ(
            row(c.dvrId, "online, lastAlarmId, lastReportId, lastReportData, lastReportTime, dvrSchema"),
            c.columns);
        int ended = 0;
        for (const QDvrEvent& e : m_events->events) {
            EXPECT_EQ(e.sourceName, "QUIRN");
            EXPECT_EQ(e.type, 16);
            EXPECT_EQ(e.severity, 3);
            if (e.time1 == 0 && e.time2 == Base + m_host->clock().now())
                ++ended;
        }
        EXPECT_EQ(ended, c.endEvents);
        int info = 0;
        for (const FakeLog::Line& line : m_log.lines())
            if (!line.warning && line.source == "DvrDatabase")
                ++info;
        EXPECT_EQ(info, c.infoLines);
        if (c.infoLines) {
            ASSERT_GE(m_log.lines().size(), 2);
            EXPECT_EQ(m_log.lines()[0].text, "Invalid report received from s1 !");
            // The report's beginning only, with its length when it was cut.
            const QString logged = m_log.lines()[1].text;
            EXPECT_TRUE(logged.startsWith(c.data.left(ServerReportLoggedSize)));
            EXPECT_LE(logged.size(), ServerReportLoggedSize + 32);
            if (c.data.size() <= ServerReportLoggedSize)
                EXPECT_EQ(logged, c.data);
            else
                EXPECT_TRUE(logged.endsWith(QString("... (%1 characters)").arg(c.data.size())))
                    << logged.right(40).toStdString();
        }
    }
}

TEST_F(DvrDatabaseTest, LastAlarmsComeFromTheHostsEventsAndAreConfirmed)
{
    startEngine();
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    ASSERT_EQ(addServer("group.root", server("s2")), IfCmdBase::Success);
    ASSERT_TRUE(m_host->addEvent(41, "door", "forced"));
    sqlite(m_file, "UPDATE dvrList SET lastAlarmId = 41 WHERE id = 's1';");
    sqlite(m_file, "UPDATE dvrList SET lastAlarmId = 42 WHERE id = 's2';"); // no such event row
    auto list = make<IfDvrGetList>();
    ASSERT_EQ(send(list.get()), IfCmdBase::Success);
    ASSERT_EQ(list->res().alarmList.size(), 1);
    EXPECT_EQ(list->res().alarmList[0].alarmId, 41);
    EXPECT_EQ(list->res().alarmList[0].sourceName, "door");
    EXPECT_EQ(list->res().alarmList[0].message, "forced");

    // A critical event replaces the alarm at once, from the event itself.
    QDvrEvent event;
    event.id = 50;
    event.dvrId = "s1";
    event.time1 = 1;
    event.severity = 3;
    event.sourceName = "camera";
    event.message = "lost";
    postEvent(event);
    auto get = make<IfDvrGet>();
    get->req().dvrId = "s1";
    send(get.get());
    EXPECT_EQ(get->res().dvr.lastAlarmId, 50);
    EXPECT_EQ(get->res().alarm.alarmId, 50);
    EXPECT_EQ(get->res().alarm.message, "lost");

    auto denied = make<IfDvrConfirmAlarm>(m_plain.get());
    denied->req().dvrId = "s1";
    EXPECT_EQ(send(denied.get()), IfCmdBase::PermissionDenied);
    auto confirm = make<IfDvrConfirmAlarm>(m_confirmer.get());
    confirm->req().dvrId = "s1";
    EXPECT_EQ(send(confirm.get()), IfCmdBase::Success);
    EXPECT_EQ(row("s1", "lastAlarmId"), "0");
    auto after = make<IfDvrGet>();
    after->req().dvrId = "s1";
    send(after.get());
    EXPECT_EQ(after->res().alarm.alarmId, 0);
    auto unknown = make<IfDvrConfirmAlarm>(m_confirmer.get());
    unknown->req().dvrId = "none";
    EXPECT_EQ(send(unknown.get()), IfCmdBase::Success); // no row to reset: still done
}

TEST_F(DvrDatabaseTest, OfflineCheckRunsOnTheInjectedClock)
{
    startEngine();
    auto insert = [&](const QString& id, int type, int interval, qint64 lastReport) {
        sqlite(m_file,
            QString("INSERT INTO dvrList (id, type, online, reportInterval, lastReportTime) VALUES('%1', %2, "
                    "1, %3, "
                    "%4);")
                .arg(id)
                .arg(type)
                .arg(interval)
                .arg(lastReport));
    };
    insert("active1", 0, 1, Base); // silent once the clock passes Base + 120000
    insert("active0", 0, 0, Base); // interval 0: silent at the first check
    insert("passive", 1, 0, 0);
    insert("central", 2, 0, 0);
    auto online = [&] { return sqlite(m_file, "SELECT id, online FROM dvrList ORDER BY id;"); };
    auto started = [&] {
        QStringList out;
        for (const QDvrEvent& e : m_events->events) {
            EXPECT_EQ(e.sourceName, "QUIRN");
            EXPECT_EQ(e.type, 16);
            EXPECT_EQ(e.severity, 3);
            if (e.time1 > 0) {
                EXPECT_EQ(e.time2, 0);
                out << QString("%1@%2").arg(e.dvrId).arg(e.time1 - Base);
            }
        }
        return out;
    };

    advance(119999);
    EXPECT_EQ(online(), "active0|1\nactive1|1\ncentral|1\npassive|1");
    advance(1); // the first check, 120000 ms after start
    EXPECT_EQ(online(), "active0|0\nactive1|1\ncentral|1\npassive|1");
    EXPECT_EQ(started(), QStringList { "active0@120000" });
    advance(59999);
    EXPECT_EQ(started().size(), 1);
    advance(1); // every 60000 ms after
    EXPECT_EQ(online(), "active0|0\nactive1|0\ncentral|1\npassive|1");
    EXPECT_EQ(started(), (QStringList { "active0@120000", "active1@180000" }));
    advance(600000);
    EXPECT_EQ(started().size(), 2); // marked once; passive and central servers never

    // A report brings active1 back and ends its offline period.
    QDvrEvent report;
    report.id = 9;
    report.dvrId = "active1";
    report.type = 10;
    report.time1 = Base + m_host->clock().now();
    report.data = "<report/>";
    postEvent(report);
    EXPECT_EQ(row("active1", "online"), "1");
    ASSERT_FALSE(m_events->events.isEmpty());
    EXPECT_EQ(m_events->events.last().time1, 0);
    EXPECT_EQ(m_events->events.last().time2, Base + m_host->clock().now());
    EXPECT_EQ(m_events->events.last().localTime2, QTimestamp::utcToLocal(Base + m_host->clock().now()));

    // Stopped: no further checks.
    const int before = m_events->events.size();
    sqlite(m_file, "UPDATE dvrList SET online = 1;");
    m_plugins->stop();
    m_host->clock().advance(600000);
    EXPECT_EQ(m_events->events.size(), before);
    EXPECT_EQ(online(), "active0|1\nactive1|1\ncentral|1\npassive|1");
}

// ---- Backup ----

class DvrBackupTest : public DvrDatabaseTest
{
protected:
    void SetUp() override
    {
        DvrDatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        startEngine();
        m_source = m_dir.filePath("source.db");
        m_target = m_dir.filePath("target.db");
    }
    void makeSource(const QStringList& ids, int treeRows = 1)
    {
        QString sql = QDvrStorageDatabase::createListStatement(QSqlDatabase())
            + QDvrStorageDatabase::createTreeStatement(QSqlDatabase());
        sql.replace("NVARCHAR(MAX)", "TEXT");
        for (int i = 0; i < treeRows; ++i)
            sql += QString("INSERT INTO dvrTree VALUES(%1, 'tree %1');").arg(i);
        int n = 0;
        for (const QString& id : ids) {
            ++n;
            sql += QString(
                "INSERT INTO dvrList VALUES('%1', 'name %1', 'd', '<device/>', 1, 'a', 1, 2, 'al', 'ap', "
                "'ul', 'up', 3, 1, %2, 6, 'data', %3);")
                       .arg(id)
                       .arg(n)
                       .arg(1000 + n);
        }
        ASSERT_FALSE(sqlite(m_source, sql).startsWith("<sqlite3 failed"));
    }
    QStringList progress() const
    {
        QStringList out;
        for (const auto& p : m_host->progressReports())
            out << QString("%1 %2").arg(p.text).arg(p.percent);
        return out;
    }
    QString m_source;
    QString m_target;
};

TEST_F(DvrBackupTest, CompleteRunCopiesTreeAndListIntoANewDatabase)
{
    makeSource({ "a", "b", "c" }, 2);
    EXPECT_TRUE(m_host->backup(m_source, m_target));
    EXPECT_EQ(progress(),
        (QStringList { "Preparing DVR tree backup 0", "Starting DVR tree backup 25", "DVR tree backed up 50",
            "Preparing DVR list backup 50", "Starting DVR list backup 75", "DVR list backed up 100" }));
    EXPECT_TRUE(m_host->failures().isEmpty());
    // Both tables made in the empty target; of two tree rows only the first.
    EXPECT_EQ(sqlite(m_target, "SELECT id, tree FROM dvrTree;"), "0|tree 0");
    EXPECT_EQ(sqlite(m_target, "SELECT * FROM dvrList WHERE id = 'b';"),
        "b|name b|d|<device/>|1|a|1|2|al|ap|ul|up|3|1|2|6|data|1002");
    EXPECT_EQ(sqlite(m_target, "SELECT count(*) FROM dvrList;"), "3");
    EXPECT_EQ(sqlite(m_target, "PRAGMA integrity_check;"), "ok");

    // Again into the filled target: the old tree row goes, rows of the source replace theirs, others stay.
    sqlite(m_target,
        "UPDATE dvrTree SET tree = 'old'; UPDATE dvrList SET name = 'stale' WHERE id = 'a'; "
        "INSERT INTO dvrList (id, name) VALUES('only-target', 'x');");
    m_host->clearRecords();
    EXPECT_TRUE(m_host->backup(m_source, m_target));
    EXPECT_EQ(sqlite(m_target, "SELECT tree FROM dvrTree;"), "tree 0");
    EXPECT_EQ(sqlite(m_target, "SELECT id, name FROM dvrList ORDER BY id;"),
        "a|name a\nb|name b\nc|name c\nonly-target|x");
}

TEST_F(DvrBackupTest, EdgeCases)
{
    // An empty source list leaves the target's rows and still reports 75 and 100.
    makeSource({}, 1);
    sqlite(m_target,
        QDvrStorageDatabase::createListStatement(QSqlDatabase()).replace("NVARCHAR(MAX)", "TEXT")
            + "INSERT INTO dvrList (id, name) VALUES('t', 'kept');");
    EXPECT_TRUE(m_host->backup(m_source, m_target));
    EXPECT_EQ(progress().mid(4), (QStringList { "Starting DVR list backup 75", "DVR list backed up 100" }));
    EXPECT_EQ(sqlite(m_target, "SELECT id, name FROM dvrList;"), "t|kept");

    struct Case
    {
        const char* what;
        int cancelFrom; // the cancelled() call that first answers yes
        QStringList tail; // the progress after "Preparing DVR list backup 50"
        QString rows; // the target's ids afterwards
    };
    // Calls: 1 tree step, 2 between the steps, 3 list step, 4..6 the deletes, 7..9 the inserts.
    const Case cases[] = {
        { "during the deletes", 5, {}, "" },
        { "during the inserts", 8, { "Starting DVR list backup 75", "DVR list backed up 100" }, "z" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_source);
        QFile::remove(m_target);
        makeSource({ "x", "y", "z" });
        m_host->clearRecords();
        m_host->cancelFromCall(c.cancelFrom);
        EXPECT_FALSE(m_host->backup(m_source, m_target)); // cancelled: not a complete copy
        m_host->cancelFromCall(0);
        const QStringList all = progress();
        ASSERT_GE(all.size(), 4);
        EXPECT_EQ(all[3], "Preparing DVR list backup 50");
        EXPECT_EQ(all.mid(4), c.tail);
        EXPECT_EQ(sqlite(m_target, "SELECT id FROM dvrList ORDER BY id;"), c.rows); // the walk goes backwards
    }

    // A source without tables: each step ends with the driver's error, the other still runs.
    QFile::remove(m_source);
    QFile::remove(m_target);
    sqlite(m_source, "CREATE TABLE other (x INT);");
    m_host->clearRecords();
    EXPECT_FALSE(m_host->backup(m_source, m_target));
    const QStringList all = progress();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], "Preparing DVR tree backup 0");
    EXPECT_TRUE(all[1].contains("no such table")) << all[1].toStdString();
    EXPECT_TRUE(all[1].endsWith(" 50"));
    EXPECT_EQ(all[2], "Preparing DVR list backup 50");
    EXPECT_TRUE(all[3].endsWith(" 100"));
    ASSERT_EQ(m_host->failures().size(), 2);
    EXPECT_EQ(m_host->failures()[0].statement, "SELECT * FROM dvrTree;");
    EXPECT_EQ(m_host->failures()[0].source, "DvrDatabase");
}
