#pragma once

#include "interfaces/ifarchivestorage.h"
#include "qarchivestoragecontroller.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class IfApp;
class IfArchiveCancelOperation;
class IfArchiveCheck;
class IfArchiveGetStatus;
class IfArchiveOpen;
class IfTaskScheduler;
class QArchiveLocalMap;
class QArchiveLocalStream;
class QObjectProxyObserver;

// Opens one recorded archive folder at a time, read-only, for the player: the storage object takes
// ArchiveOpen and ArchiveCheck on the archive thread, the status object ArchiveGetStatus and
// ArchiveCancelOperation on "mainThread", so that an open can be followed and stopped while it runs.
// What the open folder holds is published: its devices online with their stored names, its channels
// in their devices' channel sets with a playback stream and a recording map for the player.
class QArchiveStorageControllerFile final : public IfArchiveStorageObserver
{
public:
    // Channel numbers above this (or below 0) in a folder are skipped, as are device ids with "..".
    static constexpr int MaxChannel = 4095;

    QArchiveStorageControllerFile(IfApp* app, IfTaskScheduler* queue, IfArchiveStorageFactory* factory,
        const QString& device, const QString& storageObject, const QString& statusObject, int player);
    ~QArchiveStorageControllerFile() override;
    QArchiveStorageControllerFile(const QArchiveStorageControllerFile&) = delete;
    QArchiveStorageControllerFile& operator=(const QArchiveStorageControllerFile&) = delete;

    bool progress(const QString& text) override;
    void error(const QString& text) override;

    IfArchiveStorage* storage() const { return m_storage; }
    QStringList channelIds() const { return m_channels.keys(); }

    void open(int, IfArchiveOpen* cmd);
    void check(int, IfArchiveCheck* cmd);
    void getStatus(int, IfArchiveGetStatus* cmd);
    void cancelOperation(int, IfArchiveCancelOperation* cmd);

private:
    struct Channel
    {
        QArchiveLocalStream* stream = nullptr;
        QArchiveLocalMap* map = nullptr;
    };

    bool openArchive(const QString& folder);
    void closeArchive();
    bool attachChannel(const QString& channel);
    void publishChannels(const QList<QPair<QString, QString>>& channels);
    void detachChannel(const QString& channel);
    void withdrawChannel(const QString& channel);
    void updateDevice(const QString& device, const QString& name, bool enable);
    void warning(const QString& text) const;

    IfApp* m_app;
    int m_player;
    QString m_path;
    IfTaskScheduler* m_queue;
    QObjectProxyObserver* m_proxy = nullptr;
    QObjectProxyObserver* m_proxyStatus = nullptr;
    IfArchiveStorage* m_storage;
    QArchiveStorageState m_state;
    QHash<QString, Channel> m_channels;
};
