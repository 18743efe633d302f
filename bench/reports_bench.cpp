// Report generation, XLSX and PDF export next to their anchors in the same run:
// - 3 tables x 100000 cells arranged into report tables with totals from canned answers, next to
//   SQLite (in memory) grouping the same cells by row key and bucket (target: at most 2x);
// - the XLSX export of that report through the Sheetcraft layer, next to libxlsxwriter writing the
//   same cells directly (at most 1.2x);
// - the PDF export of a 2000-cell report, next to QTextDocument::print of the same HTML (at most
//   1.2x; the whole report would take the document minutes on either side).

#include "qpdftableprinter.h"
#include "qreportdatatable.h"
#include "qreportdefinition.h"
#include "qreportexport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <sqlite3.h>
#include <xlsxwriter.h>

namespace {

constexpr int Tables = 3;
constexpr int Cells = 100000;
// 1000 rows (recorder, source) x 100 buckets per table.
constexpr int Recorders = 100;
constexpr int Sources = 10;
constexpr int Buckets = 100;

QList<QReportCell> canned(int table)
{
    QList<QReportCell> cells;
    cells.reserve(Cells);
    for (int i = 0; i < Cells; ++i) {
        QReportCell c;
        c.dvr_id = QStringLiteral("dvr%1").arg(i / (Sources * Buckets) % Recorders);
        c.source = i / Buckets % Sources;
        c.name_id = -1;
        c.date = QString::number(i % Buckets);
        c.value = (i * 7919 + table) % 100000;
        cells << c;
    }
    return cells;
}

QReportTableInfo info()
{
    QReportTableInfo i;
    i.title = QStringLiteral("Bench");
    i.sourceDescription = QStringLiteral("Camera");
    i.divisor = 10;
    for (int d = 0; d < Recorders; ++d)
        i.dvrNames.insert(QStringLiteral("dvr%1").arg(d), QStringLiteral("Recorder %1").arg(d));
    return i;
}

QReportQueryReq query()
{
    QReportQueryReq req;
    req.groupByDvr = true;
    req.groupBySource = true;
    req.groupByTime = true;
    req.scale = QStringLiteral("day");
    return req;
}

const QList<QReportCell>& answers(int table)
{
    static const QList<QReportCell> all[Tables] = { canned(0), canned(1), canned(2) };
    return all[table];
}

QGeneratedReport generate(int tables)
{
    QGeneratedReport report;
    report.setTitle(QStringLiteral("Bench report\r\nTime range from: 2026-01-01 to: 2026-02-01"));
    const QReportTableInfo i = info();
    for (int t = 0; t < tables; ++t) {
        QReportDataTable table(answers(t), query(), i);
        QReportTable::addTotals(table);
        report.addTable(table);
    }
    return report;
}

void BM_GenerateReport(benchmark::State& state)
{
    answers(0);
    for (auto _ : state) {
        QGeneratedReport report = generate(Tables);
        benchmark::DoNotOptimize(report.tableCount());
    }
    state.SetItemsProcessed(state.iterations() * Tables * Cells);
}
BENCHMARK(BM_GenerateReport)->Unit(benchmark::kMillisecond);

// The anchor: the same cells into an in-memory table, then one GROUP BY per table of the row key
// and bucket with the row's total, read back row by row.
void BM_SqliteGroupBy(benchmark::State& state)
{
    answers(0);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
            "CREATE TABLE cells(t INTEGER, dvr TEXT, source INTEGER, bucket TEXT, value INTEGER)", nullptr,
            nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cells VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        for (int t = 0; t < Tables; ++t) {
            for (const QReportCell& c : answers(t)) {
                const QByteArray dvr = c.dvr_id.toUtf8();
                const QByteArray bucket = c.date.toUtf8();
                sqlite3_bind_int(insert, 1, t);
                sqlite3_bind_text(insert, 2, dvr.constData(), dvr.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, c.source);
                sqlite3_bind_text(insert, 4, bucket.constData(), bucket.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 5, c.value);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
            "SELECT t, dvr, source, bucket, SUM(value) / 10.0 FROM cells GROUP BY t, dvr, source, bucket", -1,
            &select, nullptr);
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            sum += sqlite3_column_double(select, 4);
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Tables * Cells);
}
BENCHMARK(BM_SqliteGroupBy)->Unit(benchmark::kMillisecond);

const QGeneratedReport& report()
{
    static const QGeneratedReport r = generate(Tables);
    return r;
}

void BM_XlsxExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("r.xlsx")));
    report();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportReportToXlsx(path, report()));
}
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond);

// The anchor: libxlsxwriter with the same rows, titles, cells and column widths.
void BM_XlsxDirect(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("d.xlsx")));
    report();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        int row = 0;
        for (const QString& line : report().title().split(QStringLiteral("\r\n")))
            worksheet_write_string(sheet, lxw_row_t(row++), 0, line.toUtf8().constData(), bold);
        for (int t = 0; t < report().tableCount(); ++t) {
            const QReportDataTable& table = report().tableAt(t);
            ++row;
            worksheet_write_string(sheet, lxw_row_t(row++), 0, table.title().toUtf8().constData(), bold);
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.columnCount(); ++c) {
                    if (r < table.headerRowCount() || c < table.headerColumnCount()) {
                        if (c < table.headerColumnCount() && r >= table.headerRowCount())
                            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 3.0, nullptr);
                        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c),
                            table.asString(r, c).toUtf8().constData(), bold);
                    } else {
                        worksheet_write_number(
                            sheet, lxw_row_t(row), lxw_col_t(c), table.value(r, c).toDouble(), nullptr);
                    }
                }
                ++row;
            }
        }
        benchmark::DoNotOptimize(workbook_close(book));
    }
}
BENCHMARK(BM_XlsxDirect)->Unit(benchmark::kMillisecond);

// A small report for the PDF: 100 rows of 20 cells.
const QGeneratedReport& small()
{
    static const QGeneratedReport r = [] {
        QGeneratedReport out;
        out.setTitle(QStringLiteral("Bench report"));
        QReportDataTable table;
        table.setTitle(QStringLiteral("Table"));
        table.setHeaderCounts(1, 1);
        for (int r = 0; r <= 100; ++r)
            for (int c = 0; c < 20; ++c)
                table.setValue(r, c,
                    r == 0 || c == 0 ? QVariant(QStringLiteral("L%1.%2").arg(r).arg(c))
                                     : QVariant(double(r * c)));
        out.addTable(table);
        return out;
    }();
    return r;
}

void BM_PdfExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(exportReportToPdf(path, small(), QPdfPrintOptions()));
}
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond);

// The anchor: the same report as HTML, printed by Qt's document alone.
void BM_QTextDocumentPrint(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.pdf"));
    const QReportDataTable& table = small().tableAt(0);
    QString html
        = QStringLiteral("<h2>Bench report</h2><h3>Table</h3><table border=1 cellpadding=5 cellspacing=0>");
    for (int r = 0; r < table.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < table.columnCount(); ++c)
            html += QStringLiteral("<td>") + table.asString(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(path);
        QPdfPrintOptions().applyTo(printer);
        document.documentLayout()->setPaintDevice(&printer);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        document.setPageSize(QSizeF(page.width(), page.height()));
        document.print(&printer);
    }
}
BENCHMARK(BM_QTextDocumentPrint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
