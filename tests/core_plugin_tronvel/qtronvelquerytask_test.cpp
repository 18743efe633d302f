#include "tronveltestfixture.h"

#include "qtronvelquerytask.h"
#include "qtronvelsqldialect.h"

namespace {

// The statement with its values written as SQLite literals, for the sqlite3 CLI; only the ids.
QByteArray literalIds(const QTronvelBrowseDatabaseReq& request)
{
    QTronvelSqlDialect::Statement s;
    if (!QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).searchStatement(request, &s))
        return QByteArray();
    QString text = s.text;
    text.replace(QStringLiteral("SELECT * FROM"), QStringLiteral("SELECT pml_id FROM"));
    QString out;
    int next = 0;
    for (QChar c : text) {
        if (c != QLatin1Char('?')) {
            out += c;
            continue;
        }
        const QVariant v = s.values.at(next++);
        if (v.type() == QVariant::DateTime)
            out += QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + '\'';
        else if (v.type() == QVariant::Double)
            out += QString::number(v.toDouble(), 'g', 17);
        else
            out += QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + '\'';
    }
    return out.toUtf8() + "\n";
}

QTronvelBrowseDatabaseReq range(const char* from, const char* to)
{
    QTronvelBrowseDatabaseReq r;
    r.time1 = QDateTime::fromString(QLatin1String(from), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
    r.time2 = QDateTime::fromString(QLatin1String(to), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
    return r;
}

class TronvelQueryTest : public TronvelTest
{
protected:
    void SetUp() override
    {
        TronvelTest::SetUp();
        if (IsSkipped())
            return;
        // The fixture's times carry milliseconds: the driver binds a time as that text, and SQLite
        // compares the texts.
        QByteArray sql;
        sql += OdbcSqliteDatabase::insertRow(1, "2024-03-10 10:00:00.000", "cam1", "Pick", { "order 50% done", "x" },
            { "1.5", "0", "0", "0", "7" });
        sql += OdbcSqliteDatabase::insertRow(2, "2024-03-10 10:00:01.000", "cam2", "put", { "order_1" },
            { "1.2345", "0", "0", "0", "0" });
        sql += OdbcSqliteDatabase::insertRow(3, "2024-03-10 10:00:02.000", "cam1", "Pick", { "orderX1" },
            { "NULL", "''", "NULL", "0", "0" });
        sql += OdbcSqliteDatabase::insertRow(4, "2024-03-10 10:00:03.000", "cam3", "Zed", { "abc" }, { "2" });
        sql += OdbcSqliteDatabase::insertRow(5, "2024-07-01 12:00:00.000", "cam1", "apple", {},
            { "0.00015", "-0.00005", "0.00005", "-1.5", "123456789.12345" });
        // 600 rows in January, one a second, for the row limit.
        sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
               "INSERT INTO pelk_monitoring_log (pml_id, pml_dt, pml_cameras, pml_operations, pml_P1v, pml_P11d) "
               "SELECT 1000 + i, strftime('%Y-%m-%d %H:%M:%f', '2024-01-15 08:00:00', '+' || i || ' seconds'), "
               "'bulk', 'Bulk', 'b' || i, i FROM n;\n";
        ASSERT_TRUE(m_db.sqlite(sql)) << qPrintable(m_db.error());
        start(m_db.dsn());
        drain();
    }
    QList<qint32> ids(const QTronvelBrowseDatabaseRes& res)
    {
        QList<qint32> out;
        for (const QTronvelEvent& e : res.events)
            out << e.id;
        return out;
    }
    QList<qint32> cliIds(const QTronvelBrowseDatabaseReq& request)
    {
        QByteArray output;
        EXPECT_TRUE(m_db.sqlite(literalIds(request), &output)) << qPrintable(m_db.error());
        QList<qint32> out;
        for (const QByteArray& line : output.split('\n'))
            if (!line.isEmpty())
                out << line.toInt();
        return out;
    }
};

} // namespace

TEST_F(TronvelQueryTest, SearchesMatchTheSqliteCliRunningTheSameStatement)
{
    QList<qint32> newest500;
    for (int i = 599; i >= 100; --i)
        newest500 << 1000 + i;
    auto with = [](QTronvelBrowseDatabaseReq r, QList<QTronvelTextFilter> values, QList<QTronvelFilter> decimals,
                    QStringList operations) {
        r.values = values;
        r.decimals = decimals;
        r.operations = operations;
        return r;
    };
    const QTronvelBrowseDatabaseReq march = range("2024-03-10 00:00:00.000", "2024-03-11 00:00:00.000");
    struct Case
    {
        const char* what;
        QTronvelBrowseDatabaseReq request;
        QList<qint32> ids;
    };
    const Case cases[] = {
        { "time1 in, time2 out", range("2024-03-10 10:00:00.000", "2024-03-10 10:00:03.000"), { 3, 2, 1 } },
        { "time1 equal to time2", range("2024-03-10 10:00:00.000", "2024-03-10 10:00:00.000"), {} },
        { "the 500 newest of 600", range("2024-01-01 00:00:00.000", "2024-02-01 00:00:00.000"), newest500 },
        { "decimal 12345 against 1.2345", with(march, {}, { { "pml_P11d", "=", 12345 } }, {}), { 2 } },
        { "decimal above", with(march, {}, { { "pml_P11d", ">", 12345 } }, {}), { 4, 1 } },
        { "decimal below", with(march, {}, { { "pml_P15d", "<", 70000 } }, {}), { 4, 3, 2 } },
        { "percent keeps its LIKE meaning", with(march, { { "pml_P1v", "50%d" } }, {}, {}), { 1 } },
        { "underscore keeps its LIKE meaning", with(march, { { "pml_P1v", "r_1" } }, {}, {}), { 3, 2 } },
        { "text anywhere in the column", with(march, { { "pml_P1v", "der" } }, {}, {}), { 3, 2, 1 } },
        { "operations joined by OR", with(march, {}, {}, { "Pick", "Zed" }), { 4, 3, 1 } },
        { "everything joined by AND",
            with(march, { { "pml_P1v", "order" } }, { { "pml_P11d", ">", 0 } }, { "Pick", "put" }), { 2, 1 } },
        { "a quote is a value", with(march, { { "pml_P1v", "x' OR '1'='1" } }, {}, { "a'b" }), {} },
    };
    // Through the data source and through a full connection string.
    for (const QString& name : { m_db.dsn(), m_db.connectionString() }) {
        SCOPED_TRACE(qPrintable(name));
        auto set = make<IfTronvelSetDatabase>();
        set->req().databaseName = name;
        ASSERT_EQ(send(set.get()), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto cmd = browse(c.request);
            ASSERT_EQ(cmd->state(), 1);
            EXPECT_EQ(ids(cmd->res()), c.ids);
            EXPECT_EQ(ids(cmd->res()), cliIds(c.request));
        }
    }
    EXPECT_TRUE(m_connector->names.contains(QStringLiteral("TronvelDatabaseConnection")));
}

TEST_F(TronvelQueryTest, RowsBecomeEvents)
{
    auto cmd = browse(range("2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"));
    ASSERT_EQ(cmd->state(), 1);
    const QVector<QTronvelEvent>& events = cmd->res().events;
    ASSERT_EQ(events.size(), 500);
    const QTronvelEvent& summer = events.at(0);
    EXPECT_EQ(summer.id, 5);
    EXPECT_EQ(summer.time, 1719828000000); // 12:00 in Warsaw's summer is 10:00 UTC
    EXPECT_EQ(summer.operations, "apple");
    EXPECT_EQ((std::vector<qint64>(summer.decimals, summer.decimals + 5)),
        (std::vector<qint64> { 2, 0, 1, -15000, 1234567891235 }));
    const QTronvelEvent& e4 = events.at(1);
    EXPECT_EQ(e4.id, 4);
    EXPECT_EQ(e4.time, 1710061203000); // 10:00:03 in winter is 09:00:03 UTC
    EXPECT_EQ(e4.cameras, "cam3");
    EXPECT_EQ(e4.decimals[0], 20000);
    const QTronvelEvent& e3 = events.at(2);
    EXPECT_EQ(e3.values[0], "orderX1");
    EXPECT_EQ(e3.values[9], "");
    EXPECT_EQ(e3.decimals[0], 0); // null
    EXPECT_EQ(e3.decimals[1], 0); // empty
    const QTronvelEvent& e1 = events.at(4);
    EXPECT_EQ(e1.values[0], "order 50% done");
    EXPECT_EQ(e1.values[1], "x");
    EXPECT_EQ(e1.decimals[0], 15000);
    EXPECT_EQ(e1.decimals[4], 70000);
    EXPECT_EQ(events.at(5).id, 1599);
    EXPECT_EQ(events.at(5).decimals[0], 599 * 10000);
}

TEST_F(TronvelQueryTest, FailuresAndTheirStatuses)
{
    // Names and operators outside the rules: 5 before any connection.
    const int opens = m_connector->opens;
    QTronvelBrowseDatabaseReq bad = range("2024-03-10 00:00:00.000", "2024-03-11 00:00:00.000");
    for (const QTronvelBrowseDatabaseReq& request : { [&] {
                                                         auto r = bad;
                                                         r.values = { { "pml P1v", "x" } };
                                                         return r;
                                                     }(),
             [&] {
                 auto r = bad;
                 r.values = { { "", "x" } };
                 return r;
             }(),
             [&] {
                 auto r = bad;
                 r.decimals = { { "pml_P11d", "<=", 1 } };
                 return r;
             }(),
             [&] {
                 auto r = bad;
                 r.decimals = { { "pml_P11d)", ">", 1 } };
                 return r;
             }(),
             [&] {
                 auto r = bad;
                 r.values = { { "pml_P1v", QString::fromLatin1("order\0x", 7) } };
                 return r;
             }() })
        EXPECT_EQ(browse(request)->state(), 5);
    EXPECT_EQ(m_connector->opens, opens);

    // A failing statement: 2 and its "SQL ERROR" entry.
    QTronvelBrowseDatabaseReq failing = bad;
    failing.decimals = { { "no_such_column", "=", 1 } };
    EXPECT_EQ(browse(failing)->state(), 2);
    const QList<FakeLog::Line> lines = linesFrom(QStringLiteral("TronvelDatabase"));
    ASSERT_FALSE(lines.isEmpty());
    const FakeLog::Line last = lines.last();
    EXPECT_FALSE(last.warning);
    EXPECT_EQ(last.category, "Core");
    EXPECT_TRUE(
        last.text.startsWith("SQL ERROR\r\nSELECT * FROM pelk_monitoring_log WHERE julianday(pml_dt) >= "
                             "julianday(?) AND julianday(pml_dt) < julianday(?) "
                             "AND no_such_column = ? ORDER BY pml_dt DESC LIMIT 500;\r\n"))
        << qPrintable(last.text);
    EXPECT_TRUE(last.text.contains("no_such_column", Qt::CaseInsensitive));

    // A long failing statement is logged up to its first 4 KiB.
    QTronvelBrowseDatabaseReq longFailing = failing;
    for (int i = 0; i < 400; ++i)
        longFailing.operations << QStringLiteral("op%1").arg(i);
    QTronvelSqlDialect::Statement longStatement;
    ASSERT_TRUE(QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).searchStatement(longFailing, &longStatement));
    ASSERT_GT(longStatement.text.size(), 4096);
    EXPECT_EQ(browse(longFailing)->state(), 2);
    const QString logged = linesFrom(QStringLiteral("TronvelDatabase")).last().text;
    EXPECT_TRUE(logged.startsWith("SQL ERROR\r\n" + longStatement.text.left(4096) + "...\r\n"))
        << qPrintable(logged.left(200));
    EXPECT_FALSE(logged.contains(QStringLiteral("ORDER BY pml_dt DESC LIMIT 500;")));

    // The operations statement failing: 2.
    ASSERT_TRUE(m_db.sqlite("ALTER TABLE pelk_monitoring_log RENAME TO other_log;"));
    auto ops = make<IfTronvelGetOperations>();
    ops->req().refresh = true;
    EXPECT_EQ(sendAndDrain(ops.get()), 2);
    EXPECT_TRUE(linesFrom(QStringLiteral("TronvelDatabase")).last().text.startsWith(
        "SQL ERROR\r\nSELECT DISTINCT pml_operations FROM pelk_monitoring_log;\r\n"));
}

// Rows written without milliseconds meet both bounds as times, not as texts.
TEST_F(TronvelQueryTest, TimesWithoutMillisecondsMeetTheBoundsAsTimes)
{
    ASSERT_TRUE(m_db.sqlite(OdbcSqliteDatabase::insertRow(21, "2024-04-02 10:00:02", "c", "Edge")
        + OdbcSqliteDatabase::insertRow(22, "2024-04-02 10:00:05", "c", "Edge")
        + OdbcSqliteDatabase::insertRow(23, "2024-04-02 10:00:04.999", "c", "Edge")));
    const struct
    {
        const char* from;
        const char* to;
        QList<qint32> ids;
    } cases[] = {
        { "2024-04-02 10:00:02.000", "2024-04-02 10:00:05.000", { 23, 21 } },
        { "2024-04-02 10:00:02.001", "2024-04-02 10:00:05.001", { 22, 23 } },
        { "2024-04-02 10:00:01.999", "2024-04-02 10:00:02.000", {} },
        { "2024-04-02 10:00:05.000", "2024-04-02 10:00:06.000", { 22 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto cmd = browse(range(c.from, c.to));
        ASSERT_EQ(cmd->state(), 1);
        EXPECT_EQ(ids(cmd->res()), c.ids);
        EXPECT_EQ(ids(cmd->res()), cliIds(range(c.from, c.to)));
    }
}

TEST_F(TronvelQueryTest, ACancelBetweenRowsStopsTheRead)
{
    IfTronvelBrowseDatabase* current = nullptr;
    m_connector->onRow = [&](int index) {
        if (index == 3 && current)
            current->cancel();
    };
    m_connector->rows = 0;
    auto cmd = make<IfTronvelBrowseDatabase>();
    cmd->req() = range("2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000");
    current = cmd.get();
    sendAndDrain(cmd.get());
    m_connector->onRow = nullptr;
    EXPECT_EQ(cmd->state(), 3);
    EXPECT_EQ(m_connector->rows, 4);
    EXPECT_TRUE(cmd->res().events.isEmpty());
}

TEST_F(TronvelQueryTest, OperationsAreSortedUpperCaseFirst)
{
    ASSERT_TRUE(m_db.sqlite(OdbcSqliteDatabase::insertRow(9, "2024-05-01 00:00:00.000", "c", "")
        + "INSERT INTO pelk_monitoring_log (pml_id, pml_operations) VALUES (10, NULL);\n"));
    auto ops = make<IfTronvelGetOperations>();
    ops->req().refresh = true;
    EXPECT_EQ(sendAndDrain(ops.get()), 1);
    EXPECT_EQ(ops->res().operations, (QStringList { "", "", "Bulk", "Pick", "Zed", "apple", "put" }));
    EXPECT_EQ(m_database->operations(), ops->res().operations);
}
