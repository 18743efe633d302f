#include "config/qposbyteview.h"
#include "dialogs/qmodalloops.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <climits>

namespace {

// Floor division, for points above or left of the text.
int cellsFrom(int pixels, int cell) { return pixels >= 0 ? pixels / cell : -((cell - 1 - pixels) / cell); }

// Pixels along a line, counted in 64 bits: a peer's capture buffer can hold one line longer than a
// scroll bar's int reaches at a cell's width.
int clampedPixels(qint64 pixels) { return int(qBound<qint64>(INT_MIN, pixels, INT_MAX)); }

} // namespace

QPosByteView::QPosByteView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    updateMetrics();
}

void QPosByteView::setText(const QString& text)
{
    m_text = text;
    m_anchor = m_position = 0;
    m_dragging = false;
    index();
    m_revealPending = false;
    // A hidden view's scroll bars are set when it is shown: its size is not yet its own, and a pane
    // that is not on screen sets a description for every click.
    m_barsPending = !isVisible();
    if (!m_barsPending) {
        resetScrollBars();
        viewport()->update();
    }
    emit textChanged();
}

void QPosByteView::resetScrollBars()
{
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void QPosByteView::setOneLine(bool oneLine)
{
    m_oneLine = oneLine;
    const Qt::ScrollBarPolicy policy = oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    setSizePolicy(QSizePolicy::Expanding, oneLine ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    index();
    updateScrollBars();
    updateGeometry();
    viewport()->update();
}

void QPosByteView::index()
{
    // A single line keeps its line feeds as cells of its own.
    m_starts.resize(1);
    const QChar* data = m_text.constData();
    const int n = m_text.size();
    if (!m_oneLine)
        for (int i = 0; i < n; ++i)
            if (data[i] == QLatin1Char('\n'))
                m_starts.append(i + 1);
    m_longest = 0;
    for (int line = 0; line < m_starts.size(); ++line)
        m_longest = qMax(m_longest, lineLength(line));
}

int QPosByteView::lineLength(int line) const
{
    const int end = line + 1 < m_starts.size() ? m_starts.at(line + 1) - 1 : m_text.size();
    return end - m_starts.at(line);
}

int QPosByteView::lineOf(int position) const
{
    return int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), position) - m_starts.cbegin()) - 1;
}

void QPosByteView::updateMetrics()
{
    const QFontMetrics metrics(font());
    // Every byte is one cell: the font is fixed-pitch and unshaped, so a line's run is as wide as
    // its cells.
    m_cell = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    m_lineHeight = qMax(1, metrics.lineSpacing());
    m_ascent = metrics.ascent();
    updateScrollBars();
    updateGeometry();
    viewport()->update();
}

int QPosByteView::top() const { return m_oneLine ? (viewport()->height() - m_lineHeight) / 2 : Margin; }

int QPosByteView::visibleLines() const
{
    return m_oneLine ? 1 : qMax(1, (viewport()->height() - 2 * Margin) / m_lineHeight);
}

int QPosByteView::firstVisibleLine() const { return m_oneLine ? 0 : verticalScrollBar()->value(); }

void QPosByteView::updateScrollBars()
{
    const int lines = visibleLines();
    verticalScrollBar()->setRange(0, m_oneLine ? 0 : qMax(0, lineCount() - lines));
    verticalScrollBar()->setPageStep(lines);
    verticalScrollBar()->setSingleStep(1);
    // One cell more than the longest line, for the cursor and a selected line feed at its end.
    const qint64 width = qint64(m_longest + 1) * m_cell + 2 * Margin;
    horizontalScrollBar()->setRange(0, clampedPixels(qMax<qint64>(0, width - viewport()->width())));
    horizontalScrollBar()->setPageStep(qMax(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(m_cell);
}

void QPosByteView::setSelection(int anchor, int position)
{
    m_anchor = qBound(0, anchor, m_text.size());
    m_position = qBound(0, position, m_text.size());
    m_revealPending = !isVisible();
    if (!m_revealPending) {
        reveal(selectionStart(), selectionEnd());
        viewport()->update();
    }
}

void QPosByteView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_barsPending) {
        m_barsPending = false;
        resetScrollBars();
    }
    if (m_revealPending) {
        m_revealPending = false;
        reveal(selectionStart(), selectionEnd());
    }
}

void QPosByteView::select(int anchor, int position)
{
    const int oldStart = selectionStart();
    const int oldEnd = selectionEnd();
    m_anchor = qBound(0, anchor, m_text.size());
    m_position = qBound(0, position, m_text.size());
    viewport()->update();
    // Moving an empty selection selects nothing new.
    if ((oldStart != selectionStart() || oldEnd != selectionEnd()) && (oldStart != oldEnd || hasSelection()))
        emit selectionChanged();
}

void QPosByteView::reveal(int from, int to)
{
    const int fromLine = lineOf(from);
    const int toLine = lineOf(to);
    if (!m_oneLine) {
        QScrollBar* bar = verticalScrollBar();
        const int first = bar->value();
        const int lines = visibleLines();
        if (fromLine < first)
            bar->setValue(fromLine);
        else if (toLine >= first + lines)
            bar->setValue(qMin(fromLine, toLine - lines + 1));
    }
    QScrollBar* bar = horizontalScrollBar();
    const int left = bar->value();
    const int width = viewport()->width();
    const qint64 fromX = Margin + qint64(from - m_starts.at(fromLine)) * m_cell;
    const qint64 toX = Margin + qint64(to - m_starts.at(toLine) + 1) * m_cell;
    if (fromX - Margin < left)
        bar->setValue(clampedPixels(fromX - Margin));
    else if (toX + Margin > qint64(left) + width)
        bar->setValue(clampedPixels(qMin(fromX - Margin, toX + Margin - width)));
}

QRect QPosByteView::cellRect(int position) const
{
    const int line = lineOf(qBound(0, position, m_text.size()));
    const int x = clampedPixels(Margin + qint64(position - m_starts.at(line)) * m_cell - horizontalScrollBar()->value());
    const int y = top() + (line - firstVisibleLine()) * m_lineHeight;
    return QRect(x, y, m_cell, m_lineHeight);
}

int QPosByteView::positionAt(const QPoint& point) const
{
    const int line
        = qBound(0, firstVisibleLine() + cellsFrom(point.y() - top(), m_lineHeight), lineCount() - 1);
    // The nearer edge of the cell under the point.
    const int column = cellsFrom(
        clampedPixels(qint64(point.x()) + horizontalScrollBar()->value() - Margin + m_cell / 2), m_cell);
    return m_starts.at(line) + qBound(0, column, lineLength(line));
}

void QPosByteView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const int y0 = top();
    const int first = firstVisibleLine();
    // Down to the line whose top is the viewport's last row of pixels.
    const int last = qMin(lineCount() - 1, first + cellsFrom(viewport()->height() - 1 - y0, m_lineHeight));
    const int left = horizontalScrollBar()->value();
    const int firstColumn = qMax(0, cellsFrom(left - Margin, m_cell));
    const int endColumn = qMax(0, cellsFrom(left + viewport()->width() - Margin, m_cell) + 1);
    const int selStart = selectionStart();
    const int selEnd = selectionEnd();
    const int x0 = Margin - left;
    m_painted = 0;
    for (int line = first; line <= last; ++line) {
        const int start = m_starts.at(line);
        const int length = lineLength(line);
        const int y = y0 + (line - first) * m_lineHeight;
        // A selection over the line's end takes the line feed's cell too.
        const int breakCell = line + 1 < lineCount() ? 1 : 0;
        const int from = qBound(0, selStart - start, length + breakCell);
        const int to = qBound(0, selEnd - start, length + breakCell);
        // Filled over the visible columns only: a long line's far cells lie past an int of pixels.
        const int fillFrom = qMax(from, firstColumn);
        const int fillTo = qMin(to, endColumn + 1);
        if (fillFrom < fillTo)
            painter.fillRect(QRect(x0 + fillFrom * m_cell, y, (fillTo - fillFrom) * m_cell, m_lineHeight),
                colours.brush(QPalette::Highlight));
        // The visible run, in up to three pieces by the selection's colours.
        const int a = qMin(length, firstColumn);
        const int b = qMin(length, endColumn);
        const int cuts[] = { a, qBound(a, from, b), qBound(a, to, b), b };
        for (int piece = 0; piece < 3; ++piece) {
            if (cuts[piece] >= cuts[piece + 1])
                continue;
            QString run = m_text.mid(start + cuts[piece], cuts[piece + 1] - cuts[piece]);
            if (m_oneLine)
                run.replace(QLatin1Char('\n'), QLatin1Char(' '));
            painter.setPen(colours.color(piece == 1 ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(x0 + cuts[piece] * m_cell, y + m_ascent, run);
        }
        ++m_painted;
    }
}

void QPosByteView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void QPosByteView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMetrics();
}

void QPosByteView::scrollContentsBy(int, int) { viewport()->update(); }

void QPosByteView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void QPosByteView::selectAll() { select(0, m_text.size()); }

void QPosByteView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void QPosByteView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int at = positionAt(event->pos());
    m_dragging = true;
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
}

void QPosByteView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    const int at = positionAt(event->pos());
    select(m_anchor, at);
    reveal(at, at);
}

void QPosByteView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void QPosByteView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click selects the run of non-blank cells under it, a receipt's word or amount.
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const int at = positionAt(event->pos());
    const int line = lineOf(at);
    const int lineBegin = m_starts.at(line);
    const int lineEnd = lineBegin + lineLength(line);
    int from = qMin(at, lineEnd);
    if (from == lineEnd && from > lineBegin)
        --from;
    int to = from;
    const auto blank = [this](int i) { return m_text.at(i).isSpace(); };
    while (from > lineBegin && !blank(from - 1))
        --from;
    while (to < lineEnd && !blank(to))
        ++to;
    m_dragging = false;
    select(from, to);
}

void QPosByteView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, &QPosByteView::copy)->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, &QPosByteView::selectAll)->setEnabled(!m_text.isEmpty());
    QModalLoops::execMenu(&menu, event->globalPos());
}

QSize QPosByteView::sizeHint() const
{
    if (!m_oneLine)
        return QAbstractScrollArea::sizeHint();
    // As tall as a line edit of the same font.
    const int frame = 2 * frameWidth();
    return QSize(17 * m_cell + 2 * Margin + frame, m_lineHeight + 4 + frame);
}

QSize QPosByteView::minimumSizeHint() const
{
    if (!m_oneLine)
        return QAbstractScrollArea::minimumSizeHint();
    return QSize(2 * Margin + 2 * frameWidth() + m_cell, sizeHint().height());
}
