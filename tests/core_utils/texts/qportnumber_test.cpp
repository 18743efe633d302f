#include "texts/qportnumber.h"

#include <gtest/gtest.h>

#include <limits>

// The one port rule: every value the engine's commands, forms and settings may get, and what a
// socket is given for it (never a value cut to 16 bits).
TEST(QPortNumber, OneRuleWithItsReason)
{
    const struct
    {
        qint64 port;
        int maxPort;
        const char* refusal; // empty: fits
        quint16 socket;
    } cases[] = {
        { 1, QPortNumber::Max, "", 1 },
        { 45050, QPortNumber::Max, "", 45050 },
        { 65535, QPortNumber::Max, "", 65535 },
        { 65534, QPortNumber::MaxPair, "", 65534 },
        { 0, QPortNumber::Max, "The port 0 is not a number from 1 to 65535", 0 },
        { -1, QPortNumber::Max, "The port -1 is not a number from 1 to 65535", 0 },
        { 65536, QPortNumber::Max, "The port 65536 is not a number from 1 to 65535", 0 },
        { 110586, QPortNumber::Max, "The port 110586 is not a number from 1 to 65535", 0 },
        { 65535, QPortNumber::MaxPair, "The port 65535 is not a number from 1 to 65534", 0 },
        { std::numeric_limits<qint32>::max(), QPortNumber::Max,
            "The port 2147483647 is not a number from 1 to 65535", 0 },
        { qint64(std::numeric_limits<qint32>::max()) + 1, QPortNumber::MaxPair,
            "The port 2147483648 is not a number from 1 to 65534", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(QPortNumber::refusal(c.port, QString(), c.maxPort), QLatin1String(c.refusal));
        EXPECT_EQ(QPortNumber::fits(c.port, c.maxPort), !*c.refusal);
        EXPECT_EQ(QPortNumber::socketPort(c.port, c.maxPort), c.socket);
    }
    EXPECT_EQ(QPortNumber::refusal(70000, QStringLiteral("backup port")),
        QStringLiteral("The backup port 70000 is not a number from 1 to 65535"));
}

TEST(QPortNumber, TextThatIsNoNumberIsQuotedBounded)
{
    EXPECT_EQ(QPortNumber::refusal(QStringLiteral(" 8080 ")), QString());
    EXPECT_EQ(QPortNumber::refusal(QStringLiteral("99999999999")),
        QStringLiteral("The port 99999999999 is not a number from 1 to 65535"));
    EXPECT_EQ(QPortNumber::refusal(QStringLiteral("80a")),
        QStringLiteral("The port \"80a\" is not a number from 1 to 65535"));
    EXPECT_EQ(QPortNumber::refusal(QString(30, QLatin1Char('x')) + QStringLiteral("\n")),
        QStringLiteral("The port \"%1\" is not a number from 1 to 65535").arg(QString(20, QLatin1Char('x'))));
}
