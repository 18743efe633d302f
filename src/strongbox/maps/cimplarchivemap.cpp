#include "cimplarchivemap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files.h"
#include "maps/carchactivitymap.h"

namespace strongbox {

namespace {
// No timeline needs more buckets than a year of half seconds; a larger request is refused.
constexpr int64_t MaxScratch = 366LL * FineSlotsPerDay;
int64_t roundUpFine(int64_t t) { return RoundDown(t + FineSlot - 1, FineSlot); }
} // namespace

// ---------------------------------------------------------------- plain reader

CImplArchiveMapReader::CImplArchiveMapReader(IUnknown* channelObject, int32_t channel, const std::string& root,
                                             CArchDayMapFile::Refused refused, CArchLocation* location)
    : m_channelObject(channelObject), m_root(root), m_day(root, channel, refused),
      m_later(root, channel, std::move(refused), true), m_unplayable(location, channel)
{
}

void CImplArchiveMapReader::dropUnplayable(int64_t first, int64_t slot, uint8_t* slots, int64_t count)
{
    if (count > 0) {
        CArchUnplayable::Clear(m_unplayable.Spans(first, first + count * slot), first, slot, slots, count);
        m_settling = m_settling || m_unplayable.Settling();
    }
}

bool CImplArchiveMapReader::Settling() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    return std::exchange(m_settling, false);
}

HRESULT CImplArchiveMapReader::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveMapReader*>(this), iid, out, {IID_IUnknown, IID_IArchiveMapReader});
}

void CImplArchiveMapReader::readFine(CArchDayMapFile& day, int64_t time, uint8_t* buffer, int64_t count)
{
    int64_t c = RoundDown(time, FineSlot), end = c + count * FineSlot;
    for (int64_t d = c; d < end; d = NextMidnight(d)) {
        int64_t stop = std::min(end, NextMidnight(d));
        int64_t n = (stop - d) / FineSlot;
        // Days without a file leave their buckets as they are.
        if (n <= 0 || !day.DayFileExists(d))
            continue;
        day.SelectDayForReading(d);
        day.ReadFine(d, buffer + (d - c) / FineSlot, int32_t(n));
    }
}

void CImplArchiveMapReader::readCoarse(CArchDayMapFile& day, int64_t time, uint8_t* buffer, int64_t count)
{
    int64_t c = RoundDown(time, CoarseSlot), end = c + count * CoarseSlot;
    for (int64_t d = c; d < end; d = NextMidnight(d)) {
        int64_t stop = std::min(end, NextMidnight(d));
        int64_t n = (stop - d + CoarseSlot - 1) / CoarseSlot;
        if (n <= 0 || !day.DayFileExists(d))
            continue;
        day.SelectDayForReading(d);
        int64_t at = (d - c) / CoarseSlot;
        day.ReadCoarse(d, buffer + at, int32_t(std::min(n, count - at)));
    }
}

int32_t CImplArchiveMapReader::ReadFine(int64_t time, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (buffer && count > 0) {
        readFine(m_day, time, buffer, count);
        dropUnplayable(RoundDown(time, FineSlot), FineSlot, buffer, count);
    }
    return 1;
}

void CImplArchiveMapReader::read(CArchDayMapFile& day, int64_t from, int64_t to, uint8_t* buffer, int32_t count)
{
    if (!buffer || count <= 0)
        return;
    std::memset(buffer, 0, size_t(count));
    int64_t c = RoundDown(from, FineSlot), e = roundUpFine(to);
    if (e <= c)
        return;
    std::vector<uint8_t> scratch;
    if ((e - c) / CoarseSlot < count) {
        int64_t n = (e - c) / FineSlot;
        if (n <= 0 || n > MaxScratch)
            return;
        scratch.assign(size_t(n), 0);
        readFine(day, c, scratch.data(), n);
        if (&day == &m_day)
            dropUnplayable(c, FineSlot, scratch.data(), n);
    } else {
        int64_t n = (e - c) / CoarseSlot;
        if (n <= 0 || n > MaxScratch)
            return;
        scratch.assign(size_t(n), 0);
        readCoarse(day, c, scratch.data(), n);
        if (&day == &m_day)
            dropUnplayable(RoundDown(c, CoarseSlot), CoarseSlot, scratch.data(), n);
    }
    ResampleActivity(scratch.data(), int32_t(scratch.size()), buffer, count);
}

int32_t CImplArchiveMapReader::Read(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    read(m_day, from, to, buffer, count);
    return 1;
}

int32_t CImplArchiveMapReader::ReadLater(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    read(m_later, from, to, buffer, count);
    return 1;
}

// ---------------------------------------------------------------- merging reader

CImplArchiveMapReaderEx::CImplArchiveMapReaderEx(IUnknown* mainChannel, int32_t channel, IArchiveMapReader* main,
                                                 IArchiveMapReader* alternate)
    : m_mainChannel(mainChannel), m_main(main), m_alternate(channel < AlternateChannelOffset ? alternate : nullptr)
{
    if (m_main)
        m_main->AddRef();
    if (m_alternate)
        m_alternate->AddRef();
}

CImplArchiveMapReaderEx::~CImplArchiveMapReaderEx()
{
    if (m_main)
        m_main->Release();
    if (m_alternate)
        m_alternate->Release();
}

HRESULT CImplArchiveMapReaderEx::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveMapReader*>(this), iid, out, {IID_IUnknown, IID_IArchiveMapReader});
}

void CImplArchiveMapReaderEx::overlay(uint8_t* buffer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint8_t a = m_scratch[size_t(i)];
        if (a & 0x80)
            buffer[i] |= 0x80;
        else if (a & 0x0F)
            buffer[i] |= 0x20;
    }
}

int32_t CImplArchiveMapReaderEx::ReadFine(int64_t time, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main)
        return 0;
    m_main->ReadFine(time, buffer, count);
    if (m_alternate && buffer && count > 0) {
        m_scratch.assign(size_t(count), 0);
        m_alternate->ReadFine(time, m_scratch.data(), count);
        overlay(buffer, count);
    }
    return 1;
}

int32_t CImplArchiveMapReaderEx::Read(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main)
        return 0;
    m_main->Read(from, to, buffer, count);
    if (m_alternate && buffer && count > 0) {
        m_scratch.assign(size_t(count), 0);
        m_alternate->Read(from, to, m_scratch.data(), count);
        overlay(buffer, count);
    }
    return 1;
}

int32_t CImplArchiveMapReaderEx::ReadLater(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main || !m_main->ReadLater(from, to, buffer, count))
        return 0;
    if (m_alternate && buffer && count > 0) {
        m_scratch.assign(size_t(count), 0);
        m_alternate->ReadLater(from, to, m_scratch.data(), count);
        overlay(buffer, count);
    }
    return 1;
}

bool CImplArchiveMapReaderEx::Settling() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    const bool main = m_main && m_main->Settling();
    return (m_alternate && m_alternate->Settling()) || main;
}

// ---------------------------------------------------------------- writer

CImplArchiveMapWriter::CImplArchiveMapWriter(void* owner, int32_t channel, const std::string& root,
                                             CArchDayMapFile::Refused refused)
    : m_owner(owner), m_root(root), m_writeDay(root, channel, refused), m_clearDay(root, channel, refused),
      m_writeLater(root, channel, refused, true), m_clearLater(root, channel, refused, true)
{
}

HRESULT CImplArchiveMapWriter::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveMapWriter*>(this), iid, out, {IID_IUnknown, IID_IArchiveMapWriter});
}

void CImplArchiveMapWriter::write(CArchDayMapFile& day, int64_t time, const uint8_t* flags, int32_t count)
{
    if (!flags || count <= 0)
        return;
    int64_t c = RoundDown(time, FineSlot), end = c + int64_t(count) * FineSlot;
    // Each day gets the write with the range's own start; the day file cuts what is not its own.
    for (int64_t d = c; d < end; d = NextMidnight(d))
        if (day.SelectDayForWriting(d))
            day.Write(c, flags, count);
}

void CImplArchiveMapWriter::clear(CArchDayMapFile& day, int64_t from, int64_t to)
{
    // Both ends are cleared: a span of one half second, or one ending at midnight, has its last.
    for (int64_t d = from; d <= to; d = NextMidnight(d)) {
        if (!day.DayFileExists(d))
            continue;
        day.SelectDayForReading(d);
        day.ClearRange(std::max(from, CArchDayMapFile::DayOf(d)), std::min(to, NextMidnight(d) - FineSlot));
    }
}

int32_t CImplArchiveMapWriter::Write(int64_t time, const uint8_t* flags, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    write(m_writeDay, time, flags, count);
    return 1;
}

int32_t CImplArchiveMapWriter::WriteLater(int64_t time, const uint8_t* flags, int32_t count) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    write(m_writeLater, time, flags, count);
    return 1;
}

// A range of local times is cleared in both passes: a file's times alone do not say which it holds.
int32_t CImplArchiveMapWriter::Clear(int64_t from, int64_t to) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    clear(m_clearDay, from, to);
    clear(m_clearLater, from, to);
    return 1;
}

int32_t CImplArchiveMapWriter::ClearPass(int64_t from, int64_t to, bool later) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    clear(later ? m_clearLater : m_clearDay, from, to);
    return 1;
}

} // namespace strongbox
