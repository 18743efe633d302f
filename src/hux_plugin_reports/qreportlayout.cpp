#include "qreportlayout.h"

#include "qreportexport.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal CellPadding = 5;

qreal textWidth(const QFontMetricsF& metrics, const QString& text)
{
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

QReportLayout::QReportLayout(QObject* parent)
    : QObject(parent)
{
}

QReportLayout::~QReportLayout() = default;

void QReportLayout::start(QTextDocument* document, const QGeneratedReport& report, int scale)
{
    stop();
    if (!document)
        return;
    m_document = document;
    m_report = report;
    m_table = m_row = 0;
    m_rowsDone = 0;
    m_width = 0;
    // A report's layout is never undone: an undo stack would hold every part again.
    document->setUndoRedoEnabled(false);
    document->clear();
    QFont font = document->defaultFont();
    font.setPointSizeF(scale * 8.0 / 100.0);
    document->setDefaultFont(font);
    QTextCursor cursor(document);
    m_header = reportHeaderFormat(cursor.charFormat());
    if (!report.title().isEmpty())
        cursor.insertHtml(QStringLiteral("<p><h2>") + htmlLines(report.title()) + QStringLiteral("</h2></p>"));
    if (step())
        m_timer = startTimer(0);
}

void QReportLayout::stop()
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    m_document.clear();
    m_report = QGeneratedReport();
}

void QReportLayout::finish()
{
    while (step()) { }
}

void QReportLayout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer) {
        QObject::timerEvent(event);
        return;
    }
    step();
}

void QReportLayout::beginTable(const QReportDataTable& table)
{
    // The widths of the first part's texts: measured once, so that every part of the table gets
    // the same columns.
    const QFontMetricsF plain(m_document->defaultFont());
    QFont bold = m_document->defaultFont();
    bold.setWeight(63);
    const QFontMetricsF heading(bold);
    const int rows = std::min(table.rowCount(), PartRows);
    m_columns = QVector<qreal>(table.columnCount(), 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < table.columnCount(); ++column) {
            const bool isHeader = row < table.headerRowCount() || column < table.headerColumnCount();
            const qreal w = textWidth(isHeader ? heading : plain, table.asString(row, column));
            m_columns[column] = std::max(m_columns[column], w);
        }
    qreal total = 0;
    for (qreal& w : m_columns) {
        // The text, its padding both sides and the borders, and a little room for the rounding.
        w = std::ceil(w + 2 * CellPadding + 4);
        total += w;
    }
    m_width = std::max(m_width, int(std::ceil(total + 2 * m_document->documentMargin() + 8)));
}

bool QReportLayout::step()
{
    if (!m_document)
        return false;
    while (m_table < m_report.tableCount()) {
        const QReportDataTable& table = m_report.tableAt(m_table);
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        if (m_row == 0 && !table.title().isEmpty())
            cursor.insertHtml(QStringLiteral("<br><br><h3>") + htmlLines(table.title()) + QStringLiteral("<br></h3>"));
        if (table.rowCount() <= 0 || table.columnCount() <= 0) {
            cursor.endEditBlock();
            ++m_table;
            continue;
        }
        if (m_row == 0)
            beginTable(table);
        const int count = std::min(PartRows, table.rowCount() - m_row);
        QTextTableFormat format = reportTableFormat(m_row == 0 ? table.headerRowCount() : 0);
        QVector<QTextLength> widths;
        for (qreal w : m_columns)
            widths.append(QTextLength(QTextLength::FixedLength, w));
        format.setColumnWidthConstraints(widths);
        format.setMargin(0);
        fillReportRows(cursor.insertTable(count, table.columnCount(), format), table, m_row, count, m_header);
        m_row += count;
        m_rowsDone += count;
        const bool more = m_row < table.rowCount();
        if (more) {
            // The block between two parts of one table as low as it goes: the parts read as one.
            cursor.movePosition(QTextCursor::End);
            QTextBlockFormat gap;
            gap.setLineHeight(1, QTextBlockFormat::FixedHeight);
            gap.setTopMargin(0);
            gap.setBottomMargin(0);
            cursor.setBlockFormat(gap);
            QTextCharFormat tiny;
            tiny.setFontPointSize(1);
            cursor.setBlockCharFormat(tiny);
        } else {
            ++m_table;
            m_row = 0;
        }
        cursor.endEditBlock();
        emit partLaidOut();
        if (m_table < m_report.tableCount())
            return true;
        break;
    }
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    m_document.clear();
    m_report = QGeneratedReport();
    emit finished();
    return false;
}
