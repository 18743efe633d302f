#include "qreportexport.h"

#include "qassert.h"
#include "qhuxutils.h"
#include "qpdftableprinter.h"
#include "qreportdatatable.h"
#include "sheetcraft.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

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

QTextTableFormat reportTableFormat(int headerRows)
{
    QTextTableFormat format;
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    format.setHeaderRowCount(headerRows);
    return format;
}

bool reportToDocument(QTextDocument& document, const QGeneratedReport& report, int scale)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    document.clear();
    QFont font = document.defaultFont();
    font.setPointSizeF(scale * 8.0 / 100.0);
    document.setDefaultFont(font);

    QTextCharFormat header = cursor.charFormat();
    header.setFontWeight(63);
    header.setBackground(QBrush(QColor(Qt::gray).lighter(150), Qt::SolidPattern));
    // Dark text on the light header cells also under a dark style, whose default text is light.
    header.setForeground(QBrush(Qt::black));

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
        QTextTable* inserted = cursor.insertTable(
            table.rowCount(), table.columnCount(), reportTableFormat(table.headerRowCount()));
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < table.columnCount(); ++column) {
                QTextTableCell cell = inserted->cellAt(row, column);
                const bool isHeader = row < table.headerRowCount() || column < table.headerColumnCount();
                if (isHeader)
                    cell.setFormat(header);
                QTextCursor at = cell.firstCursorPosition();
                at.insertText(table.asString(row, column), isHeader ? header : at.charFormat());
            }
        }
    }
    cursor.endEditBlock();
    return true;
}

bool exportReportToPdf(
    const QString& fileName, const QGeneratedReport& report, const QPdfPrintOptions& options)
{
    if (fileName.isEmpty())
        return false;
    QTextDocument document;
    reportToDocument(document, report, options.scale);
    return QPdfTablePrinter::writePdf(&document, fileName, options.pageLayout());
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

bool exportReportToXlsx(const QByteArray& fileName, const QGeneratedReport& report)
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
