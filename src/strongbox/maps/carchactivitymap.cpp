#include "carchactivitymap.h"

#include <algorithm>

#include "clock.h"
#include "location/carchlocation.h"

namespace strongbox {

void ResampleActivity(const uint8_t* source, int32_t n, uint8_t* target, int32_t m)
{
    if (m > 0)
        std::fill(target, target + m, uint8_t(0));
    if (n <= 0 || m <= 0)
        return;
    if (m < n) {
        // Running sum of j * m: never a product that could overflow.
        int64_t acc = 0;
        for (int32_t j = 0; j < n; ++j, acc += m) {
            int32_t k = int32_t(std::min<int64_t>(acc / n, m - 1));
            target[k] = MergeActivity(target[k], source[j]);
        }
    } else {
        int64_t acc = 0;
        for (int32_t k = 0; k < m; ++k, acc += n) {
            int32_t j = int32_t(std::min<int64_t>(acc / m, n - 1));
            target[k] = MergeActivity(target[k], source[j]);
        }
    }
}

bool CArchActivityMap::Mark(int64_t time, uint8_t value)
{
    if (m_first == 0)
        Place(time);
    int64_t delta = time - m_first;
    int64_t i = delta / FineSlot;
    if (delta < 0 && delta % FineSlot != 0)
        --i; // a time inside the slot before the first one belongs to that slot
    if (i >= m_capacity)
        return false;
    if (i < 0) {
        int64_t grow = -i;
        if (grow + int64_t(m_bytes.size()) > m_capacity)
            return false; // the front would push the map past its capacity
        m_first = RoundDown(time, FineSlot);
        m_bytes.insert(m_bytes.begin(), size_t(grow), uint8_t(0));
        m_bytes[0] = MergeActivity(m_bytes[0], value);
        return true;
    }
    if (i >= int64_t(m_bytes.size()))
        m_bytes.resize(size_t(i + 1), 0);
    m_bytes[size_t(i)] = MergeActivity(m_bytes[size_t(i)], value);
    return true;
}

bool CArchActivityMap::MarkKind(int64_t time, int32_t kind)
{
    return Mark(time, kind == 3 ? 0x81 : kind == 4 ? 0x41 : 0x01);
}

bool CArchActivityMap::MergeFrom(const CArchActivityMap& other)
{
    bool ok = true;
    for (size_t j = 0; j < other.m_bytes.size(); ++j)
        ok = Mark(other.m_first + int64_t(j) * FineSlot, other.m_bytes[j]) && ok;
    return ok;
}

bool CArchActivityMap::GrowBy(int32_t n)
{
    int64_t want = int64_t(m_bytes.size()) + n;
    bool ok = want <= m_capacity;
    m_bytes.resize(size_t(std::max<int64_t>(0, std::min<int64_t>(want, m_capacity))), 0);
    return ok;
}

void CArchActivityMap::Assign(int64_t firstTime, const uint8_t* bytes, int64_t n)
{
    m_first = firstTime;
    n = std::max<int64_t>(0, std::min<int64_t>(n, m_capacity));
    m_bytes.assign(bytes, bytes + n);
}

CArchPassTracker::Kind CArchPassTracker::Classify(int64_t time, int64_t& firstUtc, int64_t& laterUtc)
{
    const int64_t day = RoundDown(time, DayUnits);
    if (day != m_checkedDay) {
        // Only a day the zone puts the clock back on (or next to one) is looked at mark by mark.
        m_checkedDay = day;
        m_dayMayRepeat =
            archiveos::localOffsetSeconds(day - DayUnits) > archiveos::localOffsetSeconds(day + 2 * DayUnits);
    }
    if (!m_dayMayRepeat || !archiveos::repeatedLocalFileTime(time, firstUtc, laterUtc)) {
        m_wentBack = false;
        return Plain;
    }
    if (m_newest != 0 && time < m_newest - CArchLocation::PutBackLeast && time >= m_newest - CArchLocation::PutBackMost)
        m_wentBack = true;
    return m_wentBack ? WentBack : Repeated;
}

} // namespace strongbox
