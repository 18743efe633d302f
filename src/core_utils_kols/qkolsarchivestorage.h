#pragma once

#include "interfaces/ifarchivestorage.h"
#include "qkolschanneltable.h"

#include <QtCore/QRecursiveMutex>

#include <map>
#include <memory>

class CAppLogWrapper;
class CFrameAllocatorWrapper;
class CProgressCallbackWrapper;
class IArchiveChannel;
class IArchiveStorage;
class QKolsStorageWriter;

// One archive location as the engine sees it: the library's storage object plus the table that
// names its numbered channels with archive channel names (see QKolsChannelTable). Opened and
// closed any number of times; hands out readers and map readers (the caller's) and one cached
// writer per channel (its own). The tables change on the archive thread only; the table
// operations still take the recursive lock, as writers are asked for from there too.
class QKolsArchiveStorage final : public IfArchiveStorage
{
public:
    // Owns the one reference of storage (may be null: every operation then fails); the allocator
    // and log adapters belong to the factory.
    QKolsArchiveStorage(IArchiveStorage* storage, CFrameAllocatorWrapper* allocator, CAppLogWrapper* log);
    ~QKolsArchiveStorage() override;
    QKolsArchiveStorage(const QKolsArchiveStorage&) = delete;
    QKolsArchiveStorage& operator=(const QKolsArchiveStorage&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) override;
    void attach(const QString& path) override;
    void close() override;
    bool isOpen() override;
    bool isReadOnly() override;
    bool isRecOk() override;
    QString recordProblem() override;
    QString indexProblem() override;
    bool exists(const QString& path) override;
    QStringList devices() override;
    void setDeviceName(const QString& device, const QString& name) override;
    bool removeDevice(const QString& device) override;
    QString deviceName(const QString& device) override;
    QStringList channels() override;
    QStringList channels(const QString& device) override;
    bool addChannel(const QString& name, const QString& description, int number) override;
    bool removeChannel(const QString& name) override;
    bool hasRecordings(const QString& name) override;
    QString channelName(const QString& name) override;
    bool hasChannel(const QString& name) override;
    IfArchiveStorageMapReader* mapReader(const QString& name) override;
    IfArchiveStorageReader* reader(const QString& name) override;
    IfArchiveStorageWriter* writer(const QString& name) override;
    qint64 time1() override;
    qint64 time2() override;
    qint64 archiveSize() override;
    qint64 freeBytes() override;
    int freePercent() override;
    QString path() override;
    QMap<QString, qint64> locationPaths() override;

private:
    IArchiveChannel* libraryChannel(const QString& name);
    // Under the mutex: the library's index holds a recorded file of the channel's number.
    bool recorded(const QString& name);
    void save();

    QRecursiveMutex m_mutex;
    QString m_path;
    CAppLogWrapper* const m_log;
    IArchiveStorage* const m_storage;
    CFrameAllocatorWrapper* const m_allocator;
    IfArchiveStorageObserver* m_observer = nullptr;
    std::unique_ptr<CProgressCallbackWrapper> m_progress;
    QKolsChannelTable m_table;
    std::map<QString, std::unique_ptr<QKolsStorageWriter>> m_writers;
};
