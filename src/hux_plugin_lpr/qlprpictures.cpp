#include "qlprpictures.h"

#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

namespace QLprPictures {

QImage decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const int side = QImagesManager::DefaultMaxPictureSide;
    if (!size.isValid() || size.width() > side || size.height() > side)
        return QImage();
    return reader.read();
}

QPixmap pixmap(const QByteArray& bytes)
{
    const QImage image = decode(bytes);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QString shownPlate(const QString& licenceNo)
{
    QString text = licenceNo.left(MaxShownPlate);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    return text;
}

} // namespace QLprPictures
