#pragma once

#include "ifarchivestorage.h"
#include "ifframe.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <condition_variable>
#include <memory>
#include <mutex>

// A local archive in memory: channels by name with their description and number, and the frames
// written into each, in order. Writers are owned by the storage, one per channel.
class FakeArchiveStorage : public IfArchiveStorage
{
public:
    FakeArchiveStorage();
    ~FakeArchiveStorage() override;
    FakeArchiveStorage(const FakeArchiveStorage&) = delete;
    FakeArchiveStorage& operator=(const FakeArchiveStorage&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool hasChannel(const QString& name) override;
    bool addChannel(const QString& name, const QString& description, int number) override;
    IfArchiveStorageWriter* writer(const QString& name) override;

    QStringList channels() const;
    QString description(const QString& name) const;
    int number(const QString& name) const; // -1 for an unknown channel
    int addCount() const;
    QList<QIfPtr<IfFrame>> written(const QString& name) const;
    // Waits until the channel holds at least count frames; false after timeoutMsec.
    bool waitWritten(const QString& name, int count, int timeoutMsec = 10000) const;

private:
    class Writer;
    struct Channel
    {
        QString description;
        int number = 0;
        std::shared_ptr<Writer> writer;
        QList<QIfPtr<IfFrame>> frames;
    };
    void append(const QString& name, IfFrame* frame);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_written;
    QMap<QString, Channel> m_channels;
    int m_addCount = 0;
};
