#include "edit/qscriptsyntaxhighlighter.h"

#include <QtCore/QSet>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <gtest/gtest.h>

namespace {

enum class Kind { None, Keyword, Quotation, Function, Comment };

struct Range
{
    int line;
    int from;
    int length;
    Kind kind;
};

struct Case
{
    const char* name;
    QStringList lines;
    std::vector<Range> ranges;
};

// What the highlighter set on one character of a line.
Kind kindAt(const QScriptSyntaxHighlighter& highlighter, const QTextBlock& block, int position)
{
    QTextCharFormat format;
    bool found = false;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length) {
            format = range.format;
            found = true;
        }
    }
    if (!found || !format.hasProperty(QTextFormat::ForegroundBrush))
        return Kind::None;
    const QColor colour = format.foreground().color();
    using K = QScriptSyntaxHighlighter::Kind;
    if (colour == highlighter.format(K::Keyword).foreground().color() && format.fontWeight() == QFont::Bold)
        return Kind::Keyword;
    if (colour == highlighter.format(K::Quotation).foreground().color())
        return Kind::Quotation;
    if (colour == highlighter.format(K::Function).foreground().color())
        return Kind::Function;
    if (colour == highlighter.format(K::Comment).foreground().color())
        return Kind::Comment;
    ADD_FAILURE() << "unexpected colour " << colour.name().toStdString();
    return Kind::None;
}

class HighlighterCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(HighlighterCases, ColoursEachCharacterRange)
{
    const Case& c = GetParam();
    QTextDocument document;
    QScriptSyntaxHighlighter highlighter(&document);
    document.setPlainText(c.lines.join(QLatin1Char('\n')));
    // Qt's own first pass waits for the event loop.
    highlighter.rehighlight();
    for (const Range& range : c.ranges) {
        const QTextBlock block = document.findBlockByNumber(range.line);
        ASSERT_TRUE(block.isValid());
        for (int i = range.from; i < range.from + range.length; ++i)
            EXPECT_EQ(int(kindAt(highlighter, block, i)), int(range.kind))
                << c.name << ": line " << range.line << " char " << i << " '"
                << block.text().mid(i, 1).toStdString() << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HighlighterCases,
    ::testing::Values(
        Case { "var", { "var a = 1;" }, { { 0, 0, 3, Kind::Keyword }, { 0, 3, 7, Kind::None } } },
        Case { "variable", { "var variable = format;" },
            { { 0, 0, 3, Kind::Keyword }, { 0, 3, 19, Kind::None } } },
        Case { "call", { "print(x);" }, { { 0, 0, 5, Kind::Function }, { 0, 5, 4, Kind::None } } },
        Case { "keywordBeforeParenthesis", { "if (a) while (b) x();" },
            { { 0, 0, 2, Kind::Keyword }, { 0, 2, 5, Kind::None }, { 0, 7, 5, Kind::Keyword },
                { 0, 17, 1, Kind::Function } } },
        Case { "twoStrings", { "var s = \"a\" + b + \"c\";" },
            { { 0, 0, 3, Kind::Keyword }, { 0, 4, 4, Kind::None }, { 0, 8, 13, Kind::Quotation },
                { 0, 21, 1, Kind::None } } },
        Case { "keywordInString", { "x = \"if while\";" }, { { 0, 4, 10, Kind::Quotation } } },
        Case { "commentWithKeyword", { "a = 1; // if var return(x)" },
            { { 0, 0, 7, Kind::None }, { 0, 7, 19, Kind::Comment } } },
        Case { "openCommentOverThreeBlocks", { "a = 1; /* start if", "while middle", "end */ var x;" },
            { { 0, 0, 7, Kind::None }, { 0, 7, 11, Kind::Comment }, { 1, 0, 12, Kind::Comment },
                { 2, 0, 6, Kind::Comment }, { 2, 6, 1, Kind::None }, { 2, 7, 3, Kind::Keyword },
                { 2, 10, 3, Kind::None } } },
        Case { "slashStarSlash", { "/*/ var x;", "var y;" },
            { { 0, 0, 3, Kind::Comment }, { 0, 4, 3, Kind::Keyword }, { 1, 0, 3, Kind::Keyword } } },
        Case { "twoCommentsOnALine", { "/* a */ if /* b */ c" },
            { { 0, 0, 7, Kind::Comment }, { 0, 8, 2, Kind::Keyword }, { 0, 11, 7, Kind::Comment },
                { 0, 19, 1, Kind::None } } }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Closing the comment ends the state carried to the lines below.
TEST(Highlighter, ClosingTheCommentRestoresTheLinesBelow)
{
    QTextDocument document;
    QScriptSyntaxHighlighter highlighter(&document);
    document.setPlainText(QStringLiteral("/* open\nvar x;\nvar y;"));
    highlighter.rehighlight();
    EXPECT_EQ(int(kindAt(highlighter, document.findBlockByNumber(2), 0)), int(Kind::Comment));
    QTextCursor cursor(document.findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" */"));
    highlighter.rehighlight();
    EXPECT_EQ(int(kindAt(highlighter, document.findBlockByNumber(1), 0)), int(Kind::Keyword));
    EXPECT_EQ(int(kindAt(highlighter, document.findBlockByNumber(2), 0)), int(Kind::Keyword));
}

// Each colour against each background the program's styles give the edit, and the extremes: it
// reads (4.5:1), the four stay apart, and on white they are Qt's named colours.
TEST(Highlighter, EveryColourReadsOnEachBackground)
{
    using K = QScriptSyntaxHighlighter::Kind;
    const K kinds[] = { K::Keyword, K::Quotation, K::Function, K::Comment };
    const char* const backgrounds[] = { "#ffffff", "#f3f3f3", "#1e1e1e", "#2a2a2d", "#2b2b2b", "#000000",
        "#808080", "#767676", "#00007f", "#ffff00" };
    for (const char* name : backgrounds) {
        QTextDocument document;
        QScriptSyntaxHighlighter highlighter(&document);
        highlighter.setBackground(QColor(name));
        QSet<QRgb> seen;
        for (K kind : kinds) {
            const QColor colour = highlighter.format(kind).foreground().color();
            EXPECT_GE(QScriptSyntaxHighlighter::contrastRatio(colour, QColor(name)), 4.5)
                << name << " kind " << int(kind) << ": " << colour.name().toStdString();
            seen.insert(colour.rgb());
        }
        EXPECT_EQ(seen.size(), 4) << name;
    }
    QTextDocument document;
    QScriptSyntaxHighlighter highlighter(&document);
    highlighter.setBackground(Qt::white);
    EXPECT_EQ(highlighter.format(K::Keyword).foreground().color(), QColor(Qt::darkBlue));
    EXPECT_EQ(highlighter.format(K::Keyword).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(highlighter.format(K::Quotation).foreground().color(), QColor(Qt::darkRed));
    EXPECT_EQ(highlighter.format(K::Function).foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(highlighter.format(K::Comment).foreground().color(), QColor(Qt::darkGreen));
}

TEST(Highlighter, ContrastRatioFollowsTheWcagFormula)
{
    EXPECT_NEAR(QScriptSyntaxHighlighter::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(QScriptSyntaxHighlighter::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(QScriptSyntaxHighlighter::contrastRatio(QColor("#777777"), QColor("#777777")), 1.0, 1e-9);
    // #767676 on white is the usual 4.54:1 example.
    EXPECT_NEAR(QScriptSyntaxHighlighter::contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
}

// A background change colours the text already there anew.
TEST(Highlighter, ANewBackgroundRecoloursTheDocument)
{
    QTextDocument document;
    QScriptSyntaxHighlighter highlighter(&document);
    document.setPlainText(QStringLiteral("var s = \"x\";"));
    highlighter.rehighlight();
    highlighter.setBackground(QColor("#1e1e1e"));
    const QTextBlock block = document.firstBlock();
    EXPECT_EQ(int(kindAt(highlighter, block, 0)), int(Kind::Keyword));
    EXPECT_EQ(int(kindAt(highlighter, block, 8)), int(Kind::Quotation));
    EXPECT_NE(highlighter.format(QScriptSyntaxHighlighter::Kind::Keyword).foreground().color(), QColor(Qt::darkBlue));
}

} // namespace
