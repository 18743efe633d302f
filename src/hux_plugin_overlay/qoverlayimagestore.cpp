#include "qoverlayimagestore.h"

#include "files/qimagesmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "ifunknown.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QImageReader>

const QString QOverlayImageStore::GroupName = QStringLiteral("overlayImage");

QOverlayImageStore::QOverlayImageStore(IfSettingsManager* settings)
    : m_settings(settings)
    , m_maxPictureSize(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide)
{
}

QMap<QString, QString> QOverlayImageStore::pathsFrom(const QVariantHash& values)
{
    QMap<QString, QString> paths;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // A hand-edited value of another type names no file.
        if (it.value().type() != QVariant::String)
            continue;
        const QString path = it.value().toString();
        // A key with a slash is no area's key, and the settings would write it back as another key
        // (a trailing "/" dropped onto an existing one), losing an entry.
        if (it.key().contains(QLatin1Char('/')) || it.key().contains(QLatin1Char('\\')))
            continue;
        if (!it.key().isEmpty() && !path.isEmpty())
            paths.insert(it.key(), path);
    }
    return paths;
}

void QOverlayImageStore::load()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    IfSettings* group = nullptr;
    if (!m_settings || !m_settings->group(GroupName, &group) || !group)
        return;
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    const QMap<QString, QString> paths = pathsFrom(group->values());
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it)
        m_entries[it.key()].path = it.value();
}

void QOverlayImageStore::setImagePath(const QString& key, const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (key.isEmpty()) {
        m_entries.remove(key);
    } else {
        Entry& entry = m_entries[key];
        entry.path = path;
        entry.picture = QImage();
    }
    QVariantHash values;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!it->path.isEmpty())
            values.insert(it.key(), it->path);
    }
    IfSettings* group = nullptr;
    if (!m_settings || !m_settings->group(GroupName, &group) || !group)
        return;
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    group->removeAll();
    group->setValues(values);
    group->sync();
}

QString QOverlayImageStore::imagePath(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.value(key).path;
}

QMap<QString, QString> QOverlayImageStore::paths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QString, QString> out;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!it->path.isEmpty())
            out.insert(it.key(), it->path);
    }
    return out;
}

void QOverlayImageStore::setMaxPictureSize(const QSize& size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxPictureSize = size;
}

QSize QOverlayImageStore::maxPictureSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxPictureSize;
}

QImage QOverlayImageStore::decode(QIODevice* device, const QSize& max, QString* error)
{
    QImageReader reader(device);
    reader.setAutoTransform(false);
    const QSize size = QImagesManager::declaredSize(reader);
    // The header's size first: a huge picture is never allocated.
    if (!size.isValid() || size.isEmpty() || size.width() > max.width() || size.height() > max.height()) {
        if (error)
            *error = size.isValid() ? QStringLiteral("picture of %1x%2 above %3x%4")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(max.width())
                                          .arg(max.height())
                                    : QStringLiteral("no picture size");
        return QImage();
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.width() > max.width()
        || picture.height() > max.height()) {
        if (error)
            *error = reader.errorString();
        return QImage();
    }
    if (picture.format() != QImage::Format_RGBA8888)
        picture = picture.convertToFormat(QImage::Format_RGBA8888);
    return picture;
}

QImage QOverlayImageStore::image(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return QImage();
    if (it->picture.isNull() && !it->path.isEmpty()) {
        QFile file(it->path);
        if (file.open(QIODevice::ReadOnly)) {
            QString error;
            it->picture = decode(&file, m_maxPictureSize, &error);
            if (it->picture.isNull())
                qWarning() << "Overlay image" << it->path << "refused:" << error;
        }
    }
    return it->picture;
}
