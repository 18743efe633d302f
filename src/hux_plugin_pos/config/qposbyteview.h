#pragma once

#include <QtCore/QVector>
#include <QtWidgets/QAbstractScrollArea>

// A read-only view of a sample's printable bytes: one fixed-pitch cell a character, a line feed
// breaks the line, nothing wraps. A plain-text view lays out every line of a large sample when it is
// set and each line a selection touches; here the lines are indexed once per text and only the
// lines on screen are laid out, when painted, so that selecting and scrolling are arithmetic.
// The selection is two character positions (anchor, position); setSelection is the program's and
// emits nothing, while the user's drags, keys and menu emit selectionChanged().
// With setOneLine the view is a single unbroken line without scroll bars, in the place of a
// read-only line edit.
class QPosByteView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Space around the text, in pixels, as a plain-text view's document keeps.
    static constexpr int Margin = 4;

    explicit QPosByteView(QWidget* parent = nullptr);

    // Drops the selection and scrolls back to the start.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    int length() const { return m_text.size(); }

    void setOneLine(bool oneLine);
    bool isOneLine() const { return m_oneLine; }

    // Line n spans [lineStart(n), lineStart(n) + lineLength(n)); its line feed, if any, follows.
    int lineCount() const { return m_starts.size(); }
    int lineStart(int line) const { return m_starts.at(line); }
    int lineLength(int line) const;
    // The line that holds a position (0 to length()).
    int lineOf(int position) const;

    int anchor() const { return m_anchor; }
    int position() const { return m_position; }
    int selectionStart() const { return qMin(m_anchor, m_position); }
    int selectionEnd() const { return qMax(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
    QString selectedText() const { return m_text.mid(selectionStart(), selectionEnd() - selectionStart()); }
    // Positions are clamped to the text; the selection is scrolled into sight (by a hidden view
    // when it is shown).
    void setSelection(int anchor, int position);

    int firstVisibleLine() const;
    // Whole lines the viewport holds.
    int visibleLines() const;
    // The cell of a position in viewport coordinates, and the position nearest a viewport point.
    QRect cellRect(int position) const;
    int positionAt(const QPoint& point) const;
    int cellWidth() const { return m_cell; }
    int lineHeight() const { return m_lineHeight; }
    // How many lines the last paint laid out.
    int paintedLines() const { return m_painted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void copy();
    void selectAll();

signals:
    void selectionChanged();
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void index();
    void updateMetrics();
    void updateScrollBars();
    // The ranges set again and both bars at the start.
    void resetScrollBars();
    // The user's selection: emitted when what is selected changes.
    void select(int anchor, int position);
    // Scrolls as little as brings positions from and to into sight, from first when both do not fit.
    void reveal(int from, int to);
    int top() const;

    QString m_text;
    QVector<int> m_starts { 0 };
    int m_longest = 0;
    int m_anchor = 0;
    int m_position = 0;
    int m_cell = 1;
    int m_lineHeight = 1;
    int m_ascent = 0;
    int m_painted = 0;
    bool m_oneLine = false;
    bool m_dragging = false;
    bool m_barsPending = false;
    bool m_revealPending = false;
};
