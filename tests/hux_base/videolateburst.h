#pragma once

#include "videotestpicture.h"

#include <QtCore/QtGlobal>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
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

// The k-th picture's colour, for roads that show a picture only as pixels, and the picture of count
// whose colour a shown one is nearest to.
inline QColor colourOf(size_t k)
{
    return QColor(40 + int(k % 10) * 18, 40 + int(k / 10) * 18, 128);
}

inline size_t nearestPicture(const QColor& shown, size_t count)
{
    size_t best = 0;
    int bestDistance = INT_MAX;
    for (size_t k = 0; k < count; ++k) {
        const QColor c = colourOf(k);
        const int d = qAbs(c.red() - shown.red()) + qAbs(c.green() - shown.green()) + qAbs(c.blue() - shown.blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// The picture of the time, the k-th of the schedule, in its colour.
inline QIfPtr<IfFrame> pictureOf(IfFrameAllocator* allocator, size_t k, qint64 time)
{
    QIfPtr<IfFrame> picture = colourGridPicture(allocator, 64, 48, 1, 1, { colourOf(k) });
    if (picture)
        picture->meta()->setTime(time);
    return picture;
}

// The time of the schedule's picture a shown colour is.
inline qint64 timeOf(const QColor& shown)
{
    return qint64(nearestPicture(shown, size_t(End / Period + 1))) * Period;
}

// What a road showed of the schedule: each shown picture's time, when it was shown, and the newest
// time that had come then.
struct BurstShown
{
    std::vector<qint64> times, comesAt, shown, shownAt, newestAt;
    // The first picture that came in time after the stall, and when.
    size_t inTime = 0;
    qint64 burstEnd = 0;
};

// Plays the schedule on a road with the clock now: hand(k, time) gives it the k-th picture as it
// comes; every tick ms, scene(&time) draws and gives whether a picture was shown, and its time.
inline BurstShown play(qint64& now, qint64 tick, const std::function<void(size_t, qint64)>& hand,
                const std::function<bool(qint64*)>& scene)
{
    BurstShown run;
    for (qint64 t = 0; t <= End; t += Period) {
        run.times.push_back(t);
        run.comesAt.push_back(decoderCatchingUp(t));
    }
    while (run.inTime < run.times.size()
           && (run.times[run.inTime] < StallFrom || run.comesAt[run.inTime] != run.times[run.inTime]))
        ++run.inTime;
    run.burstEnd = run.inTime < run.times.size() ? run.comesAt[run.inTime] : End;
    size_t next = 0;
    for (now = 0; now <= End + 200; ++now) {
        for (; next < run.times.size() && run.comesAt[next] == now; ++next)
            hand(next, run.times[next]);
        qint64 time = 0;
        if (now % tick != 0 || !scene(&time))
            continue;
        run.shown.push_back(time);
        run.shownAt.push_back(now);
        run.newestAt.push_back(next > 0 ? run.times[next - 1] : 0);
    }
    return run;
}

// The schedule played in the pictures' colours: hand(picture) gives it each as it comes.
inline BurstShown playColours(qint64& now, qint64 tick, IfFrameAllocator* allocator,
                              const std::function<void(IfFrame*)>& hand, const std::function<bool(qint64*)>& scene)
{
    return play(
        now, tick,
        [&](size_t k, qint64 time) {
            const QIfPtr<IfFrame> picture = pictureOf(allocator, k, time);
            ASSERT_TRUE(picture);
            hand(picture.get());
        },
        scene);
}

// The sound result: no second shows more than the pace allows, the last picture is shown, so is
// every picture that came in time after the burst, and from 100 ms after the burst each shown
// picture is the newest that came.
inline void expectCaughtUp(const BurstShown& run)
{
    ASSERT_LT(run.inTime, run.times.size());
    EXPECT_LE(mostInASecond(run.shownAt), MostInASecond);
    ASSERT_FALSE(run.shown.empty());
    EXPECT_EQ(run.shown.back(), run.times.back()) << "the last picture shown";
    for (size_t k = run.inTime + 1; k < run.times.size(); ++k)
        EXPECT_NE(std::find(run.shown.begin(), run.shown.end(), run.times[k]), run.shown.end())
            << "a picture that came in time after the burst: " << run.times[k];
    for (size_t k = 0; k < run.shown.size(); ++k)
        if (run.shownAt[k] >= run.burstEnd + 100)
            EXPECT_EQ(run.shown[k], run.newestAt[k]) << "at " << run.shownAt[k];
}

} // namespace videolateburst
