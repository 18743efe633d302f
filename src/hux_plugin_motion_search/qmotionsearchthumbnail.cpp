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
    // The cells are drawn on the decoded picture as it is (RGB32 from JPEG): the painter blends a
    // premultiplied cell image over it without converting either, and a still picture is not
    // painted at all.
    QImage cells(32, 32, QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::transparent);
    const QRgb moving = qPremultiply(qRgba(85, 51, 51, 187));
    bool any = false;
    for (int r = 0; r < 32; ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(cells.scanLine(r));
        for (int c = 0; c < 32; ++c)
            if (levels[std::size_t(r * 32 + c)] != 0) {
                line[c] = moving;
                any = true;
            }
    }
    if (!any)
        return picture;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), cells);
    painter.end();
    return picture;
}

} // namespace QMotionSearchThumbnail
