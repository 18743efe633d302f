#include "qtronveldecimal.h"
#include "qtronvelsqldialect.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

#include <limits>

namespace {

QTronvelBrowseDatabaseReq request(qint64 time1, qint64 time2, QList<QTronvelTextFilter> values = {},
    QList<QTronvelFilter> decimals = {}, QStringList operations = {})
{
    QTronvelBrowseDatabaseReq r;
    r.time1 = time1;
    r.time2 = time2;
    r.values = values;
    r.decimals = decimals;
    r.operations = operations;
    return r;
}

} // namespace

TEST(TronvelSqlDialect, ChosenFromTheDbmsName)
{
    EXPECT_EQ(QTronvelSqlDialect::fromDbmsName(QStringLiteral("SQLite")).kind(), QTronvelSqlDialect::Sqlite);
    EXPECT_EQ(QTronvelSqlDialect::fromDbmsName(QStringLiteral("SQLite3")).kind(), QTronvelSqlDialect::Sqlite);
    for (const char* other : { "Microsoft SQL Server", "", "sqlite", "PostgreSQL" })
        EXPECT_EQ(QTronvelSqlDialect::fromDbmsName(QLatin1String(other)).kind(), QTronvelSqlDialect::TSql) << other;
    EXPECT_EQ(QTronvelSqlDialect(QTronvelSqlDialect::TSql).sessionSetup(), QStringLiteral("SET DATEFIRST 1;"));
    EXPECT_TRUE(QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).sessionSetup().isEmpty());
    for (auto kind : { QTronvelSqlDialect::TSql, QTronvelSqlDialect::Sqlite }) {
        const QTronvelSqlDialect d(kind);
        EXPECT_EQ(d.columnNamesStatement(), "SELECT pmcn_pml_name, pmcn_name FROM pelk_monitoring_column_names;");
        EXPECT_EQ(d.operationsStatement(), "SELECT DISTINCT pml_operations FROM pelk_monitoring_log;");
    }
}

// The T-SQL texts are the only check of what the program sends to SQL Server.
TEST(TronvelSqlDialect, GoldenSearchTextsAndBoundValues)
{
    const qint64 t1 = 1710061200000; // 2024-03-10 09:00 UTC
    const qint64 t2 = 1710064800000;
    struct Case
    {
        const char* what;
        QTronvelBrowseDatabaseReq request;
        const char* where; // T-SQL's; SQLite's compares the times through julianday()
        QVariantList values;
    };
    const Case cases[] = {
        { "range only", request(t1, t2), "WHERE pml_dt >= ? AND pml_dt < ?", {} },
        { "all filters in their order",
            request(t1, t2, { { "pml_P1v", "50%" }, { "pml_P2v", "a_b" } },
                { { "pml_P11d", ">", 12345 }, { "pml_P15d", "=", -5 } }, { "Pick", "put" }),
            "WHERE pml_dt >= ? AND pml_dt < ? AND pml_P11d > ? AND pml_P15d = ? AND pml_P1v LIKE ? AND pml_P2v "
            "LIKE ? AND (pml_operations = ? OR pml_operations = ?)",
            { 1.2345, -0.0005, QStringLiteral("%50%%"), QStringLiteral("%a_b%"), QStringLiteral("Pick"),
                QStringLiteral("put") } },
        { "one operation, quote in values", request(t1, t2, { { "pml_P3v", "O'Brien" } }, {}, { "x'); DROP" }),
            "WHERE pml_dt >= ? AND pml_dt < ? AND pml_P3v LIKE ? AND (pml_operations = ?)",
            { QStringLiteral("%O'Brien%"), QStringLiteral("x'); DROP") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList values { QDateTime::fromMSecsSinceEpoch(t1), QDateTime::fromMSecsSinceEpoch(t2) };
        values += c.values;
        QTronvelSqlDialect::Statement tsql, sqlite;
        ASSERT_TRUE(QTronvelSqlDialect(QTronvelSqlDialect::TSql).searchStatement(c.request, &tsql));
        ASSERT_TRUE(QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).searchStatement(c.request, &sqlite));
        EXPECT_EQ(tsql.text,
            QStringLiteral("SELECT TOP 500 * FROM pelk_monitoring_log ") + c.where + " ORDER BY pml_dt DESC;");
        // SQLite compares the times as day numbers, not as their texts.
        QString sqliteWhere = QString::fromLatin1(c.where);
        sqliteWhere.replace(QStringLiteral("pml_dt >= ? AND pml_dt < ?"),
            QStringLiteral("julianday(pml_dt) >= julianday(?) AND julianday(pml_dt) < julianday(?)"));
        EXPECT_EQ(sqlite.text,
            QStringLiteral("SELECT * FROM pelk_monitoring_log ") + sqliteWhere
                + " ORDER BY pml_dt DESC LIMIT 500;");
        EXPECT_EQ(tsql.values, values);
        EXPECT_EQ(sqlite.values, values);
        EXPECT_EQ(tsql.text.count(QLatin1Char('?')), values.size());
        EXPECT_EQ(tsql.values.at(0).toDateTime().timeSpec(), Qt::LocalTime);
    }
}

TEST(TronvelSqlDialect, RefusesNamesAndOperatorsOutsideTheRules)
{
    struct Case
    {
        const char* what;
        QTronvelBrowseDatabaseReq request;
    };
    const Case cases[] = {
        { "space in a text filter", request(0, 1, { { "pml P1v", "x" } }) },
        { "quote in a decimal filter", request(0, 1, {}, { { "pml_P11d'", ">", 1 } }) },
        { "parenthesis", request(0, 1, { { "f(x)", "x" } }) },
        { "empty text filter name", request(0, 1, { { "", "x" } }) },
        { "empty decimal filter name", request(0, 1, {}, { { "", "=", 1 } }) },
        { "two-character operator", request(0, 1, {}, { { "pml_P11d", "<=", 1 } }) },
        { "empty operator", request(0, 1, {}, { { "pml_P11d", "", 1 } }) },
        { "non-ASCII letter", request(0, 1, { { QStringLiteral("pml_\u00e9"), "x" } }) },
        { "comment", request(0, 1, {}, { { "pml_P11d--", "=", 1 } }) },
        // A NUL would end the LIKE pattern where the driver hands it on; no control character passes.
        { "NUL in a text value", request(0, 1, { { "pml_P1v", QString::fromLatin1("ab\0%", 4) } }) },
        { "line feed in a text value", request(0, 1, { { "pml_P1v", "a\nb" } }) },
        { "delete character in a text value", request(0, 1, { { "pml_P1v", "a\x7f" } }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTronvelSqlDialect::Statement out;
        out.text = QStringLiteral("untouched");
        EXPECT_FALSE(QTronvelSqlDialect(QTronvelSqlDialect::TSql).searchStatement(c.request, &out));
        EXPECT_FALSE(QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).searchStatement(c.request, nullptr));
        EXPECT_EQ(out.text, QStringLiteral("untouched"));
    }
    EXPECT_TRUE(QTronvelSqlDialect().searchStatement(request(0, 1, { { "Ab_09", "x" } }), nullptr));
    EXPECT_TRUE(QTronvelSqlDialect().searchStatement(request(0, 1,
                                                         { { "pml_P1v",
                                                             QString::fromUtf8("\xc5\x81\xc3\xb3"
                                                                               "d\xc5\xba 50%") } }),
        nullptr));
}

TEST(TronvelDecimal, TextToUnitsExactly)
{
    struct Case
    {
        const char* text;
        qint64 units;
    };
    const Case cases[] = {
        { "1.5", 15000 },
        { "1.2345", 12345 },
        { "0", 0 },
        { "", 0 },
        { "   ", 0 },
        { "abc", 0 },
        { "1.5x", 0 },
        { "1,5", 0 },
        { "-", 0 },
        { ".", 0 },
        { "1e", 0 },
        { "nan", 0 },
        { "inf", 0 },
        { "0x10", 0 },
        { "0.00015", 2 }, // through a double 0.00015 x 10000 is 1.4999999999999998
        { "0.00005", 1 },
        { "-0.00005", 0 }, // halves towards plus infinity
        { "-0.00015", -1 },
        { "-0.000151", -2 },
        { "0.000149", 1 },
        { "0.0000499999", 0 },
        { "5.0e-05", 1 },
        { "1.5E+2", 1500000 },
        { "1e-300", 0 },
        { "1e300", 0 },
        { "-7", -70000 },
        { "+7.25", 72500 },
        { " 3.1 ", 31000 },
        { ".5", 5000 },
        { "5.", 50000 },
        { "000123.45670", 1234567 },
        { "922337203685477.5807", std::numeric_limits<qint64>::max() },
        { "922337203685477.5808", 0 }, // beyond 64 bits
        { "-922337203685477.5808", std::numeric_limits<qint64>::min() },
        { "-922337203685477.5809", 0 },
        { "99999999999999999999999", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qTronvelDecimalUnits(QLatin1String(c.text)), c.units) << '"' << c.text << '"';
}
