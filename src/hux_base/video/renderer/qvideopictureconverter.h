#pragma once

#include "interfaces/ifframe.h"
#include "video/qvideochannelhelper.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QFramePixels;

// One area's pace of the pictures on their way to the screen, kept alike by every road of a
// camera's pictures (the converter's areas, the camera layer's pictures uploaded as they come, the
// zoom layer's minimap, the channel editor's drag preview and the plain camera view's process):
// how long after its own time a picture comes (the least of the recent ones, rising by DelayCreep a
// picture, so that a path that grew longer is taken on within seconds), the pace of its times (the
// upper median of the last PaceRises rises, each up to MaxTurn), and where the last picture shown
// fell in the pace of what was shown. A picture behind its own time by more than its turn is shown
// no sooner than EarlyTurns turns before its place in that pace: pictures kept back upstream and
// handed over together are dropped for the newer ones that come meanwhile rather than shown
// faster than the stream. Not thread-safe: its owner's lock or thread.
class QVideoPicturePace
{
public:
    static constexpr qint64 MaxTurn = 1000;
    static constexpr int PaceRises = 8;
    // A picture is late once the next one has waited this many halves of the stream's time between
    // the two, or of the area's pace where that is longer.
    static constexpr int LateHalfTurns = 5;
    // A late scene's pictures are still caught up, one a scene; a burst is not.
    static constexpr int EarlyTurns = 2;
    static constexpr qint64 DelayCreep = 1;

    // Milliseconds of the steady clock: the clock where none is given.
    static qint64 steadyNow();

    // A picture of the time came at now; its turn: the area's pace then (0 after a time that went
    // back, until the times rise again).
    qint64 came(qint64 time, qint64 now);
    // How far behind its own time a picture is at now (by the least delay; 0 before any came).
    qint64 behind(qint64 time, qint64 now) const;
    // A picture of the time is late at now once the next (its time, when it came and its turn) has
    // waited longer than LateHalfTurns halves of its turn since it came, or is that far behind.
    bool isLate(qint64 time, qint64 nextTime, qint64 nextArrived, qint64 nextTurn, qint64 now) const;
    // Whether a picture of the time and turn may be shown at now; one behind by no more than its turn
    // at once, and the first after a time that went back (a stream started again).
    bool mayShow(qint64 time, qint64 turn, qint64 now) const;
    // The picture is shown at now.
    void showing(qint64 time, qint64 turn, qint64 now);
    // The area's pictures dropped (a status text, a cancel): the delay and what was shown are
    // forgotten, the pace of the times kept.
    void forget();

private:
    void addRise(qint64 rise);
    qint64 pace() const;
    qint64 paceTurn(qint64 time, qint64 turn) const;

    bool m_timed = false;
    qint64 m_lastTime = 0;
    std::array<qint64, PaceRises> m_rises {};
    int m_riseCount = 0;
    int m_nextRise = 0;
    bool m_delayed = false;
    qint64 m_delay = 0;
    bool m_shown = false;
    qint64 m_paceAt = 0;
    qint64 m_shownTime = 0;
};

// Plain pictures scaled and converted to RGBA off the display's video thread. Under load a display's
// one video thread got a fraction of a core and lost pictures, half of its work a picture being
// libswscale's pass; a few threads of the camera layer now take that pass, and the video thread only
// uploads what they finished. One of an area's pictures is converted at a time, so that they finish
// in the order they came. Under load pictures come and are drawn in bursts: an area keeps up to
// MaxWaiting pictures waiting (MinWaiting of large ones) and MaxFinished finished, oldest first,
// and only beyond those drops its oldest. Four finished: with two, a 2x2 under load still lost a picture in fifty there, as its
// scenes came at 30 a second for 25 pictures an area, in bursts. The finished pictures are bounded
// by bytes too: four of every area's pictures within FinishedBytes (four pictures of a whole
// 1920x1080 window, which four of each area of a window that size always fit), fewer as the
// pictures grow, one at least; at 4K four finished pictures of each of a 2x2's areas took about
// 118 MB, four times a 1080p window's. A finished picture that is late is dropped rather than shown: once a newer picture of
// the area has waited two and a half of the stream's time between the two (their own times, up to
// QVideoPicturePace::MaxTurn), the older one's turn is over, and showing it would only bring the area's pictures
// faster than the stream (a burst of catch-up pictures after the display was held). The one and a
// half beyond the next picture's own turn are the display's: under load its scenes come 60 to
// 130 ms apart for a while and the area runs a picture or two behind, and with only a half beyond
// it a 2x2 under load lost up to six pictures a second an area to this rule. Pictures that merely
// came bunched (a decoder late under load) each keep their turn, and so do pictures whose times
// came close (stamped as their last packets were parsed, which came late together): a turn is never
// shorter than the area's pace, the median of its recent rises. Pictures kept back upstream (a
// decoder that stalled and then hands over what it kept, a video thread held that then gets every
// picture of the hold at once) come together, each new by when it came: a picture is also late
// once it is as far behind its own time (the least recent delay from a picture's time to its coming
// taken as none), and one that is behind by more than its turn is shown no sooner than two
// turns before its place in the pace of what was shown, so that an area that fell behind drops to
// catch up rather than showing pictures faster than the stream. The rule is QVideoPicturePace's,
// which the camera layer's roads without the converter keep too. Everything but the threads' own
// loop is called on the video thread.
class QVideoPictureConverter
{
public:
    // A picture's rectangle (1/10000 of its sides) into the pixels at what an upload of uploadSize
    // takes, bottom row first at the top row's address data + (height - 1) * stride; *target gets the
    // size made. One a thread, so that its libswscale contexts are its own.
    using Pass = std::function<bool(IfFrame* frame, const QRect& rect, const QSize& uploadSize, QFramePixels* pixels,
                                    QSize* target)>;
    using PassFactory = std::function<Pass()>;
    // Milliseconds of a steady clock: when a picture came, and when one is taken.
    using Clock = std::function<qint64()>;
    static constexpr int MaxThreads = 4;
    // Up to four pictures wait an area while their frames take no more than WaitingBytes (four of
    // 1920x1080 as the frame allocator rounds them), two at least: under load the threads wait for a core, and with
    // two a 2x2 lost 0.2 to 3.8 pictures a second an area there; at 4K two wait, as before.
    static constexpr int MaxWaiting = 4;
    static constexpr int MinWaiting = 2;
    static constexpr qint64 WaitingBytes = qint64(MaxWaiting) * QVideoChannelHelper::PictureBytes1080p;
    static constexpr int MaxFinished = 4;
    static constexpr qint64 FinishedBytes = qint64(MaxFinished) * 1920 * 1080 * 4;

    struct Finished
    {
        std::unique_ptr<QFramePixels> pixels;
        // What the picture was cut and sized for, and what it was made at (ok false: refused).
        QRect rect;
        QSize uploadSize;
        QSize size;
        quint64 serial = 0;
        // When its picture was submitted (the clock's milliseconds), and the picture's own time; the
        // area's pace then (QVideoPicturePace::came).
        qint64 arrived = 0;
        qint64 time = 0;
        qint64 turn = 0;
        bool ok = false;
    };

    // libswscale's pass (QVideoUtils::toRgba) when no factory is given, the steady clock when no
    // clock is.
    explicit QVideoPictureConverter(PassFactory factory = PassFactory(), Clock clock = Clock());
    // Without a stop: the threads are told to end and left to it (they hold the shared state).
    ~QVideoPictureConverter();
    QVideoPictureConverter(const QVideoPictureConverter&) = delete;
    QVideoPictureConverter& operator=(const QVideoPictureConverter&) = delete;

    // New areas 0 to count - 1 (what the old ones held is dropped), and threads up to
    // min(count, MaxThreads).
    void setAreas(int count);
    // The picture waits for a thread (holding a reference), after the area's others (the oldest dropped
    // beyond MaxWaiting, or beyond MinWaiting over WaitingBytes); its serial, rising within the area; 0 for an area out of range or after stop.
    quint64 submit(int area, IfFrame* frame, const QRect& rect, const QSize& uploadSize);
    // The area's oldest finished picture that is not late, taken (the late ones before it dropped);
    // false when none, or when its place in the pace has not come.
    bool take(int area, Finished* out);
    // A take now would give a picture.
    bool hasFinished(int area) const;
    // What the area waits for, converts and has finished is dropped (a conversion in flight ends unused).
    void cancel(int area);
    // Pixels of a finished picture given back for the area's next conversions.
    void recycle(int area, std::unique_ptr<QFramePixels> pixels);
    // Tells the threads to end and joins them: the wait is a conversion in flight at most; what
    // waited is dropped unconverted.
    void stop();

    // How many finished pictures each area keeps now: MaxFinished, fewer where four of every area's
    // newest picture would take more than FinishedBytes, one at least.
    int finishedKept() const;

    // Checks: a stop began; threads running now, pictures converted, pictures dropped beyond a queue,
    // finished pictures dropped as late.
    bool isStopping() const;
    // No picture waits and none converts.
    bool isIdle() const;
    int runningThreads() const;
    int converted() const;
    int dropped() const;
    int droppedLate() const;

private:
    struct State;
    static void run(std::shared_ptr<State> state, Pass pass);

    std::shared_ptr<State> m_state;
    PassFactory m_factory;
    Clock m_clock;
    std::vector<std::thread> m_threads;
};
