#pragma once

// Writing media files: the block stream over the async file, the four chunk writers, the segment
// writer, the file writer (header and segment lists) and the per-channel file recorder.

#include <cstdint>
#include <string>
#include <vector>

#include <strongbox/sbhost.h>

#include "frames/frameprefix.h"
#include "location/carchwritingfiles.h"
#include "maps/carchactivitymap.h"
#include "media/carchio.h"
#include "media/sblayout.h"

namespace strongbox {

class CArchMediaStream {
public:
    CArchMediaStream() = default;
    ~CArchMediaStream() { Release(); }
    CArchMediaStream(const CArchMediaStream&) = delete;
    CArchMediaStream& operator=(const CArchMediaStream&) = delete;

    bool Open(CArchAsyncFile* file);
    bool Seek(int32_t offset);
    bool Write(const void* bytes, int32_t n, bool flush);
    // Room for `n` bytes that go to the disk in one write, with `gap` more behind them: a buffer
    // short of it is handed over first, ending in `gap` zero bytes, and the next one starts at
    // that buffer's last partial sector (its bytes carried over, written again in place).
    bool Reserve(int32_t n, int32_t gap);
    // Hands the buffer over as Reserve does for want of room, when bytes appended to it have waited
    // `ageMs` or longer; the tick at which the oldest of them came, or 0 with none waiting.
    bool HandOverOlderThan(int64_t now, int64_t ageMs, int32_t gap);
    int64_t WaitingSince() const { return m_waitingSince; }
    bool Flush();
    int64_t RoundUp(int64_t n) const;
    void Release();
    void SetBufferKb(int32_t kb) { m_bufferKb = kb; }
    int32_t BufferKb() const { return m_bufferKb; }
    int32_t Position() const { return m_position; }
    CArchAsyncFile* File() const { return m_file; }

private:
    bool handOver(int32_t n, int32_t gap);
    int32_t m_position = 0;
    int32_t m_bufferKb = 0;
    int64_t m_waitingSince = 0;
    CArchAsyncFile* m_file = nullptr;
    CArchIoBuffer* m_buffer = nullptr;
};

class CArchMediaFileWriterChunk {
public:
    virtual ~CArchMediaFileWriterChunk() = default;
    virtual bool Open(CArchAsyncFile* file, int32_t segmentOffset, int32_t offsetInSegment, int32_t kind,
                      int32_t fixedLength);
    virtual bool Close();
    virtual bool IsOpen() const { return m_stream.File() != nullptr; }

    const vsd::ChunkEntry& Entry() const { return m_entry; }
    int32_t DataLength() const { return m_entry.length; }
    CArchMediaStream& Stream() { return m_stream; }
    const CArchMediaStream& Stream() const { return m_stream; }

protected:
    bool Begin();
    bool Append(const void* bytes, int32_t n);
    bool Flush() { return m_stream.Flush(); }

    CArchMediaStream m_stream;
    int32_t m_fixed = 0;
    int32_t m_segmentOffset = 0;
    vsd::ChunkEntry m_entry;
};

class CArchMediaFileWriterChunkSD final : public CArchMediaFileWriterChunk {
public:
    CArchMediaFileWriterChunkSD() { m_stream.SetBufferKb(512); }
    bool Open(CArchAsyncFile* file, int32_t segmentOffset, int32_t offsetInSegment, int32_t kind,
              int32_t fixedLength) override;
    // Refuses, with a text, a frame whose record no reader would accept.
    bool Record(IFrame* frame, bool describe, std::string* error);
    void SetBufferKb(int32_t kb) { m_stream.SetBufferKb(kb); }

private:
    CFramePrefixDesc m_prefix;
};

class CArchMediaFileWriterChunkSL final : public CArchMediaFileWriterChunk {
public:
    void Add(const vsd::KeyEntry& e);
    bool Write();
    int32_t Size() const { return int32_t(m_entries.size()) * vsd::KeyEntrySize; }
    const std::vector<vsd::KeyEntry>& Entries() const { return m_entries; }

private:
    std::vector<vsd::KeyEntry> m_entries;
};

class CArchMediaFileWriterChunkST final : public CArchMediaFileWriterChunk {
public:
    void Add(const vsd::KeyEntry& e);
    bool Write();
    bool FlushIfDue();
    bool Close() override;
    int32_t Count() const { return m_count; }

private:
    int32_t m_count = 0;
    uint8_t m_area[4000] = {};
    bool m_dirty = false;
    int64_t m_lastTime = 0;
    int64_t m_lastWriteTick = 0;
};

class CArchMediaFileWriterChunkSM final : public CArchMediaFileWriterChunk {
public:
    bool Mark(int64_t time, int32_t kind) { return m_map.MarkKind(time, kind); }
    bool Write();
    int32_t Slots() const { return m_map.Length(); }

private:
    CArchActivityMap m_map{ActivityMapCapacity};
};

class CArchMediaSegmentWriter {
public:
    bool NewSegment(CArchAsyncFile* file, int64_t time, int32_t offset);
    bool OpenChunk(int32_t kind, CArchMediaFileWriterChunk* chunk);
    bool EndChunk();
    bool ReopenChunk(int32_t kind, CArchMediaFileWriterChunk* chunk);
    bool WriteRawData(const std::vector<uint8_t>& buffer);
    bool IsOpen() const { return m_open; }
    void Reset();

    int32_t Offset() const { return m_offset; }
    int32_t Size() const { return m_size; }
    int64_t StartTime() const { return m_start; }
    int32_t ChunkCount() const { return m_count; }
    CArchMediaFileWriterChunk* Current() const { return m_current; }

private:
    bool writeBlock();
    CArchMediaStream m_stream;
    CArchAsyncFile* m_file = nullptr;
    bool m_open = false;
    int32_t m_count = 0;
    int64_t m_start = 0;
    int32_t m_offset = 0;
    int32_t m_size = 0;
    CArchMediaFileWriterChunk* m_current = nullptr;
    vsd::SegmentBlock m_block;
};

class CArchMediaFileWriter {
public:
    explicit CArchMediaFileWriter(int32_t channel) : m_channel(channel) {}
    bool OpenCreate(CArchAsyncFile* file, int64_t time, std::string& errorText);
    bool WriteHeader();
    bool NewSegmentList();
    bool NewSeg(int64_t time);
    bool EndSeg(int64_t time);
    CArchMediaSegmentWriter& Seg() { return m_seg; }
    int64_t Size() const;
    void Reset();

    const vsd::FileHeader& Header() const { return m_header; }
    int32_t FileEnd() const { return m_fileEnd; }
    int32_t ListIndex() const { return m_index; }

private:
    bool writeList();
    int32_t m_fileEnd = 0;
    int32_t m_channel;
    CArchMediaStream m_stream;
    CArchAsyncFile* m_file = nullptr;
    int32_t m_listOffset = 0;
    int32_t m_index = -1;
    vsd::FileHeader m_header;
    vsd::ListBlock m_list;
    CArchMediaSegmentWriter m_seg;
};

class CArchMediaFileRecorder {
public:
    enum State { Closed = 0, Opened = 1, Closing = 2 };
    CArchMediaFileRecorder(int32_t channel, CArchIoPort* port, int32_t asynchronous);
    ~CArchMediaFileRecorder();

    bool Open(int64_t time, const std::string& path, bool existing, std::string& errorText);
    bool WriteMediaFrame(IFrame* frame);
    // Writes the frames of the open segment that have waited `ageMs` or longer in the SD buffer,
    // so that a crash loses no older frame; false when that write failed.
    bool WriteWaiting(int64_t now, int64_t ageMs);
    // The tick since which SD bytes wait in memory, 0 when none do.
    int64_t WaitingSince() const;
    bool CloseSegment();
    bool Close();
    int32_t State();
    void Reset();
    CArchMediaFileWriter& FileWriter() { return m_writer; }
    CArchMediaFileWriterChunkSD& SD() { return m_sd; }

    int64_t SegmentSeconds() const { return (m_segLast - m_segStart) / 10000000; }
    int64_t SegmentStartTime() const { return m_segStart; }
    int64_t TrailerEstimate() const;
    int64_t PreallocatedRoom() const;
    int64_t PreallocatedLength() const { return m_preallocated; }
    int64_t FileBeginTime() const { return m_writer.Header().beginTime; }
    int64_t LengthOnDisk() const { return m_file.LengthOnDisk(); }
    int32_t WritesInFlight() const { return m_file.WritesInFlight(); }
    bool SegmentOpen() const { return m_inSegment; }
    // The reason of the last refused frame.
    const std::string& LastError() const { return m_error; }
    CArchAsyncFile& File() { return m_file; }
    // The open file's path, empty when closed.
    const std::string& Path() const { return m_path; }
    // Where the open file is listed while it is open (until its last write completed).
    void SetWritingFiles(CArchWritingFiles* files) { m_writing = files; }

private:
    int32_t m_state = Closed;
    int64_t m_segStart = 0;
    int64_t m_segLast = 0;
    int64_t m_preallocated = 0;
    bool m_inSegment = false;
    CArchMediaFileWriterChunkSL m_sl;
    CArchMediaFileWriterChunkSM m_sm;
    CArchMediaFileWriterChunkSD m_sd;
    CArchMediaFileWriterChunkST m_st;
    CArchMediaFileWriter m_writer;
    CArchAsyncFile m_file;
    std::string m_error;
    CArchWritingFiles* m_writing = nullptr;
    std::string m_listed;
    std::string m_path;
};

} // namespace strongbox
