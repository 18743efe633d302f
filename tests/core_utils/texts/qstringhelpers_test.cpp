#include "texts/qstringhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

using namespace QStringHelpers;

TEST(QStringHelpers, ConnectionStateNamesRoundTrip)
{
    const char* const names[] = { "", "Ready", "Connecting...", "Logging in...", "Connected", "Closed" };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(connectionStateName(i), QString::fromLatin1(names[i])) << i;
        EXPECT_EQ(connectionStateIndex(connectionStateName(i)), i) << i;
    }
    EXPECT_TRUE(connectionStateName(6).isEmpty());
    EXPECT_TRUE(connectionStateName(-1).isEmpty());
}

TEST(QStringHelpers, ConnectionStateIndexIsExact)
{
    EXPECT_EQ(connectionStateIndex(QStringLiteral("Connected")), 4);
    EXPECT_EQ(connectionStateIndex(QString()), 0);
    EXPECT_EQ(connectionStateIndex(QStringLiteral("connected")), 6);
    EXPECT_EQ(connectionStateIndex(QStringLiteral("Connected ")), 6);
}

TEST(QStringHelpers, Sections)
{
    struct Case
    {
        const char* text;
        const char* first;
        const char* second;
        const char* display;
    };
    const Case cases[] = {
        { "Group A / Site 1", "Group A", "Site 1", "Group A / Site 1" },
        { "Site 1", "Site 1", "Site 1", "Site 1" },
        { "/ Site 1 /", "Site 1", "Site 1", "Site 1" },
        { " / /  ", "", "", "" },
        { "", "", "", "" },
        { "a//b/c", "a", "b", "a / b" },
        { "Site / Site", "Site", "Site", "Site" },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(firstSection(text), QString::fromUtf8(c.first)) << c.text;
        EXPECT_EQ(secondSection(text), QString::fromUtf8(c.second)) << c.text;
        EXPECT_EQ(displayPath(text), QString::fromUtf8(c.display)) << c.text;
    }
}

TEST(QStringHelpers, DisplayNameAndJoin)
{
    EXPECT_EQ(toDisplayName(QStringLiteral(" a/b ")), QStringLiteral("a-b"));
    EXPECT_EQ(toDisplayName(QStringLiteral("\tx / y\n")), QStringLiteral("x - y"));
    EXPECT_EQ(joinDistinct(QStringLiteral("A"), QStringLiteral("A")), QStringLiteral("A"));
    EXPECT_EQ(joinDistinct(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A / B"));
}

namespace {

// Translates one text whatever their context, so that no translation file is needed.
class FakeTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        const QString text = QString::fromUtf8(source);
        if (text == QStringLiteral("Group A"))
            return QStringLiteral("Grupa A");
        return QString();
    }
};

} // namespace

TEST(QStringHelpers, DisplayPathTranslatesEachSection)
{
    FakeTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(displayPath(QStringLiteral("Group A / Site 1")), QStringLiteral("Grupa A / Site 1"));
    EXPECT_EQ(displayPath(QStringLiteral("Site 1/Group A")), QStringLiteral("Site 1 / Grupa A"));
    EXPECT_EQ(displayPath(QStringLiteral("Group A")), QStringLiteral("Grupa A"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(displayPath(QStringLiteral("Group A / Site 1")), QStringLiteral("Group A / Site 1"));
}

// A peer's bytes as a log line: what is UTF-8 reads as its letters, every other byte as "\xHH", so
// the file stays UTF-8 and shows what came.
TEST(QStringHelpers, WireTextKeepsUtf8AndWritesOtherBytesOut)
{
    const struct
    {
        const char* name;
        QByteArray wire;
        QString text;
    } cases[] = {
        { "ASCII", "GET / HTTP/1.1", QStringLiteral("GET / HTTP/1.1") },
        { "letters of two, three and four bytes",
            "\xc5\x81\xc3\xb3" "d\xc5\xba \xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", QString::fromUtf8("\xc5\x81\xc3\xb3" "d\xc5\xba \xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80") },
        { "Latin-1 bytes 0xa0 to 0xff", "caf\xe9\xa0\xff", QStringLiteral("caf\\xe9\\xa0\\xff") },
        { "a lone continuation byte", "a\x80" "b", QStringLiteral("a\\x80b") },
        { "a sequence cut by the end", "a\xe2\x82", QStringLiteral("a\\xe2\\x82") },
        { "a sequence cut by another letter", "\xe2\x82" "a", QStringLiteral("\\xe2\\x82a") },
        { "an overlong slash", "\xc0\xaf\xe0\x80\xaf", QStringLiteral("\\xc0\\xaf\\xe0\\x80\\xaf") },
        { "an encoded surrogate", "\xed\xa0\x80", QStringLiteral("\\xed\\xa0\\x80") },
        { "past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80", QStringLiteral("\\xf4\\x90\\x80\\x80\\xf5\\x80") },
        { "the largest code point", "\xf4\x8f\xbf\xbf", QString::fromUtf8("\xf4\x8f\xbf\xbf") },
        { "a NUL is kept for the escaping", QByteArray("a\0b", 3), QString::fromLatin1("a\0b", 3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wireText(c.wire), c.text);
    }
}

// A surrogate without its other half has no UTF-8 form; a whole pair is a letter.
TEST(QStringHelpers, EscapedControlsWritesOutLoneSurrogates)
{
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(escapedControls(pair), pair);
    EXPECT_EQ(escapedControls(QString(QChar(0xd83d)) + QStringLiteral("x")), QStringLiteral("\\ud83dx"));
    EXPECT_EQ(escapedControls(QStringLiteral("x") + QChar(0xde00)), QStringLiteral("x\\ude00"));
    EXPECT_EQ(escapedControls(QString(QChar(0xde00)) + pair.at(0)), QStringLiteral("\\ude00\\ud83d"));
}

// Outside text a refusal quotes: cut at whole characters, never between the halves of a pair, and
// its controls written out.
TEST(QStringHelpers, ShownTextCutsAtWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const struct
    {
        const char* name;
        QString text;
        int max;
        QString shown;
    } cases[] = {
        { "short text stays", QStringLiteral("cam1"), 100, QStringLiteral("cam1") },
        { "a pair across the cut goes whole", QString(99, QLatin1Char('g')) + emoji, 100,
            QString(99, QLatin1Char('g')) },
        { "a pair before the cut stays", QString(98, QLatin1Char('g')) + emoji + QStringLiteral("x"), 100,
            QString(98, QLatin1Char('g')) + emoji },
        { "a channel type cut at 32", QString(31, QLatin1Char('v')) + emoji, 32,
            QString(31, QLatin1Char('v')) },
        { "controls written out after the cut", QStringLiteral("a\nb") + QString(200, QLatin1Char('c')), 4,
            QStringLiteral("a\\nbc") },
        { "nothing below zero", QStringLiteral("abc"), -1, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = shownText(c.text, c.max);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(QString::fromUtf8(shown.toUtf8()), shown) << "no half of a pair";
    }
}
