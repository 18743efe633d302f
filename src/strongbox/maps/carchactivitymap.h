#pragma once

// Activity bytes and the in-memory activity map: one byte per half-second slot from a first slot.
// Low nibble a level (the larger wins), high nibble flags (combined by OR).

#include <cstdint>
#include <vector>

namespace strongbox {

constexpr int64_t FineSlot = 5000000;     // half a second
constexpr int64_t CoarseSlot = 120000000; // twelve seconds
constexpr int64_t DayUnits = 864000000000LL;
constexpr int32_t FineSlotsPerDay = 172800;
constexpr int32_t CoarseSlotsPerDay = 7200;
constexpr int32_t ActivityMapCapacity = 1048576;

inline uint8_t MergeActivity(uint8_t x, uint8_t y)
{
    uint8_t lx = x & 0x0F, ly = y & 0x0F;
    return uint8_t(((x | y) & 0xF0) | (lx > ly ? lx : ly));
}

inline int64_t RoundDown(int64_t t, int64_t slot)
{
    // Floor, so that times before a slot's start never land in it.
    int64_t q = t / slot;
    if (t % slot < 0)
        --q;
    return q * slot;
}

// Fills m target bytes from n source bytes (cleared first), merging on the way.
void ResampleActivity(const uint8_t* source, int32_t n, uint8_t* target, int32_t m);

class CArchActivityMap {
public:
    explicit CArchActivityMap(int32_t capacity = ActivityMapCapacity) : m_capacity(capacity) {}

    bool Mark(int64_t time, uint8_t value);
    bool MarkKind(int64_t time, int32_t kind);
    bool MergeFrom(const CArchActivityMap& other);
    void Place(int64_t time) { m_first = RoundDown(time, FineSlot); }
    bool GrowBy(int32_t n);
    void Clear()
    {
        m_first = 0;
        m_bytes.clear();
    }
    int64_t SlotIndex(int64_t time) const { return (time - m_first) / FineSlot; }

    int64_t FirstTime() const { return m_first; }
    int32_t Capacity() const { return m_capacity; }
    int32_t Length() const { return int32_t(m_bytes.size()); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Sets the whole content (a chunk read from a file); bytes beyond the capacity are cut.
    void Assign(int64_t firstTime, const uint8_t* bytes, int64_t n);

private:
    int64_t m_first = 0;
    int32_t m_capacity;
    std::vector<uint8_t> m_bytes;
};

// Which of a channel's marks, in the order written, are of the second pass of a local hour the
// zone repeats when the clock is put back: those after its times went back 20 min to 2 h 1 min into
// such an hour, while they stay in it. One rule for the recorder's map update and for maps rebuilt
// from files.
class CArchPassTracker {
public:
    enum Kind { Plain, Repeated, WentBack };
    // Plain: no repeated time; Repeated: one the zone shows twice (`firstUtc` and `laterUtc` its
    // instants), nothing yet says its pass; WentBack: of the second pass.
    Kind Classify(int64_t time, int64_t& firstUtc, int64_t& laterUtc);
    // A mark taken as of the first pass: a later one that far back has gone back.
    void NoteFirst(int64_t time) { m_newest = time > m_newest ? time : m_newest; }
    // The channel's times have already gone back (a file that follows one written across the change).
    void StartLater() { m_wentBack = true; }

private:
    bool m_wentBack = false;
    int64_t m_newest = 0; // of the marks outside a second pass
    int64_t m_checkedDay = -1;
    bool m_dayMayRepeat = false;
};

} // namespace strongbox
