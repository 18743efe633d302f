#pragma once

#include "qlprsnapshotsmanager.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfLprGetDetails;
struct QLprEvent;

// The workstation's copy of the plate and vehicle pictures already fetched from the servers: one
// snapshot store per device under "<lpr.cache_path>/LPRCache/<device folder>", each keeping 1 GiB
// free on its disk. The recorder's own id "kols" and the empty id are never cached. GUI thread only.
class QLprImageCache
{
public:
    static constexpr qint64 MinFreeSpace = 1073741824; // 1 GiB

    explicit QLprImageCache(IfApp* core);
    ~QLprImageCache();
    QLprImageCache(const QLprImageCache&) = delete;
    QLprImageCache& operator=(const QLprImageCache&) = delete;

    void loadImages(const QString& deviceId, QLprEvent& event);
    // Writes the pictures of a finished details command.
    void storeDetails(const QString& deviceId, IfLprGetDetails* cmd);
    // Why the device's store could not keep the pictures of its last details; empty while it can.
    QString failure(const QString& deviceId) const;

    // The folder of a device's store (made or not): the id with "." as "_", as one plain name.
    QString folder(const QString& deviceId) const;
    static QString deviceFolder(const QString& deviceId);
    // Tests measure free space on their own figures; applies to every store, made or to come.
    void setFreeSpaceSource(QLprSnapshotsManager::FreeSpaceSource source);

    static constexpr int MaxScreenshots = 4;

private:
    QLprSnapshotsManager* store(const QString& deviceId);
    bool cached(const QString& deviceId, const char* where) const;

    IfApp* const m_core;
    QHash<QString, std::shared_ptr<QLprSnapshotsManager>> m_stores;
    QLprSnapshotsManager::FreeSpaceSource m_freeSpace;
};
