// The manager list's rows keep their state sizes per text and lay the list out again only when a row's
// height or minimum changes: what the user sees must be what a row made afresh with the last text shows.
#include "qserverinfoview.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

const QString kLong = QStringLiteral("Unable to connect: the recorder refused the login of this workstation, "
                                     "check the account on the recorder");

// The list as the view lays it out: rows one below the other, the rest of the height below them.
class RowList
{
public:
    RowList(int width, const QStringList& states)
    {
        auto* layout = new QVBoxLayout(&contents);
        layout->setSpacing(6);
        layout->setContentsMargins(11, 11, 11, 11);
        for (const QString& state : states) {
            auto* row = new QServerInfoView(&contents);
            row->setNumber(rows.size() + 1);
            row->setAddress(QStringLiteral("10.0.0.1"));
            row->setPort(9000);
            row->setLogin(QStringLiteral("admin"));
            row->setState(state);
            layout->addWidget(row);
            rows << row;
        }
        layout->addStretch();
        contents.resize(width, 400);
        contents.show();
        settle();
    }
    static void settle()
    {
        // Each layout's answer is posted to the one above it.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents();
    }
    // Every row's place and the places of its fields, as the user sees them.
    QList<QRect> places() const
    {
        QList<QRect> out;
        for (QServerInfoView* row : rows) {
            out << row->geometry();
            for (QWidget* w : row->findChildren<QWidget*>())
                out << QRect(w->mapTo(row, QPoint()), w->size());
        }
        return out;
    }

    QWidget contents;
    QList<QServerInfoView*> rows;
};

void configureLike(QLabel* reference, const QLabel* label)
{
    reference->setFont(label->font());
    reference->setWordWrap(label->wordWrap());
    reference->setMargin(label->margin());
    reference->setIndent(label->indent());
    reference->setTextFormat(label->textFormat());
    reference->setMinimumWidth(label->minimumWidth());
    reference->setSizePolicy(label->sizePolicy());
    reference->setFrameShape(label->frameShape());
}

} // namespace

// The kept answers are what a label measuring the text afresh answers: a plain label's, but for a
// text past MaxLines lines at a width, which is made no taller than those lines.
TEST(ServerStateLabel, AnswersWhatAPlainLabelGoingThroughTheSameTextsAnswers)
{
    QServerInfoView row;
    QServerStateLabel* label = row.stateLabel();
    // The label the row had before: a plain one, through the same texts.
    QLabel reference;
    configureLike(&reference, label);
    const QStringList texts { "Connected", "Connecting...", kLong, "", "Connected", kLong, "",
        "Connecting..." };
    int capped = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        row.setState(text);
        reference.setText(text);
        // A label that lost its text answers as the plain one that did (no text is kept).
        QServerStateLabel freshLabel;
        configureLike(&freshLabel, label);
        freshLabel.setText(text);
        QLabel& fresh = text.isEmpty() ? reference : freshLabel;
        EXPECT_EQ(label->sizeHint(), fresh.sizeHint());
        EXPECT_EQ(label->sizeHint().width(), reference.sizeHint().width());
        EXPECT_LE(label->sizeHint().height(), reference.sizeHint().height());
        EXPECT_EQ(label->minimumSizeHint(), reference.minimumSizeHint());
        for (int width : { 60, 120, 400, 120 }) {
            EXPECT_EQ(label->heightForWidth(width), fresh.heightForWidth(width)) << width;
            const QFontMetrics metrics(label->font());
            const int plain = reference.heightForWidth(width);
            const int most = 2 * label->margin() + metrics.height()
                + (QServerStateLabel::MaxLines - 1) * metrics.lineSpacing();
            EXPECT_EQ(label->heightForWidth(width), qMin(plain, most)) << width;
            capped += plain > most;
        }
    }
    // kLong is cut at 60 and at 120 (asked twice), each of the two times it is shown.
    EXPECT_EQ(capped, 2 * 3);
}

TEST(ServerStateLabel, ARecorderSendingEverNewTextsKeepsTheCacheBounded)
{
    QServerInfoView row;
    QLabel reference;
    configureLike(&reference, row.stateLabel());
    for (int n = 0; n < 3 * QServerStateLabel::MaxTexts; ++n) {
        row.setState(QStringLiteral("State %1").arg(n % (2 * QServerStateLabel::MaxTexts)));
        reference.setText(row.state());
        ASSERT_EQ(row.stateLabel()->sizeHint(), reference.sizeHint()) << n;
        ASSERT_EQ(row.stateLabel()->heightForWidth(80 + n), reference.heightForWidth(80 + n)) << n;
    }
}

// The middle of three rows goes through states; the list then looks as one made with the last states.
TEST(ServerInfoViewList, ShowsWhatAListMadeWithTheLastStatesShows)
{
    struct Case
    {
        int width;
        QStringList steps; // the middle row's states in turn; the last one is compared
    };
    const Case cases[] = {
        { 914, { "Connected", "Connecting...", "Connected" } },
        { 914, { "Connected", kLong } }, // wraps: the row grows and the third row moves down
        { 914, { kLong, "Connecting..." } }, // and shrinks back
        { 620, { "Connecting...", kLong, "Connected", kLong } },
        { 1920, { "Connected", kLong, "", "Connecting..." } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.steps.join('|').toStdString());
        RowList changed(c.width, { "Connected", c.steps.first(), "Connecting..." });
        for (const QString& state : c.steps.mid(1)) {
            changed.rows[1]->setState(state);
            RowList::settle();
        }
        const RowList fresh(c.width, { "Connected", c.steps.last(), "Connecting..." });
        EXPECT_EQ(changed.places(), fresh.places());
        EXPECT_EQ(changed.rows[1]->state(), c.steps.last());
    }
}

// A width the list asked for earlier is asked again after a resize: it must not get the height the
// row had before its text changed.
TEST(ServerInfoViewList, AResizeAfterAChangeLaysTheRowsOutForTheirNewTexts)
{
    RowList changed(1920, { "Connected", "Connected", "Connected" });
    changed.contents.resize(620, 400);
    RowList::settle();
    changed.contents.resize(1920, 400);
    RowList::settle();
    changed.rows[1]->setState(kLong);
    RowList::settle();
    changed.contents.resize(620, 400);
    RowList::settle();
    const RowList fresh(620, { "Connected", kLong, "Connected" });
    EXPECT_EQ(changed.places(), fresh.places());
}

// The list's state column: the widest width shown, at once when a wider one comes, and only after
// HoldAnswers answers without it when it goes; every change is told once.
TEST(ServerStateColumn, WidensAtOnceAndNarrowsAfterItsHold)
{
    QServerRowSizes column;
    int told = 0;
    column.onColumnChange = [&] { ++told; };
    column.replaceWidth(-1, 100);
    column.replaceWidth(-1, 120);
    column.replaceWidth(-1, 100);
    EXPECT_EQ(column.stateWidth(), 120);
    EXPECT_EQ(told, 2);
    // Kept sizes were measured at the old column.
    column.keep(800, QStringLiteral("Connected"), { 35, QSize(300, 35) });

    column.replaceWidth(120, 100); // the widest text goes
    for (int i = 1; i < QServerRowSizes::HoldAnswers; ++i) {
        column.endAnswer();
        ASSERT_EQ(column.stateWidth(), 120) << i;
    }
    // It comes back within the hold: the count starts again.
    column.replaceWidth(100, 120);
    column.endAnswer();
    column.replaceWidth(120, 100);
    for (int i = 1; i < QServerRowSizes::HoldAnswers; ++i)
        column.endAnswer();
    EXPECT_EQ(column.stateWidth(), 120);
    EXPECT_EQ(told, 2);
    column.endAnswer();
    EXPECT_EQ(column.stateWidth(), 100);
    EXPECT_EQ(told, 3);
    QServerRowSizes::Sizes sizes;
    EXPECT_FALSE(column.find(800, QStringLiteral("Connected"), &sizes));

    // The last row going leaves the column empty after the hold.
    for (int i = 0; i < 3; ++i)
        column.replaceWidth(100, -1);
    for (int i = 0; i < QServerRowSizes::HoldAnswers; ++i)
        column.endAnswer();
    EXPECT_EQ(column.stateWidth(), 0);
}

// Rows of a list outside a view share the column too, and follow it at once both ways.
TEST(ServerStateColumn, RowsOutsideAViewFollowTheirTextsAtOnce)
{
    QServerRowSizes column;
    QServerInfoView a, b;
    a.setSizes(&column);
    b.setSizes(&column);
    a.setState(QStringLiteral("Connected"));
    b.setState(kLong);
    const int longWidth = b.stateLabel()->ownWidth();
    EXPECT_EQ(column.stateWidth(), qMax(longWidth, a.stateLabel()->ownWidth()));
    EXPECT_EQ(a.stateLabel()->sizeHint().width(), column.stateWidth());
    b.setState(QStringLiteral("Connected"));
    EXPECT_EQ(column.stateWidth(), a.stateLabel()->ownWidth());
    b.setSizes(nullptr);
    a.setSizes(nullptr);
    EXPECT_EQ(column.stateWidth(), 0);
    // Out of the column, the label answers as a plain one again.
    EXPECT_EQ(a.stateLabel()->sizeHint().width(), a.stateLabel()->ownWidth());
}

// After the column changes the texts known are measured again, once and a bounded number of them
// however often it changed: a recorder sending ever wider texts costs no more.
TEST(ServerStateColumn, KnownTextsAreMeasuredAgainOnceAndBounded)
{
    QServerRowSizes column;
    QStringList measured;
    column.measure = [&](int width, const QString& state) {
        measured << QString::number(width) + QLatin1Char('|') + state;
        return QServerRowSizes::Sizes { 40, QSize(300, 40) };
    };
    column.onColumnChange = [] {};
    const int known = QServerRowSizes::MaxRemeasured + 8;
    for (int n = 0; n < known; ++n)
        column.keep(800, QStringLiteral("State %1").arg(n), { 35, QSize(300, 35) });
    for (int width = 100; width < 110; ++width)
        column.replaceWidth(width == 100 ? -1 : width - 1, width);
    EXPECT_TRUE(measured.isEmpty());
    column.remeasure();
    EXPECT_EQ(measured.size(), QServerRowSizes::MaxRemeasured);
    EXPECT_EQ(measured.removeDuplicates(), 0);
    QServerRowSizes::Sizes sizes;
    ASSERT_TRUE(column.find(800, measured.first().section(QLatin1Char('|'), 1), &sizes));
    EXPECT_EQ(sizes.height, 40);
    column.remeasure();
    EXPECT_EQ(measured.size(), QServerRowSizes::MaxRemeasured);
}
