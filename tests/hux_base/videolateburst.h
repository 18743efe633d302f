#pragma once

#include <QtCore/QtGlobal>

#include <algorithm>
#include <vector>

// A 25 a second stream whose pictures come late together, for every road by which a camera's
// pictures reach the screen: from StallFrom to StallTo nothing comes, then a decoder catching up
// hands over what it kept 5 ms apart until it is back at the stream's own times; the display draws
// a scene every Tick throughout. Times and clocks in milliseconds.
namespace videolateburst {

constexpr qint64 Period = 40, Tick = 17, StallFrom = 1000, StallTo = 2000, End = 4000;
// At most in any second: the stream's 25, the two turns a late picture may come early in the pace
// and the one at the window's edge.
constexpr size_t MostInASecond = 28;

// When the picture of a time comes while the decoder catches up.
inline qint64 decoderCatchingUp(qint64 time)
{
    return time < StallFrom ? time : std::max(time, StallTo + (time - StallFrom) / Period * 5);
}

// The most pictures shown within any second, from when they were shown (rising).
inline size_t mostInASecond(const std::vector<qint64>& shownAt)
{
    size_t most = 0;
    for (size_t k = 0; k < shownAt.size(); ++k) {
        size_t inSecond = 0;
        while (k + inSecond < shownAt.size() && shownAt[k + inSecond] < shownAt[k] + 1000)
            ++inSecond;
        most = std::max(most, inSecond);
    }
    return most;
}

} // namespace videolateburst
