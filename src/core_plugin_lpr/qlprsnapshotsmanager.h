#pragma once

#include "lpr/qlprmessages.h"
#include "files/qimagesmanager.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <mutex>

class IfAppLog;

// The images of plate-recognition events on a local disk: per event the plate picture and the
// screenshots, in one folder per day ("yyyy.MM.dd", local time), named from the event's time, plate
// and camera. Keeps a minimum of free space by deleting the oldest images. The naming functions need
// no manager; the plate passes through qSafeFileName, so no plate can name another folder.
class QLprSnapshotsManager : public QImagesManager
{
public:
    // Bytes the user may still write on the volume of a folder.
    using FreeSpaceSource = std::function<qint64(const QString& folder)>;

    explicit QLprSnapshotsManager(IfAppLog* log);
    ~QLprSnapshotsManager() override;

    void setFolder(const QString& path) override;
    void setDirectory(const QString& path) { setFolder(path); }
    // 0 (the start value) keeps everything.
    void setMinFreeSpace(qint64 bytes);
    qint64 minFreeSpace() const;
    // Tests replace the volume figures (QStorageInfo's bytesAvailable by default).
    void setFreeSpaceSource(FreeSpaceSource source);
    // For a folder that only this store writes to: one listing per folder says which pictures are
    // there, kept current by the store's own writes and deletions, so that a load opens only the
    // files that exist. A picture another program puts there meanwhile is seen by the next store
    // made on the folder. Off by default (a folder others write to is read as it is).
    void setOwnsFolder(bool owns);

    // A picture that cannot be written is logged (once until a store writes them all again) with the
    // file and the system's reason; failure() says it until then.
    void store(const QLprEvent& event);
    QString failure() const;
    // Fills the plate picture and appends up to four screenshots; a picture missing from its day
    // folder is looked for in the images folder itself.
    void load(QLprEvent& event, bool plate, bool screenshots);

    static QString timeText(qint64 time);
    static QString dateFolder(qint64 time);
    static QString baseName(const QLprEvent& event);
    // index -1: the plate picture; 0 and up: the screenshots. "<day>/<name>.jpg".
    static QString fileName(const QLprEvent& event, int index);

    // The deletion steps of the free-space rule; they take the lock themselves.
    qint64 cleanup(qint64 sizeToRemove);
    qint64 removeImages(const QString& folder, qint64 limit);

    static constexpr qint64 CleanupMargin = 104857600; // 100 MiB

private:
    struct Names;
    static Names namesOf(const QLprEvent& event);
    void applyFreeSpaceRule();
    bool write(const QString& day, const QString& name, const QByteArray& bytes, QString* failure);
    bool read(const QString& day, const QString& name, QByteArray* bytes);
    // Whether the picture may be in that folder ("" the images folder itself, else a day folder).
    bool mayExist(const QString& day, const QString& name);

    IfAppLog* const m_log;
    mutable std::recursive_mutex m_lock;
    qint64 m_minFreeSpace = 0;
    FreeSpaceSource m_freeSpace;
    bool m_ownsFolder = false;
    // Per folder listed so far, the names of the files in it.
    QHash<QString, QSet<QString>> m_listings;
    // The last store's failure; empty once a store wrote every picture.
    QString m_failure;
};
