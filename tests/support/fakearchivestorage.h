#pragma once

#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifframe.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// A local archive in memory, open for writing from the start: channels by name with their
// description and number, the frames written into each, in order, and the device names. Writers are
// owned by the storage, one per channel, and end with close or the channel's removal; readers give
// back the written frames from the first one at or after the sought time. No timeline is kept: map
// readers colour everything as not recorded.
class FakeArchiveStorage : public IfArchiveStorage
{
public:
    FakeArchiveStorage();
    ~FakeArchiveStorage() override;
    FakeArchiveStorage(const FakeArchiveStorage&) = delete;
    FakeArchiveStorage& operator=(const FakeArchiveStorage&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) override;
    void attach(const QString& path) override;
    void close() override;
    bool isOpen() override;
    bool isReadOnly() override;
    bool isRecOk() override;
    // As the storage says why nothing records; set by a test.
    QString recordProblem() override { return isOpen() ? problem : QString(); }
    QString problem;
    QString indexProblem() override { return isOpen() ? indexOwes : QString(); }
    QString indexOwes;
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
    qint64 archiveSize() override { return 0; }
    qint64 freeBytes() override { return 0; }
    int freePercent() override { return 0; }
    QString path() override;
    QMap<QString, qint64> locationPaths() override { return {}; }

    // The next this many map reads pass over a file changed a moment ago: each one's reader says
    // settling() after it.
    std::atomic<int> settlingReads { 0 };

    // The channel's recordings gone, as when the ring has reused its last file.
    void forget(const QString& name);
    QString description(const QString& name) const;
    int number(const QString& name) const; // -1 for an unknown channel
    int addCount() const;
    QList<QIfPtr<IfFrame>> written(const QString& name) const;
    // Waits until the channel holds at least count frames; false after timeoutMsec.
    bool waitWritten(const QString& name, int count, int timeoutMsec = 10000) const;

private:
    class Writer;
    class Reader;
    class MapReader;
    struct Channel
    {
        QString description;
        int number = 0;
        std::shared_ptr<Writer> writer;
        QList<QIfPtr<IfFrame>> frames;
    };
    void append(const QString& name, IfFrame* frame);
    static QString deviceOf(const QString& name);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_written;
    QMap<QString, Channel> m_channels;
    QMap<QString, QString> m_devices;
    QString m_path;
    IfArchiveStorageObserver* m_observer = nullptr;
    bool m_open = true;
    bool m_readOnly = false;
    int m_addCount = 0;
};
