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
