#include "carchmediawriter.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "files.h"

namespace strongbox {

using namespace vsd;

// ---------------------------------------------------------------- block stream

bool CArchMediaStream::Open(CArchAsyncFile* file)
{
    Flush();
    Release();
    m_file = nullptr;
    if (!file || !file->IsOpen())
        return false;
    m_file = file;
    return true;
}

int64_t CArchMediaStream::RoundUp(int64_t n) const
{
    int32_t s = m_file ? m_file->SectorSize() : 0;
    return s > 0 ? (n + s - 1) / s * s : n;
}

bool CArchMediaStream::Seek(int32_t offset)
{
    if (!m_file || m_file->SectorSize() <= 0 || offset < 0 || offset % m_file->SectorSize() != 0)
        return false;
    bool ok = Flush();
    m_position = offset;
    return ok;
}

bool CArchMediaStream::Write(const void* bytes, int32_t n, bool flush)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        if (!m_file || !m_file->IsOpen())
            return false;
        if (!m_buffer) {
            int64_t want = m_bufferKb > 0 ? int64_t(m_bufferKb) * 1024 : n;
            // A media file stays below 2^31 bytes: no buffer may reach past that.
            if (int64_t(m_position) + RoundUp(std::min<int64_t>(want, n)) > MaxFileOffset)
                return false;
            m_buffer = m_file->GetBuffer(m_position, want);
            if (!m_buffer)
                return false;
        }
        if (int64_t(m_position) + RoundUp(int64_t(m_buffer->Used()) + std::min(n, m_buffer->Free())) >
            MaxFileOffset)
            return false;
        int32_t took = m_buffer->Append(p, n);
        if (took > 0 && m_waitingSince == 0)
            m_waitingSince = archiveos::clock().ticksMs();
        p += took;
        n -= took;
        if (n > 0 && !Flush())
            return false;
    }
    return !flush || Flush();
}

bool CArchMediaStream::Reserve(int32_t n, int32_t gap)
{
    if (!m_file || !m_file->IsOpen() || m_file->SectorSize() <= 0 || n < 0 || gap < 0)
        return false;
    const int64_t need = int64_t(n) + gap;
    if (m_buffer && m_buffer->Free() >= need)
        return true;
    return handOver(n, gap);
}

bool CArchMediaStream::HandOverOlderThan(int64_t now, int64_t ageMs, int32_t gap)
{
    if (!m_buffer || m_waitingSince == 0 || now - m_waitingSince < ageMs)
        return true;
    if (!m_file || !m_file->IsOpen() || m_file->SectorSize() <= 0 || gap < 0)
        return false;
    return handOver(0, gap);
}

bool CArchMediaStream::handOver(int32_t n, int32_t gap)
{
    const int64_t need = int64_t(n) + gap;
    const int32_t sector = m_file->SectorSize();
    std::vector<uint8_t> carry;
    int32_t start = m_position;
    if (m_buffer) {
        const int32_t end = m_position + m_buffer->Used();
        start = end / sector * sector;
        carry.assign(m_buffer->Data() + (start - m_position), m_buffer->Data() + m_buffer->Used());
        // Zeros after the last whole record end a reader's walk there until the next write lands.
        static const uint8_t zeros[64] = {};
        int32_t z = std::min<int32_t>({gap, m_buffer->Free(), int32_t(sizeof zeros)});
        if (int64_t(m_position) + RoundUp(int64_t(m_buffer->Used()) + z) > MaxFileOffset)
            z = 0;
        m_buffer->Append(zeros, z);
        bool ok = Flush();
        m_position = start;
        if (!ok)
            return false;
    }
    const int64_t want = std::max<int64_t>(int64_t(m_bufferKb) * 1024, int64_t(carry.size()) + need);
    if (int64_t(start) + RoundUp(int64_t(carry.size()) + n) > MaxFileOffset)
        return false;
    m_buffer = m_file->GetBuffer(start, want);
    if (!m_buffer)
        return false;
    // The carried bytes were written with the buffer handed over: none of them waits.
    m_buffer->Append(carry.data(), int32_t(carry.size()));
    return true;
}

bool CArchMediaStream::Flush()
{
    if (!m_buffer)
        return true;
    CArchIoBuffer* b = m_buffer;
    m_buffer = nullptr;
    m_waitingSince = 0;
    if (b->Used() == 0) {
        b->Pool()->Release(b);
        return true;
    }
    int64_t length = RoundUp(b->Used());
    bool ok = m_file && m_file->Write(b);
    if (!m_file)
        b->Pool()->Release(b);
    m_position += int32_t(length);
    return ok;
}

void CArchMediaStream::Release()
{
    m_waitingSince = 0;
    if (m_buffer) {
        m_buffer->Pool()->Release(m_buffer);
        m_buffer = nullptr;
    }
}

// ---------------------------------------------------------------- chunk writers

bool CArchMediaFileWriterChunk::Open(CArchAsyncFile* file, int32_t segmentOffset, int32_t offsetInSegment,
                                     int32_t kind, int32_t fixedLength)
{
    Close();
    if (!m_stream.Open(file))
        return false;
    m_entry = ChunkEntry{kind, offsetInSegment, fixedLength};
    m_fixed = fixedLength;
    m_segmentOffset = segmentOffset;
    return m_stream.Seek(segmentOffset + offsetInSegment);
}

bool CArchMediaFileWriterChunk::Close()
{
    bool ok = m_stream.Flush();
    m_stream.Release();
    m_stream.Open(nullptr);
    return ok;
}

bool CArchMediaFileWriterChunk::Begin()
{
    if (!m_fixed)
        m_entry.length = 0;
    return m_stream.Seek(m_segmentOffset + m_entry.offset);
}

bool CArchMediaFileWriterChunk::Append(const void* bytes, int32_t n)
{
    if (!m_stream.Write(bytes, n, false))
        return false;
    if (!m_fixed)
        m_entry.length += n;
    return true;
}

bool CArchMediaFileWriterChunkSD::Open(CArchAsyncFile* file, int32_t segmentOffset, int32_t offsetInSegment,
                                       int32_t kind, int32_t fixedLength)
{
    m_prefix.prefix.SetSize(0);
    m_prefix.formatCode = 0;
    return CArchMediaFileWriterChunk::Open(file, segmentOffset, offsetInSegment, kind, fixedLength);
}

bool CArchMediaFileWriterChunkSD::Record(IFrame* f, bool describe, std::string* error)
{
    if (!f || !f->Meta())
        return false;
    f->AddRef();
    IFrameMeta* m = f->Meta();
    const uint8_t* extra = m->MetaItems();
    int32_t extraLength = m->MetaItemsSize();
    bool hasExtra = extra && extraLength > 0;
    int32_t kind = m->FrameType();
    RecordHeader h;
    h.kind = uint8_t(kind);
    h.flags = uint8_t(hasExtra ? (m->Flags() | FlagExtra) : (m->Flags() & ~FlagExtra));
    bool audio = isAudioKind(kind);
    h.size1 = uint16_t(audio ? m->FieldC() : m->Width());
    h.size2 = uint16_t(audio ? m->FieldB() : m->Height());
    h.time = m->Time();
    int32_t dataSize = f->Size() > 0 ? f->Size() : 0;
    if (describe && m->FieldA() < PrefixChannelLimit && h.size1 != 0 && h.size2 != 0)
        BuildPrefix(m_prefix, m->Codec(), h.size1, h.size2, h.flags);
    else
        BuildPrefix(m_prefix, 0, 0, 0, 0);
    int64_t payload = int64_t(dataSize) + m_prefix.prefix.size();
    // Readers end the segment at a record they reject: such a frame is refused, not written.
    const char* refuse = nullptr;
    if (uint64_t(payload) > MaxPayload)
        refuse = "Frame too large for a media file record.";
    else if (hasExtra && uint32_t(extraLength) > MaxExtra)
        refuse = "Frame metadata too large for a media file record.";
    else if (!isKnownKind(kind) || h.time <= 0)
        refuse = "Frame kind or time not storable in a media file.";
    if (refuse) {
        if (error)
            *error = refuse;
        f->Release();
        return false;
    }
    h.payload = uint32_t(payload);
    uint8_t hb[RecordHeaderSize];
    h.encode(hb);
    // A fixed-length file holds zeros or an older recording past the last write, not a file end:
    // a record that a write cut would read with bytes it never had. Each write ends after whole
    // records, followed by a zero record header.
    const int64_t whole = RecordHeaderSize + payload + (hasExtra ? ExtraHeaderSize + int64_t(extraLength) : 0);
    bool ok = m_stream.Reserve(int32_t(whole), RecordHeaderSize) && Append(hb, RecordHeaderSize);
    if (ok && m_prefix.prefix.size())
        ok = Append(m_prefix.prefix.data(), int32_t(m_prefix.prefix.size()));
    if (ok && dataSize)
        ok = Append(f->Data(), dataSize);
    if (ok && hasExtra) {
        uint8_t eh[ExtraHeaderSize] = {};
        putI32(eh, extraLength);
        ok = Append(eh, ExtraHeaderSize) && Append(extra, extraLength);
    }
    f->Release();
    return ok;
}

void CArchMediaFileWriterChunkSL::Add(const KeyEntry& e)
{
    if (isKeyKind(e.kind))
        m_entries.push_back(e);
}

bool CArchMediaFileWriterChunkSL::Write()
{
    bool ok = Begin();
    uint8_t count[4];
    putI32(count, int32_t(m_entries.size()));
    ok = ok && Append(count, 4);
    for (const KeyEntry& e : m_entries) {
        uint8_t b[KeyEntrySize];
        e.encode(b);
        ok = ok && Append(b, KeyEntrySize);
    }
    ok = Flush() && ok;
    m_entries.clear();
    return ok;
}

void CArchMediaFileWriterChunkST::Add(const KeyEntry& e)
{
    if (!isKeyKind(e.kind) || m_count >= StMaxEntries)
        return;
    e.encode(m_area + KeyEntrySize * m_count);
    ++m_count;
    m_dirty = true;
    m_lastTime = e.time;
}

bool CArchMediaFileWriterChunkST::Write()
{
    m_dirty = false;
    m_lastWriteTick = archiveos::clock().ticksMs();
    uint8_t count[4];
    putI32(count, m_count);
    bool ok = Begin() && Append(count, 4) && Append(m_area, sizeof m_area);
    return Flush() && ok;
}

bool CArchMediaFileWriterChunkST::FlushIfDue()
{
    if (m_dirty && archiveos::clock().ticksMs() - m_lastWriteTick > 10000)
        return Write();
    return true;
}

bool CArchMediaFileWriterChunkST::Close()
{
    m_count = 0;
    std::memset(m_area, 0, sizeof m_area);
    m_lastTime = 0;
    m_dirty = false;
    return CArchMediaFileWriterChunk::Close();
}

bool CArchMediaFileWriterChunkSM::Write()
{
    bool ok = Begin();
    const std::vector<uint8_t>& b = m_map.Bytes();
    if (!b.empty())
        ok = ok && Append(b.data(), int32_t(b.size()));
    ok = Flush() && ok;
    m_map.Clear();
    return ok;
}

// ---------------------------------------------------------------- segment writer

void CArchMediaSegmentWriter::Reset()
{
    m_stream.Release();
    m_stream.Open(nullptr);
    m_file = nullptr;
    m_open = false;
    m_count = 0;
    m_start = 0;
    m_offset = 0;
    m_size = 0;
    m_current = nullptr;
    m_block.clear();
}

bool CArchMediaSegmentWriter::writeBlock()
{
    uint8_t b[SegmentBlockSize];
    m_block.encode(b);
    return m_stream.Seek(m_offset) && m_stream.Write(b, SegmentBlockSize, true);
}

bool CArchMediaSegmentWriter::NewSegment(CArchAsyncFile* file, int64_t time, int32_t offset)
{
    if (m_current)
        EndChunk();
    Reset();
    if (!m_stream.Open(file))
        return false;
    m_file = file;
    m_offset = offset;
    m_start = time;
    m_size = int32_t(m_stream.RoundUp(SegmentBlockSize));
    m_open = true;
    return writeBlock();
}

bool CArchMediaSegmentWriter::OpenChunk(int32_t kind, CArchMediaFileWriterChunk* c)
{
    if (!m_open || !c)
        return false;
    if (m_current && !EndChunk())
        return false;
    if (m_count >= MaxChunks)
        return false;
    if (!c->Open(m_file, m_offset, m_size, kind, 0))
        return false;
    m_block.chunks[m_count] = c->Entry();
    m_current = c;
    return writeBlock();
}

bool CArchMediaSegmentWriter::EndChunk()
{
    if (!m_current)
        return false;
    CArchMediaFileWriterChunk* c = m_current;
    m_current = nullptr;
    m_block.chunks[m_count] = c->Entry();
    bool ok = c->Close();
    ok = writeBlock() && ok;
    int64_t size = int64_t(m_size) + m_stream.RoundUp(c->Entry().length);
    m_size = int32_t(std::min<int64_t>(size, MaxFileOffset));
    ++m_count;
    return ok;
}

bool CArchMediaSegmentWriter::ReopenChunk(int32_t kind, CArchMediaFileWriterChunk* c)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_block.chunks[i].kind == kind)
            return c->Open(m_file, m_offset, m_block.chunks[i].offset, kind, m_block.chunks[i].length);
    return false;
}

bool CArchMediaSegmentWriter::WriteRawData(const std::vector<uint8_t>& buffer)
{
    if (!m_open || buffer.size() > size_t(MaxFileOffset))
        return false;
    bool ok = m_stream.Seek(m_offset) && m_stream.Write(buffer.data(), int32_t(buffer.size()), true);
    if (ok)
        m_size = int32_t(m_stream.RoundUp(int64_t(buffer.size())));
    return ok;
}

// ---------------------------------------------------------------- file writer

void CArchMediaFileWriter::Reset()
{
    m_seg.Reset();
    m_stream.Release();
    m_stream.Open(nullptr);
    m_file = nullptr;
    m_fileEnd = 0;
    m_listOffset = 0;
    m_index = -1;
    m_header = FileHeader();
    m_list.clear();
}

bool CArchMediaFileWriter::WriteHeader()
{
    uint8_t b[HeaderSize];
    m_header.encode(b);
    return m_stream.Seek(0) && m_stream.Write(b, HeaderSize, true);
}

bool CArchMediaFileWriter::writeList()
{
    static thread_local uint8_t b[ListBlockSize];
    m_list.encode(b);
    return m_stream.Seek(m_listOffset) && m_stream.Write(b, ListBlockSize, true);
}

bool CArchMediaFileWriter::OpenCreate(CArchAsyncFile* file, int64_t time, std::string& errorText)
{
    Reset();
    const char* failure = nullptr;
    if (!m_stream.Open(file)) {
        failure = "Writer.open() failed.\r\n";
    } else {
        m_file = file;
        m_fileEnd = int32_t(m_stream.RoundUp(HeaderSize));
        m_header = FileHeader();
        m_header.channel = m_channel;
        m_header.beginTime = time;
        m_header.firstList = m_fileEnd;
        if (!WriteHeader())
            failure = "WriteHeader() failed.\r\n";
        else if (!NewSegmentList())
            failure = "NewSegmentList() failed.\r\n";
    }
    if (failure) {
        errorText += failure;
        Reset();
        return false;
    }
    return true;
}

bool CArchMediaFileWriter::NewSegmentList()
{
    if (m_seg.IsOpen() || !m_file)
        return false;
    bool ok = true;
    if (m_listOffset > 0) {
        m_list.next = m_fileEnd;
        ok = writeList();
    }
    m_list.clear();
    m_index = -1;
    m_listOffset = m_fileEnd;
    m_fileEnd += int32_t(m_stream.RoundUp(ListBlockSize));
    return writeList() && ok;
}

bool CArchMediaFileWriter::NewSeg(int64_t time)
{
    if (m_seg.IsOpen() || !m_file)
        return false;
    if (m_index >= ListEntries - 1 && !NewSegmentList())
        return false;
    ++m_index;
    if (!m_seg.NewSegment(m_file, time, m_fileEnd))
        return false;
    m_list.entries[m_index] = SegmentEntry{time, m_fileEnd, m_seg.Size()};
    return writeList();
}

bool CArchMediaFileWriter::EndSeg(int64_t time)
{
    if (!m_seg.IsOpen())
        return false;
    SegmentEntry e{m_seg.StartTime(), m_seg.Offset(), 0};
    bool ok = !m_seg.Current() || m_seg.EndChunk();
    e.size = m_seg.Size();
    m_seg.Reset();
    if (m_header.beginTime == 0)
        m_header.beginTime = e.startTime;
    m_header.beginTime = std::min(m_header.beginTime, e.startTime);
    m_header.endTime = std::max(time, m_header.beginTime);
    ok = WriteHeader() && ok;
    if (m_index < 0 || m_index >= ListEntries)
        return false;
    m_list.entries[m_index] = e;
    ok = writeList() && ok;
    m_fileEnd = int32_t(std::min<int64_t>(int64_t(m_fileEnd) + m_stream.RoundUp(e.size), MaxFileOffset));
    return ok;
}

int64_t CArchMediaFileWriter::Size() const
{
    int64_t s = m_fileEnd;
    if (m_seg.IsOpen()) {
        s += m_seg.Size();
        if (m_seg.Current())
            s += m_seg.Current()->DataLength();
    }
    return s;
}

// ---------------------------------------------------------------- recorder

CArchMediaFileRecorder::CArchMediaFileRecorder(int32_t channel, CArchIoPort* port, int32_t asynchronous)
    : m_writer(channel), m_file(uint32_t(channel), port, asynchronous)
{
}

CArchMediaFileRecorder::~CArchMediaFileRecorder() { Reset(); }

void CArchMediaFileRecorder::Reset()
{
    m_sl.Close();
    m_sm.Close();
    m_sd.Close();
    m_st.Close();
    m_writer.Reset();
    m_file.Close();
    if (m_writing && !m_listed.empty())
        m_writing->Remove(m_listed);
    m_listed.clear();
    m_path.clear();
    m_state = Closed;
    m_segStart = m_segLast = 0;
    m_inSegment = false;
    m_preallocated = 0;
}

bool CArchMediaFileRecorder::Open(int64_t time, const std::string& path, bool existing, std::string& errorText)
{
    Reset();
    if (!m_file.Open(path, existing, errorText)) {
        errorText += "Could not open system file.\r\n";
        return false;
    }
    if (!m_writer.OpenCreate(&m_file, time, errorText)) {
        errorText += existing ? "OpenCreate() existing failed.\r\n" : "OpenCreate() new failed.\r\n";
        Reset();
        // A file made here whose header could not be written holds nothing (a full disk).
        if (!existing)
            archiveos::deleteFile(path);
        return false;
    }
    m_path = path;
    m_preallocated = existing ? m_file.LengthOnDisk() : 0;
    if (m_writing) {
        m_writing->Add(path);
        m_listed = path;
    }
    m_state = Opened;
    return true;
}

bool CArchMediaFileRecorder::WriteMediaFrame(IFrame* f)
{
    if (m_state != Opened || !f || !f->Meta())
        return false;
    int64_t t = f->Meta()->Time();
    CArchMediaSegmentWriter& seg = m_writer.Seg();
    if (!SegmentOpen()) {
        if (!m_writer.NewSeg(t) || !seg.OpenChunk(ChunkST, &m_st) || !m_st.Write() || !seg.OpenChunk(ChunkSD, &m_sd) ||
            !seg.ReopenChunk(ChunkST, &m_st))
            return false;
        m_segStart = m_segLast = t;
        m_inSegment = true;
    }
    int32_t kind = f->Meta()->FrameType();
    KeyEntry e{t, kind, m_sd.DataLength()};
    m_error.clear();
    // The record first: a refused frame leaves no key entry pointing at the next one's place.
    if (!m_sd.Record(f, true, &m_error))
        return false;
    m_segLast = std::max(m_segLast, t);
    m_sl.Add(e);
    m_sm.Mark(t, kind);
    m_st.Add(e);
    return m_st.FlushIfDue();
}

bool CArchMediaFileRecorder::WriteWaiting(int64_t now, int64_t ageMs)
{
    // A write in flight ends in a completion, which looks again: the frames behind it wait for it,
    // and a channel that writes anyway is not slowed by writes of its own partial buffers.
    if (m_state != Opened || !SegmentOpen() || m_file.WritesInFlight() > 0)
        return true;
    return m_sd.Stream().HandOverOlderThan(now, ageMs, RecordHeaderSize);
}

int64_t CArchMediaFileRecorder::WaitingSince() const
{
    return m_state == Opened && m_inSegment ? m_sd.Stream().WaitingSince() : 0;
}

bool CArchMediaFileRecorder::CloseSegment()
{
    if (m_state != Opened)
        return false;
    if (!SegmentOpen())
        return true;
    CArchMediaSegmentWriter& seg = m_writer.Seg();
    bool ok = seg.OpenChunk(ChunkSL, &m_sl) && m_sl.Write() && seg.EndChunk();
    ok = seg.OpenChunk(ChunkSM, &m_sm) && m_sm.Write() && seg.EndChunk() && ok;
    m_st.Close();
    ok = m_writer.EndSeg(m_segLast) && ok;
    m_segStart = m_segLast = 0;
    m_inSegment = false;
    return ok;
}

bool CArchMediaFileRecorder::Close()
{
    if (m_state == Opened) {
        CloseSegment();
        m_state = Closing;
    }
    State();
    return true;
}

int32_t CArchMediaFileRecorder::State()
{
    if (m_state == Closing && m_file.WritesInFlight() == 0)
        Reset();
    return m_state;
}

int64_t CArchMediaFileRecorder::TrailerEstimate() const
{
    return int64_t(m_sl.Size()) + m_sm.Slots() + 8LL * m_file.SectorSize() + 24624;
}

int64_t CArchMediaFileRecorder::PreallocatedRoom() const
{
    if (m_preallocated <= 0)
        return 0;
    return m_preallocated - m_writer.Size() - TrailerEstimate();
}

} // namespace strongbox
