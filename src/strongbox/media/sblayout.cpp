#include "sblayout.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace strongbox {
namespace vsd {

void FileHeader::encode(uint8_t out[HeaderSize]) const
{
    std::memset(out, 0, HeaderSize);
    std::memcpy(out, "VSD2", 4);
    putI32(out + 4, channel);
    putI32(out + 8, version);
    putI64(out + 16, beginTime);
    putI64(out + 24, endTime);
    putI32(out + 32, firstList);
}

bool FileHeader::decode(const uint8_t in[HeaderSize])
{
    if (std::memcmp(in, "VSD2", 4) != 0)
        return false;
    channel = getI32(in + 4);
    version = getI32(in + 8);
    beginTime = getI64(in + 16);
    endTime = getI64(in + 24);
    firstList = getI32(in + 32);
    return true;
}

void ListBlock::encode(uint8_t out[ListBlockSize]) const
{
    std::memset(out, 0, ListBlockSize);
    for (int i = 0; i < ListEntries; ++i) {
        putI64(out + 16 * i, entries[i].startTime);
        putI32(out + 16 * i + 8, entries[i].offset);
        putI32(out + 16 * i + 12, entries[i].size);
    }
    putI32(out + 3200, next);
}

void ListBlock::decode(const uint8_t in[ListBlockSize])
{
    for (int i = 0; i < ListEntries; ++i) {
        entries[i].startTime = getI64(in + 16 * i);
        entries[i].offset = getI32(in + 16 * i + 8);
        entries[i].size = getI32(in + 16 * i + 12);
    }
    next = getI32(in + 3200);
}

int32_t SegmentBlock::count() const
{
    for (int i = MaxChunks - 1; i >= 0; --i)
        if (chunks[i].kind != 0)
            return i + 1;
    return 0;
}

int32_t SegmentBlock::find(int32_t kind) const
{
    int32_t n = count();
    for (int i = 0; i < n; ++i)
        if (chunks[i].kind == kind)
            return i;
    return -1;
}

void SegmentBlock::encode(uint8_t out[SegmentBlockSize]) const
{
    std::memset(out, 0, SegmentBlockSize);
    std::memcpy(out, "VSEG", 4);
    for (int i = 0; i < MaxChunks; ++i) {
        uint8_t* p = out + SegmentHeaderSize + ChunkEntrySize * i;
        putI32(p, chunks[i].kind);
        putI32(p + 4, chunks[i].offset);
        putI32(p + 8, chunks[i].length);
    }
}

bool SegmentBlock::decode(const uint8_t in[SegmentBlockSize])
{
    if (std::memcmp(in, "VSEG", 4) != 0)
        return false;
    for (int i = 0; i < MaxChunks; ++i) {
        const uint8_t* p = in + SegmentHeaderSize + ChunkEntrySize * i;
        chunks[i].kind = getI32(p);
        chunks[i].offset = getI32(p + 4);
        chunks[i].length = getI32(p + 8);
    }
    return true;
}

void KeyEntry::encode(uint8_t out[KeyEntrySize]) const
{
    putI64(out, time);
    putI32(out + 8, kind);
    putI32(out + 12, recordOffset);
}

void KeyEntry::decode(const uint8_t in[KeyEntrySize])
{
    time = getI64(in);
    kind = getI32(in + 8);
    recordOffset = getI32(in + 12);
}

void RecordHeader::encode(uint8_t out[RecordHeaderSize]) const
{
    std::memset(out, 0, RecordHeaderSize);
    out[0] = kind;
    out[1] = flags;
    putU16(out + 2, size1);
    putU16(out + 4, size2);
    putI64(out + 8, time);
    putU32(out + 16, payload);
}

void RecordHeader::decode(const uint8_t in[RecordHeaderSize])
{
    kind = in[0];
    flags = in[1];
    size1 = getU16(in + 2);
    size2 = getU16(in + 4);
    time = getI64(in + 8);
    payload = getU32(in + 16);
}

bool RecordHeader::valid() const { return isKnownKind(kind) && time > 0 && payload <= MaxPayload; }

bool isKnownKind(int32_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 16: case 33: case 49: case 65: return true;
    default: return false;
    }
}

bool isKeyKind(int32_t kind) { return kind == 1 || kind == 3 || kind == 4; }
bool isAudioKind(int32_t kind) { return kind == 33 || kind == 49; }
uint8_t activityOfKind(int32_t kind) { return kind == 3 ? 0x81 : kind == 4 ? 0x41 : 0x01; }

std::string FileName(int32_t channel, int64_t startTime)
{
    char name[64];
    std::snprintf(name, sizeof name, "m%03d.%" PRId64 ".vsd", channel, startTime);
    return name;
}

static bool readNumber(const char*& p, int64_t& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(start, &end, 10);
    if (errno == ERANGE)
        return false;
    value = v;
    p = end;
    return true;
}

bool ParseFileName(const std::string& name, int32_t& channel, int64_t& startTime)
{
    if (name.empty() || name[0] != 'm')
        return false;
    const char* p = name.c_str() + 1;
    int64_t c = 0, t = 0;
    if (!readNumber(p, c) || c < INT32_MIN || c > INT32_MAX || *p++ != '.' || !readNumber(p, t))
        return false;
    if (std::strncmp(p, ".vsd", 4) != 0)
        return false;
    p += 4;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p || p != name.c_str() + name.size())
        return false;
    channel = int32_t(c);
    startTime = t;
    return true;
}

std::string FolderName(int32_t folder)
{
    char text[16];
    std::snprintf(text, sizeof text, "%05d", folder);
    return text;
}

int32_t ParseFolderName(const std::string& name)
{
    if (name.empty() || name.size() > 10)
        return 0;
    for (char c : name)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
    long v = std::strtol(name.c_str(), nullptr, 10);
    if (v <= 0 || v > MaxFolder || FolderName(int32_t(v)) != name)
        return 0;
    return int32_t(v);
}

std::string FilePath(const std::string& dataPath, int32_t folder, int32_t channel, int64_t startTime)
{
    // Folder numbers come from index rows: one beyond the scheme never becomes a path.
    if (folder < 0 || folder > MaxFolder)
        return std::string();
    std::string base = dataPath;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (folder <= 0)
        return base + "/" + FileName(channel, startTime);
    return base + "/data/" + FolderName(folder) + "/" + FileName(channel, startTime);
}

} // namespace vsd
} // namespace strongbox
