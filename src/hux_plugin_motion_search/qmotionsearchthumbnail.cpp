#include "qmotionsearchthumbnail.h"

#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

namespace QMotionSearchThumbnail {

namespace {

QImage decodeBounded(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, "JPG");
    const QSize size = reader.size();
    const int bound = QImagesManager::DefaultMaxPictureSide;
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > bound || size.height() > bound)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace

QImage picture(const QByteArray& jpeg, const QMotionLevels& levels)
{
    QImage picture = decodeBounded(jpeg);
    if (picture.isNull())
        return picture;
    QImage cells(32, 32, QImage::Format_ARGB32);
    cells.fill(Qt::transparent);
    const QRgb moving = qRgba(85, 51, 51, 187);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (levels[std::size_t(r * 32 + c)] != 0)
                cells.setPixel(c, r, moving);
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), cells);
    painter.end();
    return picture;
}

} // namespace QMotionSearchThumbnail
