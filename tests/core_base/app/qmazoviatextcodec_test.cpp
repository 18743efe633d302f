#include "app/qmazoviatextcodec.h"

#include <QtCore/QMap>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The Polish letters of the code page; every other byte keeps its ISO 8859-1 meaning.
const QMap<int, ushort>& polishLetters()
{
    static const QMap<int, ushort> table {
        { 0x86, 0x0105 },
        { 0x8D, 0x0107 },
        { 0x8F, 0x0104 },
        { 0x90, 0x0118 },
        { 0x91, 0x0119 },
        { 0x92, 0x0142 },
        { 0x95, 0x0106 },
        { 0x98, 0x015A },
        { 0x9C, 0x0141 },
        { 0x9E, 0x015B },
        { 0xA0, 0x0179 },
        { 0xA1, 0x017B },
        { 0xA2, 0x00F3 },
        { 0xA3, 0x00D3 },
        { 0xA4, 0x0144 },
        { 0xA5, 0x0143 },
        { 0xA6, 0x017A },
        { 0xA7, 0x017C },
    };
    return table;
}

QTextCodec* mazovia()
{
    QMazoviaTextCodec::registerOnce();
    return QTextCodec::codecForName("Mazovia");
}

TEST(MazoviaTextCodecTest, RegisteredByNameOnce)
{
    QMazoviaTextCodec* first = QMazoviaTextCodec::registerOnce();
    EXPECT_EQ(QMazoviaTextCodec::registerOnce(), first);
    QTextCodec* codec = QTextCodec::codecForName("Mazovia");
    ASSERT_EQ(codec, first);
    EXPECT_EQ(codec->name(), QByteArray("Mazovia"));
    EXPECT_EQ(codec->mibEnum(), 0);
    EXPECT_TRUE(codec->aliases().isEmpty());
    EXPECT_TRUE(QTextCodec::availableCodecs().contains("Mazovia"));
}

TEST(MazoviaTextCodecTest, EveryByteDecodesToOneCharacter)
{
    QTextCodec* codec = mazovia();
    ASSERT_NE(codec, nullptr);
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = codec->toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        const ushort expected = polishLetters().value(b, ushort(b));
        EXPECT_EQ(text.at(b).unicode(), expected) << "byte " << std::hex << b;
    }
    EXPECT_EQ(polishLetters().size(), 18);
}

TEST(MazoviaTextCodecTest, SamplesAndEdges)
{
    QTextCodec* codec = mazovia();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->toUnicode(QByteArray("\x86\x8D\xA4")), QString::fromUtf8("ąćń"));
    EXPECT_EQ(codec->toUnicode(QByteArray("Za\xA7\xA2\x92\x87 g\x91\x9El\x86 ja\xA6\xA4")),
        QString::fromUtf8("Zażół\u0087 gęślą jaźń"));
    EXPECT_EQ(codec->toUnicode(QByteArray("\x80")), QString(QChar(0x80)));
    EXPECT_EQ(codec->toUnicode(QByteArray("\xB0")), QString(QChar(0xB0)));
    EXPECT_TRUE(codec->toUnicode(QByteArray()).isEmpty());
    EXPECT_TRUE(codec->toUnicode(nullptr, 5).isEmpty());
    EXPECT_TRUE(codec->toUnicode("abc", -1).isEmpty());
    // Decode only.
    EXPECT_TRUE(codec->fromUnicode(QString::fromUtf8("ą")).isEmpty());
    EXPECT_TRUE(codec->fromUnicode(QStringLiteral("abc")).isEmpty());
    EXPECT_TRUE(codec->canEncode(QString::fromUtf8("ą")));
}

TEST(MazoviaTextCodecTest, DecodesOnManyThreadsAtOnce)
{
    QByteArray input;
    for (int i = 0; i < 4096; ++i)
        input += char(i & 0xFF);
    const QString expected = mazovia()->toUnicode(input);
    std::vector<std::thread> threads;
    std::atomic<int> wrong { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            QTextCodec* codec = mazovia();
            for (int i = 0; i < 50; ++i) {
                if (codec->toUnicode(input) != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
