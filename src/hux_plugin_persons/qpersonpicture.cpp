#include "qpersonpicture.h"

#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <atomic>

namespace {

std::atomic<int> g_maxWidth { QImagesManager::DefaultMaxPictureSide };
std::atomic<int> g_maxHeight { QImagesManager::DefaultMaxPictureSide };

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
    if (bytes.isEmpty())
        return QSize();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

QImage decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const QSize bound = maxSize();
    if (!size.isValid() || size.isEmpty() || size.width() > bound.width() || size.height() > bound.height())
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // A header that lied about its size is not trusted either.
    if (image.width() > bound.width() || image.height() > bound.height())
        return QImage();
    return image;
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
