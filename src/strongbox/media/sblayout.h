#pragma once

// The byte layout of media files ("VSD2"): names, paths, the header, segment lists, segment blocks,
// chunk tables, key entries and frame records. The one place that knows offsets and sizes; writers
// and readers build and check the structures through it.

#include <cstdint>
#include <cstring>
#include <string>

namespace strongbox {
namespace vsd {

constexpr int32_t HeaderSize = 56;
constexpr int32_t ListEntries = 200;
constexpr int32_t ListBlockSize = 3208;
constexpr int32_t SegmentBlockSize = 1032;
constexpr int32_t SegmentHeaderSize = 32;
constexpr int32_t MaxChunks = 50;
constexpr int32_t ChunkEntrySize = 20;
constexpr int32_t KeyEntrySize = 16;
constexpr int32_t StLength = 4004;     // count and room for 250 entries
constexpr int32_t StMaxEntries = 249;  // of which 249 are used
constexpr int32_t RecordHeaderSize = 24;
constexpr int32_t ExtraHeaderSize = 16;
constexpr uint32_t MaxPayload = 0x3FFFFF;
constexpr uint32_t MaxExtra = 49999;
constexpr int32_t MaxFileOffset = 0x7FFFFFFF;
constexpr int64_t HalfSecond = 5000000;
constexpr int64_t FirstRealTime = 94354848000000000LL; // 1900-01-01; below it: serial of a free file
constexpr uint8_t FlagExtra = 0x40;
constexpr int32_t PrefixChannelLimit = 5000;

enum ChunkKind : int32_t { ChunkSD = 1, ChunkSL = 2, ChunkST = 3, ChunkSM = 4 };

// Little-endian access to unaligned bytes.
inline int32_t getI32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return int32_t(v); }
inline uint32_t getU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline int64_t getI64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return int64_t(v); }
inline uint16_t getU16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void putU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void putI64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }
inline void putU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

struct FileHeader {
    int32_t channel = 0;
    int32_t version = 1;
    int64_t beginTime = 0;
    int64_t endTime = 0;
    int32_t firstList = 0;
    void encode(uint8_t out[HeaderSize]) const;
    // False when the magic is not "VSD2".
    bool decode(const uint8_t in[HeaderSize]);
    int32_t firstListOffset() const { return firstList ? firstList : HeaderSize; }
};

struct SegmentEntry {
    int64_t startTime = 0;
    int32_t offset = 0;
    int32_t size = 0;
    bool empty() const { return startTime == 0 || size == 0; }
};

struct ListBlock {
    SegmentEntry entries[ListEntries];
    int32_t next = 0;
    void clear() { *this = ListBlock(); }
    void encode(uint8_t out[ListBlockSize]) const;
    void decode(const uint8_t in[ListBlockSize]);
};

struct ChunkEntry {
    int32_t kind = 0;
    int32_t offset = 0; // from the segment block
    int32_t length = 0;
};

struct SegmentBlock {
    ChunkEntry chunks[MaxChunks];
    void clear() { *this = SegmentBlock(); }
    // Index of the last entry with a nonzero kind, plus one.
    int32_t count() const;
    // First entry of that kind, or -1.
    int32_t find(int32_t kind) const;
    void encode(uint8_t out[SegmentBlockSize]) const;
    bool decode(const uint8_t in[SegmentBlockSize]); // false when the magic is not "VSEG"
};

struct KeyEntry {
    int64_t time = 0;
    int32_t kind = 0;
    int32_t recordOffset = 0; // from the SD chunk's data
    void encode(uint8_t out[KeyEntrySize]) const;
    void decode(const uint8_t in[KeyEntrySize]);
};

struct RecordHeader {
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t size1 = 0; // width, or field C for audio
    uint16_t size2 = 0; // height, or field B for audio
    int64_t time = 0;
    uint32_t payload = 0;
    void encode(uint8_t out[RecordHeaderSize]) const;
    void decode(const uint8_t in[RecordHeaderSize]);
    bool hasExtra() const { return flags & FlagExtra; }
    // The checks every reader makes before it trusts the record.
    bool valid() const;
};

// The nine kinds of the frame-kind table; the readers accept all of them (audio and raw frames are
// written and read back by the recorder, so a record of kind 33 must not end its segment).
bool isKnownKind(int32_t kind);
bool isKeyKind(int32_t kind); // 1, 3 and 4 get key entries
bool isAudioKind(int32_t kind); // 33 and 49 store fields C and B as sizes
uint8_t activityOfKind(int32_t kind);

// "m%03d.%I64d.vsd"
std::string FileName(int32_t channel, int64_t startTime);
// " m%d.%I64d.vsd ": both numbers present, blanks allowed around; the first character is "m".
bool ParseFileName(const std::string& name, int32_t& channel, int64_t& startTime);
// The data path, "/data", "%05d" of the folder and the name; folder 0: the data path itself. A folder
// outside 0..99999 (from a damaged index row) gives an empty path.
std::string FilePath(const std::string& dataPath, int32_t folder, int32_t channel, int64_t startTime);
std::string FolderName(int32_t folder);
// A folder name counts only when it is "%05d" of its own positive value; 0 otherwise.
int32_t ParseFolderName(const std::string& name);
constexpr int32_t MaxFolder = 99999;

inline int64_t roundUp(int64_t n, int64_t sector) { return sector > 0 ? (n + sector - 1) / sector * sector : n; }

} // namespace vsd
} // namespace strongbox
