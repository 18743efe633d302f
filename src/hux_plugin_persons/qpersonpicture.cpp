#include "qpersonpicture.h"

#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtCore/QtEndian>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_maxWidth { QImagesManager::DefaultMaxPictureSide };
std::atomic<int> g_maxHeight { QImagesManager::DefaultMaxPictureSide };

// A PNG whose chunks announce more bytes than there are: libpng would allocate what a text chunk's
// length says before finding out, so such input never reaches it.
bool pngChunksFit(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 8;
    while (at + 8 <= size) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > 0x7fffffffu || at + 12 + qint64(length) > size)
            return false;
        if (memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + qint64(length);
    }
    return true;
}

// The formats of the pictures a person or report carries (the choosers' "*.png *.jpg *.bmp"), told
// by their first bytes; anything else is not handed to a decoder.
QByteArray formatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return pngChunksFit(bytes) ? QByteArrayLiteral("png") : QByteArray();
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

} // namespace

namespace QPersonPicture {

QSize maxSize() { return QSize(g_maxWidth.load(), g_maxHeight.load()); }

void setMaxSize(const QSize& size)
{
    g_maxWidth = size.width();
    g_maxHeight = size.height();
}

QSize announcedSize(const QByteArray& bytes)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return QSize();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return QImagesManager::declaredSize(reader);
}

QImage decode(const QByteArray& bytes)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return QImage();
    // Past the bound by its header or once decoded (a header that lied), it is refused.
    return QImagesManager::decodeBounded(bytes, maxSize(), format.constData());
}

QByteArray encodeJpeg(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray placeholder()
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return encodeJpeg(image);
}

QByteArray shrink(const QByteArray& photo, int maxWidth, int maxHeight)
{
    const QImage image = decode(photo);
    if (image.isNull() || (image.width() <= maxWidth && image.height() <= maxHeight))
        return photo;
    const QImage scaled = image.scaled(qMin(image.width(), maxWidth), qMin(image.height(), maxHeight),
        Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return photo;
    return encodeJpeg(scaled);
}

} // namespace QPersonPicture
