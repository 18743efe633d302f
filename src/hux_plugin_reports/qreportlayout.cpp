#include "qreportlayout.h"

#include "qreportexport.h"

#include <QtCore/QThread>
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

QReportLayout::~QReportLayout()
{
    // A view closed while its rows are measured: the thread ends at its next part, unwaited.
    if (m_measureStop)
        m_measureStop->store(true);
}

QVector<QVector<qreal>> QReportLayout::measure(
    const QGeneratedReport& report, const QFont& plainFont, const QFont& headingFont, const std::atomic<bool>* stop)
{
    const QFontMetricsF plain(plainFont);
    const QFontMetricsF heading(headingFont);
    QVector<QVector<qreal>> widths;
    for (int t = 0; t < report.tableCount(); ++t) {
        const QReportDataTable& table = report.tableAt(t);
        QVector<qreal> columns(std::max(0, table.columnCount()), 0);
        for (int row = 0; row < table.rowCount(); ++row) {
            // Asked between parts: a layout stopped or started again needs these no more.
            if (stop && row % PartRows == 0 && stop->load())
                return {};
            for (int column = 0; column < table.columnCount(); ++column) {
                const bool isHeader = row < table.headerRowCount() || column < table.headerColumnCount();
                columns[column]
                    = std::max(columns[column], textWidth(isHeader ? heading : plain, table.asString(row, column)));
            }
        }
        widths.append(columns);
    }
    return widths;
}

QVector<qreal> QReportLayout::cellWidths(const QVector<qreal>& texts)
{
    QVector<qreal> cells = texts;
    for (qreal& w : cells)
        w = std::ceil(w + 2 * CellPadding + 4);
    return cells;
}

QVector<QTextLength> QReportLayout::constraints(const QVector<qreal>& columns)
{
    QVector<QTextLength> widths;
    for (qreal w : columns)
        widths.append(QTextLength(QTextLength::FixedLength, w));
    return widths;
}

void QReportLayout::widen(const QVector<qreal>& columns)
{
    qreal total = 0;
    for (qreal w : columns)
        total += w;
    m_width = std::max(m_width, int(std::ceil(total + 2 * m_document->documentMargin() + 8)));
}

void QReportLayout::useWidths(const QVector<QVector<qreal>>& widths)
{
    if (!m_document || widths.size() != m_report.tableCount())
        return;
    m_measured.clear();
    for (const QVector<qreal>& texts : widths)
        m_measured.append(cellWidths(texts));
    m_allWidths = true;
    m_widened = 0;
    if (m_table < m_report.tableCount() && m_row > 0)
        m_columns = m_measured.at(m_table);
    for (const QVector<qreal>& columns : m_measured)
        widen(columns);
    emit partLaidOut();
}

bool QReportLayout::widenPart()
{
    while (m_widened < m_parts.size()) {
        const QPair<int, QPointer<QTextTable>> part = m_parts.at(m_widened++);
        if (!part.second || part.first >= m_measured.size())
            continue;
        QTextTableFormat format = part.second->format();
        format.setColumnWidthConstraints(constraints(m_measured.at(part.first)));
        part.second->setFormat(format);
        return true;
    }
    return false;
}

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
    m_parts.clear();
    m_widened = 0;
    m_allWidths = false;
    m_measured.clear();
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
    if (!step()) {
        // One part at most: its widths are every row's.
        m_allWidths = true;
        done();
        return;
    }
    {
        // Every row's widths on a thread of their own, a part at a time; a layout stopped or started
        // again meanwhile drops them.
        const int run = ++m_measureRun;
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        m_measureStop = stopped;
        auto widths = std::make_shared<QVector<QVector<qreal>>>();
        QFont bold = font;
        bold.setWeight(63);
        QThread* thread = QThread::create([report, font, bold, stopped, widths] {
            *widths = measure(report, font, bold, stopped.get());
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connect(thread, &QThread::finished, this, [this, run, widths] {
            if (run != m_measureRun || !m_document || m_allWidths)
                return;
            useWidths(*widths);
            if (!m_timer)
                m_timer = startTimer(0);
        });
        thread->start();
    }
    m_timer = startTimer(0);
}

void QReportLayout::stop()
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    if (m_measureStop)
        m_measureStop->store(true);
    m_measureStop.reset();
    ++m_measureRun;
    m_document.clear();
    m_report = QGeneratedReport();
    m_parts.clear();
}

void QReportLayout::finish()
{
    if (!m_document)
        return;
    if (!m_allWidths) {
        QFont bold = m_document->defaultFont();
        bold.setWeight(63);
        useWidths(measure(m_report, m_document->defaultFont(), bold));
    }
    while (widenPart()) { }
    while (step()) { }
    while (widenPart()) { }
    done();
}

void QReportLayout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer) {
        QObject::timerEvent(event);
        return;
    }
    // The parts laid out before every row's widths came get them first, one a turn.
    if (m_allWidths && widenPart())
        return;
    if (m_table < m_report.tableCount()) {
        step();
        return;
    }
    // Laid out whole: the widths of every row are still to come, or given to every part.
    if (m_allWidths)
        done();
    else {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void QReportLayout::done()
{
    stop();
    emit finished();
}

void QReportLayout::beginTable(const QReportDataTable& table)
{
    if (m_allWidths && m_table < m_measured.size()) {
        m_columns = m_measured.at(m_table);
        widen(m_columns);
        return;
    }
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
    m_columns = cellWidths(m_columns);
    widen(m_columns);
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
        format.setColumnWidthConstraints(constraints(m_columns));
        format.setMargin(0);
        QTextTable* part = cursor.insertTable(count, table.columnCount(), format);
        fillReportRows(part, table, m_row, count, m_header);
        if (!m_allWidths)
            m_parts.append(qMakePair(m_table, QPointer<QTextTable>(part)));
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
    return false;
}
