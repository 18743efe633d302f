#include "bolid/qbolidtexts.h"

#include "fakecontexttranslator.h"

#include <gtest/gtest.h>

namespace {

QBolidDvrItem server(const char* id, const char* name)
{
    QBolidDvrItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    return item;
}

QStringList ids(const QList<QBolidDvrItem>& items)
{
    QStringList list;
    for (const QBolidDvrItem& item : items)
        list << item.id;
    return list;
}

TEST(BolidTexts, AllServersNameIsTranslatedInTheDefaultContext)
{
    EXPECT_EQ(bolidAllServersName(), QStringLiteral("All"));
    FakeContextTranslator translator("QObject", QStringLiteral("de:"));
    ASSERT_TRUE(translator.isInstalled());
    EXPECT_EQ(bolidAllServersName(), QStringLiteral("de:All"));
    const QList<QBolidDvrItem> choices = bolidServerChoices({ server("a", "A"), server("b", "B") });
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices.first().name, QStringLiteral("de:All"));
}

TEST(BolidTexts, ServerChoicesStartWithAllOnlyForSeveralServers)
{
    const struct
    {
        QList<QBolidDvrItem> servers;
        QStringList expectedIds;
    } cases[] = {
        { {}, {} },
        { { server("centralServer", "Central") }, { QStringLiteral("centralServer") } },
        { { server("centralServer", "Central"), server("kols", "Kols") },
            { QString(), QStringLiteral("centralServer"), QStringLiteral("kols") } },
        { { server("a", "A"), server("b", "B"), server("c", "C") },
            { QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        // An empty entry of the central server is kept after the all-servers entry.
        { { server("", ""), server("b", "B") }, { QString(), QString(), QStringLiteral("b") } },
    };
    for (const auto& c : cases) {
        const QList<QBolidDvrItem> choices = bolidServerChoices(c.servers);
        EXPECT_EQ(ids(choices), c.expectedIds) << c.servers.size();
        if (c.servers.size() > 1) {
            EXPECT_TRUE(choices.first().id.isEmpty());
            EXPECT_EQ(choices.first().name, QStringLiteral("All"));
            EXPECT_EQ(choices.mid(1).size(), c.servers.size());
            for (int i = 0; i < c.servers.size(); ++i)
                EXPECT_EQ(choices.at(i + 1).name, c.servers.at(i).name) << i;
        } else {
            EXPECT_EQ(choices.size(), c.servers.size());
            for (const QBolidDvrItem& item : choices)
                EXPECT_NE(item.name, QStringLiteral("All"));
        }
    }
}

} // namespace
