// The one conversion of POS amounts between typed text and fixed-point integers, both ways.

#include "qposamount.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PosAmount, TextToUnitsAndBack)
{
    const struct
    {
        const char* text;
        int decimals;
        qint64 units;
        const char* back; // the text of units, when it differs from text
    } cases[] = { { "2.01", 3, 2010, nullptr }, { "4.02", 3, 4020, nullptr }, { "8.11", 3, 8110, nullptr },
        { "16.13", 3, 16130, nullptr }, { "1.005", 3, 1005, nullptr }, { "12.5", 3, 12500, nullptr },
        { "-2.01", 3, -2010, nullptr }, { "-4.02", 3, -4020, nullptr }, { "-1.005", 3, -1005, nullptr },
        { "-12.5", 3, -12500, nullptr }, { "0", 3, 0, nullptr }, { "-0", 3, 0, "0" }, { "+7", 3, 7000, "7" },
        { ".5", 3, 500, "0.5" }, { "5.", 3, 5000, "5" }, { " 2.010 ", 3, 2010, "2.01" },
        // Beyond the unit: the nearest, half away from zero.
        { "1.0005", 3, 1001, "1.001" }, { "1.0004999", 3, 1000, "1" }, { "-1.0005", 3, -1001, "-1.001" },
        { "1.005", 2, 101, "1.01" }, { "1.004", 2, 100, "1" }, { "12.5", 0, 13, "13" }, { "-12.5", 0, -13, "-13" },
        // Exponents, as the double validators let them through.
        { "4.02e1", 3, 40200, "40.2" }, { "1e-3", 3, 1, "0.001" }, { "5E-4", 3, 1, "0.001" },
        { "4e-4", 3, 0, "0" }, { "1e-99999", 3, 0, "0" }, { "0e99999", 3, 0, "0" },
        // Held within the 64-bit range.
        { "9223372036854775.807", 3, std::numeric_limits<qint64>::max(), nullptr },
        { "-9223372036854775.808", 3, std::numeric_limits<qint64>::min(), nullptr },
        { "99999999999999999999", 3, std::numeric_limits<qint64>::max(), "9223372036854775.807" },
        { "-1e30", 3, std::numeric_limits<qint64>::min(), "-9223372036854775.808" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.decimals));
        qint64 units = -77;
        ASSERT_TRUE(QPosAmount::fromText(QString::fromLatin1(c.text), c.decimals, &units));
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(QPosAmount::toText(units, c.decimals), QString::fromLatin1(c.back ? c.back : c.text));
    }
}

// A number more than one digit below the unit rounds to 0: the digit that rounds is a zero in front
// of the typed ones, not the first typed digit.
TEST(PosAmount, FarBelowTheUnitIsZero)
{
    const struct
    {
        const char* text;
        qint64 units; // in thousandths
    } cases[] = { { "5e-5", 0 }, { "9e-9", 0 }, { "-5e-5", 0 }, { "9.9e-5", 0 }, { "0.00005", 0 }, { "5e-12", 0 },
        { "49e-5", 0 }, { "50e-5", 1 }, { "0.5e-3", 1 }, { "5e-4", 1 }, { "-5e-4", -1 }, { "95e-5", 1 },
        { "150e-5", 2 } };
    for (const auto& c : cases) {
        qint64 units = -77;
        ASSERT_TRUE(QPosAmount::fromText(QString::fromLatin1(c.text), 3, &units)) << c.text;
        EXPECT_EQ(units, c.units) << c.text;
    }
    for (int n = 5; n <= 40; ++n) {
        qint64 units = -77;
        ASSERT_TRUE(QPosAmount::fromText(QStringLiteral("5e-%1").arg(n), 3, &units)) << n;
        EXPECT_EQ(units, 0) << "5e-" << n;
    }
}

TEST(PosAmount, TextThatIsNoNumberLeavesTheValue)
{
    for (const char* text : { "", " ", "abc", "-", "+", ".", "1.2.3", "1e", "1e+", "2,5x", "1 2", "--1", "0x10" }) {
        qint64 units = -1;
        EXPECT_FALSE(QPosAmount::fromText(QString::fromLatin1(text), 3, &units)) << text;
        EXPECT_EQ(units, -1) << text;
    }
}

TEST(PosAmount, ClampedToTheCallersRange)
{
    qint64 units = 0;
    ASSERT_TRUE(QPosAmount::fromText(QStringLiteral("99999999999"), 2, &units, -2147483648LL, 2147483647LL));
    EXPECT_EQ(units, 2147483647LL);
    ASSERT_TRUE(QPosAmount::fromText(QStringLiteral("-99999999999"), 2, &units, -2147483648LL, 2147483647LL));
    EXPECT_EQ(units, -2147483648LL);
}

// Every two-decimal price from 0.00 to 999.99 is its exact thousandths and shows as typed (less
// trailing zeros); the double product cut 590 of them one thousandth low.
TEST(PosAmount, EveryTwoDecimalPriceIsExact)
{
    int wrong = 0;
    for (int cents = 0; cents < 100000; ++cents) {
        const QString text
            = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        qint64 units = -1;
        wrong += !QPosAmount::fromText(text, 3, &units) || units != qint64(cents) * 10;
        qint64 again = -1;
        wrong += !QPosAmount::fromText(QPosAmount::toText(units, 3), 3, &again) || again != units;
    }
    EXPECT_EQ(wrong, 0);
}
