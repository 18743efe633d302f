#pragma once

// Reading media files: the file directory (header, segment lists, current segment), the chunk
// readers, the reader of one media file, and the reader of the older multi-channel files. Every
// offset and length read from a file is checked against the file and its structure before use.

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "files.h"
#include "maps/carchactivitymap.h"
#include "media/sblayout.h"

namespace strongbox {

class CArchMediaFileReaderChunk {
public:
    virtual ~CArchMediaFileReaderChunk() = default;
    virtual bool Open(archiveos::Handle* file, int32_t segmentOffset, const vsd::ChunkEntry& entry);
    virtual void Close();
    bool IsOpen() const { return m_file != nullptr; }
    bool Read(void* out, int32_t n);
    int64_t Start() const { return int64_t(m_segmentOffset) + m_entry.offset; }
    const vsd::ChunkEntry& Entry() const { return m_entry; }
    int64_t Position() const { return m_position; }
    void SetPosition(int64_t p) { m_position = p; }
    // Whether the chunk's bytes reach `end`: its length, or the file's for a chunk being written.
    bool Holds(int64_t end) const;
    // Forgets the bytes read ahead; whether there were any.
    bool DropWindow();
    // Drops the bytes read ahead of a chunk without a length when its file changed since.
    void CheckWindow();
    // The next n bytes where they lie in the bytes read ahead, moving past them; null where they
    // would be read straight from the file (Read then reads them). Valid until the next read.
    const uint8_t* View(int32_t n);

protected:
    // Reads of a chunk whose length is known go through a window of this many bytes: a record
    // is a header and a payload, and two small preads a record cost more than the copying.
    static constexpr int64_t WindowBytes = 256 * 1024;
    static constexpr int64_t QuietSeconds = 2;
    bool windowRead(void* out, int32_t n);
    // Makes the window hold the next n bytes; `direct` where they are to be read from the file.
    bool fillWindow(int32_t n, bool& direct);
    archiveos::Handle* m_file = nullptr;
    int64_t m_position = 0;
    bool m_windowed = false; // set by the record chunk's reader only
    std::vector<uint8_t> m_window;
    int64_t m_windowStart = 0;
    int64_t m_windowLength = 0;
    int64_t m_windowFileSize = 0;
    struct timespec m_windowMtime = {};
    int32_t m_segmentOffset = 0;
    vsd::ChunkEntry m_entry;
};

// SL, or ST in its place (same layout; ST's count bounded by its fixed room).
class CArchMediaFileReaderChunkSL final : public CArchMediaFileReaderChunk {
public:
    bool Open(archiveos::Handle* file, int32_t segmentOffset, const vsd::ChunkEntry& entry) override;
    void Close() override;
    bool ReadEntry(int32_t i, vsd::KeyEntry& e);
    bool SeekTime(int64_t t, vsd::KeyEntry& e);
    bool Next(vsd::KeyEntry& e);
    bool Previous(vsd::KeyEntry& e);
    int32_t Count() const { return m_count; }
    int32_t Current() const { return m_current; }

private:
    int32_t m_count = 0;
    int32_t m_current = -1;
};

class CArchMediaFileReaderChunkSD final : public CArchMediaFileReaderChunk {
public:
    CArchMediaFileReaderChunkSD() { m_windowed = true; }
    bool HasMore() const;
    bool SeekEntry(const vsd::KeyEntry& e);
};

class CArchMediaFileReader {
public:
    bool Open(archiveos::Handle* file);
    void Reset();
    int32_t SegmentCount() const { return int32_t(m_entries.size()); }
    const vsd::SegmentEntry& Entry(int32_t i) const { return m_entries[size_t(i)]; }
    bool SetCurrSegment(int32_t i);
    bool NextSegment();
    bool Select(int64_t t, bool& changed);
    bool FindChunk(int32_t kind, CArchMediaFileReaderChunk& reader);
    bool ReadRawData(std::vector<uint8_t>& buffer);
    const vsd::FileHeader& Header() const { return m_header; }
    int32_t CurrentIndex() const { return m_current; }
    const vsd::SegmentBlock& Seg() const { return m_seg; }
    int32_t ChunkCount() const { return m_chunkCount; }

private:
    archiveos::Handle* m_file = nullptr;
    int32_t m_current = -1;
    vsd::FileHeader m_header;
    std::vector<vsd::SegmentEntry> m_entries;
    vsd::SegmentBlock m_seg;
    int32_t m_chunkCount = 0;
};

class CArchMediaReader {
public:
    // The callers name the file's channel; the reader needs none (every record and segment of a
    // media file is that channel's), so it keeps none.
    explicit CArchMediaReader(int32_t /*channel*/) {}
    ~CArchMediaReader() { Close(); }
    CArchMediaReader(const CArchMediaReader&) = delete;
    CArchMediaReader& operator=(const CArchMediaReader&) = delete;

    bool Open(const std::string& path);
    // The same over a descriptor the caller keeps (fuzzing, memory files).
    bool OpenDescriptor(int fd);
    void Close();
    bool TimeRange(int64_t& begin, int64_t& end) const;
    // The time of the last key picture in the order the file was written, an open segment's too:
    // older than the file's start when the clock was put back while it was written, where the
    // header's end (the last closed segment's, never below the earliest segment start) may not
    // tell it. Call it before reading; false when no segment lists a key picture.
    bool LastWrittenKeyTime(int64_t& time);
    bool Seek(int64_t time, int32_t mode);
    // With `view`, the payload may be left where it was read ahead (not copied into `payload`):
    // *view points at its bytes either way, until the next read.
    bool ReadNext(int64_t& time, std::vector<uint8_t>& payload, int32_t& length, int32_t& kind,
                  uint8_t* header24, std::vector<uint8_t>* extra, bool keyOnly, const uint8_t** view = nullptr);
    // The segments' maps; a segment that was never closed (cut off, or still being written when
    // the file was copied) has none, and its records give its activity instead.
    bool ReadActivity(int64_t& firstTime, std::vector<uint8_t>& bytes);
    // The activity of the records in the order written, split as the recorder's map update splits
    // it: marks of a repeated local hour's second pass into `later`, the others into `first`. With
    // `startsLater` the file follows one whose times went back. Pictures up to a put-back before the
    // file's start count (a file written across the change).
    bool ReadActivityPasses(CArchActivityMap& first, CArchActivityMap& later, bool startsLater);
    // A stretch of its pictures in the order written whose times went neither back nor on by more
    // than `Leap` (a clock put back or on while it was written starts the next), of one pass of a
    // repeated local hour as ReadActivityPasses splits them: the spans its marks took. The recorder
    // marked no time between two stretches, and a file kept may mark it (the clock put back into
    // it later); the spring change's gap is no step.
    struct Run {
        int64_t from;
        int64_t to;
        bool later;
    };
    static constexpr int64_t Leap = 10LL * 60 * 10000000;
    static constexpr size_t MaxRuns = 4096; // a file whose times jump about further keeps the first

    // Whether the key pictures its key lists name, segment after segment, run on without going
    // back or on so (the pictures between them were then marked within its start and last key or
    // end).
    bool KeyTimesRunOn();
    // Its runs, read from the records; a closed segment's records are its own whatever their times,
    // one not closed ends at a record older than the file's start by more than a put-back.
    bool ReadRuns(std::vector<Run>& runs, bool startsLater);
    CArchMediaFileReader& FileReader() { return m_dir; }
    const std::string& Path() const { return m_path; }
    // Why the file cannot be read where the last open, seek or read failed on its own bytes (no
    // header, a segment or its data past the file's end, a damaged record of a closed segment);
    // empty after a success, at a normal end and where a file being written is not complete yet.
    const std::string& Damage() const { return m_damage; }
    // Whether the file ends before the pictures a closed segment of it lists (a copy cut short):
    // then `last` is the time of its last whole picture, or the moment before the cut segment's
    // start when none of that segment is whole. A segment still being written is not cut. Call it
    // on a reader of its own: it leaves no read position. A segment that was never closed is cut
    // where its records end inside a record or before a picture its key list names, in a file
    // no one writes here that has been left alone a while.
    bool CutShort(int64_t& last);
    // The file is open for writing here: a segment it has not closed ends where the writing is,
    // never at a cut. Cleared by Close.
    void SetBeingWritten(bool writing) { m_beingWritten = writing; }
    // How long a file is left alone before a segment it has not closed is read as ended (a write
    // in flight lands within the recorder's second).
    static constexpr int64_t QuietSeconds = 2;

private:
    // Bounds a walk over a segment's pictures after a key picture (a few seconds of them in any
    // recording; the interim key list of a segment not closed holds no more than 249 entries).
    static constexpr int32_t WalkRecords = 100000;
    bool openSegmentReaders();
    // The damage of a file that ends before the data its closed segment lists.
    std::string cutShort();
    // Whether the records of the current segment, one not closed, end from `from` on (after at most
    // `records` whole ones) where the file was cut: the file ends inside a record, or the key list
    // names a picture at or past where they end. `end`: where they end.
    bool cutWhileWritten(int64_t from, int32_t records, int64_t* end = nullptr);
    std::string cutWhileWrittenText() const;
    // The damage of a read of a segment not closed that ended at `at` where the file was cut.
    bool sayCutWhileWritten(int64_t at);
    // The current segment's activity marked from its records' times and kinds.
    bool recordActivity(CArchActivityMap& map, CArchActivityMap* later = nullptr, CArchPassTracker* pass = nullptr);
    bool readRecord(int64_t& time, std::vector<uint8_t>& payload, int32_t& length, int32_t& kind, uint8_t* header24,
                    std::vector<uint8_t>* extra, const uint8_t** view);
    int32_t m_mode = 1;
    int32_t m_reposition = 1;
    archiveos::Handle m_file;
    bool m_ownsFile = true;
    bool m_beingWritten = false;
    std::string m_path;
    std::string m_damage;
    std::vector<uint8_t> m_extra;
    CArchMediaFileReader m_dir;
    CArchMediaFileReaderChunkSD m_sd;
    CArchMediaFileReaderChunkSL m_keys;
};

// The older multi-channel files (channel -2): time range and per-channel activity only.
class CArchReader {
public:
    static constexpr int Channels = 17;
    static constexpr int64_t MaxBuckets = 1 << 20; // a lying header must not ask for gigabytes
    ~CArchReader() { close(); }
    bool Open(int32_t tableIndex, const std::string& path);
    bool OpenDescriptor(int32_t tableIndex, int fd);
    bool TimeRange(int64_t& first, int64_t& last) const;
    bool ChannelActivity(int64_t& firstTime, std::vector<uint8_t> (&buffers)[Channels]);

private:
    bool load(int32_t tableIndex);
    void close();
    bool entryTime(int64_t i, int64_t& t);
    bool lookup(int64_t t, int64_t& offset);
    std::mutex m_lock;
    archiveos::Handle m_file;
    bool m_owns = true;
    std::string m_path;
    int64_t m_length = 0;
    int64_t m_first = 0, m_last = 0;
    int32_t m_count = 0;
    int64_t m_table[34] = {};
    int64_t m_record = 0;
    std::map<int64_t, int64_t> m_cache;
};

} // namespace strongbox
