#include "carchmediareader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "location/carchlocation.h"

namespace strongbox {

using namespace vsd;

namespace {

int64_t fileLength(archiveos::Handle* h)
{
    struct stat st{};
    return h && h->fd >= 0 && fstat(h->fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

// Exactly n bytes at offset, or false (a short read fails).
bool readAt(archiveos::Handle* h, int64_t offset, void* out, int64_t n)
{
    if (!h || h->fd < 0 || offset < 0 || n < 0)
        return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        ssize_t r = ::pread(h->fd, p, size_t(n), off_t(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= r;
        offset += r;
    }
    return true;
}

// t - d, or the least time where that would pass it (a damaged header's time).
int64_t before(int64_t t, int64_t d)
{
    return t < INT64_MIN + d ? INT64_MIN : t - d;
}

// A picture at local time `to` after one at `from` came further on than a pause within a recording:
// the clock was put on. The spring change's gap is no step: its instants lie the pause apart.
bool leapsAhead(int64_t from, int64_t to)
{
    return to > from && to - from > CArchMediaReader::Leap &&
           archiveos::utcOfLocalFileTime(to) - archiveos::utcOfLocalFileTime(from) > CArchMediaReader::Leap;
}

} // namespace

namespace {

// Each whole record's header of a data chunk in the order written, up to the first that is not
// valid, is older than `floor` or is cut off by the end of what was written (not there yet).
template <class Visit> void forEachRecord(CArchMediaFileReaderChunkSD& sd, int64_t floor, Visit&& visit)
{
    uint8_t hb[RecordHeaderSize];
    while (sd.HasMore() && sd.Read(hb, RecordHeaderSize)) {
        RecordHeader h;
        h.decode(hb);
        if (!h.valid() || h.time < floor)
            break;
        int64_t next = sd.Position() + int64_t(h.payload);
        if (h.hasExtra()) {
            uint8_t eh[ExtraHeaderSize];
            sd.SetPosition(next);
            if (!sd.Holds(next + ExtraHeaderSize) || !sd.Read(eh, ExtraHeaderSize) || getU32(eh) > MaxExtra)
                break;
            next = sd.Position() + int64_t(getU32(eh));
        }
        if (!sd.Holds(next))
            break;
        visit(h);
        sd.SetPosition(next);
    }
}

} // namespace

// ---------------------------------------------------------------- chunk readers

bool CArchMediaFileReaderChunk::Open(archiveos::Handle* file, int32_t segmentOffset, const ChunkEntry& entry)
{
    Close();
    if (!file || segmentOffset < 0 || entry.offset < 0 || entry.length < 0)
        return false;
    int64_t start = int64_t(segmentOffset) + entry.offset;
    if (start > fileLength(file))
        return false;
    m_file = file;
    m_segmentOffset = segmentOffset;
    m_entry = entry;
    m_position = start;
    return true;
}

void CArchMediaFileReaderChunk::Close()
{
    m_file = nullptr;
    m_position = 0;
    m_entry = ChunkEntry();
    m_windowStart = 0;
    m_windowLength = 0;
}

bool CArchMediaFileReaderChunk::fillWindow(int32_t n, bool& direct)
{
    direct = false;
    if (m_position >= m_windowStart && m_position + n <= m_windowStart + m_windowLength)
        return true;
    const bool live = m_entry.length == 0;
    m_windowStart = m_windowLength = 0;
    struct stat st{};
    if (live && ::fstat(m_file->fd, &st) != 0)
        return false;
    // Only the chunk's own bytes. A chunk without a length may still be written: its file is
    // read ahead only once it has been left alone a while (a write in flight may leave a
    // hole that is filled later), and a change of its size or time drops what was read.
    int64_t end = Start() + m_entry.length;
    bool quiet = true;
    if (live) {
        end = int64_t(st.st_size);
        quiet = ::time(nullptr) - st.st_mtim.tv_sec >= QuietSeconds;
    }
    const int64_t want = std::min<int64_t>(WindowBytes, end - m_position);
    if (want < n || !quiet) { // read as it is: across the chunk's end, or a file being written
        direct = true;
        return true;
    }
    m_window.resize(size_t(WindowBytes));
    int64_t got = 0;
    while (got < want) {
        ssize_t r = ::pread(m_file->fd, m_window.data() + got, size_t(want - got), off_t(m_position + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    m_windowStart = m_position;
    m_windowLength = got;
    m_windowFileSize = int64_t(st.st_size);
    m_windowMtime = st.st_mtim;
    return got >= n;
}

bool CArchMediaFileReaderChunk::windowRead(void* out, int32_t n)
{
    bool direct = false;
    if (!fillWindow(n, direct))
        return false;
    if (direct) {
        if (!readAt(m_file, m_position, out, n))
            return false;
    } else {
        std::memcpy(out, m_window.data() + (m_position - m_windowStart), size_t(n));
    }
    m_position += n;
    return true;
}

const uint8_t* CArchMediaFileReaderChunk::View(int32_t n)
{
    if (!m_file || n <= 0 || !m_windowed || n >= WindowBytes || m_position < Start())
        return nullptr;
    bool direct = false;
    if (!fillWindow(n, direct) || direct)
        return nullptr;
    const uint8_t* p = m_window.data() + (m_position - m_windowStart);
    m_position += n;
    return p;
}

bool CArchMediaFileReaderChunk::Read(void* out, int32_t n)
{
    if (!m_file || n < 0)
        return false;
    if (m_windowed && n < WindowBytes && m_position >= Start())
        return windowRead(out, n);
    if (!readAt(m_file, m_position, out, n))
        return false;
    m_position += n;
    return true;
}

bool CArchMediaFileReaderChunkSL::Open(archiveos::Handle* file, int32_t segmentOffset, const ChunkEntry& entry)
{
    if (!CArchMediaFileReaderChunk::Open(file, segmentOffset, entry))
        return false;
    uint8_t b[4];
    if (!Read(b, 4)) {
        Close();
        return false;
    }
    int32_t count = getI32(b);
    // The count must fit its chunk: SL's length, ST's fixed room of 249 entries.
    int64_t room = entry.kind == ChunkST ? StMaxEntries : (int64_t(entry.length) - 4) / KeyEntrySize;
    if (count < 0 || count > room) {
        Close();
        return false;
    }
    m_count = count;
    m_current = -1;
    return true;
}

void CArchMediaFileReaderChunkSL::Close()
{
    CArchMediaFileReaderChunk::Close();
    m_count = 0;
    m_current = -1;
}

bool CArchMediaFileReaderChunkSL::ReadEntry(int32_t i, KeyEntry& e)
{
    if (!m_file || i < 0 || i >= m_count)
        return false;
    uint8_t b[KeyEntrySize];
    if (!readAt(m_file, Start() + 4 + int64_t(KeyEntrySize) * i, b, KeyEntrySize))
        return false;
    e.decode(b);
    return true;
}

bool CArchMediaFileReaderChunkSL::SeekTime(int64_t t, KeyEntry& e)
{
    if (m_count <= 0)
        return false;
    int32_t lo = 0, hi = m_count - 1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        KeyEntry m;
        if (!ReadEntry(mid, m))
            return false;
        if (t < m.time)
            hi = mid - 1;
        else
            lo = mid;
    }
    if (!ReadEntry(lo, e))
        return false;
    m_current = lo;
    return true;
}

bool CArchMediaFileReaderChunkSL::Next(KeyEntry& e)
{
    if (!ReadEntry(m_current + 1, e))
        return false;
    ++m_current;
    return true;
}

bool CArchMediaFileReaderChunkSL::Previous(KeyEntry& e)
{
    if (!ReadEntry(m_current - 1, e))
        return false;
    --m_current;
    return true;
}

bool CArchMediaFileReaderChunkSD::HasMore() const
{
    if (!m_file)
        return false;
    return Holds(m_position + RecordHeaderSize);
}

bool CArchMediaFileReaderChunk::Holds(int64_t end) const
{
    if (m_entry.length > 0)
        return end <= Start() + m_entry.length;
    // Bytes once read ahead stay in the file (it never shrinks while read).
    return end <= m_windowStart + m_windowLength || end <= fileLength(m_file);
}

void CArchMediaFileReaderChunk::CheckWindow()
{
    if (m_entry.length > 0 || m_windowLength == 0)
        return;
    struct stat st{};
    if (::fstat(m_file->fd, &st) != 0 || st.st_size != m_windowFileSize || st.st_mtim.tv_sec != m_windowMtime.tv_sec ||
        st.st_mtim.tv_nsec != m_windowMtime.tv_nsec)
        DropWindow(); // written since the window was read
}

bool CArchMediaFileReaderChunk::DropWindow()
{
    bool had = m_windowLength > 0;
    m_windowStart = 0;
    m_windowLength = 0;
    return had;
}

bool CArchMediaFileReaderChunkSD::SeekEntry(const KeyEntry& e)
{
    if (!m_file || e.recordOffset < 0 || (m_entry.length > 0 && e.recordOffset >= m_entry.length))
        return false;
    m_position = Start() + e.recordOffset;
    return true;
}

// ---------------------------------------------------------------- file directory

void CArchMediaFileReader::Reset()
{
    m_file = nullptr;
    m_current = -1;
    m_header = FileHeader();
    m_entries.clear();
    m_seg.clear();
    m_chunkCount = 0;
}

bool CArchMediaFileReader::Open(archiveos::Handle* file)
{
    Reset();
    uint8_t hb[HeaderSize];
    if (!readAt(file, 0, hb, HeaderSize) || !m_header.decode(hb))
        return false;
    m_file = file;
    int64_t length = fileLength(file);
    std::set<int64_t> visited;
    std::vector<uint8_t> block(ListBlockSize);
    int64_t offset = m_header.firstListOffset();
    // A chain that leads back to a list already read ends the walk.
    while (offset > 0 && offset + ListBlockSize <= length && visited.insert(offset).second) {
        if (!readAt(file, offset, block.data(), ListBlockSize))
            break;
        ListBlock list;
        list.decode(block.data());
        for (const SegmentEntry& e : list.entries)
            if (!e.empty())
                m_entries.push_back(e);
        offset = list.next;
    }
    return true;
}

bool CArchMediaFileReader::SetCurrSegment(int32_t i)
{
    m_current = -1;
    m_seg.clear();
    m_chunkCount = 0;
    if (!m_file || i < 0 || i >= SegmentCount())
        return false;
    const SegmentEntry& e = m_entries[size_t(i)];
    uint8_t b[SegmentBlockSize];
    if (e.offset < 0 || !readAt(m_file, e.offset, b, SegmentBlockSize) || !m_seg.decode(b)) {
        m_seg.clear();
        return false;
    }
    m_chunkCount = m_seg.count();
    m_current = i;
    return true;
}

bool CArchMediaFileReader::NextSegment()
{
    return m_current + 1 < SegmentCount() && SetCurrSegment(m_current + 1);
}

bool CArchMediaFileReader::Select(int64_t t, bool& changed)
{
    changed = false;
    if (m_entries.empty())
        return false;
    int32_t target = SegmentCount() - 1;
    for (int32_t i = 0; i < SegmentCount(); ++i)
        if (m_entries[size_t(i)].startTime > t) {
            target = i > 0 ? i - 1 : 0;
            break;
        }
    if (target == m_current)
        return m_current >= 0;
    if (!SetCurrSegment(target))
        return false;
    changed = true;
    return true;
}

bool CArchMediaFileReader::FindChunk(int32_t kind, CArchMediaFileReaderChunk& reader)
{
    if (m_current < 0)
        return false;
    for (int32_t i = 0; i < m_chunkCount; ++i)
        if (m_seg.chunks[i].kind == kind)
            return reader.Open(m_file, Entry(m_current).offset, m_seg.chunks[i]);
    return false;
}

bool CArchMediaFileReader::ReadRawData(std::vector<uint8_t>& buffer)
{
    if (m_current < 0)
        return false;
    const SegmentEntry& e = m_entries[size_t(m_current)];
    if (e.size <= 0 || e.offset < 0 || int64_t(e.offset) + e.size > fileLength(m_file))
        return false;
    buffer.resize(size_t(e.size));
    return readAt(m_file, e.offset, buffer.data(), e.size);
}

// ---------------------------------------------------------------- media reader

void CArchMediaReader::Close()
{
    m_sd.Close();
    m_keys.Close();
    m_dir.Reset();
    if (m_ownsFile)
        archiveos::closeHandle(m_file);
    m_file = archiveos::Handle();
    m_ownsFile = true;
    m_beingWritten = false;
    m_path.clear();
    m_damage.clear();
    m_mode = 1;
    m_reposition = 1;
}

bool CArchMediaReader::Open(const std::string& path)
{
    Close();
    if (!archiveos::openWithOptions(m_file, path, archiveos::AccessRead, archiveos::Disposition::OpenExisting,
                                    archiveos::Lock::None))
        return false;
    ::posix_fadvise(m_file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!m_dir.Open(&m_file)) {
        Close();
        m_damage = "it has no media header";
        return false;
    }
    m_path = path;
    return true;
}

bool CArchMediaReader::OpenDescriptor(int fd)
{
    Close();
    m_file.fd = fd;
    m_ownsFile = false;
    if (!m_dir.Open(&m_file)) {
        Close();
        return false;
    }
    return true;
}

bool CArchMediaReader::TimeRange(int64_t& begin, int64_t& end) const
{
    begin = m_dir.Header().beginTime;
    end = m_dir.Header().endTime;
    return begin > 0 && end > 0;
}

bool CArchMediaReader::LastWrittenKeyTime(int64_t& time)
{
    time = 0;
    for (int32_t i = m_dir.SegmentCount() - 1; i >= 0; --i) {
        CArchMediaFileReaderChunkSL keys;
        KeyEntry last;
        // The final key list, or the interim one of a segment still being written.
        if (!m_dir.SetCurrSegment(i))
            continue;
        if ((!m_dir.FindChunk(ChunkSL, keys) || keys.Count() <= 0) && !m_dir.FindChunk(ChunkST, keys))
            continue;
        if (keys.Count() > 0 && keys.ReadEntry(keys.Count() - 1, last) && last.time > 0) {
            time = last.time;
            break;
        }
    }
    const bool found = time > 0;
    // No segment stays current: the first seek opens its own.
    m_dir.SetCurrSegment(-1);
    return found;
}

bool CArchMediaReader::openSegmentReaders()
{
    m_sd.Close();
    m_keys.Close();
    if (!m_dir.FindChunk(ChunkSD, m_sd))
        return false;
    // The final key list, or the interim one of a segment that was not closed (or was cut off
    // while it closed, after the final list's place was taken and before its entries were written).
    if (!m_dir.FindChunk(ChunkSL, m_keys) || m_keys.Count() <= 0)
        m_dir.FindChunk(ChunkST, m_keys);
    return true;
}

bool CArchMediaReader::Seek(int64_t time, int32_t mode)
{
    m_damage.clear();
    bool changed = false;
    if (!m_dir.Select(time, changed)) {
        if (m_dir.SegmentCount() > 0)
            m_damage = "a segment it lists lies past its end or is damaged";
        m_sd.Close();
        m_keys.Close();
        return false;
    }
    if (!changed)
        return true;
    KeyEntry e;
    const bool opened = openSegmentReaders();
    if (!opened)
        m_damage = "its data lies past its end";
    bool found = opened && m_keys.SeekTime(time, e);
    // A segment cut off by a crash can hold records written before its first key entry was, also
    // when the cut came as it closed (its data chunk has a length, its key lists no entry): it is
    // read from its first record.
    if (!found && m_sd.IsOpen() && m_keys.Count() <= 0) {
        e = KeyEntry();
        found = true;
    }
    if (!found || !m_sd.SeekEntry(e)) {
        m_sd.Close();
        m_keys.Close();
        return false;
    }
    // A closed segment whose picture lies past the file's end: the file was cut after it was
    // written (a copy that ended early), and the key table still lists what is gone.
    if (m_sd.Entry().length > 0 && m_sd.Position() + RecordHeaderSize > fileLength(&m_file)) {
        m_damage = cutShort();
        m_sd.Close();
        m_keys.Close();
        return false;
    }
    // The same of a segment that was not closed: the picture its key list names is not whole.
    int64_t end = 0;
    if (m_sd.Entry().length <= 0 && cutWhileWritten(m_sd.Position(), 1, &end) && end == m_sd.Position()) {
        m_damage = cutWhileWrittenText();
        m_sd.Close();
        m_keys.Close();
        return false;
    }
    m_reposition = 1;
    m_mode = mode;
    return true;
}

bool CArchMediaReader::ReadNext(int64_t& time, std::vector<uint8_t>& payload, int32_t& length, int32_t& kind,
                                uint8_t* header24, std::vector<uint8_t>* extra, bool keyOnly, const uint8_t** view)
{
    bool haveRecord = false;
    if (m_reposition) {
        m_reposition = 0;
        haveRecord = m_sd.IsOpen() && m_sd.HasMore();
    } else if (m_mode >= 4 || keyOnly) {
        // The key list's cursor stays where a sequential read began: the entries of records
        // already read are passed by, so that a reader switching to key pictures never goes back.
        KeyEntry e;
        const int64_t at = m_sd.Position();
        while (!haveRecord && m_keys.IsOpen() && m_keys.Next(e))
            if (m_sd.Start() + e.recordOffset >= at)
                haveRecord = m_sd.SeekEntry(e);
    } else {
        haveRecord = m_sd.HasMore();
    }
    while (!haveRecord) {
        const bool more = m_dir.CurrentIndex() + 1 < m_dir.SegmentCount();
        if (!m_dir.NextSegment()) {
            m_damage = more ? "a segment it lists lies past its end or is damaged" : "";
            if (!more)
                sayCutWhileWritten(m_sd.Position());
            return false;
        }
        if (!openSegmentReaders()) {
            m_damage = "its data lies past its end";
            return false;
        }
        if (m_mode >= 4 || keyOnly) {
            KeyEntry e;
            // The next segment's first key entry (its first record when that is a key frame).
            haveRecord = m_keys.IsOpen() && m_keys.Next(e) && m_sd.SeekEntry(e);
        } else {
            haveRecord = m_sd.HasMore();
        }
    }
    // A record found wanting in bytes read ahead is read once more from the file: a file still
    // being written may have grown or been rewritten there since.
    const int64_t at = m_sd.Position();
    m_sd.CheckWindow();
    if (readRecord(time, payload, length, kind, header24, extra, view))
        return true;
    if (!m_sd.DropWindow())
        return !sayCutWhileWritten(at) && false;
    m_sd.SetPosition(at);
    if (readRecord(time, payload, length, kind, header24, extra, view))
        return true;
    sayCutWhileWritten(at);
    return false;
}

bool CArchMediaReader::readRecord(int64_t& time, std::vector<uint8_t>& payload, int32_t& length, int32_t& kind,
                                  uint8_t* header24, std::vector<uint8_t>* extra, const uint8_t** view)
{
    m_damage.clear();
    uint8_t hb[RecordHeaderSize];
    const int64_t at = m_sd.Position();
    // Only a closed segment's data is whole: one still being written may not hold the record yet.
    const bool closed = m_sd.Entry().length > 0;
    // A closed segment's bytes that are not there: the file ends before what its index lists.
    const auto missing = [&] {
        if (closed && m_sd.Holds(at + RecordHeaderSize) && at + RecordHeaderSize > fileLength(&m_file))
            m_damage = cutShort();
        return false;
    };
    if (!m_sd.Read(hb, RecordHeaderSize))
        return missing();
    RecordHeader h;
    h.decode(hb);
    if (!h.valid()) {
        if (closed)
            m_damage = "the record at offset " + std::to_string(at) + " is damaged";
        return false;
    }
    // A chunk with a known length holds its records; one still being written ends at the file end.
    if (!m_sd.Holds(m_sd.Position() + int64_t(h.payload))) {
        if (closed)
            m_damage = "the record at offset " + std::to_string(at) + " runs past its data";
        return false;
    }
    const uint8_t* data = view && h.payload ? m_sd.View(int32_t(h.payload)) : nullptr;
    if (!data) {
        payload.resize(h.payload);
        if (h.payload && !m_sd.Read(payload.data(), int32_t(h.payload))) {
            if (closed && at + RecordHeaderSize + int64_t(h.payload) > fileLength(&m_file))
                m_damage = cutShort();
            return false;
        }
        data = payload.data();
    } else if (h.hasExtra()) {
        // Reading what follows may fill the window anew under the view.
        payload.assign(data, data + h.payload);
        data = payload.data();
    }
    if (view)
        *view = data;
    if (header24)
        std::copy(hb, hb + RecordHeaderSize, header24);
    time = h.time;
    kind = h.kind;
    length = int32_t(h.payload);
    if (h.hasExtra()) {
        uint8_t eh[ExtraHeaderSize];
        if (!m_sd.Read(eh, ExtraHeaderSize))
            return false;
        uint32_t n = getU32(eh);
        if (n > MaxExtra || !m_sd.Holds(m_sd.Position() + int64_t(n)))
            return false;
        std::vector<uint8_t>& out = extra ? *extra : m_extra;
        out.resize(n);
        if (n && !m_sd.Read(out.data(), int32_t(n)))
            return false;
    } else if (extra) {
        extra->clear();
    }
    return h.time >= m_dir.Header().beginTime;
}

std::string CArchMediaReader::cutShort()
{
    return "it ends at byte " + std::to_string(fileLength(&m_file)) + ", before the pictures its index lists";
}

std::string CArchMediaReader::cutWhileWrittenText() const
{
    return "it ends at byte " + std::to_string(fileLength(const_cast<archiveos::Handle*>(&m_file))) +
           ", cut off while it was written";
}

bool CArchMediaReader::sayCutWhileWritten(int64_t at)
{
    if (!m_damage.empty() || !cutWhileWritten(at, WalkRecords))
        return false;
    m_damage = cutWhileWrittenText();
    return true;
}

bool CArchMediaReader::cutWhileWritten(int64_t from, int32_t records, int64_t* end)
{
    if (m_beingWritten || !m_sd.IsOpen() || m_sd.Entry().length > 0)
        return false;
    // A file being written elsewhere ends where its writes have landed; its key list may name a
    // picture whose write is still in flight.
    struct stat st{};
    if (::fstat(m_file.fd, &st) != 0 || ::time(nullptr) - st.st_mtim.tv_sec < QuietSeconds)
        return false;
    const int64_t length = int64_t(st.st_size);
    int64_t at = std::max(from, m_sd.Start());
    bool inside = false; // the file ends inside the record at `at`
    for (int32_t n = 0; n < records && at < length; ++n) {
        uint8_t hb[RecordHeaderSize] = {};
        const int64_t have = std::min<int64_t>(RecordHeaderSize, length - at);
        if (!readAt(&m_file, at, hb, have))
            break;
        if (have < RecordHeaderSize) {
            // The zeros that follow the last write are no record.
            inside = std::any_of(hb, hb + have, [](uint8_t b) { return b != 0; });
            break;
        }
        RecordHeader h;
        h.decode(hb);
        if (!h.valid())
            break;
        int64_t next = at + RecordHeaderSize + int64_t(h.payload);
        if (h.hasExtra()) {
            uint8_t eh[ExtraHeaderSize];
            if (next + ExtraHeaderSize > length) {
                inside = true;
                break;
            }
            if (!readAt(&m_file, next, eh, ExtraHeaderSize) || getU32(eh) > MaxExtra)
                break;
            next += ExtraHeaderSize + int64_t(getU32(eh));
        }
        if (next > length) {
            inside = true;
            break;
        }
        at = next;
    }
    if (end)
        *end = at;
    KeyEntry e;
    return inside || (m_keys.IsOpen() && m_keys.Count() > 0 && m_keys.ReadEntry(m_keys.Count() - 1, e) &&
                      m_sd.Start() + e.recordOffset >= at);
}

bool CArchMediaReader::CutShort(int64_t& last)
{
    last = INT64_MIN;
    const int64_t length = fileLength(&m_file);
    bool cut = false;
    for (int32_t i = 0; i < m_dir.SegmentCount() && !cut; ++i) {
        const int64_t segmentStart = m_dir.Entry(i).startTime;
        // The moment before the segment's start; a file's start is outside input and may be the
        // oldest time there is.
        const int64_t beforeSegment = segmentStart == INT64_MIN ? INT64_MIN : segmentStart - 1;
        if (!m_dir.SetCurrSegment(i) || !openSegmentReaders()) {
            // Its block or data lies past the end: what came before it plays.
            last = std::max(last, beforeSegment);
            cut = true;
            break;
        }
        // A segment not closed (being written, or cut off while written) is cut only where its
        // records say so, after the walk below.
        const bool closed = m_sd.Entry().length > 0;
        if (closed && m_sd.Start() + m_sd.Entry().length <= length)
            continue;
        int64_t segmentLast = beforeSegment;
        int64_t stop = m_sd.Position();
        // The last key picture whose record begins inside the file, and the pictures after it.
        int32_t lo = 0, hi = m_keys.Count() - 1, found = -1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            KeyEntry e;
            if (!m_keys.ReadEntry(mid, e))
                break;
            if (m_sd.Start() + e.recordOffset + RecordHeaderSize <= length) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // A key picture whose own record is cut gives way to the one before it. Without a key
        // list (its final one cut off, the interim one empty) the segment is read from its first
        // record, as a seek reads it.
        std::vector<uint8_t> payload;
        int32_t read = 0;
        for (int32_t k = m_keys.Count() > 0 ? found : 0; k >= 0 && read < WalkRecords; --k) {
            KeyEntry e;
            if ((m_keys.Count() > 0 && !m_keys.ReadEntry(k, e)) || !m_sd.SeekEntry(e))
                break;
            bool whole = false;
            int64_t time = 0;
            int32_t size = 0, kind = 0;
            for (;;) {
                stop = m_sd.Position();
                if (read++ >= WalkRecords || !m_sd.HasMore() ||
                    !readRecord(time, payload, size, kind, nullptr, nullptr, nullptr))
                    break;
                segmentLast = std::max(segmentLast, time);
                whole = true;
            }
            if (whole)
                break;
        }
        // Left off where its writing stopped: it plays to its end.
        if (!closed && !cutWhileWritten(stop, WalkRecords))
            break;
        cut = true;
        last = std::max(last, segmentLast);
    }
    m_sd.Close();
    m_keys.Close();
    m_dir.SetCurrSegment(-1);
    m_damage.clear();
    return cut;
}

bool CArchMediaReader::ReadActivity(int64_t& firstTime, std::vector<uint8_t>& bytes)
{
    CArchActivityMap all(ActivityMapCapacity);
    int32_t saved = m_dir.CurrentIndex();
    for (int32_t i = 0; i < m_dir.SegmentCount(); ++i) {
        if (!m_dir.SetCurrSegment(i))
            continue;
        CArchMediaFileReaderChunk sm;
        if (!m_dir.FindChunk(ChunkSM, sm)) {
            CArchActivityMap seg(ActivityMapCapacity);
            if (recordActivity(seg))
                all.MergeFrom(seg);
            continue;
        }
        int64_t n = std::min<int64_t>(sm.Entry().length, ActivityMapCapacity);
        std::vector<uint8_t> b(size_t(std::max<int64_t>(n, 0)));
        if (n > 0 && !sm.Read(b.data(), int32_t(n)))
            continue;
        CArchActivityMap seg(ActivityMapCapacity);
        seg.Assign(RoundDown(m_dir.Entry(i).startTime, FineSlot), b.data(), int64_t(b.size()));
        all.MergeFrom(seg);
    }
    // Back to the segment the read position belongs to.
    if (saved >= 0)
        m_dir.SetCurrSegment(saved);
    firstTime = all.FirstTime();
    bytes = all.Bytes();
    return true;
}

bool CArchMediaReader::ReadActivityPasses(CArchActivityMap& first, CArchActivityMap& later, bool startsLater)
{
    CArchPassTracker pass;
    if (startsLater)
        pass.StartLater();
    const int32_t saved = m_dir.CurrentIndex();
    for (int32_t i = 0; i < m_dir.SegmentCount(); ++i)
        if (m_dir.SetCurrSegment(i))
            recordActivity(first, &later, &pass);
    if (saved >= 0)
        m_dir.SetCurrSegment(saved);
    return first.Length() > 0 || later.Length() > 0;
}

bool CArchMediaReader::KeyTimesRunOn()
{
    const int32_t saved = m_dir.CurrentIndex();
    bool on = true;
    int64_t previous = 0;
    for (int32_t i = 0; i < m_dir.SegmentCount() && on; ++i) {
        CArchMediaFileReaderChunkSL keys;
        if (!m_dir.SetCurrSegment(i) ||
            ((!m_dir.FindChunk(ChunkSL, keys) || keys.Count() <= 0) && !m_dir.FindChunk(ChunkST, keys)))
            continue;
        KeyEntry e;
        for (int32_t k = 0; k < keys.Count() && keys.ReadEntry(k, e); ++k) {
            if (previous != 0 && (e.time < previous - Leap || leapsAhead(previous, e.time))) {
                on = false;
                break;
            }
            previous = std::max(previous, e.time);
        }
    }
    m_dir.SetCurrSegment(saved);
    return on;
}

bool CArchMediaReader::ReadRuns(std::vector<Run>& runs, bool startsLater)
{
    runs.clear();
    CArchPassTracker pass;
    if (startsLater)
        pass.StartLater();
    const int32_t saved = m_dir.CurrentIndex();
    const int64_t floor = before(m_dir.Header().beginTime, CArchLocation::PutBackMost);
    for (int32_t i = 0; i < m_dir.SegmentCount(); ++i) {
        CArchMediaFileReaderChunkSD sd;
        if (!m_dir.SetCurrSegment(i) || !m_dir.FindChunk(ChunkSD, sd))
            continue;
        const bool closed = sd.Entry().length > 0;
        forEachRecord(sd, closed ? INT64_MIN : floor, [&](const RecordHeader& h) {
            int64_t firstUtc = 0, laterUtc = 0;
            const bool later = pass.Classify(h.time, firstUtc, laterUtc) == CArchPassTracker::WentBack;
            if (!later)
                pass.NoteFirst(h.time);
            Run* run = runs.empty() ? nullptr : &runs.back();
            if (run && run->later == later && h.time >= run->to - Leap && !leapsAhead(run->to, h.time)) {
                run->from = std::min(run->from, h.time);
                run->to = std::max(run->to, h.time);
            } else if (runs.size() < MaxRuns) {
                runs.push_back({h.time, h.time, later});
            }
        });
    }
    if (saved >= 0)
        m_dir.SetCurrSegment(saved);
    return !runs.empty();
}

bool CArchMediaReader::recordActivity(CArchActivityMap& map, CArchActivityMap* later, CArchPassTracker* pass)
{
    CArchMediaFileReaderChunkSD sd;
    if (!m_dir.FindChunk(ChunkSD, sd))
        return false;
    const int64_t begin = before(m_dir.Header().beginTime, pass ? CArchLocation::PutBackMost : 0);
    forEachRecord(sd, begin, [&](const RecordHeader& h) {
        int64_t firstUtc = 0, laterUtc = 0;
        if (pass && pass->Classify(h.time, firstUtc, laterUtc) == CArchPassTracker::WentBack) {
            later->MarkKind(h.time, h.kind);
        } else {
            if (pass)
                pass->NoteFirst(h.time);
            map.MarkKind(h.time, h.kind);
        }
    });
    return map.Length() > 0;
}

// ---------------------------------------------------------------- multi-channel files

void CArchReader::close()
{
    if (m_owns)
        archiveos::closeHandle(m_file);
    m_file = archiveos::Handle();
    m_owns = true;
    m_path.clear();
    m_cache.clear();
}

bool CArchReader::load(int32_t tableIndex)
{
    uint8_t head[24 + 272];
    m_length = fileLength(&m_file);
    if (!readAt(&m_file, 0, head, sizeof head))
        return false;
    m_first = getI64(head);
    m_last = getI64(head + 8);
    m_count = getI32(head + 16);
    for (int i = 0; i < 34; ++i)
        m_table[i] = getI64(head + 24 + 8 * i);
    // The index runs backwards from the last byte; it must fit behind the header blocks.
    int64_t room = (m_length - (24 + 272 + 856) - 1) / 16;
    if (m_count < 0 || m_count > std::max<int64_t>(room, 0))
        m_count = 0;
    m_cache.clear();
    m_record = tableIndex >= 0 && tableIndex < 34 ? m_table[tableIndex] : 0;
    return true;
}

bool CArchReader::Open(int32_t tableIndex, const std::string& path)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_file.fd >= 0 && path == m_path)
        return true;
    close();
    if (!archiveos::openForReading(m_file, path))
        return false;
    m_path = path;
    if (!load(tableIndex)) {
        close();
        return false;
    }
    return true;
}

bool CArchReader::OpenDescriptor(int32_t tableIndex, int fd)
{
    std::lock_guard<std::mutex> g(m_lock);
    close();
    m_file.fd = fd;
    m_owns = false;
    return load(tableIndex);
}

bool CArchReader::TimeRange(int64_t& first, int64_t& last) const
{
    first = m_first;
    last = m_last;
    return first != 0 && last != 0 && first < last;
}

bool CArchReader::entryTime(int64_t i, int64_t& t)
{
    auto it = m_cache.find(i);
    if (it != m_cache.end()) {
        t = it->second;
        return true;
    }
    uint8_t b[8];
    if (!readAt(&m_file, m_length - 16 * (i + 1) - 1, b, 8))
        return false;
    if (m_cache.size() > 500000)
        m_cache.clear();
    t = getI64(b);
    m_cache[i] = t;
    return true;
}

bool CArchReader::lookup(int64_t t, int64_t& offset)
{
    int64_t n = m_count;
    if (n <= 0)
        return false;
    int64_t lo = 0, hi = n;
    while (hi - lo > 1) {
        int64_t mid = (lo + hi) / 2, tm = 0;
        if (!entryTime(mid, tm))
            return false;
        if (tm < t)
            lo = mid;
        else if (tm > t)
            hi = mid;
        else
            lo = hi = mid;
    }
    if (hi == n)
        hi = n - 1;
    int64_t th = 0;
    if (!entryTime(hi, th))
        return false;
    int64_t pick = th <= t ? hi : lo;
    uint8_t b[16];
    if (!readAt(&m_file, m_length - 16 * (pick + 1) - 1, b, 16))
        return false;
    offset = getI64(b + 8);
    return true;
}

bool CArchReader::ChannelActivity(int64_t& firstTime, std::vector<uint8_t> (&buffers)[Channels])
{
    for (auto& b : buffers)
        b.clear();
    if (m_file.fd < 0 || !(0 < m_first && m_first < m_last))
        return false;
    int64_t a = RoundDown(m_first, FineSlot), b = m_last;
    int64_t n = ((b - a) / FineSlot) / 2;
    if (n <= 0 || n > MaxBuckets)
        return false;
    std::vector<uint32_t> A(size_t(n), 0), B(size_t(n), 0), C(size_t(n), 0);
    {
        std::lock_guard<std::mutex> g(m_lock);
        int64_t span = (b - a) / n;
        int level = 0;
        for (int l = 15; l >= 1; --l)
            if ((int64_t(1) << (l + 23)) <= span) {
                level = l;
                break;
            }
        int64_t unit = int64_t(1) << (level + 23);
        int64_t rec = 0;
        uint8_t s[322];
        if (lookup(std::max(a, m_first), rec) && readAt(&m_file, rec, s, sizeof s) && s[0] >= 1 && s[0] <= 3 &&
            s[1] < 18 && getI64(s + 2) > 0 && getI32(s + 314) >= 0) {
            int64_t node = getI64(s + 186 + 8 * level);
            std::set<int64_t> visited;
            while (node > 0 && visited.insert(node).second) {
                uint8_t nb[32];
                if (!readAt(&m_file, node, nb, 32))
                    break;
                int64_t nt = getI64(nb + 4);
                if (nt % unit != 0)
                    break;
                // Computed in 128 bits: node times from a damaged file may be anywhere.
                __int128 k = (__int128(nt) - a) * n / (b - a);
                if (nt >= a && k >= 0 && k < n) {
                    A[size_t(k)] |= getU32(nb + 12);
                    B[size_t(k)] |= getU32(nb + 16);
                    C[size_t(k)] |= getU32(nb + 20);
                }
                if (nt >= b)
                    break;
                node = getI64(nb + 24);
            }
        }
    }
    for (int c = 0; c < Channels; ++c)
        for (int64_t k = 0; k < n; ++k) {
            uint8_t v = 0;
            if (A[size_t(k)] & (1u << c))
                v |= 0x01;
            if (B[size_t(k)] & (1u << c))
                v |= 0x80;
            if (C[size_t(k)] & (1u << c))
                v |= 0x40;
            if (v) {
                if (buffers[c].empty())
                    buffers[c].assign(size_t(2 * n), 0);
                buffers[c][size_t(2 * k)] = v;
                buffers[c][size_t(2 * k + 1)] = v;
            }
        }
    firstTime = a;
    return true;
}

} // namespace strongbox
