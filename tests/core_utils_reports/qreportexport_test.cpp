// The exports of a generated report, read back with the real tools: pdfinfo and pdftotext for the
// PDF, openpyxl for the XLSX workbook and Python's csv module for the CSV file; the rich text that
// the view and the PDF show.
#include "qreportexport.h"

#include "qpdftableprinter.h"
#include "qreportdatatable.h"

#include "assertcapture.h"
#include "messagetestkit.h"
#include "requiretool.h"
#include "smallvolume.h"
#include "wholewrites.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextCodec>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>
#include <QtPrintSupport/QPrinter>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Two tables: labels with markup and quotes, a formula-like name, numbers and an empty value cell.
QGeneratedReport sample()
{
    QGeneratedReport report;
    report.setTitle("Weekly <b>\r\nTime range from: 2026-01-30 to: 2026-02-01");
    QReportDataTable first;
    first.setTitle("Front: Motion: Time");
    first.setHeaderCounts(1, 1);
    first.setValue(0, 0, QStringLiteral("DVR"));
    first.setValue(0, 1, QStringLiteral("07-08"));
    first.setValue(0, 2, QStringLiteral("08-09"));
    first.setValue(1, 0, QStringLiteral("Hall \"A\" <img src=\"file:///etc/passwd\">"));
    first.setValue(1, 1, 2.5);
    first.setValue(2, 0, QStringLiteral("=HYPERLINK(\"x\")"));
    first.setValue(2, 2, 7.0);
    report.addTable(first);
    QReportDataTable second;
    second.setTitle("");
    second.setHeaderCounts(1, 0);
    second.setValue(0, 0, QStringLiteral("Total"));
    second.setValue(1, 0, 1234567.0);
    report.addTable(second);
    return report;
}

QJsonValue pythonJson(const QString& script, const QString& path, const QStringList& more = {})
{
    const MessageTestKit::ToolResult run = MessageTestKit::runTool(
        QStringLiteral("/usr/bin/python3"), QStringList { QStringLiteral("-c"), script, path } + more);
    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.errors.constData();
    const QJsonDocument doc = QJsonDocument::fromJson(run.output);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

bool hasOpenpyxl()
{
    return MessageTestKit::runTool(QStringLiteral("/usr/bin/python3"), { "-c", "import openpyxl" }).exitCode
        == 0;
}

const char* const kCsvReader = "import csv, json, sys\n"
                               "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=sys.argv[2] "
                               "if len(sys.argv) > 2 else ','))\n"
                               "print(json.dumps(rows))\n";

} // namespace

TEST(ReportDocument, EscapedTextsHeadingsAndTheScaledBaseFont)
{
    QTextDocument document;
    ASSERT_TRUE(reportToDocument(document, sample(), 150));
    EXPECT_DOUBLE_EQ(document.defaultFont().pointSizeF(), 12.0);
    const QString plain = document.toPlainText();
    // Markup from outside stays text: no image is loaded, the title keeps its "<b>".
    EXPECT_TRUE(plain.contains("Weekly <b>")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("Hall \"A\" <img src=\"file:///etc/passwd\">"));
    EXPECT_FALSE(document.toHtml().contains("<img"));
    EXPECT_TRUE(plain.contains("Time range from: 2026-01-30 to: 2026-02-01"));
    // Both tables are there, the one without a title too; the header rows repeat on each page.
    QList<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (QTextTable* table = at.currentTable(); table && !tables.contains(table))
            tables << table;
    }
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->rows(), 3);
    EXPECT_EQ(tables[0]->columns(), 3);
    EXPECT_EQ(tables[0]->format().headerRowCount(), 1);
    EXPECT_EQ(tables[0]->format().cellPadding(), 5);
    EXPECT_EQ(tables[0]->cellAt(1, 0).format().fontWeight(), 63);
    EXPECT_NE(tables[0]->cellAt(1, 1).format().fontWeight(), 63);
    EXPECT_EQ(tables[0]->cellAt(0, 2).format().fontWeight(), 63);
    // Header cells are light: their text is black whatever the style's text colour.
    EXPECT_EQ(tables[0]->cellAt(1, 0).format().foreground().color(), QColor(Qt::black));
    EXPECT_EQ(tables[0]->cellAt(1, 0).format().background().color(), QColor(Qt::gray).lighter(150));
    EXPECT_EQ(htmlLines("a\r\nb\n\n<c>"), "a<br/>b<br/><br/>&lt;c&gt;");

    QTextDocument small;
    reportToDocument(small, sample(), 50);
    EXPECT_DOUBLE_EQ(small.defaultFont().pointSizeF(), 4.0);
    // No title: no heading; the empty table title adds no h3.
    QGeneratedReport bare;
    QReportDataTable t;
    t.setValue(0, 0, QStringLiteral("x"));
    bare.addTable(t);
    QTextDocument untitled;
    reportToDocument(untitled, bare, 100);
    EXPECT_FALSE(untitled.toHtml().contains("<h2")) << untitled.toHtml().toStdString();
    EXPECT_FALSE(untitled.toHtml().contains("<h3"));
    EXPECT_TRUE(untitled.toPlainText().contains("x"));
}

TEST(ReportExport, PdfHoldsTitleAndCellsInItsOrientation)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()
        || QStandardPaths::findExecutable("pdfinfo").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils not installed";
    QTemporaryDir dir;
    EXPECT_FALSE(exportReportToPdf(QString(), sample(), QPdfPrintOptions()));
    struct Case
    {
        int orientation;
        bool landscape;
    };
    for (const Case& c : { Case { 0, false }, Case { 1, true }, Case { 2, false } }) {
        SCOPED_TRACE(c.orientation);
        const QString path = dir.filePath(QStringLiteral("r%1.pdf").arg(c.orientation));
        QPdfPrintOptions options;
        options.orientation = c.orientation;
        ASSERT_TRUE(exportReportToPdf(path, sample(), options));
        const auto info = MessageTestKit::runTool("pdfinfo", { path });
        ASSERT_EQ(info.exitCode, 0) << info.errors.constData();
        // A4: 595 x 842 points.
        const QByteArray size = info.output.mid(info.output.indexOf("Page size:"));
        EXPECT_TRUE(size.startsWith(
            c.landscape ? "Page size:       842 x 595 pts (A4)" : "Page size:       595 x 842 pts (A4)"))
            << size.left(60).constData();
        const auto text = MessageTestKit::runTool("pdftotext", { "-layout", path, "-" });
        ASSERT_EQ(text.exitCode, 0);
        const QString plain = QString::fromUtf8(text.output);
        EXPECT_TRUE(plain.contains("Weekly <b>"));
        EXPECT_TRUE(plain.contains("Front: Motion: Time"));
        EXPECT_TRUE(plain.contains("1.23457e+06") || plain.contains("1,23457e+06"));
        EXPECT_TRUE(plain.contains("07-08"));
    }
    QPrinter printer;
    QPdfPrintOptions options;
    options.paperSize = 2; // Letter
    options.orientation = 1;
    options.applyTo(printer);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(11, 11, 11, 11));
    EXPECT_TRUE(options.pageLayout().isEquivalentTo(printer.pageLayout()))
        << "the PDF's page is the printer's";

    // A disk that takes no byte fails the export, and the old file stays.
    SmallVolume volume(dir.filePath("small"), "size=64k");
    if (!volume.mounted())
        return;
    const QString full = volume.filePath("r.pdf");
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_GT(volume.fill(), 0);
    EXPECT_FALSE(exportReportToPdf(full, sample(), options));
    QFile old(full);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

// The size judged before the layout is the laid-out report's, near enough to refuse on: within a
// page or a twentieth, over tables of a few rows and of many, in either orientation; a report past
// what one document can hold is refused with the reason and leaves the old file.
TEST(ReportExport, ThePdfsSizeIsJudgedBeforeItsLayout)
{
    const auto report = [](const QList<int>& rows) {
        QGeneratedReport r;
        r.setTitle("Sized");
        for (int t = 0; t < rows.size(); ++t) {
            QReportDataTable table;
            table.setTitle(QString("Table %1").arg(t));
            table.setHeaderCounts(1, 1);
            for (int c = 0; c < 8; ++c)
                table.setValue(0, c, QString("Head %1").arg(c));
            for (int row = 1; row <= rows[t]; ++row) {
                table.setValue(row, 0, QString("Row %1").arg(row));
                for (int c = 1; c < 8; ++c)
                    table.setValue(row, c, double(row * c));
            }
            r.addTable(table);
        }
        return r;
    };
    const struct {
        const char* name;
        QList<int> rows;
        int orientation;
    } cases[] = {
        { "one short table", { 30 }, 0 },
        { "2,000 rows", { 2000 }, 0 },
        { "three tables, landscape", { 10, 1500, 400 }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPdfPrintOptions options;
        options.orientation = c.orientation;
        const QGeneratedReport r = report(c.rows);
        int most = 0;
        const int estimate = estimateReportPages(r, options, &most);
        QPdfWriter writer(QDir::temp().filePath("unused.pdf"));
        writer.setPageLayout(options.pageLayout());
        QTextDocument whole;
        whole.documentLayout()->setPaintDevice(&writer);
        whole.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        reportToDocument(whole, r, options.scale);
        const int pages = whole.pageCount();
        EXPECT_LE(std::abs(estimate - pages), qMax(1, pages / 20)) << estimate << " for " << pages;
        EXPECT_GT(most, 600);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QString error;
    EXPECT_FALSE(exportReportToPdf(path, report({ 40000 }), QPdfPrintOptions(), &error));
    EXPECT_TRUE(error.startsWith("The report of ")) << error.toStdString();
    EXPECT_TRUE(error.contains("too long to be written as one document")) << error.toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST(ReportExport, XlsxRowsFromFiveAfterTheTitlesAndTextsNeverFormulas)
{
    if (!hasOpenpyxl())
        HUX_SKIP_WITHOUT_TOOL() << "python3-openpyxl not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    ASSERT_TRUE(exportReportToXlsx(QFile::encodeName(path), sample()));
    const QJsonValue cells
        = pythonJson(QStringLiteral("import json, sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "print(json.dumps([[[c.value, c.data_type] for c in row] for row in "
                                    "ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=3)]))\n"),
            path);
    const QJsonArray rows = cells.toArray();
    auto at = [&](int row, int column) { return rows.at(row - 1).toArray().at(column - 1).toArray(); };
    ASSERT_GE(rows.size(), 11);
    EXPECT_EQ(at(1, 1).at(0).toString(), "Weekly <b>");
    EXPECT_EQ(at(2, 1).at(0).toString(), "Time range from: 2026-01-30 to: 2026-02-01");
    EXPECT_TRUE(at(3, 1).at(0).isNull());
    EXPECT_EQ(at(4, 1).at(0).toString(), "Front: Motion: Time");
    EXPECT_EQ(at(5, 1).at(0).toString(), "DVR");
    EXPECT_EQ(at(5, 2).at(0).toString(), "07-08");
    EXPECT_EQ(at(6, 1).at(0).toString(), "Hall \"A\" <img src=\"file:///etc/passwd\">");
    EXPECT_EQ(at(6, 2).at(0).toDouble(), 2.5);
    // An empty value cell is the number 0.
    EXPECT_EQ(at(6, 3).at(0).toDouble(), 0.0);
    EXPECT_EQ(at(6, 3).at(1).toString(), "n");
    // A text that looks like a formula is a string cell.
    EXPECT_EQ(at(7, 1).at(0).toString(), "=HYPERLINK(\"x\")");
    EXPECT_EQ(at(7, 1).at(1).toString(), "s");
    EXPECT_EQ(at(7, 3).at(0).toDouble(), 7.0);
    // One empty row, then the second table's (empty) title row and its rows.
    EXPECT_TRUE(at(8, 1).at(0).isNull());
    EXPECT_EQ(at(10, 1).at(0).toString(), "Total");
    EXPECT_EQ(at(11, 1).at(0).toDouble(), 1234567.0);
    // A cell the writer refuses (XLSX has no NaN) is logged and the export goes on.
    {
        QGeneratedReport odd = sample();
        QReportDataTable nan;
        nan.setHeaderCounts(0, 0);
        nan.setValue(0, 0, std::numeric_limits<double>::quiet_NaN());
        nan.setValue(0, 1, 1.0);
        odd.addTable(nan);
        QAssertCapture asserts;
        EXPECT_TRUE(exportReportToXlsx(QFile::encodeName(dir.filePath("nan.xlsx")), odd));
        EXPECT_TRUE(
            asserts.contains("Q_VERIFY(writer.writeValue(xlsxRow, col+1, table.value(row, col).toDouble()))"))
            << asserts.texts().join("\n").toStdString();
        EXPECT_EQ(asserts.texts().size(), 1);
    }
    // A workbook that cannot be written fails the export.
    EXPECT_FALSE(exportReportToXlsx(QFile::encodeName(dir.filePath("missing/r.xlsx")), sample()));
}

TEST(ReportExport, CsvQuotesCellsGuardsFormulasAndFollowsTheDecimalPoint)
{
    if (qEnvironmentVariableIsSet("REPORT_CSV_CHILD")) {
        // The child run under a decimal-comma locale: only writes.
        ASSERT_TRUE(exportReportToCsv(qEnvironmentVariable("REPORT_CSV_CHILD"), sample()));
        return;
    }
    QTemporaryDir dir;
    EXPECT_FALSE(exportReportToCsv(dir.filePath("missing/r.csv"), sample()));
    const QString path = dir.filePath("r.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(exportReportToCsv(path, sample()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("xxxx"));
    EXPECT_TRUE(text.startsWith("\"Weekly <b>\"\r\n\"Time range from: 2026-01-30 to: "
                                "2026-02-01\"\r\n\r\n\"Front: Motion: Time\"\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("\"Hall \"\"A\"\" <img src=\"\"file:///etc/passwd\"\">\",\"2.5\",\"\"\r\n"))
        << text.constData();
    const QJsonArray rows = pythonJson(kCsvReader, path).toArray();
    ASSERT_GE(rows.size(), 9);
    EXPECT_EQ(rows.at(4).toArray(), (QJsonArray { "DVR", "07-08", "08-09" }));
    EXPECT_EQ(
        rows.at(5).toArray(), (QJsonArray { "Hall \"A\" <img src=\"file:///etc/passwd\">", "2.5", "" }));
    EXPECT_EQ(rows.at(6).toArray(), (QJsonArray { "'=HYPERLINK(\"x\")", "", "7" }));

    // The same report where the decimal point is ",".
    const QString comma = dir.filePath("comma.csv");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "de_DE.UTF-8");
    env.insert("REPORT_CSV_CHILD", comma);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=ReportExport.CsvQuotesCellsGuardsFormulasAndFollowsTheDecimalPoint" });
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().constData();
    const QJsonArray german = pythonJson(kCsvReader, comma, { ";" }).toArray();
    ASSERT_EQ(german.size(), 11);
    EXPECT_EQ(
        german.at(5).toArray(), (QJsonArray { "Hall \"A\" <img src=\"file:///etc/passwd\">", "2,5", "" }));
    EXPECT_EQ(german.at(6).toArray(), (QJsonArray { "'=HYPERLINK(\"x\")", "", "7" }));
    // The untitled table: an empty line, an empty title line, then its rows.
    EXPECT_EQ(german.at(9).toArray(), (QJsonArray { "Total" }));
    EXPECT_EQ(german.at(10).toArray(), (QJsonArray { "1,23457e+06" }));
}

// The report's CSV is the GUI's one CSV writer's: UTF-8 whatever the locale's codec, and on a full
// disk a failure with the reason, the old file as it was and no temporary left.
TEST(ReportExport, CsvIsUtf8AndAFullDiskFailsWithTheReason)
{
    QTemporaryDir dir;
    QGeneratedReport report = sample();
    report.setTitle(QStringLiteral("Łódź"));
    QTextCodec* locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-2"));
    const bool written = exportReportToCsv(dir.filePath("utf8.csv"), report);
    QTextCodec::setCodecForLocale(locale);
    ASSERT_TRUE(written);
    QFile utf8(dir.filePath("utf8.csv"));
    ASSERT_TRUE(utf8.open(QIODevice::ReadOnly));
    EXPECT_TRUE(utf8.readAll().startsWith("\"\xc5\x81\xc3\xb3\x64\xc5\xba\"\r\n"));

    SmallVolume volume(dir.filePath("small"), "size=64k");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    const QString path = volume.filePath("r.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_GT(volume.fill(), 0);
    QString error;
    EXPECT_FALSE(exportReportToCsv(path, report, &error));
    EXPECT_EQ(error, "Unable to write file: " + path + "!\n" + QString::fromLocal8Bit(strerror(ENOSPC)));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
}

// The XLSX export among the program's writers: the library writes the workbook by a name, and a
// kill while it zips the parts leaves no temporary beside the old file; a full disk and a read-only
// folder are said with the system's reason, and a workbook written whole reads back row by row.
TEST(ReportExport, XlsxIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int Rows = 4000;
    QGeneratedReport report;
    report.setTitle(QStringLiteral("Plates"));
    QReportDataTable table;
    table.setHeaderCounts(1, 1);
    table.setValue(0, 0, QStringLiteral("Lane"));
    table.setValue(0, 1, QStringLiteral("Count"));
    for (int row = 1; row <= Rows; ++row) {
        table.setValue(row, 0, QStringLiteral("lane %1").arg(row * 7919 % 100003));
        table.setValue(row, 1, double(row) * 1.0001);
    }
    report.addTable(table);
    WholeWriteCheck check;
    check.root = dir.path();
    check.name = QStringLiteral("r.xlsx");
    check.write = [&](const QString& path) {
        QString error;
        return exportReportToXlsx(QFile::encodeName(path), report, &error) ? QString() : error;
    };
    if (hasOpenpyxl())
        check.check = [&](const QString& path) {
            const QJsonValue last = pythonJson(QStringLiteral("import json, sys, openpyxl\n"
                                                              "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                              "print(json.dumps([ws.max_row, ws.cell(ws.max_row, 1).value]))\n"),
                path);
            EXPECT_EQ(last.toArray().at(0).toInt(), Rows + 4);
            EXPECT_EQ(last.toArray().at(1).toString(), QStringLiteral("lane %1").arg(Rows * 7919 % 100003));
        };
    expectWrittenWholeOrNotAtAll(check);
}
