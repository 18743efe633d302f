#include "tronveltestfixture.h"

#include "qcoreplugintronvel.h"
#include "qtronvelquerytask.h"
#include "smallvolume.h"

#include <QtCore/QSettings>

#include <cstring>

namespace {

class TronvelDatabaseTest : public TronvelTest
{
protected:
    void SetUp() override
    {
        TronvelTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_db.sqlite(OdbcSqliteDatabase::insertRow(1, "2024-03-10 10:00:00.000", "cam1", "put")
            + OdbcSqliteDatabase::insertRow(2, "2024-03-10 10:00:01.000", "cam1", "Pick")
            + OdbcSqliteDatabase::insertRow(3, "2024-03-10 10:00:02.000", "cam2", "Pick")
            + "INSERT INTO pelk_monitoring_column_names VALUES ('pml_P1v', 'Order'), ('pml_cameras', 'Camera');\n"))
            << qPrintable(m_db.error());
    }
    QStringList operations(bool refresh, int* state, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfTronvelGetOperations>(user);
        cmd->req().refresh = refresh;
        *state = sendAndDrain(cmd.get());
        return cmd->res().operations;
    }
};

} // namespace

TEST_F(TronvelDatabaseTest, WithoutANameSearchesAndReadsAreInvalid)
{
    start();
    drain();
    EXPECT_EQ(m_connector->opens, 0); // the first refresh ends at once without a name
    EXPECT_EQ(browse({})->state(), 5);
    int state = 0;
    EXPECT_TRUE(operations(false, &state).isEmpty());
    EXPECT_EQ(state, 5);
    operations(true, &state);
    EXPECT_EQ(state, 5);
    auto get = make<IfTronvelGetDatabase>();
    EXPECT_EQ(sendAndDrain(get.get()), 1);
    EXPECT_TRUE(get->res().databaseName.isEmpty());
    EXPECT_TRUE(get->res().columnNames.isEmpty());
    EXPECT_EQ(m_connector->opens, 0);
}

TEST_F(TronvelDatabaseTest, WithoutANameTheCacheStillAnswers)
{
    start(QStringLiteral(""), { "b", "A" });
    int state = 0;
    EXPECT_EQ(operations(false, &state), (QStringList { "A", "b" }));
    EXPECT_EQ(state, 1);
    operations(true, &state);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(m_connector->opens, 0);
}

TEST_F(TronvelDatabaseTest, ASavedNameGivesTheSortedCacheAtOnceAndARefreshBehindIt)
{
    start(m_db.dsn(), { "zz", "Old", "aa" });
    EXPECT_EQ(m_database->operations(), (QStringList { "Old", "aa", "zz" }));
    EXPECT_EQ(m_database->pendingQueries(), 1); // the refresh waits in the queue
    int state = 0;
    // The cache answers without a connection while the refresh still waits.
    EXPECT_EQ(operations(false, &state), (QStringList { "Old", "aa", "zz" }));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(m_connector->opens, 1); // the refresh behind it, run by the drain
    EXPECT_EQ(m_connector->names, QStringList { QStringLiteral("TronvelOperationsQueryConnection") });
    EXPECT_EQ(m_database->operations(), (QStringList { "Pick", "put" }));
    EXPECT_EQ(storedValue("pml_operations").toStringList(), (QStringList { "Pick", "put" }));
    EXPECT_EQ(operations(false, &state), (QStringList { "Pick", "put" }));
    EXPECT_EQ(m_connector->opens, 1);

    // refresh always queries, also with a cache.
    ASSERT_TRUE(m_db.sqlite(OdbcSqliteDatabase::insertRow(4, "2024-03-10 11:00:00.000", "c", "Apple")));
    EXPECT_EQ(operations(true, &state), (QStringList { "Apple", "Pick", "put" }));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(m_connector->opens, 2);
}

TEST_F(TronvelDatabaseTest, SetDatabaseIsForAdministratorsAndCancelsWhatWaits)
{
    start(m_db.dsn(), { "Cached" });
    drain();
    auto plain = make<IfTronvelSetDatabase>(m_operator.get());
    plain->req().databaseName = QStringLiteral("Other");
    EXPECT_EQ(send(plain.get()), 4);
    EXPECT_EQ(m_database->databaseName(), m_db.dsn());
    EXPECT_EQ(storedValue("databaseName").toString(), m_db.dsn());

    // A search waiting in the queue is cancelled; the new name is stored at once.
    auto waiting = make<IfTronvelBrowseDatabase>(m_operator.get());
    waiting->req().time2 = localMs("2030-01-01 00:00:00.000");
    EXPECT_EQ(send(waiting.get()), 0);
    const int opens = m_connector->opens;
    auto admin = make<IfTronvelSetDatabase>(m_admin.get());
    admin->req().databaseName = m_db.connectionString();
    EXPECT_EQ(send(admin.get()), 1);
    EXPECT_EQ(waiting->state(), 3);
    EXPECT_EQ(storedValue("databaseName").toString(), m_db.connectionString());
    drain();
    EXPECT_EQ(m_connector->opens, opens); // the cancelled search never opened a connection

    // The cache of the previous database stays until a refresh.
    int state = 0;
    EXPECT_EQ(operations(false, &state), (QStringList { "Pick", "put" }));
    // A command made inside the engine carries no user and passes.
    auto local = make<IfTronvelSetDatabase>();
    local->req().databaseName = m_db.dsn();
    EXPECT_EQ(send(local.get()), 1);
    EXPECT_EQ(m_database->databaseName(), m_db.dsn());
}

TEST_F(TronvelDatabaseTest, ANameTheFileCannotTakeIsRefusedWithTheReasonAndNothingChanges)
{
    SmallVolume volume(m_dir.path() + "/volume", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    m_settings.disconnect();
    m_settings.setRoot(volume.path());
    m_settings.connect(QStringLiteral("conn1"));
    start(m_db.dsn(), { "Cached" });
    drain();
    auto waiting = make<IfTronvelBrowseDatabase>(m_operator.get());
    waiting->req().time2 = localMs("2030-01-01 00:00:00.000");
    EXPECT_EQ(send(waiting.get()), 0);
    ASSERT_TRUE(volume.makeReadOnly());
    auto set = make<IfTronvelSetDatabase>(m_admin.get());
    set->req().databaseName = QStringLiteral("Other");
    EXPECT_EQ(send(set.get()), IfCmdBase::Failed);
    EXPECT_TRUE(set->errorText().startsWith("The database setting cannot be saved: \"" + volume.path()))
        << set->errorText().toStdString();
    EXPECT_TRUE(set->errorText().endsWith(": it is read-only (" + QString::fromLocal8Bit(strerror(EROFS)) + ")."))
        << set->errorText().toStdString();
    EXPECT_EQ(m_database->databaseName(), m_db.dsn());
    QSettings file(volume.path() + "/core/global/conn1/Tronvel.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("Tronvel/databaseName").toString(), m_db.dsn());
    // What waits on the kept database is not cancelled.
    EXPECT_EQ(waiting->state(), 0);
    ASSERT_TRUE(volume.makeWritable());
    drain();
    EXPECT_EQ(waiting->state(), 1);
    m_database.reset();
}

TEST_F(TronvelDatabaseTest, ColumnTitlesSurviveAnUnreachableDatabase)
{
    start(m_db.connectionString());
    drain();
    auto first = make<IfTronvelGetDatabase>(m_operator.get());
    EXPECT_EQ(sendAndDrain(first.get()), 1);
    EXPECT_EQ(first->res().databaseName, m_db.connectionString());
    ASSERT_EQ(first->res().columnNames.size(), 2);
    EXPECT_EQ(first->res().columnNames[0].pml_name, "pml_P1v");
    EXPECT_EQ(first->res().columnNames[0].name, "Order");
    EXPECT_EQ(first->res().columnNames[1].name, "Camera");

    auto set = make<IfTronvelSetDatabase>();
    set->req().databaseName = QStringLiteral("NoSuchDataSource");
    EXPECT_EQ(send(set.get()), 1);
    auto again = make<IfTronvelGetDatabase>();
    EXPECT_EQ(sendAndDrain(again.get()), 1);
    EXPECT_EQ(again->res().databaseName, "NoSuchDataSource");
    EXPECT_EQ(toJson(again->res()).value("columnNames"), toJson(first->res()).value("columnNames"));
    const QList<FakeLog::Line> lines = linesFrom(QStringLiteral("TronvelDatabase"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.last().warning);
    EXPECT_EQ(lines.last().category, "Core");

    // Unreachable: searches and operation reads end with 8.
    EXPECT_EQ(browse({})->state(), 8);
    int state = 0;
    operations(true, &state);
    EXPECT_EQ(state, 8);

    // A failing title statement is a warning and keeps the cache.
    auto set2 = make<IfTronvelSetDatabase>();
    set2->req().databaseName = m_db.dsn();
    send(set2.get());
    ASSERT_TRUE(m_db.sqlite("DROP TABLE pelk_monitoring_column_names;"));
    auto third = make<IfTronvelGetDatabase>();
    EXPECT_EQ(sendAndDrain(third.get()), 1);
    EXPECT_EQ(third->res().columnNames.size(), 2);
    const FakeLog::Line last = linesFrom(QStringLiteral("TronvelDatabase")).last();
    EXPECT_TRUE(last.warning);
    EXPECT_TRUE(last.text.startsWith(
        "SQL ERROR\r\nSELECT pmcn_pml_name, pmcn_name FROM pelk_monitoring_column_names;\r\n"))
        << qPrintable(last.text);
}

TEST_F(TronvelDatabaseTest, APasswordInTheNameIsShownToAdministratorsOnly)
{
    const QString secret = QStringLiteral("s3cr3t-pw");
    const QString name = m_db.connectionString() + QStringLiteral(";UID=ops;PWD=") + secret;
    start(name);
    drain();
    auto plain = make<IfTronvelGetDatabase>(m_operator.get());
    EXPECT_EQ(sendAndDrain(plain.get()), 1);
    EXPECT_EQ(plain->res().databaseName, m_db.connectionString() + QStringLiteral(";UID=ops;PWD=***"));
    EXPECT_EQ(plain->res().columnNames.size(), 2);
    auto admin = make<IfTronvelGetDatabase>(m_admin.get());
    EXPECT_EQ(sendAndDrain(admin.get()), 1);
    EXPECT_EQ(admin->res().databaseName, name);
    EXPECT_EQ(storedValue("databaseName").toString(), name); // other workstations read it

    // Driver texts that repeat the string carry no password either.
    auto set = make<IfTronvelSetDatabase>();
    set->req().databaseName = QStringLiteral("DSN=NoSuch;PWD={") + secret + QStringLiteral("}");
    send(set.get());
    EXPECT_EQ(browse({})->state(), 8);
    auto get = make<IfTronvelGetDatabase>();
    sendAndDrain(get.get());
    EXPECT_FALSE(linesFrom(QStringLiteral("TronvelDatabase")).isEmpty());
    for (const FakeLog::Line& line : m_log.lines())
        EXPECT_FALSE(line.text.contains(secret)) << qPrintable(line.text);
    EXPECT_EQ(qTronvelMaskSecrets(QStringLiteral("a;pwd = x;b"), QStringLiteral("a;pwd = x;b")),
        QStringLiteral("a;pwd = ***;b"));
}

TEST_F(TronvelDatabaseTest, DestructionCancelsAndDetachesTheOperationsSink)
{
    start(m_db.dsn());
    auto waiting = make<IfTronvelGetOperations>();
    waiting->req().refresh = true;
    send(waiting.get());
    m_database.reset();
    EXPECT_EQ(waiting->state(), 3);
    m_pool.runAll();
    EXPECT_EQ(m_connector->opens, 0);

    // A task still running when the object goes hands its names to nobody.
    QTronvelOperationsSink sink(nullptr);
    EXPECT_FALSE(sink.setOperations({ "x" }));
}

TEST_F(TronvelDatabaseTest, ThePluginMakesTheObjectAtLoadAndDropsItAtSave)
{
    QIoManager io;
    io.init(&m_app);
    m_app.setIoManager(&io);
    QCorePluginTronvel plugin(QStringLiteral("hux"));
    EXPECT_EQ(plugin.name(), "CorePluginTronvel");
    IfPlugin* asPlugin = nullptr;
    EXPECT_TRUE(plugin.queryInterface(IfPlugin::IID, reinterpret_cast<void**>(&asPlugin)));
    IfUnknownDeleteable* deleteable = nullptr;
    EXPECT_TRUE(plugin.queryInterface(IfUnknownDeleteable::IID, reinterpret_cast<void**>(&deleteable)));
    EXPECT_FALSE(plugin.init(nullptr, QString()));
    ASSERT_TRUE(plugin.init(&m_app, QString()));
    EXPECT_EQ(io.names().size(), 4);
    EXPECT_EQ(plugin.database(), nullptr);
    saveSettings(m_db.dsn());
    plugin.load();
    ASSERT_NE(plugin.database(), nullptr);
    EXPECT_EQ(plugin.database()->databaseName(), m_db.dsn());
    auto get = make<IfTronvelGetDatabase>();
    EXPECT_EQ(send(get.get()), 1);
    plugin.save();
    EXPECT_EQ(plugin.database(), nullptr);
    m_pool.runAll();
    m_app.setIoManager(&m_io);
    io.exit();
}

TEST_F(TronvelDatabaseTest, EveryConnectionGetsTheLoginTimeOut)
{
    start(m_db.dsn());
    drain();
    EXPECT_EQ(m_connector->options, QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5"));
    m_database.reset();

    // Without a connector of its own the object takes the engine option.
    FakeCmdLine options;
    m_app.setCmdLine(&options);
    for (const auto& [value, expected] : { std::pair { QVariant(2), 2 }, std::pair { QVariant("x"), 5 },
             std::pair { QVariant(-1), 5 }, std::pair { QVariant(), 5 } }) {
        if (value.isValid())
            options.set(QStringLiteral("tronvel.loginTimeoutSec"), value);
        else
            options.remove(QStringLiteral("tronvel.loginTimeoutSec"));
        QTronvelDatabase database(&m_app, QStringLiteral("hux"));
        EXPECT_EQ(database.loginTimeoutSec(), expected) << qPrintable(value.toString());
    }
    m_app.setCmdLine(nullptr);
}
