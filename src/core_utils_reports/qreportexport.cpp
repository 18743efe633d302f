#include "qreportexport.h"

#include "files/qwholefile.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "qpdftableprinter.h"
#include "qreportdatatable.h"
#include "sheetcraft.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <cmath>

namespace {

QStringList lines(const QString& text) { return text.split(QRegularExpression(QStringLiteral("\r?\n"))); }

} // namespace

QString htmlLines(const QString& text)
{
    QStringList parts = lines(text);
    for (QString& part : parts)
        part = part.toHtmlEscaped();
    return parts.join(QStringLiteral("<br/>"));
}

QTextCharFormat reportHeaderFormat(const QTextCharFormat& base)
{
    QTextCharFormat header = base;
    header.setFontWeight(63);
    header.setBackground(QBrush(QColor(Qt::gray).lighter(150), Qt::SolidPattern));
    // Dark text on the light header cells also under a dark style, whose default text is light.
    header.setForeground(QBrush(Qt::black));
    return header;
}

void fillReportRows(QTextTable* inserted, const QReportDataTable& table, int first, int count, const QTextCharFormat& header)
{
    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        for (int column = 0; column < table.columnCount(); ++column) {
            QTextTableCell cell = inserted->cellAt(r, column);
            const bool isHeader = row < table.headerRowCount() || column < table.headerColumnCount();
            if (isHeader)
                cell.setFormat(header);
            QTextCursor at = cell.firstCursorPosition();
            at.insertText(table.asString(row, column), isHeader ? header : at.charFormat());
        }
    }
}

QTextTableFormat reportTableFormat(int headerRows)
{
    QTextTableFormat format;
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    format.setHeaderRowCount(headerRows);
    return format;
}

bool reportToDocument(QTextDocument& document, const QGeneratedReport& report, int scale, int rowLimit)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    document.clear();
    QFont font = document.defaultFont();
    font.setPointSizeF(scale * 8.0 / 100.0);
    document.setDefaultFont(font);

    const QTextCharFormat header = reportHeaderFormat(cursor.charFormat());

    if (!report.title().isEmpty())
        cursor.insertHtml(
            QStringLiteral("<p><h2>") + htmlLines(report.title()) + QStringLiteral("</h2></p>"));
    for (int t = 0; t < report.tableCount(); ++t) {
        const QReportDataTable& table = report.tableAt(t);
        cursor.movePosition(QTextCursor::End);
        if (!table.title().isEmpty())
            cursor.insertHtml(
                QStringLiteral("<br><br><h3>") + htmlLines(table.title()) + QStringLiteral("<br></h3>"));
        if (table.rowCount() <= 0 || table.columnCount() <= 0)
            continue;
        const int rows = rowLimit < 0 ? table.rowCount() : qMin(table.rowCount(), rowLimit);
        QTextTable* inserted
            = cursor.insertTable(rows, table.columnCount(), reportTableFormat(table.headerRowCount()));
        fillReportRows(inserted, table, 0, rows, header);
    }
    cursor.endEditBlock();
    return true;
}

int estimateReportPages(const QGeneratedReport& report, const QPdfPrintOptions& options, int* mostPages)
{
    // Two samples of each table's first rows: what a row adds, and what the headings take.
    constexpr int SampleRows = 50;
    qint64 rows = 0;
    qint64 sampled[2] = { 0, 0 };
    for (int t = 0; t < report.tableCount(); ++t) {
        const int count = qMax(0, report.tableAt(t).rowCount());
        rows += count;
        sampled[0] += qMin(count, SampleRows / 2);
        sampled[1] += qMin(count, SampleRows);
    }
    // Laid out on a writer of the report's page, which writes nothing until painted on.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter writer(&nowhere);
    writer.setPageLayout(options.pageLayout());
    const QSizeF page = writer.pageLayout().paintRectPixels(writer.resolution()).size();
    if (mostPages)
        *mostPages = int(QPdfTablePrinter::MaxPaintedHeight / page.height());
    double height[2] = { 0, 0 };
    for (int i = 0; i < 2; ++i) {
        QTextDocument sample;
        sample.documentLayout()->setPaintDevice(&writer);
        sample.setPageSize(page);
        reportToDocument(sample, report, options.scale, i == 0 ? SampleRows / 2 : SampleRows);
        height[i] = sample.documentLayout()->documentSize().height();
    }
    const qint64 added = sampled[1] - sampled[0];
    const double perRow = added > 0 ? (height[1] - height[0]) / double(added) : 0;
    const double whole = height[1] + perRow * double(rows - sampled[1]);
    return int(qMin<double>(std::ceil(whole / page.height()), 1e9));
}

bool exportReportToPdf(const QString& fileName, const QGeneratedReport& report,
    const QPdfPrintOptions& options, QString* error, const std::atomic<bool>* dropped)
{
    if (fileName.isEmpty())
        return false;
    // Judged before the whole report is laid out: the layout of a report too long to be painted
    // whole took half a minute before it was refused.
    int most = 0;
    const int pages = estimateReportPages(report, options, &most);
    if (pages > most) {
        qWarning("%s",
            qPrintable(QStringLiteral("PDF export: a report of about %1 pages is refused before its "
                                      "layout, more than can be painted whole")
                           .arg(pages)));
        if (error)
            *error = QPdfTablePrinter::tooLongText(pages, most);
        return false;
    }
    QTextDocument document;
    reportToDocument(document, report, options.scale);
    return QPdfTablePrinter::writePdf(&document, fileName, options.pageLayout(), dropped, error);
}

bool exportReportToCsv(const QString& fileName, const QGeneratedReport& report, QString* error)
{
    QHuxUtils::CsvFile csv(fileName);
    if (csv.open()) {
        QHuxUtils::CsvWriter& out = csv.writer();
        for (const QString& line : lines(report.title()))
            out.writeRecord({ line });
        for (int t = 0; t < report.tableCount(); ++t) {
            const QReportDataTable& table = report.tableAt(t);
            out.writeRecord({});
            out.writeRecord(table.title().isEmpty() ? QStringList() : QStringList { table.title() });
            QStringList cells;
            for (int row = 0; row < table.rowCount(); ++row) {
                cells.clear();
                for (int column = 0; column < table.columnCount(); ++column)
                    cells << table.asString(row, column);
                out.writeRecord(cells);
            }
        }
    }
    if (csv.commit())
        return true;
    if (error)
        *error = csv.errorText();
    return false;
}

static bool writeXlsx(const QByteArray& fileName, const QGeneratedReport& report);

bool exportReportToXlsx(const QByteArray& fileName, const QGeneratedReport& report, QString* error)
{
    // The workbook is written by name: under a temporary one beside the target, which takes the
    // target's name only when the workbook closed whole.
    return QWholeFile::saveByName(QFile::decodeName(fileName),
        [&report](const QByteArray& temporary) { return writeXlsx(temporary, report); }, error);
}

static bool writeXlsx(const QByteArray& fileName, const QGeneratedReport& report)
{
    // The checks' texts are the log's: keep them as written.
    // clang-format off
    Sheetcraft writer;
    writer.newWorkbook(fileName.constData());
    int xlsxRow = 1;
    for (const QString& line : lines(report.title()))
        Q_VERIFY(writer.writeTitle(xlsxRow++, 1, line.toUtf8()));
    for (int t = 0; t < report.tableCount(); ++t) {
        const QReportDataTable& table = report.tableAt(t);
        ++xlsxRow;
        Q_VERIFY(writer.writeTitle(xlsxRow++, 1, table.title().toUtf8()));
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int col = 0; col < table.columnCount(); ++col) {
                if (row < table.headerRowCount()) {
                    Q_VERIFY(writer.writeHeader(xlsxRow, col+1, table.asString(row, col).toUtf8()));
                } else if (col < table.headerColumnCount()) {
                    Q_VERIFY(writer.setColumnWidth(col+1, 3.0));
                    Q_VERIFY(writer.writeHeader(xlsxRow, col+1, table.asString(row, col).toUtf8()));
                } else {
                    Q_VERIFY(writer.writeValue(xlsxRow, col+1, table.value(row, col).toDouble()));
                }
            }
            ++xlsxRow;
        }
    }
    // clang-format on
    return writer.closeWorkbook();
}
