#include "qkolsstorageadapters.h"

#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "cprogresscallbackwrapper.h"
#include "qkolsutils.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbarchive.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <algorithm>
#include <cstring>
#include <vector>

QKolsStorageReader::QKolsStorageReader(
    IfArchiveStorage* storage, const QString& channel, IArchiveReader* reader, CFrameAllocatorWrapper* allocator)
    : m_storage(storage)
    , m_channel(channel)
    , m_reader(reader)
    , m_allocator(allocator)
{
}

QKolsStorageReader::~QKolsStorageReader()
{
    if (m_reader)
        m_reader->Release();
}

bool QKolsStorageReader::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageReader, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QKolsStorageReader::seek(qint64 time, int direction)
{
    if (!m_reader || m_reader->SetDirection(direction) == 0)
        return false;
    return m_reader->Seek(QTimestamp::toWindowsTime(time)) != 0;
}

bool QKolsStorageReader::read(IfFrame** out)
{
    if (!m_reader || !out)
        return false;
    IFrame* frame = nullptr;
    if (!m_reader->ReadFrame(&frame) || !frame)
        return false;
    const bool ok = fromArchiveFrame(m_allocator ? m_allocator->engineAllocator() : nullptr, frame, out);
    frame->Release();
    return ok;
}

QKolsStorageMapReader::QKolsStorageMapReader(
    IfArchiveStorage* storage, const QString& channel, IArchiveMapReader* reader)
    : m_storage(storage)
    , m_channel(channel)
    , m_reader(reader)
{
}

QKolsStorageMapReader::~QKolsStorageMapReader()
{
    if (m_reader)
        m_reader->Release();
}

bool QKolsStorageMapReader::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageMapReader, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

quint32 QKolsStorageMapReader::colour(quint8 flags)
{
    if (flags & 0x20)
        return 0xFF80A400u;
    if (flags & 0x80)
        return 0xFFFF0000u;
    if (flags & 0x40)
        return 0xFFFFFF00u;
    if (flags & 0x0F)
        return 0xFF00FF00u;
    return 0xFF0000FFu;
}

namespace {

// A stretch of a map's range with one zone offset; `later` when its local times are the second
// pass of a repeated hour.
struct MapPiece
{
    qint64 from;
    qint64 to;
    bool later;
};

qint64 zoneOffsetMs(qint64 ms) { return QTimestamp::utcToLocal(ms) - ms; }

// The first millisecond of (a, b] with b's offset; a and b differ in offset.
qint64 changeBetween(qint64 a, qint64 b)
{
    const qint64 target = zoneOffsetMs(b);
    while (b - a > 1) {
        const qint64 m = a + (b - a) / 2;
        (zoneOffsetMs(m) == target ? b : a) = m;
    }
    return b;
}

// [from, to] cut where the zone's offset changes (looked at every 6 hours: no zone changes twice
// in that time), the first hour after a change back cut off as the repeated local times' second
// pass. The look starts 6 hours early, so that a range beginning inside a second pass is told so.
std::vector<MapPiece> mapPieces(qint64 from, qint64 to)
{
    constexpr qint64 Step = 6 * 3600 * 1000LL;
    std::vector<MapPiece> pieces;
    const qint64 early = from - Step;
    qint64 start = early;
    for (qint64 a = early; a < to;) {
        const qint64 b = std::min(to, a + Step);
        const qint64 before = zoneOffsetMs(a), after = zoneOffsetMs(b);
        if (before != after) {
            const qint64 change = changeBetween(a, b);
            pieces.push_back({ start, change, false });
            start = change;
            if (after < before) {
                const qint64 repeatedEnd = std::min(to, change + (before - after));
                pieces.push_back({ change, repeatedEnd, true });
                start = repeatedEnd;
            }
        }
        a = b;
    }
    if (start < to)
        pieces.push_back({ start, to, false });
    std::vector<MapPiece> inRange;
    for (const MapPiece& piece : pieces)
        if (piece.to > from && piece.from < to)
            inRange.push_back({ std::max(from, piece.from), std::min(to, piece.to), piece.later });
    return inRange;
}

quint8 mergeFlags(quint8 x, quint8 y) { return quint8(((x | y) & 0xF0) | std::max(x & 0x0F, y & 0x0F)); }

} // namespace

// The library's map is kept in local times; each stretch of one offset is read at its own local
// times into its share of the buckets, the second pass of a repeated hour from the library's
// companion of it (a library without one gives the day map's slots, as before).
bool QKolsStorageMapReader::readFlags(qint64 from, qint64 to, uint8_t* flags, int n)
{
    const std::vector<MapPiece> pieces = to > from && n > 0 ? mapPieces(from, to) : std::vector<MapPiece>();
    if (pieces.empty() || (pieces.size() == 1 && !pieces.front().later))
        return m_reader->Read(QTimestamp::toWindowsTime(from), QTimestamp::toWindowsTime(to), flags, n) != 0;
    std::memset(flags, 0, size_t(n));
    const qint64 span = to - from;
    std::vector<uint8_t> part;
    for (const MapPiece& piece : pieces) {
        const int first = int(std::min<qint64>(n - 1, (piece.from - from) * n / span));
        const int last = int(std::max<qint64>(first + 1, ((piece.to - from) * n + span - 1) / span));
        const int count = std::min(n, last) - first;
        if (count <= 0)
            continue;
        part.assign(size_t(count), 0);
        const qint64 localFrom = QTimestamp::toWindowsTime(piece.from);
        const qint64 localTo = localFrom + (piece.to - piece.from) * 10000;
        const bool read = piece.later && m_reader->ReadLater(localFrom, localTo, part.data(), count)
            ? true
            : m_reader->Read(localFrom, localTo, part.data(), count) != 0;
        if (!read)
            return false;
        for (int i = 0; i < count; ++i)
            flags[first + i] = mergeFlags(flags[first + i], part[size_t(i)]);
    }
    return true;
}

bool QKolsStorageMapReader::settling() { return m_reader && m_reader->Settling(); }

bool QKolsStorageMapReader::read(qint64 from, qint64 to, QVector<quint32>& colours)
{
    if (!m_reader)
        return false;
    const int n = colours.size();
    QByteArray flags(n, '\0');
    if (!readFlags(from, to, reinterpret_cast<uint8_t*>(flags.data()), n))
        return false;
    for (int i = 0; i < n; ++i)
        colours[i] = colour(quint8(flags[i]));
    return true;
}

QKolsStorageWriter::QKolsStorageWriter(
    IfArchiveStorage* storage, const QString& channel, IArchiveWriter* writer, CFrameAllocatorWrapper* allocator)
    : m_channel(channel)
    , m_storage(storage)
    , m_writer(writer)
    , m_allocator(allocator)
{
    if (m_writer)
        m_writer->AddRef();
}

QKolsStorageWriter::~QKolsStorageWriter()
{
    if (m_writer)
        m_writer->Release();
}

bool QKolsStorageWriter::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageWriter, IfUnknownInterface>(this, iid, out);
}

bool QKolsStorageWriter::write(IfFrame* frame)
{
    if (!m_writer)
        return false;
    IFrame* library = nullptr;
    if (!toArchiveFrame(m_allocator, frame, &library))
        return false;
    const bool queued = m_writer->Write(library) != 0;
    library->Release();
    return queued;
}

QKolsArchiveStorageBuilder::QKolsArchiveStorageBuilder(CAppLogWrapper* log, IArchiveBuilder* builder)
    : m_log(log)
    , m_builder(builder)
{
}

QKolsArchiveStorageBuilder::~QKolsArchiveStorageBuilder()
{
    if (!m_builder)
        return;
    if (m_builder->IsOpen())
        m_builder->Close();
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_builder->Release();
}

bool QKolsArchiveStorageBuilder::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageBuilder, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QKolsArchiveStorageBuilder::begin(const QString& path, bool create, IfArchiveStorageObserver* observer)
{
    if (!m_builder)
        return false;
    end();
    m_observer = observer;
    m_progress = std::make_unique<CProgressCallbackWrapper>(
        observer, QCoreApplication::translate("QKolsArchiveStorageBuilder", "Archive build progress:"));
    m_builder->SetProgress(m_progress.get());
    const int status = m_builder->Open(QFile::encodeName(path).constData(), create ? 1 : 0, m_log);
    if (status == 0) {
        m_builder->SetPreallocated(1);
        return true;
    }
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_observer = nullptr;
    return false;
}

bool QKolsArchiveStorageBuilder::end()
{
    if (!m_builder || !m_builder->IsOpen())
        return false;
    m_builder->Close();
    m_builder->SetProgress(nullptr);
    m_progress.reset();
    m_observer = nullptr;
    return true;
}

bool QKolsArchiveStorageBuilder::finish(int status)
{
    if (status == 0)
        return true;
    if (m_observer)
        m_observer->error(archiveErrorText(status));
    return false;
}

bool QKolsArchiveStorageBuilder::addPath(const QString& path)
{
    return m_builder && finish(m_builder->AddPath(QFile::encodeName(path).constData()));
}

bool QKolsArchiveStorageBuilder::deletePath(const QString& path)
{
    return m_builder && finish(m_builder->DeletePath(QFile::encodeName(path).constData()));
}

bool QKolsArchiveStorageBuilder::setPathSize(const QString& path, qint64 sizeMb)
{
    return m_builder && finish(m_builder->SetPathSize(QFile::encodeName(path).constData(), sizeMb, 1));
}
