#include "assertcapture.h"
#include "interfaces/ifframe.h"
#include "qkolsutils.h"
#include "texts/qtimestamp.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

#include <limits>

namespace {

quint32 packed(int b3, int b2, int b1, int b0)
{
    return quint32(b3) << 24 | quint32(b2) << 16 | quint32(b1) << 8 | quint32(b0);
}

quint32 current(int b3, int b2, int b1) { return packed(b3, b2, b1, (b3 + b2 + b1) % 256); }

struct FormatCase
{
    const char* what;
    quint32 code;
    bool ok;
    int codec, width, height;
    const char* warning;
};

class MetaRecorder : public IfFrameMeta
{
public:
    int codec() const override { return m_codec; }
    qint64 time() const override { return 0; }
    int frameType() const override { return 0; }
    void setCodec(int c) override { m_codec = c; }
    void setCx(int c) override { m_cx = c; }
    void setCy(int c) override { m_cy = c; }
    int cx() const override { return m_cx; }
    int cy() const override { return m_cy; }

private:
    int m_codec = -1, m_cx = -1, m_cy = -1;
};

} // namespace

TEST(KolsUtils, VideoFormatCodes)
{
    const FormatCase cases[] = {
        { "16-pixel units, MPEG-4 D1", current(44, 36, 1), true, 1, 704, 576, nullptr },
        { "8-pixel units, MJPEG D1", current(88, 72, 0x82), true, 2, 704, 576, nullptr },
        { "H.264 in 16-pixel units", current(80, 45, 5), true, 5, 1280, 720, nullptr },
        { "H.265 in 8-pixel units", current(240, 135, 0x88), true, 8, 1920, 1080, nullptr },
        { "a codec without sizes", current(10, 10, 3), false, 3, 0, 0, nullptr },
        { "codec above 50", current(10, 10, 60), false, 60, 0, 0, "Q_ASSERTL(code3 <= 50)" },
        { "codec above 50 in 8-pixel units", current(10, 10, 0x80 | 51), false, 51, 0, 0,
            "Q_ASSERTL((code3&0x7f) >= 0 && (code3&0x7f) <= 50)" },
        { "width at 4080", current(255, 36, 1), true, 1, 4080, 576, "Q_ASSERTL(code1*16 < 4080)" },
        { "height at 4080", current(36, 255, 1), true, 1, 576, 4080, "Q_ASSERTL(code2*16 < 4080)" },
        { "older form", packed(0x40, 0x20, 0x12, 0x05), true, 5, 2560, 4352, nullptr },
        { "older form, codec bit 7 dropped", packed(0x58, 0x48, 0x00, 0x81), true, 1, 704, 576, nullptr },
        { "zero", 0u, false, 0, 0, 0, nullptr },
        { "older form without codec", packed(0x58, 0x48, 0x00, 0x80), false, 0, 704, 576, nullptr },
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        QAssertCapture asserts;
        int codec = -1, width = -1, height = -1;
        EXPECT_EQ(decodeVideoFormatCode(c.code, codec, width, height), c.ok);
        EXPECT_EQ(codec, c.codec);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        if (c.warning)
            EXPECT_TRUE(asserts.contains(QString::fromLatin1(c.warning))) << asserts.texts().join('\n').toStdString();
        else
            EXPECT_EQ(asserts.count(), 0);

        MetaRecorder meta;
        EXPECT_EQ(applyVideoFormatCode(c.code, &meta), c.ok);
        EXPECT_EQ(meta.codec(), c.ok ? c.codec : -1);
        EXPECT_EQ(meta.cx(), c.ok ? c.width : -1);
        EXPECT_EQ(meta.cy(), c.ok ? c.height : -1);
    }
    EXPECT_TRUE(applyVideoFormatCode(current(44, 36, 1), nullptr));
}

TEST(KolsUtils, JfifAtStartAndBehindPrefix)
{
    const QByteArray sig = QByteArray::fromHex("FFD8FFE000104A464946");
    EXPECT_TRUE(isJfif(QByteArray(sig + 'x').constData(), 11));
    EXPECT_FALSE(isJfif(sig.constData(), 10)) << "exactly the signature is too short";
    QByteArray other = sig + 'x';
    other[3] = char(0xDB);
    EXPECT_FALSE(isJfif(other.constData(), other.size()));
    EXPECT_FALSE(isJfif(nullptr, 100));

    // 16-bit prefix value 16: the signature at 16 / 8 + 3 = 5.
    QByteArray p16 = QByteArray::fromHex("1000") + QByteArray(3, 'p') + sig + 'x';
    EXPECT_TRUE(findJfifAfterPrefix(p16.constData(), p16.size()));
    EXPECT_FALSE(findJfifAfterPrefix(p16.constData(), p16.size() - 1)) << "n must exceed p + 10";
    EXPECT_FALSE(isJfif(p16.constData(), p16.size()));

    // 16-bit value 0, 32-bit value 65536: the signature at 8192 + 5.
    QByteArray p32(8197, '\0');
    p32[2] = 1;
    p32 += sig + 'x';
    EXPECT_TRUE(findJfifAfterPrefix(p32.constData(), p32.size()));
    p32[8197] = 0;
    EXPECT_FALSE(findJfifAfterPrefix(p32.constData(), p32.size()));

    // Negative values never match; short inputs are refused.
    QByteArray negative = QByteArray::fromHex("00800000") + sig + 'x';
    EXPECT_FALSE(findJfifAfterPrefix(negative.constData(), negative.size()));
    EXPECT_FALSE(findJfifAfterPrefix(p16.constData(), 2));
    EXPECT_FALSE(findJfifAfterPrefix(p16.constData(), 3));
    EXPECT_FALSE(findJfifAfterPrefix(nullptr, 30));
}

// The range a recording server's Windows file times hold, with a day to spare at both ends: inside
// it the conversion neither saturates nor goes before 1601.
TEST(KolsUtils, FileTimeRange)
{
    constexpr qint64 day = 86400000;
    constexpr qint64 first = -11644473600000LL + day;
    constexpr qint64 last = std::numeric_limits<qint64>::max() / 10000 - 11644473600000LL - day;
    const struct
    {
        qint64 ms;
        bool inside;
    } cases[] = {
        { 0, true },
        { 1760000000000, true },
        { first, true },
        { first - 1, false },
        { last, true },
        { last + 1, false },
        { std::numeric_limits<qint64>::min(), false },
        { std::numeric_limits<qint64>::max(), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inFileTimeRange(c.ms), c.inside) << c.ms;
        if (c.inside) {
            const qint64 ticks = QTimestamp::toWindowsTime(c.ms);
            EXPECT_GT(ticks, 0) << c.ms;
            EXPECT_LT(ticks, std::numeric_limits<qint64>::max()) << c.ms;
        }
    }
}
