#pragma once

#include <QtCore/QHash>
#include <QtCore/QThreadPool>
#include <QtCore/QMap>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <functional>
#include <mutex>

class IfSettingsManager;
class QIODevice;

// The overlay pictures by camera object name, mirrored from the settings group "overlayImage"
// (the file "overlayImage.ini" of the engine settings). Shared by the plugin, the layer factory and
// every layer: the GUI thread sets and loads, the video threads read pictures.
//
// A picture is decoded once, on the store's own thread and never under its lock: a picture within
// the size bound can still take seconds and hundreds of megabytes to decode, and every display's
// drawing path asks the store. The decoded pictures together stay within a bound of bytes, and a
// picture no display shows any more (retain/release) is dropped.
class QOverlayImageStore
{
public:
    static const QString GroupName;
    static constexpr qint64 DefaultMaxTotalBytes = qint64(256) << 20;
    // Runs a decode; the store's own thread unless a test sets another.
    using Runner = std::function<void(std::function<void()>)>;

    explicit QOverlayImageStore(IfSettingsManager* settings);
    ~QOverlayImageStore();
    QOverlayImageStore(const QOverlayImageStore&) = delete;
    QOverlayImageStore& operator=(const QOverlayImageStore&) = delete;

    // Replaces the map by the group's content; pictures are decoded again on use.
    void load();
    // Sets one entry (an empty path deletes its picture) and rewrites the group.
    void setImagePath(const QString& key, const QString& path);
    QString imagePath(const QString& key) const;
    // The entries with a path, as the file holds them.
    QMap<QString, QString> paths() const;
    // The key's picture in RGBA 8888; null when none can be decoded, and while it is being decoded
    // (the first use starts that; `pending` then says to ask again once pending() is false).
    QImage image(const QString& key, bool* pending = nullptr);
    bool pending(const QString& key) const;
    // A display shows the key's picture, or no longer: a picture no display shows is dropped.
    void retain(const QString& key);
    void release(const QString& key);

    // Pictures above this size are refused before decoding (QImagesManager's bound by default).
    void setMaxPictureSize(const QSize& size);
    QSize maxPictureSize() const;
    // The decoded pictures' bytes together; a picture that does not fit beside those in use is
    // refused (before decoding, by its header, where it can) and tried again at its next use.
    void setMaxTotalBytes(qint64 bytes);
    qint64 heldBytes() const;
    void setRunner(Runner runner);
    // Tests: false when decodes still run after the time.
    bool waitForDecodes(int msecs);

    // The entries a group's values give: every key with a string value that is not empty.
    static QMap<QString, QString> pathsFrom(const QVariantHash& values);
    // Reads a picture whose header gives a size within max (and, with maxBytes, no more bytes in
    // RGBA 8888, else `noRoom` is set); null (with the reason) otherwise.
    static QImage decode(QIODevice* device, const QSize& max, QString* error = nullptr, qint64 maxBytes = -1,
        bool* noRoom = nullptr);

private:
    enum class State { Idle, Decoding, Done, Failed, NoRoom };
    struct Entry
    {
        QString path;
        QImage picture;
        State state = State::Idle;
        quint64 serial = 0; // a decode started for an older path or load is dropped
    };

    std::function<void()> decodeJob(const QString& key, Entry& entry); // m_mutex held
    void finish(const QString& key, quint64 serial, QImage picture, const QString& error, bool noRoom);
    qint64 bytesInUse(const QString& except) const; // m_mutex held
    void dropUnused(const QString& except); // m_mutex held
    void reset(Entry& entry); // m_mutex held

    IfSettingsManager* m_settings = nullptr;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QHash<QString, int> m_users;
    QSize m_maxPictureSize;
    qint64 m_maxTotalBytes = DefaultMaxTotalBytes;
    quint64 m_serial = 0;
    Runner m_runner;
    QThreadPool m_pool;
};
