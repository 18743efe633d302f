#include "qposimagefiles.h"

#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtGui/QImageReader>

namespace PosImageFiles {

QStringList standardCategories() { return { QStringLiteral("cashiers"), QStringLiteral("products") }; }

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    if (name.toUtf8().size() > 200)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString filePath(const QString& folder, const QString& name, const QString& subdir)
{
    if (!isPlainName(name) || !isPlainName(subdir))
        return QString();
    return QStringLiteral("%1/%2/%3.jpg").arg(folder, subdir, name);
}

QList<QPosImageInfo> usableEntries(const QList<QPosImageInfo>& images)
{
    QList<QPosImageInfo> usable;
    for (const QPosImageInfo& image : images) {
        if (isPlainName(image.name) && isPlainName(image.subdir))
            usable << image;
        else
            qWarning().noquote() << "POS image skipped, not a plain name:" << image.subdir.left(64) << image.name.left(64);
    }
    return usable;
}

QStringList removeStale(const QString& folder, const QList<QPosImageInfo>& usable)
{
    QSet<QString> names;
    QStringList categories = standardCategories();
    for (const QPosImageInfo& image : usable) {
        names.insert(image.name);
        if (!categories.contains(image.subdir))
            categories << image.subdir;
    }
    QStringList removed;
    for (const QString& category : qAsConst(categories)) {
        const QFileInfo info(folder + QLatin1Char('/') + category);
        // A category that is a link may lead outside the images folder.
        if (!info.isDir() || info.isSymLink())
            continue;
        const QDir dir(info.filePath());
        const QFileInfoList files = dir.entryInfoList({ QStringLiteral("*.jpg") }, QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files) {
            const QString name = file.fileName().chopped(4);
            if (names.contains(name))
                continue;
            if (QFile::remove(file.filePath()))
                removed << file.filePath();
        }
    }
    return removed;
}

QImage readPicture(const QByteArray& bytes, const QSize& maxSize, QByteArray* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    const QSize size = QImagesManager::declaredSize(reader);
    if (!size.isValid() || size.width() > maxSize.width() || size.height() > maxSize.height()) {
        qWarning().noquote() << "POS image refused: not a picture or larger than" << maxSize;
        return QImage();
    }
    QImage picture = reader.read();
    if (picture.isNull())
        qWarning().noquote() << "POS image refused: cannot be decoded:" << reader.errorString();
    return picture;
}

bool storePicture(const QString& path, const QByteArray& bytes, const QSize& maxSize)
{
    QByteArray format;
    const QImage picture = readPicture(bytes, maxSize, &format);
    if (picture.isNull() || path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = format == "jpeg" ? file.write(bytes) == bytes.size() : picture.save(&file, "JPG");
    return written && file.commit();
}

QImage fitted(const QImage& picture, const QSize& bounds)
{
    if (picture.isNull() || bounds.isEmpty())
        return QImage();
    return picture.scaled(bounds, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace PosImageFiles
