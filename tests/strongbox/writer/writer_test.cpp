// The channel writer: key-frame gate, queue limits, overflow reports, control frames, the staging
// list's posts and the map-update buffer.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "media/carchio.h"
#include "testutil.h"
#include "writer/cimplarchivewriter.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

class FakeMapWriter final : public IArchiveMapWriter {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void* Owner() noexcept override { return nullptr; }
    int32_t Write(int64_t time, const uint8_t* flags, int32_t count) noexcept override
    {
        writes.push_back({time, std::vector<uint8_t>(flags, flags + count)});
        return 1;
    }
    int32_t Clear(int64_t, int64_t) noexcept override { return 1; }
    HRESULT _QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    struct W {
        int64_t time;
        std::vector<uint8_t> bytes;
    };
    std::vector<W> writes;
};

class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("cfg")));
        ASSERT_EQ(location.Open(dir.file("loc"), false, true, false, &log), 0);
    }
    void TearDown() override
    {
        writer.Queue().Clear();
        writer.Staging().Clear();
        CArchMediaFrameQueue::SetGlobalLimitKb(262144);
    }
    IFrame* frame(int32_t type, int32_t size = 4096)
    {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(size));
        f->meta.frameType = type;
        f->meta.time = clock.nowLocalFileTime();
        return f;
    }
    // Writes and drops the test's reference.
    int32_t write(int32_t type, int32_t size = 4096)
    {
        IFrame* f = frame(type, size);
        int32_t r = writer.Write(f);
        f->Release();
        return r;
    }
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        while (IFrame* f = writer.Staging().NextFrame()) {
            int32_t type = f->Meta()->FrameType();
            if (type == FrameText || type == FrameTextAlt) {
                int32_t kind = 0;
                std::memcpy(&kind, f->Data(), 4);
                out.push_back(std::to_string(kind) + ":" + reinterpret_cast<const char*>(f->Data() + 4));
            } else {
                out.push_back("frame " + std::to_string(type));
            }
            f->Release();
        }
        return out;
    }
    int overflowLines()
    {
        int n = 0;
        for (const auto& l : log.lines())
            n += l.rfind("Disk buffer overflow, channel ", 0) == 0;
        return n;
    }

    sbtest::FakeClock clock;
    sbtest::ScopedClock installed{&clock};
    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{1000};
    CImplArchiveWriter writer{nullptr, 0, &location, &port, dir.file("cfg")};
};

} // namespace

TEST_F(WriterFixture, InactiveWritersQueueNothing)
{
    EXPECT_EQ(write(FrameKey), 0);
    EXPECT_EQ(writer.Close(0), 0);
    writer.Finish();
    EXPECT_TRUE(writer.Queue().IsEmpty());
    EXPECT_EQ(writer.Staging().StagedCount(), 0u);
    EXPECT_EQ(allocator.live.load(), 0) << "every frame went back";
    void* q = nullptr;
    EXPECT_EQ(writer.QueryInterface(IID_IArchiveWriter, &q), S_OK);
    EXPECT_EQ(writer.Channel(), nullptr);
}

TEST_F(WriterFixture, MarkersTakeTheStreamsTimeNotTheClocks)
{
    // A camera an hour ahead of this machine. A marker stamped with the clock went an hour back in
    // the channel's records; the writer thread may open a new file for it, which then begins after
    // the frames that follow, and a file's records before its begin time are not read.
    writer.Activate();
    writer.Queue().SetLimit(1);
    CArchMediaFrameQueue::SetGlobalLimitKb(4);
    const int64_t ahead = clock.nowLocalFileTime() + 36000000000LL;
    auto stamped = [&](int32_t type, int64_t time) {
        IFrame* f = frame(type);
        static_cast<FakeSbFrame*>(f)->meta.time = time;
        int32_t r = writer.Write(f);
        f->Release();
        return r;
    };
    std::vector<int64_t> times;
    auto take = [&] {
        while (IFrame* f = writer.Staging().NextFrame()) {
            times.push_back(f->Meta()->Time());
            f->Release();
        }
    };
    EXPECT_EQ(writer.Close(0), 1);
    take();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], clock.nowLocalFileTime()) << "before any frame: the clock";
    times.clear();
    EXPECT_EQ(stamped(FrameKey, ahead), 1);
    int refused = 0;
    for (int i = 1; i < 8; ++i)
        refused += stamped(FramePredicted, ahead + i * 400000) == 0;
    ASSERT_GT(refused, 0) << "an overflow";
    EXPECT_EQ(overflowLines(), 1);
    EXPECT_EQ(writer.Close(0), 1);
    take();
    ASSERT_GE(times.size(), 4u) << "a frame, the overflow marker, a frame or more, the closing marker";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]) << i << ": in the stream's order";
    EXPECT_GE(times.back(), ahead);
}

TEST_F(WriterFixture, GateLimitsAndOverflowReports)
{
    writer.Activate();
    writer.Queue().SetLimit(2);
    ASSERT_EQ(CArchMediaFrameQueue::KbQueued(), 0);
    CArchMediaFrameQueue::SetGlobalLimitKb(12);
    EXPECT_EQ(write(FramePredicted), 0) << "a dependent picture waits for a key picture";
    EXPECT_EQ(write(FrameKey), 1) << "staged at once";
    EXPECT_EQ(write(FramePredicted), 1);
    EXPECT_EQ(write(FramePredicted), 1) << "the queue holds its limit of 2";
    EXPECT_EQ(write(FramePredicted), 1) << "over the queue's frame limit while the process is under its KiB limit";
    ASSERT_EQ(writer.Queue().count() + writer.Staging().StagedCount(), 4u);
    EXPECT_EQ(write(FramePredicted), 0) << "both limits reached";
    EXPECT_EQ(overflowLines(), 1);
    EXPECT_EQ(log.lines().back(), "Disk buffer overflow, channel 1") << "channel number plus 1";
    EXPECT_EQ(write(FramePredicted), 0) << "refused until a key picture, without a new report";
    EXPECT_EQ(overflowLines(), 1);

    // Room again: the next key picture opens the gate.
    std::vector<std::string> got = drain();
    EXPECT_EQ(got, (std::vector<std::string>{"frame 1", "frame 2", "frame 2", "frame 2", "0:disk buffer overflow"}));
    EXPECT_EQ(write(FramePredicted), 0);
    EXPECT_EQ(write(FrameKey), 1);

    // Overflows 5 s apart give one report, 11 s apart two.
    writer.Queue().SetLimit(1);
    EXPECT_EQ(write(FrameKey), 1) << "into the queue behind the staged frame";
    CArchMediaFrameQueue::SetGlobalLimitKb(CArchMediaFrameQueue::KbQueued());
    clock.ticks += 5000;
    EXPECT_EQ(write(FrameKey), 0);
    EXPECT_EQ(overflowLines(), 1) << "5 s after the last report";
    clock.ticks += 6001;
    EXPECT_EQ(write(FrameKey), 0);
    EXPECT_EQ(overflowLines(), 2) << "11 s after it";
    EXPECT_EQ(log.events().size(), 1u) << "the first summary went at once, the second waits an hour";
}

TEST_F(WriterFixture, HoldingTwiceTheProcessLimitRefusesEvenAnEmptyQueue)
{
    writer.Activate();
    CArchMediaFrameQueue other;
    ASSERT_EQ(CArchMediaFrameQueue::KbQueued(), 0);
    CArchMediaFrameQueue::SetGlobalLimitKb(8);
    std::vector<IFrame*> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(frame(FrameKey));
        EXPECT_EQ(other.PushUnlimited(held.back()), 1);
    }
    EXPECT_EQ(writer.Queue().count(), 0u);
    EXPECT_EQ(write(FrameKey), 0) << "another channel holds twice the limit";
    other.Clear();
    for (IFrame* f : held)
        f->Release();
    EXPECT_EQ(write(FrameKey), 1);
}

TEST_F(WriterFixture, ControlFramesAndFinish)
{
    writer.Activate();
    EXPECT_EQ(writer.Close(2), 0);
    EXPECT_TRUE(writer.Queue().IsEmpty());
    EXPECT_EQ(writer.Staging().StagedCount(), 0u);
    EXPECT_EQ(writer.Close(0), 1);
    EXPECT_EQ(writer.Close(1), 1);
    IFrame* staged = writer.Staging().Peek();
    ASSERT_NE(staged, nullptr);
    IFrameMeta* m = staged->Meta();
    EXPECT_EQ(staged->Size(), 104);
    EXPECT_EQ(m->FrameType(), FrameTextAlt);
    EXPECT_EQ(m->Codec(), 0);
    EXPECT_EQ(m->FieldA(), 0);
    EXPECT_EQ(m->Marker(), 1);
    EXPECT_EQ(m->Flags(), 0xFF);
    EXPECT_EQ(m->Time(), clock.nowLocalFileTime());
    staged->Release();
    EXPECT_EQ(drain(), (std::vector<std::string>{"1:op:close_segment", "1:op:close_file"}));

    EXPECT_EQ(write(FrameKey), 1);
    EXPECT_EQ(write(FramePredicted), 1);
    writer.Finish();
    EXPECT_FALSE(writer.IsActive());
    EXPECT_EQ(writer.Staging().StagedCount() + writer.Queue().count(), 2u);
    EXPECT_EQ(drain(), (std::vector<std::string>{"1:X", "1:op:finish"})) << "the queued frames were dropped";
    EXPECT_EQ(writer.Close(0), 0);
    writer.Finish();
    EXPECT_TRUE(writer.Queue().IsEmpty()) << "finish of an inactive writer queues nothing";

    allocator.refuse = true;
    writer.Activate();
    EXPECT_EQ(writer.Close(0), 0) << "a control frame that cannot be allocated is not queued";
}

TEST_F(WriterFixture, EveryQueuedFramePostsOnce)
{
    writer.Activate();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(write(i == 0 ? FrameKey : FramePredicted, 1000 + i), 1);
    EXPECT_EQ(port.Queue().size(), 1u) << "one frame staged, one post";
    EXPECT_EQ(writer.Staging().StagedBytes(), 1000);
    int frames = 0;
    archiveos::IoPacket p;
    while (port.Queue().wait(p, 0)) {
        EXPECT_EQ(p.key, 0u);
        IFrame* f = writer.Staging().NextFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Size(), 1000 + frames);
        f->Release();
        ++frames;
    }
    EXPECT_EQ(frames, 5) << "the thread takes exactly one frame per post";
    EXPECT_EQ(writer.Staging().NextFrame(), nullptr);
    EXPECT_EQ(writer.Staging().StagedBytes(), 0);
}

TEST(MapUpdateBuffer, WritesWithinASecondAlsoWithoutAFurtherFrameAndOnRestart)
{
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    FakeMapWriter maps;
    {
        CArchMapUpdateBuffer b(3, &maps);
        const int64_t t = 130000000000000000LL;
        EXPECT_EQ(b.DueInMs(), -1);
        b.Add(t + 2, FrameKey);
        b.Add(t + 5000000, FramePredicted);
        clock.ticks += 400;
        b.Add(t + 5000000, FrameText);
        EXPECT_EQ(b.DueInMs(), 600) << "counted from the first mark not written";
        b.WriteIfDue();
        EXPECT_TRUE(maps.writes.empty());
        clock.ticks += 600;
        b.WriteIfDue(); // the camera sent nothing since
        ASSERT_EQ(maps.writes.size(), 1u);
        EXPECT_EQ(maps.writes[0].time, t);
        EXPECT_EQ(maps.writes[0].bytes, (std::vector<uint8_t>{0x01, 0x81}));
        EXPECT_EQ(b.DueInMs(), -1);
        b.WriteIfDue();
        EXPECT_EQ(maps.writes.size(), 1u) << "nothing new, nothing written";

        // The next write holds the whole buffer, the earlier marks of its slots too.
        b.Add(t + 3 * FineSlot, FrameText);
        clock.ticks += 1000;
        b.WriteIfDue();
        ASSERT_EQ(maps.writes.size(), 2u);
        EXPECT_EQ(maps.writes[1].time, t);
        EXPECT_EQ(maps.writes[1].bytes, (std::vector<uint8_t>{0x01, 0x81, 0x00, 0x81}));

        b.Add(t + 4097 * FineSlot, FrameKey);
        EXPECT_EQ(maps.writes.size(), 2u) << "the restart writes nothing new of the old buffer";
        EXPECT_EQ(b.Map().FirstTime(), t + 4097 * FineSlot);
        b.Flush();
        ASSERT_EQ(maps.writes.size(), 3u) << "a flush writes what waits";
        EXPECT_EQ(maps.writes[2].time, t + 4097 * FineSlot);
        b.Flush();
        EXPECT_EQ(maps.writes.size(), 3u) << "an empty map writes nothing";
        b.Add(t, FrameKey);
    }
    EXPECT_EQ(maps.writes.size(), 4u) << "destroying flushes";
}

// The clock put back while a camera records (an NTP step, a fix of the time, a day back): the marks
// after the step go in a buffer of their own, so that no write spans the stretch between the two
// times with zeros, over the marks of the files recorded there. A picture within the buffer's first
// half second stays in it.
TEST(MapUpdateBuffer, AClockPutBackStartsABufferOfItsOwnAndWritesNothingOverTheTimeBetween)
{
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    const int64_t t = 130000000000000000LL;
    struct Case {
        const char* what;
        int64_t after; // the first picture after the step
        size_t writes;
        int64_t lastFrom; // where the last write begins
    };
    const Case cases[] = {
        {"a day back", t - 864000000000LL, 2, t - 864000000000LL},
        {"a minute back", t - 600000000LL + 1234, 2, t - 600000000LL},
        {"into the half second before the buffer's first", t - 1, 2, t - FineSlot},
        {"within the buffer's first half second", t + 1000, 1, t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMapWriter maps;
        CArchMapUpdateBuffer b(3, &maps);
        b.Add(t, FrameKey);
        b.Add(t + FineSlot, FramePredicted);
        b.Add(c.after, FrameKey);
        b.Add(c.after + FineSlot, FramePredicted);
        b.Flush();
        ASSERT_EQ(maps.writes.size(), c.writes);
        for (const auto& w : maps.writes)
            EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x01, 0x01})) << "a write of two half seconds from " << w.time;
        EXPECT_EQ(maps.writes.back().time, c.lastFrom);
    }
}
