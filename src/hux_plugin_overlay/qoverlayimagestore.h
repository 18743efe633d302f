#pragma once

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <mutex>

class IfSettingsManager;
class QIODevice;

// The overlay pictures by camera object name, mirrored from the settings group "overlayImage"
// (the file "overlayImage.ini" of the engine settings). Shared by the plugin, the layer factory and
// every layer: the GUI thread sets and loads, the video threads read pictures.
class QOverlayImageStore
{
public:
    static const QString GroupName;

    explicit QOverlayImageStore(IfSettingsManager* settings);

    // Replaces the map by the group's content; pictures are decoded again on use.
    void load();
    // Sets one entry (an empty path deletes its picture) and rewrites the group.
    void setImagePath(const QString& key, const QString& path);
    QString imagePath(const QString& key) const;
    // The entries with a path, as the file holds them.
    QMap<QString, QString> paths() const;
    // The key's picture in RGBA 8888, decoded on first use; null when none can be decoded.
    QImage image(const QString& key);

    // Pictures above this size are refused before decoding (QImagesManager's bound by default).
    void setMaxPictureSize(const QSize& size);
    QSize maxPictureSize() const;

    // The entries a group's values give: every key with a string value that is not empty.
    static QMap<QString, QString> pathsFrom(const QVariantHash& values);
    // Reads a picture whose header gives a size within max; null (with the reason) otherwise.
    static QImage decode(QIODevice* device, const QSize& max, QString* error = nullptr);

private:
    struct Entry
    {
        QString path;
        QImage picture;
    };

    IfSettingsManager* m_settings = nullptr;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QSize m_maxPictureSize;
};
