#include "fakearchivestorage.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <chrono>
#include <utility>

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
    QString channel() const override { return m_name; }
    IfArchiveStorage* storage() const override { return m_storage; }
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

class FakeArchiveStorage::Reader : public IfArchiveStorageReader
{
public:
    Reader(FakeArchiveStorage* storage, const QString& name)
        : m_storage(storage)
        , m_name(name)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageReader, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString channel() const override { return m_name; }
    IfArchiveStorage* storage() const override { return m_storage; }
    bool seek(qint64 time, int direction) override
    {
        if (direction == 0)
            return false;
        const QList<QIfPtr<IfFrame>> frames = m_storage->written(m_name);
        for (int i = 0; i < frames.size(); ++i) {
            IfFrameMeta* meta = frames[i]->meta();
            if (meta && meta->time() >= time) {
                m_next = i;
                return true;
            }
        }
        m_next = -1;
        return false;
    }
    bool read(IfFrame** out) override
    {
        const QList<QIfPtr<IfFrame>> frames = m_storage->written(m_name);
        if (!out || m_next < 0 || m_next >= frames.size())
            return false;
        *out = frames[m_next++].get();
        (*out)->addRef();
        return true;
    }

private:
    FakeArchiveStorage* const m_storage;
    const QString m_name;
    int m_next = -1;
};

class FakeArchiveStorage::MapReader : public IfArchiveStorageMapReader
{
public:
    MapReader(FakeArchiveStorage* storage, const QString& name)
        : m_storage(storage)
        , m_name(name)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageMapReader, IfUnknownDeleteable, IfUnknownInterface>(
            this, iid, out);
    }
    void destroy() override { delete this; }
    QString channel() const override { return m_name; }
    IfArchiveStorage* storage() const override { return m_storage; }
    bool read(qint64, qint64, QVector<quint32>& colours) override
    {
        std::fill(colours.begin(), colours.end(), 0xFF0000FFu);
        int left = m_storage->settlingReads.load();
        while (left > 0 && !m_storage->settlingReads.compare_exchange_weak(left, left - 1)) { }
        m_settling = m_settling || left > 0;
        return true;
    }
    bool settling() override { return std::exchange(m_settling, false); }

private:
    FakeArchiveStorage* const m_storage;
    const QString m_name;
    bool m_settling = false;
};

FakeArchiveStorage::FakeArchiveStorage() = default;
FakeArchiveStorage::~FakeArchiveStorage() = default;

bool FakeArchiveStorage::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorage, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool FakeArchiveStorage::open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open)
            return false;
        m_open = true;
        m_readOnly = readOnly;
        m_path = path;
        m_observer = observer;
    }
    if (observer)
        observer->progress(QStringLiteral("Archive open"));
    return true;
}

void FakeArchiveStorage::attach(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

void FakeArchiveStorage::close()
{
    IfArchiveStorageObserver* observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Channel& channel : m_channels)
            channel.writer.reset();
        if (!m_open)
            return;
        m_open = false;
        m_channels.clear();
        observer = std::exchange(m_observer, nullptr);
    }
    if (observer)
        observer->progress(QStringLiteral("Archive closed."));
}

bool FakeArchiveStorage::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool FakeArchiveStorage::isReadOnly()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open && m_readOnly;
}

bool FakeArchiveStorage::isRecOk() { return isOpen() && !isReadOnly(); }

bool FakeArchiveStorage::exists(const QString& path)
{
    return QFileInfo::exists(QDir(path).filePath(QStringLiteral("archive.vini")));
}

QString FakeArchiveStorage::deviceOf(const QString& name)
{
    const QStringList parts = name.split(QStringLiteral(".."));
    return parts.size() == 5 ? parts[3] : QString();
}

QStringList FakeArchiveStorage::devices()
{
    QStringList result;
    for (const QString& name : channels()) {
        const QString device = deviceOf(name);
        if (!result.contains(device))
            result.append(device);
    }
    result.sort();
    return result;
}

void FakeArchiveStorage::setDeviceName(const QString& device, const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open)
        m_devices[device] = name;
}

bool FakeArchiveStorage::removeDevice(const QString& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open && m_devices.remove(device) > 0;
}

QString FakeArchiveStorage::deviceName(const QString& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.value(device);
}

QStringList FakeArchiveStorage::channels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.keys();
}

QStringList FakeArchiveStorage::channels(const QString& device)
{
    QStringList result;
    for (const QString& name : channels())
        if (deviceOf(name) == device)
            result.append(name);
    result.sort();
    return result;
}

bool FakeArchiveStorage::addChannel(const QString& name, const QString& description, int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || name.isEmpty())
        return false;
    auto it = m_channels.find(name);
    if (it == m_channels.end()) {
        if (number == -1) {
            QList<int> numbers;
            for (const Channel& channel : m_channels)
                numbers.append(channel.number);
            std::sort(numbers.begin(), numbers.end());
            number = numbers.size();
            for (int i = 0; i < numbers.size(); ++i)
                if (numbers[i] > i) {
                    number = i;
                    break;
                }
        }
        it = m_channels.insert(name, Channel());
        it->number = number;
        ++m_addCount;
    }
    it->description = description;
    return true;
}

bool FakeArchiveStorage::removeChannel(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(name);
    if (it == m_channels.end())
        return false;
    it->writer.reset();
    if (!m_open)
        return false;
    // As the library's: a channel with recordings keeps its number and name while they last.
    if (it->frames.isEmpty())
        m_channels.erase(it);
    return true;
}

bool FakeArchiveStorage::hasRecordings(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_channels.constFind(name);
    return m_open && it != m_channels.constEnd() && !it->frames.isEmpty();
}

void FakeArchiveStorage::forget(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_channels.find(name);
    if (it != m_channels.end())
        it->frames.clear();
}

QString FakeArchiveStorage::channelName(const QString& name) { return description(name); }

bool FakeArchiveStorage::hasChannel(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.contains(name);
}

IfArchiveStorageMapReader* FakeArchiveStorage::mapReader(const QString& name)
{
    return hasChannel(name) ? new MapReader(this, name) : nullptr;
}

IfArchiveStorageReader* FakeArchiveStorage::reader(const QString& name)
{
    return hasChannel(name) ? new Reader(this, name) : nullptr;
}

IfArchiveStorageWriter* FakeArchiveStorage::writer(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_readOnly)
        return nullptr;
    const auto it = m_channels.find(name);
    if (it == m_channels.end())
        return nullptr;
    if (!it->writer)
        it->writer = std::make_shared<Writer>(this, name);
    return it->writer.get();
}

qint64 FakeArchiveStorage::time1()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 t = 0;
    for (const Channel& channel : m_channels)
        for (const QIfPtr<IfFrame>& frame : channel.frames)
            if (frame->meta() && (t == 0 || frame->meta()->time() < t))
                t = frame->meta()->time();
    return t;
}

qint64 FakeArchiveStorage::time2()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 t = 0;
    for (const Channel& channel : m_channels)
        for (const QIfPtr<IfFrame>& frame : channel.frames)
            if (frame->meta() && frame->meta()->time() > t)
                t = frame->meta()->time();
    return t;
}

QString FakeArchiveStorage::path()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void FakeArchiveStorage::append(const QString& name, IfFrame* frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels[name].frames.append(QIfPtr<IfFrame>(frame));
    }
    m_written.notify_all();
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
