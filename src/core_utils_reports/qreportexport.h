#pragma once

// A generated report as rich text (the report view's display and the PDF), CSV and XLSX. Every
// text of the report is escaped before it enters the rich text: names come from servers.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextTableFormat>

#include <atomic>

class QGeneratedReport;
class QReportDataTable;
class QTextTable;
class QTextDocument;
struct QPdfPrintOptions;

// Base font scale × 8 / 100 points; the report title as a heading, each table under its own; with
// a row limit, each table's first rows only.
bool reportToDocument(QTextDocument& document, const QGeneratedReport& report, int scale, int rowLimit = -1);
// The text escaped, its lines joined with "<br/>".
QString htmlLines(const QString& text);
// Padding 5, spacing 0, black border, the header rows repeated on every page.
QTextTableFormat reportTableFormat(int headerRows);
// The header cells' format over the base: bold, dark on light grey.
QTextCharFormat reportHeaderFormat(const QTextCharFormat& base);
// The table's rows first .. first + count - 1 into the text table's rows 0 .. count - 1, the header
// rows and columns in the header format.
void fillReportRows(QTextTable* inserted, const QReportDataTable& table, int first, int count, const QTextCharFormat& header);

// The report's size is judged before it is laid out (from its first rows): one too long to be
// written as one document is refused at once. False, with the reason in *error, when the file
// could not be written; a set dropped flag stops it at its next page. Runs on any thread.
bool exportReportToPdf(const QString& fileName, const QGeneratedReport& report,
    const QPdfPrintOptions& options, QString* error = nullptr, const std::atomic<bool>* dropped = nullptr);
// How many pages the report would take, from a layout of each table's first rows; *mostPages: how
// many pages of that size can be written as one document.
int estimateReportPages(
    const QGeneratedReport& report, const QPdfPrintOptions& options, int* mostPages = nullptr);
// Through the GUI's one CSV writer (QHuxUtils::CsvFile): each line of the title, then per table an
// empty record, its title and its rows. False, with the text for the user in *error, when the file
// could not be written; the old file is then untouched.
bool exportReportToCsv(const QString& fileName, const QGeneratedReport& report, QString* error = nullptr);
// The file name in the local 8-bit encoding; false, with the reason in *error where there is one,
// when the workbook could not be written whole (the old file then stays).
bool exportReportToXlsx(const QByteArray& fileName, const QGeneratedReport& report, QString* error = nullptr);
