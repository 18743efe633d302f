#include "qlprpictures.h"

#include "files/qimagesmanager.h"

namespace QLprPictures {

QImage decode(const QByteArray& bytes)
{
    const int side = QImagesManager::DefaultMaxPictureSide;
    return QImagesManager::decodeBounded(bytes, QSize(side, side));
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
