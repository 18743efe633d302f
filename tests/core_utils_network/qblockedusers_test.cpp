#include "qblockedusers.h"

#include "assertcapture.h"
#include "fakesettings.h"

#include <QtCore/QVariantList>
#include <gtest/gtest.h>

namespace {

class BlockedUsersTest : public ::testing::Test
{
protected:
    QBlockedUsers::Clock clock()
    {
        return [this] { return m_now; };
    }
    QNetBlockedUser blockade(const QString& login, const QString& address, qint64 end)
    {
        QNetBlockedUser b;
        b.login = login;
        b.address = address;
        b.blockEndTime = end;
        return b;
    }
    qint64 m_now = 1000000;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("cmdServer.blockedUsers")) };
};

} // namespace

TEST_F(BlockedUsersTest, MatchingByLoginAndAddress)
{
    QBlockedUsers users(m_settings.get(), clock());
    ASSERT_TRUE(users.block(blockade(QString(), QStringLiteral("10.0.0.1"), m_now + 100)));
    ASSERT_TRUE(users.block(blockade(QStringLiteral("eve"), QString(), m_now + 100)));
    ASSERT_TRUE(users.block(blockade(QStringLiteral("bob"), QStringLiteral("10.0.0.2"), m_now + 100)));
    struct Case
    {
        const char* login;
        const char* address;
        bool blocked;
    };
    const Case cases[] = {
        { "", "10.0.0.1", true }, // connection from the blocked address
        { "anyone", "10.0.0.1", true },
        { "", "::ffff:10.0.0.1", true }, // IPv4 through the dual-stack listener
        { "", "10.0.0.3", false },
        { "eve", "10.0.0.3", true },
        { "", "10.0.0.2", false }, // a login-and-address blockade does not refuse the connection
        { "bob", "10.0.0.2", true },
        { "bob", "::FFFF:10.0.0.2", true },
        { "bob", "10.0.0.3", false },
        { "Bob", "10.0.0.2", false }, // case matters
        { "alice", "::1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(users.isBlocked(QString::fromUtf8(c.login), QString::fromUtf8(c.address)), c.blocked)
            << c.login << " " << c.address;
}

TEST_F(BlockedUsersTest, EndTimes)
{
    QBlockedUsers users(m_settings.get(), clock());
    EXPECT_FALSE(users.block(blockade(QStringLiteral("a"), QString(), m_now)));
    EXPECT_FALSE(users.block(blockade(QStringLiteral("a"), QString(), m_now - 1)));
    EXPECT_FALSE(users.block(blockade(QString(), QString(), m_now + 10)));
    EXPECT_TRUE(users.blockedList().isEmpty());
    EXPECT_EQ(m_settings->store()->syncs, 0);

    ASSERT_TRUE(users.block(blockade(QStringLiteral("a"), QString(), m_now + 10)));
    // Prolonging the same blockade replaces its end time, even with an earlier one.
    ASSERT_TRUE(users.block(blockade(QStringLiteral("a"), QString(), m_now + 5)));
    ASSERT_EQ(users.blockedList().size(), 1);
    EXPECT_EQ(users.blockedList().first().blockEndTime, m_now + 5);

    m_now += 5; // end time equal to now: no match, not removed
    EXPECT_FALSE(users.isBlocked(QStringLiteral("a"), QString()));
    EXPECT_EQ(m_settings->value(QStringLiteral("blockedLogins")).toList().size(), 1);
    m_now += 1;
    EXPECT_FALSE(users.isBlocked(QStringLiteral("a"), QString()));
    EXPECT_TRUE(m_settings->value(QStringLiteral("blockedLogins")).toList().isEmpty());
}

TEST_F(BlockedUsersTest, PersistsAndReloads)
{
    {
        QBlockedUsers users(m_settings.get(), clock());
        users.block(blockade(QStringLiteral("a"), QStringLiteral("::ffff:192.168.1.9"), m_now + 50));
        users.block(blockade(QStringLiteral("b"), QString(), m_now + 100));
    }
    m_now += 60; // the first one has expired meanwhile
    QBlockedUsers reloaded(m_settings.get(), clock());
    const QList<QNetBlockedUser> list = reloaded.blockedList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].login, QStringLiteral("b"));
    // Loading skips the expired one without writing anything back.
    EXPECT_EQ(m_settings->value(QStringLiteral("blockedEndTimes")).toList().size(), 2);
}

TEST_F(BlockedUsersTest, StoredListsOfDifferentLengthsLoadAsNothing)
{
    m_settings->setValue(
        QStringLiteral("blockedLogins"), QVariantList { QStringLiteral("a"), QStringLiteral("b") });
    m_settings->setValue(QStringLiteral("blockedAddresses"), QVariantList { QString(), QString() });
    m_settings->setValue(QStringLiteral("blockedEndTimes"), QVariantList { m_now + 100 });
    QAssertCapture capture;
    QBlockedUsers users(m_settings.get(), clock());
    EXPECT_FALSE(capture.texts().isEmpty());
    EXPECT_TRUE(users.blockedList().isEmpty());
    EXPECT_FALSE(users.isBlocked(QStringLiteral("a"), QString()));
}

TEST_F(BlockedUsersTest, UnblockNeedsAnExactMatch)
{
    QBlockedUsers users(nullptr, clock()); // in memory only
    users.block(blockade(QStringLiteral("a"), QStringLiteral("10.0.0.1"), m_now + 100));
    EXPECT_FALSE(users.unblock(QStringLiteral("a"), QString()));
    EXPECT_FALSE(users.unblock(QString(), QStringLiteral("10.0.0.1")));
    EXPECT_EQ(users.blockedList().size(), 1);
    EXPECT_TRUE(users.unblock(QStringLiteral("a"), QStringLiteral("::ffff:10.0.0.1")));
    EXPECT_TRUE(users.blockedList().isEmpty());
    EXPECT_FALSE(users.unblock(QStringLiteral("a"), QStringLiteral("10.0.0.1")));
}

TEST_F(BlockedUsersTest, BothNamesEmptyNeverMatch)
{
    QBlockedUsers users(m_settings.get(), clock());
    users.block(blockade(QStringLiteral("a"), QString(), m_now + 100));
    QAssertCapture capture;
    EXPECT_FALSE(users.isBlocked(QString(), QString()));
    EXPECT_FALSE(capture.texts().isEmpty());
}
