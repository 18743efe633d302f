#include "files/qimagesmanager.h"

#include "qassert.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

QImagesManager::QImagesManager()
    : m_imgDir(QDir::current())
{
}

QImagesManager::~QImagesManager() = default;

QSize QImagesManager::declaredSize(QImageReader& reader)
{
    const QSize size = reader.size();
    QIODevice* device = reader.device();
    if (!size.isValid() || !device)
        return size;
    // The header where the reader starts; asking for the size leaves the device there.
    const QByteArray head = device->peek(10);
    if (!head.startsWith("GIF87a") && !head.startsWith("GIF89a"))
        return size;
    if (head.size() < 10)
        return QSize();
    const auto le16 = [&head](int at) { return int(quint8(head.at(at))) | int(quint8(head.at(at + 1))) << 8; };
    return size.expandedTo(QSize(le16(6), le16(8)));
}

QImage QImagesManager::decodeBounded(const QByteArray& bytes, const QSize& bound, const char* format)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, format);
    if (format)
        reader.setAutoDetectImageFormat(false);
    const QSize size = declaredSize(reader);
    if (!size.isValid() || size.isEmpty() || size.width() > bound.width() || size.height() > bound.height())
        return QImage();
    QImage image;
    if (!reader.read(&image) || image.width() > bound.width() || image.height() > bound.height())
        return QImage();
    return image;
}

void QImagesManager::setFolder(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_imgDir = QDir(path);
    if (!m_imgDir.exists())
        m_imgDir.mkpath(QStringLiteral("."));
}

QString QImagesManager::folder() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_imgDir.path();
}

void QImagesManager::setMaxPictureSize(const QSize& size)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_maxPicture = size;
}

QSize QImagesManager::maxPictureSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_maxPicture;
}

bool QImagesManager::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."))
        && !name.contains(QChar(0));
}

// Names come from event data: one that could leave the folder is refused before a path exists.
bool QImagesManager::checkedPath(const QString& name, QString* path) const
{
    if (!isPlainName(name))
        return false;
    Q_ASSERTL(m_imgDir.exists());
    *path = m_imgDir.filePath(name);
    return true;
}

bool QImagesManager::save(const QString& name, const QByteArray& bytes, int maxWidth, int maxHeight)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QString path;
    if (!checkedPath(name, &path))
        return false;
    // Written aside and renamed, so that a failed write never leaves half an image under the name.
    QSaveFile file(path);
    if (maxWidth > 0 || maxHeight > 0) {
        // The header is read first: a few bytes can declare a picture that takes gigabytes decoded.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = declaredSize(reader);
        if (!size.isValid()) {
            if (reader.canRead())
                qWarning().noquote() << QStringLiteral("Picture %1 not stored: its size cannot be read").arg(name);
            return false;
        }
        if (size.width() > m_maxPicture.width() || size.height() > m_maxPicture.height()) {
            qWarning().noquote() << QStringLiteral("Picture %1 not stored: its size %2x%3 is beyond %4x%5")
                                        .arg(name)
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(m_maxPicture.width())
                                        .arg(m_maxPicture.height());
            return false;
        }
        QImage image = reader.read();
        if (image.isNull())
            return false;
        const int width = maxWidth > 0 ? maxWidth : image.width();
        const int height = maxHeight > 0 ? maxHeight : image.height();
        if (image.width() > width || image.height() > height)
            image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (image.isNull() || !file.open(QIODevice::WriteOnly))
            return false;
        return image.save(&file, "JPG") && file.commit();
    }
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.commit();
}

bool QImagesManager::load(const QString& name, QByteArray* bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QString path;
    if (!bytes || !checkedPath(name, &path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return false;
    *bytes = data;
    return true;
}
