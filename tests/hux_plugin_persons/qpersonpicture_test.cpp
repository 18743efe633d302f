// Pictures from a server through the size-checked reader.
#include "qpersonpicture.h"

#include "personstestkit.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using namespace PersonsTestKit;

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header (with a valid checksum) announces width x height; its data is that of a
// 1 x 1 picture.
QByteArray pngAnnouncing(quint32 width, quint32 height)
{
    QByteArray png = picture(1, 1, Qt::red);
    // The IHDR chunk's width and height follow the 8-byte signature, length and type.
    qToBigEndian(width, reinterpret_cast<uchar*>(png.data() + 16));
    qToBigEndian(height, reinterpret_cast<uchar*>(png.data() + 20));
    qToBigEndian(crc32(png.mid(12, 17)), reinterpret_cast<uchar*>(png.data() + 29));
    return png;
}

// A 1 x 1 PNG with a text chunk after its header that announces length bytes but holds four.
QByteArray pngWithTextChunk(quint32 length)
{
    QByteArray png = picture(1, 1, Qt::red);
    QByteArray chunk(4, '\0');
    qToBigEndian(length, reinterpret_cast<uchar*>(chunk.data()));
    chunk += QByteArray("tEXtk\0v!", 8);
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(chunk.mid(4)), reinterpret_cast<uchar*>(crc.data()));
    png.insert(33, chunk + crc);
    return png;
}

} // namespace

TEST(PersonPicture, DecodesOnlyWithinTheBound)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QSize decoded; // invalid: refused
    };
    const Case cases[] = {
        { "png", picture(40, 30, Qt::red), { 40, 30 } },
        { "jpeg", picture(20, 10, Qt::blue, "JPG"), { 20, 10 } },
        { "empty", QByteArray(), {} },
        { "not a picture", QByteArray("GIF89a?\x01\x02", 10), {} },
        { "hostile header", pngAnnouncing(100000, 100000), {} },
        { "just above the bound", pngAnnouncing(8193, 1), {} },
        { "cut", picture(40, 30, Qt::red).left(30), {} },
        { "text chunk that fits", pngWithTextChunk(4), { 1, 1 } },
        { "text chunk longer than the input", pngWithTextChunk(0x70000000), {} },
        { "gif", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QImage image = QPersonPicture::decode(c.bytes);
        if (c.decoded.isValid())
            EXPECT_EQ(image.size(), c.decoded);
        else
            EXPECT_TRUE(image.isNull());
    }
    EXPECT_EQ(QPersonPicture::maxSize(), QSize(8192, 8192));
    EXPECT_EQ(QPersonPicture::announcedSize(pngAnnouncing(100000, 100000)), QSize(100000, 100000));
    // A smaller bound refuses what the default takes.
    QPersonPicture::setMaxSize(QSize(32, 32));
    EXPECT_TRUE(QPersonPicture::decode(picture(40, 30, Qt::red)).isNull());
    EXPECT_FALSE(QPersonPicture::decode(picture(30, 30, Qt::red)).isNull());
    QPersonPicture::setMaxSize(QSize(8192, 8192));
}

TEST(PersonPicture, ShrinkFitsLargePhotosAndLeavesTheRest)
{
    const QByteArray small = picture(700, 500, Qt::red);
    EXPECT_EQ(QPersonPicture::shrink(small, 720, 576), small);
    const QByteArray big = QPersonPicture::shrink(picture(1440, 1152, Qt::red), 720, 576);
    EXPECT_EQ(decoded(big).size(), QSize(720, 576));
    EXPECT_TRUE(big.startsWith("\xff\xd8"));
    const QByteArray hostile = pngAnnouncing(100000, 100000);
    EXPECT_EQ(QPersonPicture::shrink(hostile, 720, 576), hostile);
    const QImage placeholder = decoded(QPersonPicture::placeholder());
    EXPECT_EQ(placeholder.size(), QSize(1, 1));
    EXPECT_EQ(QColor(placeholder.pixel(0, 0)).value(), 0);
}
