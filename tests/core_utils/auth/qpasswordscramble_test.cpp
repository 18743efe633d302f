#include "auth/qpasswordscramble.h"

#include <gtest/gtest.h>

#include <QtCore/QtEndian>

namespace {

const char* const passwords[]
    = { "", "a", "secret", "P@ss w0rd!", "Zażółć gęślą jaźń", "пароль", "\xF0\x9F\x94\x91 key" };

TEST(PasswordScramble, RoundTripsEveryText)
{
    for (const char* text : passwords) {
        const QString password = QString::fromUtf8(text);
        EXPECT_EQ(unscramblePassword(scramblePassword(password)), password) << text;
    }
    const QString longPassword = QString::fromUtf8("ąb").repeated(2000);
    EXPECT_EQ(unscramblePassword(scramblePassword(longPassword)), longPassword);
    const QString longest(32768, QChar(0x105));
    EXPECT_EQ(unscramblePassword(scramblePassword(longest)), longest);
    EXPECT_TRUE(scramblePassword(longest + QLatin1Char('x')).isEmpty());
}

TEST(PasswordScramble, StoredFormIsCompressedMaskedUtf16)
{
    const QString password = QStringLiteral("secret");
    const QByteArray stored = scramblePassword(password);
    // qCompress layout: the length of the scrambled bytes, big-endian, then the zlib stream.
    ASSERT_GE(stored.size(), 4);
    EXPECT_EQ(qFromBigEndian<quint32>(stored.constData()), quint32(2 * password.size()));
    const QByteArray masked = qUncompress(stored);
    ASSERT_EQ(masked.size(), 2 * password.size());
    const QByteArray clear(reinterpret_cast<const char*>(password.utf16()), 2 * password.size());
    EXPECT_NE(masked, clear);
    EXPECT_FALSE(masked.contains(QByteArray("s\0e\0c", 5)));
}

TEST(PasswordScramble, DefaultKeyFormatIsStable)
{
    // Settings files written earlier hold exactly these bytes once decompressed.
    const QByteArray masked = qUncompress(scramblePassword(QStringLiteral("Admin1")));
    EXPECT_EQ(masked.toHex(), QByteArray("a2a354ac431c158d62ba5cd1"));
    EXPECT_EQ(unscramblePassword(qCompress(QByteArray::fromHex("a2a354ac431c158d62ba5cd1"), 9)),
        QStringLiteral("Admin1"));
}

TEST(PasswordScramble, KeyIsASetting)
{
    const QString password = QStringLiteral("camera-42");
    EXPECT_EQ(scramblePassword(password, QByteArray()), scramblePassword(password));
    EXPECT_EQ(scramblePassword(password, defaultPasswordKey()), scramblePassword(password));

    const QByteArray key("site key");
    const QByteArray stored = scramblePassword(password, key);
    EXPECT_NE(qUncompress(stored), qUncompress(scramblePassword(password)));
    EXPECT_EQ(unscramblePassword(stored, key), password);
    EXPECT_NE(unscramblePassword(stored), password);
}

TEST(PasswordScramble, ForeignBytesGiveEmptyText)
{
    EXPECT_TRUE(unscramblePassword(QByteArray()).isEmpty());
    EXPECT_TRUE(unscramblePassword(QByteArray("abc")).isEmpty());
    EXPECT_TRUE(unscramblePassword(QByteArray("\x00\x00\x00\x08not zlib", 12)).isEmpty());
    // A declared size beyond any password is refused before anything is allocated for it.
    QByteArray huge = qCompress(QByteArray(16, 'x'));
    qToBigEndian<quint32>(0xFFFFFFF0u, huge.data());
    EXPECT_TRUE(unscramblePassword(huge).isEmpty());
    // A stream that inflates beyond its declared size, and input longer than any scrambled password.
    QByteArray bomb = qCompress(QByteArray(8 << 20, 'x'), 9);
    ASSERT_LT(bomb.size(), 65536);
    qToBigEndian<quint32>(16, bomb.data());
    EXPECT_TRUE(unscramblePassword(bomb).isEmpty());
    QByteArray padded = scramblePassword(QStringLiteral("pw"));
    padded += QByteArray(70000, '\0');
    EXPECT_TRUE(unscramblePassword(padded).isEmpty());
}

TEST(PasswordScramble, TrailingOddByteIsIgnored)
{
    EXPECT_EQ(unscramblePassword(qCompress(QByteArray(3, 'x'))).size(), 1);
    EXPECT_EQ(unscramblePassword(qCompress(QByteArray(1, 'x'))).size(), 0);
}

} // namespace
