#include "config/qposbyteview.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <climits>

namespace {

// A shown view of a known size, whose colours tell the selection from the rest in any colour group.
struct Shown
{
    QPosByteView view;
    explicit Shown(const QString& text, QSize size = QSize(300, 200))
    {
        QPalette colours = view.palette();
        colours.setColor(QPalette::Base, Qt::white);
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Highlight, Qt::red);
        colours.setColor(QPalette::HighlightedText, Qt::yellow);
        view.setPalette(colours);
        QFont font(QStringLiteral("Lucida Console"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setStyleStrategy(QFont::PreferNoShaping);
        view.setFont(font);
        view.resize(size);
        view.setText(text);
        view.show();
        QApplication::processEvents();
    }
    // The colour at the centre of a position's cell in a picture of the whole widget.
    QColor at(const QImage& shot, int position) const
    {
        return shot.pixelColor(view.viewport()->mapTo(&view, view.cellRect(position).center()));
    }
    QImage shot() { return view.grab().toImage(); }
};

// n lines "L<n>" padded with blanks to 20 cells, each ended by a line feed.
QString numberedLines(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("L%1").arg(i).leftJustified(20, QLatin1Char(' ')) + QLatin1Char('\n');
    return text;
}

void drag(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

TEST(PosByteView, LinesAreIndexedAtLineFeeds)
{
    const struct
    {
        QString text;
        QList<int> starts;
        QList<int> lengths;
    } cases[] = {
        { QString(), { 0 }, { 0 } },
        { QStringLiteral("abc"), { 0 }, { 3 } },
        { QStringLiteral("abc\n"), { 0, 4 }, { 3, 0 } },
        { QStringLiteral("a\nbc\n\nd"), { 0, 2, 5, 6 }, { 1, 2, 0, 1 } },
        { QStringLiteral("\n"), { 0, 1 }, { 0, 0 } },
    };
    QPosByteView view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        view.setText(c.text);
        ASSERT_EQ(view.lineCount(), c.starts.size());
        for (int line = 0; line < view.lineCount(); ++line) {
            EXPECT_EQ(view.lineStart(line), c.starts[line]) << line;
            EXPECT_EQ(view.lineLength(line), c.lengths[line]) << line;
            // Every position of a line, its end (before the line feed) included, is on that line.
            for (int p = c.starts[line]; p <= c.starts[line] + c.lengths[line]; ++p)
                EXPECT_EQ(view.lineOf(p), line) << p;
        }
    }
    // One line keeps its line feeds as cells.
    view.setOneLine(true);
    view.setText(QStringLiteral("a\nb"));
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.lineLength(0), 3);
}

TEST(PosByteView, TheSelectionIsTwoClampedPositionsSetWithoutASignal)
{
    QPosByteView view;
    QSignalSpy changes(&view, &QPosByteView::selectionChanged);
    QSignalSpy texts(&view, &QPosByteView::textChanged);
    view.setText(QStringLiteral("ab\ncdef"));
    EXPECT_EQ(texts.count(), 1);
    const struct
    {
        int anchor;
        int position;
        int start;
        int end;
        QString selected;
    } cases[] = {
        { 1, 4, 1, 4, "b\nc" },
        { 4, 1, 1, 4, "b\nc" },
        { 3, 3, 3, 3, "" },
        { -5, 2, 0, 2, "ab" },
        { 5, 99, 5, 7, "ef" },
        { 99, 99, 7, 7, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        view.setSelection(c.anchor, c.position);
        EXPECT_EQ(view.selectionStart(), c.start);
        EXPECT_EQ(view.selectionEnd(), c.end);
        EXPECT_EQ(view.hasSelection(), c.start != c.end);
        EXPECT_EQ(view.selectedText(), c.selected);
    }
    view.setSelection(4, 1);
    EXPECT_EQ(view.anchor(), 4);
    EXPECT_EQ(view.position(), 1);
    EXPECT_EQ(changes.count(), 0) << "the program's selections are not the user's";
    view.setText(QStringLiteral("xyz"));
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.position(), 0);
    EXPECT_EQ(texts.count(), 2);
    view.setText(QString());
    view.setSelection(0, 5);
    EXPECT_FALSE(view.hasSelection()) << "nothing to select in an empty text";
}

TEST(PosByteView, ASelectionIsScrolledIntoSightAsLittleAsNeeded)
{
    Shown s(numberedLines(20000) + QString(2000, QLatin1Char('w')));
    QPosByteView& view = s.view;
    QScrollBar* rows = view.verticalScrollBar();
    const int lines = view.visibleLines();
    ASSERT_GT(lines, 2);
    EXPECT_EQ(rows->maximum(), 20001 - lines);
    const auto lineStart = [](int line) { return line * 21; };
    // Down to a far line: it becomes the last line in sight; up: the first.
    view.setSelection(lineStart(10000), lineStart(10000) + 3);
    EXPECT_EQ(view.firstVisibleLine(), 10000 - lines + 1);
    view.setSelection(lineStart(10000 - lines + 2), lineStart(10000 - lines + 2) + 1);
    EXPECT_EQ(view.firstVisibleLine(), 10000 - lines + 1) << "a line already in sight scrolls nothing";
    view.setSelection(lineStart(50), lineStart(50) + 1);
    EXPECT_EQ(view.firstVisibleLine(), 50);
    // A selection taller than the view shows its start.
    view.setSelection(lineStart(100), lineStart(100 + 3 * lines));
    EXPECT_EQ(view.firstVisibleLine(), 100);
    // Far right on the long last line, then back to its start.
    const int last = lineStart(20000);
    view.setSelection(last + 1500, last + 1505);
    EXPECT_EQ(view.firstVisibleLine(), rows->maximum());
    const QRect cell = view.cellRect(last + 1500);
    EXPECT_TRUE(view.viewport()->rect().contains(cell)) << cell.x() << "," << cell.y();
    EXPECT_TRUE(view.viewport()->rect().contains(view.cellRect(last + 1505)));
    view.setSelection(last, last + 1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    // The point at a cell's left half is that cell's position, at its right half the next one.
    view.setSelection(lineStart(7000), lineStart(7000));
    const QRect seven = view.cellRect(lineStart(7000) + 2);
    EXPECT_EQ(view.positionAt(seven.topLeft() + QPoint(1, 1)), lineStart(7000) + 2);
    EXPECT_EQ(view.positionAt(seven.topRight() + QPoint(0, 1)), lineStart(7000) + 3);
    EXPECT_EQ(view.positionAt(QPoint(view.viewport()->width() - 1, seven.center().y())), lineStart(7000) + 20)
        << "past a line's end is its end";
}

TEST(PosByteView, AHiddenViewScrollsToItsSelectionWhenShown)
{
    Shown s { QString() };
    QPosByteView& view = s.view;
    view.hide();
    view.setText(numberedLines(3000));
    view.setSelection(2000 * 21, 2000 * 21 + 4);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 3001 - view.visibleLines());
    EXPECT_EQ(view.firstVisibleLine(), 2000 - view.visibleLines() + 1);
    view.hide();
    view.setText(numberedLines(10));
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.firstVisibleLine(), 0) << "a new text starts at its start";
    EXPECT_EQ(view.verticalScrollBar()->maximum(), qMax(0, 11 - view.visibleLines()));
}

TEST(PosByteView, OnlyTheLinesInSightArePaintedWithTheSelectionHighlighted)
{
    Shown s(numberedLines(20000));
    QPosByteView& view = s.view;
    // Blanks of line 15000 selected, with its line feed.
    const int from = 15000 * 21 + 10;
    view.setSelection(from, from + 11);
    const QImage shot = s.shot();
    // The whole lines in sight and the parts of the two at the margins.
    EXPECT_GE(view.paintedLines(), view.visibleLines());
    EXPECT_LE(view.paintedLines(), view.visibleLines() + 2);
    for (int p = from; p < from + 11; ++p)
        EXPECT_EQ(s.at(shot, p), QColor(Qt::red)) << p;
    EXPECT_EQ(s.at(shot, from - 1), QColor(Qt::white));
    EXPECT_EQ(s.at(shot, from + 21), QColor(Qt::white)) << "the next line's blank below";
    // The text itself is drawn: the line's "L" is neither the ground nor the highlight.
    int inked = 0;
    const QRect letter = view.cellRect(15000 * 21);
    for (int y = letter.top(); y <= letter.bottom(); ++y)
        for (int x = letter.left(); x <= letter.right(); ++x)
            inked += shot.pixelColor(view.viewport()->mapTo(&view, QPoint(x, y))) != QColor(Qt::white);
    EXPECT_GT(inked, 3);
    view.setSelection(from, from);
    const QImage cleared = s.shot();
    EXPECT_EQ(s.at(cleared, from), QColor(Qt::white));
}

TEST(PosByteView, TheUserSelectsByDragShiftClickDoubleClickAndKeys)
{
    Shown s(QStringLiteral("SALE milk 1.50\nSALE bread 2.10\n"));
    QPosByteView& view = s.view;
    QWidget* port = view.viewport();
    QSignalSpy changes(&view, &QPosByteView::selectionChanged);
    const auto left = [&view](int p) { return view.cellRect(p).topLeft() + QPoint(1, 2); };
    drag(port, QEvent::MouseButtonPress, left(5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0) << "a press alone selects nothing";
    drag(port, QEvent::MouseMove, left(7), Qt::NoButton, Qt::LeftButton);
    drag(port, QEvent::MouseMove, left(20), Qt::NoButton, Qt::LeftButton);
    drag(port, QEvent::MouseButtonRelease, left(20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), QStringLiteral("milk 1.50\nSALE "));
    EXPECT_EQ(changes.count(), 2);
    drag(port, QEvent::MouseMove, left(2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.selectionEnd(), 20) << "moving without the button selects nothing";
    drag(port, QEvent::MouseButtonPress, left(26), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    drag(port, QEvent::MouseButtonRelease, left(26), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(view.anchor(), 5);
    EXPECT_EQ(view.position(), 26);
    drag(port, QEvent::MouseButtonDblClick, left(22), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.selectedText(), QStringLiteral("bread"));
    EXPECT_EQ(changes.count(), 4);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bread"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectionStart(), 0);
    EXPECT_EQ(view.selectionEnd(), view.length());
    EXPECT_EQ(changes.count(), 5);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.text());
    view.setSelection(3, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"))
        << "copying nothing copies nothing";
}

TEST(PosByteView, ADragBeyondTheViewScrollsWithIt)
{
    Shown s(numberedLines(500));
    QPosByteView& view = s.view;
    QWidget* port = view.viewport();
    drag(port, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton, Qt::LeftButton);
    drag(port, QEvent::MouseMove, QPoint(8, port->height() + 3 * view.lineHeight()), Qt::NoButton,
        Qt::LeftButton);
    drag(port, QEvent::MouseButtonRelease, QPoint(8, port->height()), Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(view.firstVisibleLine(), 0);
    const int last = view.lineOf(view.position());
    EXPECT_EQ(last, view.firstVisibleLine() + view.visibleLines() - 1) << "the dragged-to line is in sight";
    EXPECT_GT(last, view.visibleLines() - 1);
}

TEST(PosByteView, OneLineHasNoScrollBarsAndStartsAtItsStart)
{
    Shown s(QString(), QSize(200, 30));
    QPosByteView& view = s.view;
    view.setOneLine(true);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_LT(view.sizeHint().height(), 3 * view.lineHeight());
    EXPECT_EQ(view.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    view.setText(QString(500, QLatin1Char('x')));
    view.setSelection(490, 495);
    EXPECT_GT(view.horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cellRect(495)));
    view.setText(QString(400, QLatin1Char('y')));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.position(), 0);
    // Its one line is painted, inside the viewport.
    s.shot();
    EXPECT_EQ(view.paintedLines(), 1);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cellRect(0)));
}

TEST(PosByteView, AFontChangeResizesTheCells)
{
    Shown s(numberedLines(100));
    QPosByteView& view = s.view;
    const int cell = view.cellWidth();
    const int rows = view.verticalScrollBar()->maximum();
    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    view.setFont(larger);
    EXPECT_GT(view.cellWidth(), cell);
    EXPECT_EQ(view.cellWidth(), QFontMetrics(larger).horizontalAdvance(QStringLiteral("0123456789")) / 10);
    EXPECT_GT(view.verticalScrollBar()->maximum(), rows) << "fewer lines fit";
}

// A peer's capture buffer may be one line wider in pixels than an int holds: the scroll range
// stops at an int of pixels, and selecting, hit-testing and painting stay within it.
TEST(PosByteView, ALineWiderThanAnIntOfPixelsStopsTheScrollRangeThere)
{
    Shown s { QString() };
    QPosByteView& view = s.view;
    QFont wide = view.font();
    wide.setPixelSize(1200);
    view.setFont(wide);
    ASSERT_GT(view.cellWidth(), 400);
    const int length = int(qint64(INT_MAX) / view.cellWidth()) + 1000;
    view.setText(QString(length, QLatin1Char('a')));
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), INT_MAX);
    view.setSelection(length - 2, length);
    EXPECT_EQ(view.horizontalScrollBar()->value(), INT_MAX) << "as far as the bar reaches";
    const int far = view.positionAt(QPoint(view.viewport()->width() - 1, 5));
    EXPECT_GT(far, length - 1000 - view.viewport()->width() / view.cellWidth() - 2);
    EXPECT_LE(far, length);
    view.setSelection(0, 1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    view.setSelection(0, length);
    // The cell is taller than the view: its top left corner is in sight.
    const QPoint corner(QPosByteView::Margin + 2, QPosByteView::Margin + 2);
    EXPECT_EQ(s.shot().pixelColor(view.viewport()->mapTo(&view, corner)), QColor(Qt::red))
        << "the selection painted where it is in sight";
}
