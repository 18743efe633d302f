// The queue of ranges of one playback channel and the stored forms of the edge-recording cameras:
// merging, refusals, expiry, the choice of a recording, and what a settings file gives back.

#include "qonvifedgerecordingstore.h"
#include "qonvifplaybackqueue.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

// A time of a fixed day in ms, as hours and minutes of local time.
qint64 at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute)).toMSecsSinceEpoch();
}

QString logTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss.zzz"));
}

struct Range
{
    qint64 from;
    qint64 to;
    bool rateControl = true;
    bool intraOnly = false;
    bool reversePlayback = false;
    bool immediate = false;
};

QOnvifPlaybackOptions options(const Range& r)
{
    QOnvifPlaybackOptions o;
    o.from = r.from;
    o.to = r.to;
    o.rateControl = r.rateControl;
    o.intraOnly = r.intraOnly;
    o.reversePlayback = r.reversePlayback;
    o.immediate = r.immediate;
    return o;
}

std::string show(const QOnvifPlaybackOptions& o)
{
    return QStringLiteral("%1-%2 r%3 i%4 b%5 m%6")
        .arg(QDateTime::fromMSecsSinceEpoch(o.from).toString("HH:mm"), QDateTime::fromMSecsSinceEpoch(o.to).toString("HH:mm"))
        .arg(o.rateControl)
        .arg(o.intraOnly)
        .arg(o.reversePlayback)
        .arg(o.immediate)
        .toStdString();
}

struct ScheduleCase
{
    const char* name;
    Range current; // the range being played; {0, 0} for none
    std::vector<std::pair<Range, bool>> requests; // each with whether it is accepted
    std::vector<Range> queued; // the waiting requests afterwards, earliest first
    std::vector<Range> removed; // the ranges the merges logged as removed, in order
};

class PlaybackQueueSchedule : public ::testing::TestWithParam<ScheduleCase>
{
};

TEST_P(PlaybackQueueSchedule, MergesAndRefusesAsItShould)
{
    const ScheduleCase& c = GetParam();
    QOnvifPlaybackQueue queue;
    queue.setCurrent(options(c.current));
    QStringList log;
    for (const auto& request : c.requests) {
        const int before = log.size();
        EXPECT_EQ(queue.schedule(options(request.first), &log), request.second) << show(options(request.first));
        if (!request.second) {
            EXPECT_EQ(log.size(), before) << "a refusal logs nothing";
        }
    }
    const QList<QOnvifPlaybackOptions> waiting = queue.waiting();
    ASSERT_EQ(waiting.size(), int(c.queued.size()));
    for (int i = 0; i < waiting.size(); ++i)
        EXPECT_EQ(show(waiting[i]), show(options(c.queued[size_t(i)]))) << i;
    QStringList updates = log.filter(QStringLiteral("Updating scheduled playbacks list."));
    QStringList expected;
    for (const Range& r : c.removed)
        expected << QStringLiteral("Updating scheduled playbacks list. Removing request for the time range: %1 - %2")
                        .arg(logTime(r.from), logTime(r.to));
    EXPECT_EQ(updates, expected);
    // Every accepted request ends with the line of what it queued.
    if (!c.requests.empty() && c.requests.back().second) {
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Playback for the time range: ")))
            << log.last().toStdString();
    }
}

const Range kNone { 0, 0 };

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackQueueSchedule,
    ::testing::Values(
        ScheduleCase { "overlapping", kNone,
            { { { at(10, 0), at(10, 10) }, true }, { { at(10, 5), at(10, 20) }, true } }, { { at(10, 0), at(10, 20) } },
            { { at(10, 0), at(10, 10) } } },
        ScheduleCase { "touching", kNone,
            { { { at(10, 0), at(10, 10) }, true }, { { at(10, 10), at(10, 20) }, true } },
            { { at(10, 0), at(10, 20) } }, { { at(10, 0), at(10, 10) } } },
        ScheduleCase { "apart", kNone,
            { { { at(10, 0), at(10, 10) }, true }, { { at(10, 11), at(10, 20) }, true } },
            { { at(10, 0), at(10, 10) }, { at(10, 11), at(10, 20) } }, {} },
        ScheduleCase { "earlier one goes first", kNone,
            { { { at(10, 20), at(10, 30) }, true }, { { at(10, 0), at(10, 10) }, true } },
            { { at(10, 0), at(10, 10) }, { at(10, 20), at(10, 30) } }, {} },
        ScheduleCase { "flags: intra-only AND, the rest OR", kNone,
            { { { at(10, 0), at(10, 10), false, true, false, false }, true },
                { { at(10, 5), at(10, 20), false, false, true, true }, true } },
            { { at(10, 0), at(10, 20), false, false, true, true } }, { { at(10, 0), at(10, 10) } } },
        ScheduleCase { "intra-only when both were", kNone,
            { { { at(10, 0), at(10, 10), false, true }, true }, { { at(10, 5), at(10, 20), true, true }, true } },
            { { at(10, 0), at(10, 20), true, true } }, { { at(10, 0), at(10, 10) } } },
        ScheduleCase { "same start, later end replaces", kNone,
            { { { at(10, 0), at(10, 10) }, true }, { { at(10, 0), at(10, 20) }, true } },
            { { at(10, 0), at(10, 20) } }, { { at(10, 0), at(10, 10) } } },
        ScheduleCase { "inside a waiting one", kNone,
            { { { at(10, 0), at(10, 20) }, true }, { { at(10, 5), at(10, 10) }, false },
                { { at(10, 0), at(10, 20) }, false } },
            { { at(10, 0), at(10, 20) } }, {} },
        ScheduleCase { "one request bridges two", kNone,
            { { { at(10, 0), at(10, 10) }, true }, { { at(10, 20), at(10, 30) }, true },
                { { at(10, 5), at(10, 25) }, true } },
            { { at(10, 0), at(10, 30) } }, { { at(10, 0), at(10, 10) }, { at(10, 20), at(10, 30) } } },
        ScheduleCase { "empty and reversed ranges", kNone,
            { { { at(10, 10), at(10, 10) }, false }, { { at(10, 20), at(10, 10) }, false } }, {}, {} },
        ScheduleCase { "inside the range being played", { at(10, 0), at(10, 30) },
            { { { at(10, 5), at(10, 10) }, false }, { { at(10, 0), at(10, 30) }, false },
                { { at(10, 20), at(10, 40) }, true } },
            { { at(10, 20), at(10, 40) } }, {} }),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PlaybackQueue, RangeTexts)
{
    EXPECT_EQ(QOnvifPlaybackQueue::rangeText(at(10, 0), at(10, 10)), logTime(at(10, 0)) + " - " + logTime(at(10, 10)));
    EXPECT_EQ(QOnvifPlaybackQueue::rangeText(at(10, 0), 0), logTime(at(10, 0)) + " - ");
    EXPECT_TRUE(QOnvifPlaybackQueue::rangeText(0, at(10, 0)).isEmpty());
    EXPECT_TRUE(QOnvifPlaybackQueue::rangeText(-5, at(10, 0)).isEmpty());
    EXPECT_EQ(QOnvifPlaybackQueue::rejectionText(options({ at(9, 0), at(9, 30) })),
        QStringLiteral("Requested video recordings for time range: %1 - %2 is eariler than recordings available on "
                       "camera. Playback request was rejected.")
            .arg(logTime(at(9, 0)), logTime(at(9, 30))));
}

QOnvifRecording recording(qint64 earliest, qint64 latest, bool uri = true)
{
    QOnvifRecording r;
    r.earliestRecording = earliest;
    r.latestRecording = latest;
    if (uri)
        r.replayUri = QStringLiteral("rtsp://127.0.0.1/replay");
    return r;
}

TEST(PlaybackQueue, ExpiredRangesGoBeforeTheOldestRecording)
{
    QHash<QString, QOnvifRecording> recordings { { "A", recording(at(10, 15), at(11, 0)) },
        { "B", recording(at(10, 5), at(10, 30)) } };
    EXPECT_EQ(QOnvifPlaybackQueue::oldestRecorded(recordings, at(12, 0)), at(10, 5));
    EXPECT_EQ(QOnvifPlaybackQueue::oldestRecorded(recordings, at(10, 0)), at(10, 0)) << "never later than now";
    EXPECT_EQ(QOnvifPlaybackQueue::oldestRecorded({}, at(10, 0)), at(10, 0));

    QOnvifPlaybackQueue queue;
    for (const Range& r : { Range { at(9, 0), at(9, 30) }, Range { at(9, 50), at(10, 5) }, Range { at(10, 5) + 1, at(10, 10) },
             Range { at(10, 30), at(10, 40) } })
        ASSERT_TRUE(queue.schedule(options(r), nullptr));
    const QList<QOnvifPlaybackOptions> dropped = queue.dropExpired(at(10, 5));
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped[0].from, at(9, 0));
    EXPECT_EQ(dropped[1].to, at(10, 5)) << "ending at the oldest recording is too early";
    ASSERT_EQ(queue.waiting().size(), 2);
    EXPECT_EQ(queue.first().from, at(10, 5) + 1);
    EXPECT_TRUE(queue.dropExpired(at(10, 5)).isEmpty());
}

TEST(PlaybackQueue, TheRecordingThatCoversTheRangeIsChosen)
{
    const QOnvifRecording whole = recording(at(9, 0), at(11, 0));
    const QOnvifRecording late = recording(at(10, 10), at(11, 0));
    const QOnvifRecording later = recording(at(10, 20), at(11, 0));
    const QOnvifRecording endsEarly = recording(at(9, 0), at(10, 20));
    const QOnvifRecording noUri = recording(at(9, 0), at(11, 0), false);
    const qint64 from = at(10, 0);
    const qint64 to = at(10, 30);
    EXPECT_EQ(QOnvifPlaybackQueue::chooseRecording(
                  { { "late", late }, { "whole", whole }, { "endsEarly", endsEarly }, { "noUri", noUri } }, from, to),
        "whole");
    EXPECT_EQ(QOnvifPlaybackQueue::chooseRecording(
                  { { "later", later }, { "late", late }, { "endsEarly", endsEarly }, { "noUri", noUri } }, from, to),
        "late")
        << "the partial one that covers most of the range";
    EXPECT_TRUE(QOnvifPlaybackQueue::chooseRecording({ { "endsEarly", endsEarly }, { "noUri", noUri } }, from, to).isEmpty());
    EXPECT_TRUE(QOnvifPlaybackQueue::chooseRecording({ { "after", recording(at(10, 30), at(11, 0)) } }, from, to).isEmpty())
        << "a recording that starts at the range's end covers nothing of it";
    // A recording reaching exactly the range's end counts.
    EXPECT_EQ(QOnvifPlaybackQueue::chooseRecording({ { "exact", recording(at(10, 0), at(10, 30)) } }, from, to), "exact");
}

TEST(PlaybackQueue, RemovingAWaitingRangeNeedsItsExactRange)
{
    QOnvifPlaybackQueue queue;
    ASSERT_TRUE(queue.schedule(options({ at(10, 0), at(10, 10) }), nullptr));
    ASSERT_TRUE(queue.schedule(options({ at(10, 20), at(10, 30) }), nullptr));
    EXPECT_FALSE(queue.remove(at(10, 0), at(10, 5)));
    EXPECT_FALSE(queue.remove(at(10, 1), at(10, 10)));
    EXPECT_EQ(queue.waiting().size(), 2);
    EXPECT_TRUE(queue.remove(at(10, 0), at(10, 10)));
    ASSERT_EQ(queue.waiting().size(), 1);
    EXPECT_EQ(queue.first().from, at(10, 20));
}

TEST(EdgeRecordingStore, RangesReadBackFromTheirBinaryFormAndShorterOnes)
{
    QOnvifPlaybackOptions o;
    o.from = 0x0102030405060708LL;
    o.to = -2;
    o.rateControl = false;
    o.intraOnly = true;
    o.reversePlayback = false;
    o.immediate = true;
    const QByteArray bytes = QOnvifEdgeRecordingStore::encodeOptions(o);
    ASSERT_EQ(bytes.size(), 20);
    EXPECT_EQ(qFromLittleEndian<qint64>(bytes.constData()), o.from);
    EXPECT_EQ(qFromLittleEndian<qint64>(bytes.constData() + 8), o.to);
    EXPECT_EQ(bytes.mid(16), QByteArray::fromHex("00010001"));
    struct Case
    {
        int size;
        qint64 from, to;
        bool rate, intra, reverse, immediate;
    };
    for (const Case& c : { Case { 0, 0, 0, true, false, false, false }, Case { 7, 0, 0, true, false, false, false },
             Case { 8, o.from, 0, true, false, false, false }, Case { 15, o.from, 0, true, false, false, false },
             Case { 16, o.from, -2, true, false, false, false }, Case { 17, o.from, -2, false, false, false, false },
             Case { 18, o.from, -2, false, true, false, false }, Case { 20, o.from, -2, false, true, false, true },
             Case { 24, o.from, -2, false, true, false, true } }) {
        SCOPED_TRACE(c.size);
        const QOnvifPlaybackOptions read
            = QOnvifEdgeRecordingStore::decodeOptions((bytes + QByteArray(4, '\1')).left(c.size));
        EXPECT_EQ(read.from, c.from);
        EXPECT_EQ(read.to, c.to);
        EXPECT_EQ(read.rateControl, c.rate);
        EXPECT_EQ(read.intraOnly, c.intra);
        EXPECT_EQ(read.reversePlayback, c.reverse);
        EXPECT_EQ(read.immediate, c.immediate);
    }
    const QList<QOnvifPlaybackOptions> list
        = QOnvifEdgeRecordingStore::decodeOptionsList({ bytes, QVariant(), QByteArray("abc") });
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].to, -2);
    EXPECT_EQ(list[1].from, 0);
    EXPECT_TRUE(list[2].rateControl);
}

TEST(EdgeRecordingStore, CameraEntriesKeepThePasswordScrambledAndTheirPorts)
{
    QOnvifEdgeRecordingChannel c;
    c.address = "10.0.0.5";
    c.login = "admin";
    c.password = "secret";
    c.playbackChannel = 3;
    c.httpPort = 8080;
    c.rtspPort = 8554;
    const QVariantMap entry = QOnvifEdgeRecordingStore::encodeChannel(c, true);
    EXPECT_FALSE(entry.value("password").toByteArray().contains("secret"));
    bool trace = false;
    const QOnvifEdgeRecordingChannel back = QOnvifEdgeRecordingStore::decodeChannel(entry, &trace);
    EXPECT_TRUE(trace);
    EXPECT_EQ(back.address, c.address);
    EXPECT_EQ(back.password, "secret");
    EXPECT_EQ(back.playbackChannel, 3);
    EXPECT_EQ(back.httpPort, 8080);
    EXPECT_EQ(back.rtspPort, 8554);

    // A hand-written entry: a plain password, no ports, no channel.
    const QOnvifEdgeRecordingChannel plain = QOnvifEdgeRecordingStore::decodeChannel(
        { { "address", "10.0.0.6" }, { "login", "op" }, { "password", "plain" } }, nullptr);
    EXPECT_EQ(plain.password, "plain");
    EXPECT_EQ(plain.playbackChannel, 0);
    EXPECT_EQ(plain.httpPort, 80);
    EXPECT_EQ(plain.rtspPort, 554);
    EXPECT_TRUE(QOnvifEdgeRecordingStore::isValid(plain));
}

TEST(EdgeRecordingStore, ValidRecords)
{
    struct Case
    {
        const char* what;
        std::function<void(QOnvifEdgeRecordingChannel&)> change;
        bool valid;
    };
    for (const Case& c : std::vector<Case> {
             { "complete", [](QOnvifEdgeRecordingChannel&) {}, true },
             { "port 65535", [](QOnvifEdgeRecordingChannel& r) { r.httpPort = r.rtspPort = 65535; }, true },
             { "empty address", [](QOnvifEdgeRecordingChannel& r) { r.address.clear(); }, false },
             { "empty login", [](QOnvifEdgeRecordingChannel& r) { r.login.clear(); }, false },
             { "empty password", [](QOnvifEdgeRecordingChannel& r) { r.password.clear(); }, false },
             { "negative channel", [](QOnvifEdgeRecordingChannel& r) { r.playbackChannel = -1; }, false },
             { "http port 0", [](QOnvifEdgeRecordingChannel& r) { r.httpPort = 0; }, false },
             { "rtsp port 65536", [](QOnvifEdgeRecordingChannel& r) { r.rtspPort = 65536; }, false } }) {
        QOnvifEdgeRecordingChannel r;
        r.address = "10.0.0.5";
        r.login = "admin";
        r.password = "secret";
        c.change(r);
        EXPECT_EQ(QOnvifEdgeRecordingStore::isValid(r), c.valid) << c.what;
    }
}

} // namespace
