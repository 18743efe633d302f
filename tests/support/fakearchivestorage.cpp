#include "fakearchivestorage.h"

#include <chrono>

class FakeArchiveStorage::Writer : public IfArchiveStorageWriter
{
public:
    Writer(FakeArchiveStorage* storage, const QString& name)
        : m_storage(storage)
        , m_name(name)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageWriter, IfUnknownInterface>(this, iid, out);
    }
    bool write(IfFrame* frame) override
    {
        if (!frame)
            return false;
        m_storage->append(m_name, frame);
        return true;
    }

private:
    FakeArchiveStorage* const m_storage;
    const QString m_name;
};

FakeArchiveStorage::FakeArchiveStorage() = default;
FakeArchiveStorage::~FakeArchiveStorage() = default;

bool FakeArchiveStorage::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorage, IfUnknownInterface>(this, iid, out);
}

bool FakeArchiveStorage::hasChannel(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.contains(name);
}

bool FakeArchiveStorage::addChannel(const QString& name, const QString& description, int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (name.isEmpty() || m_channels.contains(name))
        return false;
    Channel& channel = m_channels[name];
    channel.description = description;
    channel.number = number;
    ++m_addCount;
    return true;
}

IfArchiveStorageWriter* FakeArchiveStorage::writer(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_channels.find(name);
    if (it == m_channels.end())
        return nullptr;
    if (!it->writer)
        it->writer = std::make_shared<Writer>(this, name);
    return it->writer.get();
}

void FakeArchiveStorage::append(const QString& name, IfFrame* frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels[name].frames.append(QIfPtr<IfFrame>(frame));
    }
    m_written.notify_all();
}

QStringList FakeArchiveStorage::channels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.keys();
}

QString FakeArchiveStorage::description(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.value(name).description;
}

int FakeArchiveStorage::number(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_channels.find(name);
    return it == m_channels.end() ? -1 : it->number;
}

int FakeArchiveStorage::addCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_addCount;
}

QList<QIfPtr<IfFrame>> FakeArchiveStorage::written(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.value(name).frames;
}

bool FakeArchiveStorage::waitWritten(const QString& name, int count, int timeoutMsec) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_written.wait_for(lock, std::chrono::milliseconds(timeoutMsec),
        [&] { return m_channels.value(name).frames.size() >= count; });
}
