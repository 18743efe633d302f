// Report tables: rows and bucket columns from a reply, labels and divisors, totals, sorting, the
// days of a range and the stored blob of a generated report.
#include "qreportdatatable.h"
#include "qreportdefinition.h"

#include "assertcapture.h"
#include "messagetestkit.h"
#include "reportstestkit.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

using namespace ReportsTestKit;

namespace {

QReportTableInfo infoOf(int divisor = 0)
{
    QReportTableInfo info;
    info.divisor = divisor;
    info.title = "T";
    info.nameDescription = "Zone";
    info.sourceDescription = "Camera";
    info.names = { { 1, "Door" } };
    info.dvrNames = { { "d1", "Front" } };
    return info;
}

QReportQueryReq query(bool dvr, bool source, bool name, const QString& scale = "hour", bool byTime = true)
{
    QReportQueryReq req;
    req.groupByDvr = dvr;
    req.groupBySource = source;
    req.groupByName = name;
    req.scale = scale;
    req.groupByTime = byTime;
    return req;
}

QStringList row(const QReportDataTable& table, int r)
{
    QStringList out;
    for (int c = 0; c < table.columnCount(); ++c)
        out << table.asString(r, c);
    return out;
}

// Runs the body with TZ set, and puts the zone back.
template <class F> void inZone(const char* zone, F body)
{
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    body();
    if (previous.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

} // namespace

TEST(ReportDataTable, RowsByRecorderSourceAndNameColumnsByBucket)
{
    QLocale::setDefault(QLocale::c());
    const QList<QReportCell> cells = {
        cell("d1", 0, 1, "7", 10), cell("d1", 0, 1, "8", 20), cell("d1", 1, 1, "7", 30),
        cell("d9", -1, 4, "8", 40), cell("d1", 0, 1, "7", 11), // later wins
    };
    const QReportDataTable table(cells, query(true, true, true), infoOf());
    EXPECT_EQ(table.title(), "T");
    EXPECT_EQ(table.headerColumnCount(), 3);
    EXPECT_EQ(table.headerRowCount(), 1);
    ASSERT_EQ(table.rowCount(), 4);
    ASSERT_EQ(table.columnCount(), 5);
    EXPECT_EQ(row(table, 0), (QStringList { "DVR", "Camera", "Zone", "07-08", "08-09" }));
    EXPECT_EQ(row(table, 1), (QStringList { "Front", "Camera 1", "Door", "11", "20" }));
    EXPECT_EQ(row(table, 2), (QStringList { "Front", "Camera 2", "Door", "30", "" }));
    // An unknown recorder keeps its id; source -1 leaves the label empty; an unknown name gets the caption.
    EXPECT_EQ(row(table, 3), (QStringList { "d9", "", "Zone 4", "", "40" }));

    // Grouped by recorder only, an empty reply: the header row with the totals alone.
    QReportDataTable empty({}, query(true, false, false), infoOf());
    QReportTable::addTotals(empty);
    EXPECT_EQ(empty.rowCount(), 1);
    EXPECT_EQ(row(empty, 0), (QStringList { "DVR", "Total", "Minimum", "Maximum", "Average" }));
}

TEST(ReportDataTable, DivisorsTotalsAndNumbersAsShown)
{
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        int divisor;
        qint64 value;
        QVariant shown;
    };
    for (const Case& c : { Case { 0, 120, 120.0 }, Case { -5, 120, 120.0 }, Case { 60, 120, 2.0 },
             Case { 10, 25, 2.5 }, Case { 1, 2500000, 2500000.0 } }) {
        SCOPED_TRACE(c.divisor);
        const QReportDataTable table(
            { cell("d1", -1, -1, "1", c.value) }, query(true, false, false), infoOf(c.divisor));
        EXPECT_EQ(table.value(1, 1), c.shown);
    }
    QReportDataTable table({ cell("a", -1, -1, "1", 4), cell("a", -1, -1, "2", 1), cell("a", -1, -1, "3", 7),
                               cell("b", -1, -1, "3", 5) },
        query(true, false, false), infoOf());
    QReportTable::addTotals(table);
    EXPECT_EQ(row(table, 0),
        (QStringList { "DVR", "01-02", "02-03", "03-04", "Total", "Minimum", "Maximum", "Average" }));
    EXPECT_EQ(row(table, 1), (QStringList { "a", "4", "1", "7", "12", "1", "7", "4" }));
    EXPECT_EQ(row(table, 2), (QStringList { "b", "", "", "5", "5", "5", "5", "5" }));

    // Shortest form with six digits, in the system locale's C-like form.
    QReportDataTable numbers;
    numbers.setValue(0, 0, 1234567.0);
    numbers.setValue(0, 1, 2.5);
    numbers.setValue(0, 2, QStringLiteral("<b>x</b>"));
    if (QLocale::system().decimalPoint() == QLatin1Char('.')) {
        EXPECT_EQ(numbers.asString(0, 0), "1.23457e+06");
        EXPECT_EQ(numbers.asString(0, 1), "2.5");
    }
    EXPECT_EQ(numbers.asString(0, 2), "<b>x</b>");
    EXPECT_EQ(numbers.asString(5, 5), QString());

    // Negative coordinates are refused and logged.
    QAssertCapture asserts;
    numbers.setValue(-1, 0, 1.0);
    numbers.setValue(0, -3, 1.0);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(row >= 0 && col >= 0)"));
    EXPECT_EQ(numbers.rowCount(), 1);
    EXPECT_EQ(numbers.columnCount(), 3);
}

TEST(ReportDataTable, BucketAndDateLabels)
{
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        const char* date;
        const char* scale;
        bool grouped;
        const char* label;
    };
    const Case cases[] = {
        { "0", "minute", true, "00:00" },
        { "5", "minute", true, "01:15" },
        { "95", "minute", true, "23:45" },
        { "0", "hour", true, "00-01" },
        { "7", "hour", true, "07-08" },
        { "23", "hour", true, "23-24" },
        { "1", "weekday", true, "Monday" },
        { "7", "weekday", true, "Sunday" },
        { "1", "month", true, "January" },
        { "7", "day", true, "7" },
        { "7", "fortnight", true, "7" },
        { "2026:1:31:15:45", "minute", false, "2026.01.31 15:45" },
        { "2026:1:31:15:45", "hour", false, "2026.01.31 15:00" },
        { "2026:1:31:0:0", "day", false, "2026.01.31 Sat" },
        { "2026:1:31:0:0", "weekday", false, "2026.01.31 Sat" },
        { "2026:1:1:0:0", "month", false, "Jan 2026.01" },
        { "2026:1:31:0:0", "fortnight", false, "2026:1:31:0:0" },
        // Not five numbers: shown as it came.
        { "2026:1:31", "day", false, "2026:1:31" },
        { "a:b:c:d:e", "day", false, "a:b:c:d:e" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date + std::string(" ") + c.scale);
        EXPECT_EQ(QReportDataTable::columnLabel(c.date, c.scale, c.grouped), c.label);
    }
}

TEST(ReportDataTable, SortingByShownNumbersKeepsTiesAndEmptyRowsLast)
{
    QReportDataTable table({ cell("r1", -1, -1, "1", 5), cell("r2", -1, -1, "2", 1),
                               cell("r3", -1, -1, "1", 5), cell("r4", -1, -1, "1", 2) },
        query(true, false, false), infoOf());
    // Column 1 holds 5, nothing, 5, 2.
    table.sortByColumn(1);
    QStringList order;
    for (int r = 1; r < table.rowCount(); ++r)
        order << table.asString(r, 0);
    EXPECT_EQ(order, (QStringList { "r4", "r1", "r3", "r2" }));
    EXPECT_EQ(table.asString(0, 0), "DVR");
    // Outside the table nothing moves.
    const QByteArray before = [&] {
        QGeneratedReport r;
        r.addTable(table);
        return r.toByteArray();
    }();
    for (int column : { -1, 99 }) {
        table.sortByColumn(column);
        QGeneratedReport r;
        r.addTable(table);
        EXPECT_EQ(r.toByteArray(), before);
    }
}

TEST(ReportDate, TheDayOfMidnightOrTheNextDay)
{
    inZone("Europe/Warsaw", [] {
        struct Case
        {
            QDateTime at;
            int expected;
        };
        const Case cases[] = {
            { QDateTime(QDate(2026, 1, 31), QTime(15, 0), Qt::LocalTime), 20260201 },
            { QDateTime(QDate(2026, 1, 31), QTime(0, 0), Qt::LocalTime), 20260131 },
            { QDateTime(QDate(2026, 1, 31), QTime(0, 0, 0, 1), Qt::LocalTime), 20260201 },
            { QDateTime(QDate(2026, 12, 31), QTime(23, 59), Qt::LocalTime), 20270101 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.at.toString(Qt::ISODateWithMs).toStdString());
            const QReportDate d = reportDate(c.at.toMSecsSinceEpoch());
            EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, c.expected);
        }
        // Midnight in Warsaw is 23:00 UTC of the day before.
        const QReportDate d
            = reportDate(QDateTime(QDate(2026, 1, 30), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch());
        EXPECT_EQ(d.day, 31);
    });
}

TEST(GeneratedReport, BlobKeepsFourDecimalsAndWhatADamagedOneHolds)
{
    QReportDataTable first;
    first.setTitle("first");
    first.setHeaderCounts(1, 1);
    first.setValue(0, 0, QStringLiteral("DVR"));
    first.setValue(1, 1, 1.23456);
    first.setValue(1, 2, -1.23456);
    first.setValue(2, 0, QStringLiteral("<img src=x>"));
    QReportDataTable second;
    second.setTitle("second");
    second.setValue(1, 2, 3.0);
    QGeneratedReport report;
    report.setTitle("Title\r\nrange");
    report.addTable(first);
    report.addTable(second);
    const QByteArray blob = report.toByteArray();
    // Title, count, and per table 4 counts, its title, the cell count and 16 bytes + text per cell.
    EXPECT_EQ(
        blob.size(), (4 + 2 * 12) + 4 + (16 + 4 + 10 + 4 + 9 * 16 + 6 + 22) + (16 + 4 + 12 + 4 + 6 * 16));

    QGeneratedReport back;
    ASSERT_TRUE(back.fromByteArray(blob));
    EXPECT_EQ(back.title(), "Title\r\nrange");
    ASSERT_EQ(back.tableCount(), 2);
    const QReportDataTable& t = back.tableAt(0);
    EXPECT_EQ(t.title(), "first");
    EXPECT_EQ(t.headerRowCount(), 1);
    EXPECT_EQ(t.headerColumnCount(), 1);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_DOUBLE_EQ(t.value(1, 1).toDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(t.value(1, 2).toDouble(), -1.2345);
    EXPECT_EQ(t.value(2, 0).toString(), "<img src=x>");
    EXPECT_FALSE(t.value(0, 1).isValid());
    EXPECT_EQ(back.tableAt(1).value(1, 2).toDouble(), 3.0);

    // The second table declares 2 x 3 cells but holds 5: only the first is restored, and false.
    QByteArray damaged = blob;
    const int secondStart = (4 + 2 * 12) + 4 + (16 + 4 + 10 + 4 + 9 * 16 + 6 + 22);
    QByteArray head = damaged.left(secondStart);
    MessageTestKit::LeBytes five(head);
    five.i32(2).i32(3).i32(0).i32(0).str("second").i32(5);
    for (int i = 0; i < 5; ++i)
        five.i32(1).i64(10000).str("");
    QGeneratedReport partial;
    EXPECT_FALSE(partial.fromByteArray(five.bytes()));
    EXPECT_EQ(partial.tableCount(), 1);
    EXPECT_EQ(partial.title(), "Title\r\nrange");

    // A blob cut inside the second table's counts keeps the first and is no error; cut inside its
    // cells, the declared cells no longer fit in what is left, as in a damaged record.
    QGeneratedReport cut;
    EXPECT_TRUE(cut.fromByteArray(blob.left(secondStart + 10)));
    EXPECT_EQ(cut.tableCount(), 1);
    EXPECT_FALSE(cut.fromByteArray(blob.left(blob.size() - 3)));
    EXPECT_EQ(cut.tableCount(), 1);
    // An unreadable title leaves the report empty.
    QGeneratedReport none;
    none.setTitle("old");
    EXPECT_TRUE(none.fromByteArray(QByteArray("\x05", 1)));
    EXPECT_TRUE(none.title().isEmpty());
    EXPECT_EQ(none.tableCount(), 0);

    // A grid of no cells keeps neither rows nor columns, however many the blob names.
    {
        MessageTestKit::LeBytes bytes;
        bytes.str("t").i32(1).i32(2000000000).i32(0).i32(0).i32(1).str("x").i32(0);
        QGeneratedReport r;
        ASSERT_TRUE(r.fromByteArray(bytes.bytes()));
        ASSERT_EQ(r.tableCount(), 1);
        EXPECT_EQ(r.tableAt(0).rowCount(), 0);
        EXPECT_EQ(r.tableAt(0).columnCount(), 0);
    }
    // Counts from the blob are checked before anything is allocated.
    struct Case
    {
        const char* what;
        int rows, columns, headerColumns, cells;
    };
    for (const Case& c :
        { Case { "negative counts", -1, -1, 0, 1 }, Case { "huge grid", 100000, 100000, 0, 1410065408 },
            Case { "cells beyond the bytes", 1000, 1000, 0, 1000000 },
            Case { "negative header", 1, 1, -2, 1 } }) {
        SCOPED_TRACE(c.what);
        MessageTestKit::LeBytes bytes;
        bytes.str("t").i32(1).i32(c.rows).i32(c.columns).i32(c.headerColumns).i32(0).str("x").i32(c.cells);
        bytes.i32(1).i64(1).str("");
        QGeneratedReport r;
        EXPECT_FALSE(r.fromByteArray(bytes.bytes()));
        EXPECT_EQ(r.tableCount(), 0);
        EXPECT_EQ(r.title(), "t");
    }
}
