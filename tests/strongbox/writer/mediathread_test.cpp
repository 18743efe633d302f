// The media writer thread: limits, rollover rules, control frames, error reports and statistics,
// driven packet by packet on the injected clock, and once as a running thread.
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include <QJsonArray>

#include "filetime.h"
#include "files.h"
#include "memstatus.h"
#include "location/carchlocation.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "maps/cimplarchivemap.h"
#include "media/mediatestutil.h"
#include "module/libstate.h"
#include "clock.h"
#include "testutil.h"
#include "writer/carchmediathread.h"

using namespace strongbox;
using sbmedia::bytes;
using sbtest::TempDir;

namespace {

constexpr int64_t S = 10000000; // one second in file-time units

// Opens a new file per request; preallocated ones are made as zeroed files of 16 MiB first.
class FakeCreator final : public CArchMediaManagerFileCreate {
public:
    bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) override
    {
        ++calls;
        if (fail)
            return false;
        std::string path = folder + "/f" + std::to_string(paths.size()) + ".vsd";
        if (existing) {
            sbtest::writeFile(path, "");
            EXPECT_EQ(::truncate(path.c_str(), 16 << 20), 0);
        }
        paths.push_back(path);
        times.push_back(time);
        if (onTake)
            onTake();
        std::string error;
        return recorder->Open(time, path, existing, error) && channel >= 0;
    }
    std::string folder;
    // What taking a file does besides (a reused file's span leaving the day map).
    std::function<void()> onTake;
    bool existing = false;
    bool fail = false;
    int calls = 0;
    std::vector<std::string> paths;
    std::vector<int64_t> times;
};

class MediaThreadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("cfg")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("files")));
        sbtest::writeFile(dir.file("cfg/kols.ini"), "[KOLS]\r\nREC_ASYNC_MODE=0\r\n");
        creator.folder = dir.file("files");
        ASSERT_EQ(location.Open(dir.file("loc"), false, true, false, &log), 0);
    }
    void TearDown() override
    {
        thread.reset();
        writer.reset();
        location.Close();
        setVerboseFlag(0);
    }
    void settings(const std::string& lines)
    {
        sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\n" + lines);
    }
    void start()
    {
        writer.reset(new CImplArchiveWriter(nullptr, 0, &location, &port, dir.file("cfg")));
        writer->Activate();
        thread.reset(new CArchMediaThread(location, &port, &creator,
                                          [this](int32_t ch) { return ch == 0 ? writer.get() : nullptr; },
                                          dir.file("cfg")));
    }
    // Queues a frame of the given kind and time and serves packets until the port is idle.
    void put(int32_t kind, int64_t time, size_t size = 1000)
    {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(int32_t(size)));
        f->data = bytes(size, uint8_t(time));
        f->meta.frameType = kind;
        f->meta.time = time;
        f->meta.width = 1920;
        f->meta.height = 1088;
        f->meta.codec = 5;
        writer->Write(f);
        f->Release();
        pump();
    }
    void pump()
    {
        for (int i = 0; i < 100000; ++i) {
            uint32_t key = 0;
            int32_t status = 0;
            if (port.WaitOne(key, status) != CArchIoPort::Packet)
                return;
            thread->HandlePacket(key, status);
        }
    }
    CArchChannelRecorder& rec() { return *thread->Recorder(0); }
    bool logged(const std::string& line)
    {
        for (const auto& l : log.lines())
            if (l == line)
                return true;
        return false;
    }
    int records(const std::string& path)
    {
        QJsonObject o = sbmedia::pyDump(path);
        int n = 0;
        for (const auto& s : o["segments"].toArray())
            n += s.toObject()["records"].toArray().size();
        return n;
    }

    sbtest::FakeClock clock;
    sbtest::ScopedClock installed{&clock};
    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{5};
    FakeCreator creator;
    std::unique_ptr<CImplArchiveWriter> writer;
    std::unique_ptr<CArchMediaThread> thread;
};

} // namespace

TEST_F(MediaThreadFixture, LimitsAreClampedAsTheSettingsSay)
{
    struct Case {
        const char* ini;
        int32_t segment;
        int64_t lengthSec;
        int64_t sizeMb;
    } cases[] = {
        {"", 300, 900, 64},
        {"MAX_SEGMENT_LEN_SEC=3\r\nMAX_FILE_LEN_SEC=10\r\nMAX_FILE_SIZE_MB=1\r\n", 5, 60, 4},
        {"MAX_SEGMENT_LEN_SEC=5\r\nMAX_FILE_LEN_SEC=60\r\nMAX_FILE_SIZE_MB=4\r\n", 5, 60, 4},
        {"MAX_FILE_SIZE_MB=4096\r\n", 300, 900, 2047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        settings(c.ini);
        start();
        EXPECT_EQ(rec().SegmentLimitSec(), c.segment);
        EXPECT_EQ(rec().FileLengthLimit(), c.lengthSec * S);
        EXPECT_EQ(rec().FileSizeLimit(), c.sizeMb << 20);
        EXPECT_EQ(rec().BufferKb(), 512) << "adaptive: 512 to start with";
    }
    sbtest::writeFile(dir.file("cfg/kols.ini"), "[KOLS]\r\nREC_CHUNK_SIZE_KB=64\r\n");
    start();
    EXPECT_EQ(rec().BufferKb(), 64);
}

TEST_F(MediaThreadFixture, SegmentsCloseAtTheirLimitOnlyBeforeABoundaryKind)
{
    settings("");
    start();
    int64_t t = clock.nowLocalFileTime();
    put(FrameKey, t);
    ASSERT_EQ(creator.calls, 1);
    EXPECT_EQ(rec().File().SegmentStartTime(), t);
    put(FramePredicted, t + 150 * S);
    put(FramePredicted, t + 300 * S);
    EXPECT_EQ(rec().File().SegmentStartTime(), t) << "a predicted picture at 300 s closes nothing";
    put(FrameKey, t + 300 * S);
    EXPECT_EQ(rec().File().SegmentStartTime(), t + 300 * S) << "the key picture begins a new segment";
    EXPECT_EQ(creator.calls, 1) << "same file";
    writer->Finish();
    pump();
    sbmedia::settle(port, rec().File());
    QJsonArray segs = sbmedia::pyDump(creator.paths[0])["segments"].toArray();
    ASSERT_EQ(segs.size(), 2);
    EXPECT_EQ(segs[0].toObject()["records"].toArray().size(), 3);
    EXPECT_EQ(segs[1].toObject()["records"].toArray().size(), 2) << "the key picture and \"X\"";
}

TEST_F(MediaThreadFixture, GrowingFilesRollOverAtTheNextBoundaryKind)
{
    settings("MAX_FILE_SIZE_MB=1\r\nMAX_FILE_LEN_SEC=10\r\n");
    start();
    int64_t t = clock.nowLocalFileTime();
    put(FrameKey, t, 500000);
    for (int i = 1; i <= 9; ++i)
        put(FramePredicted, t + i * S / 10, 500000);
    ASSERT_GE(rec().File().LengthOnDisk(), 4 << 20);
    put(FramePredicted, t + S, 1000);
    EXPECT_EQ(creator.calls, 1) << "a predicted picture past the size limit stays in the file";
    put(FrameKey, t + 2 * S, 1000);
    EXPECT_EQ(creator.calls, 2) << "the key picture opens the next file";
    EXPECT_EQ(creator.times[1], t + 2 * S);
    put(FrameKey, t + 61 * S, 1000);
    EXPECT_EQ(creator.calls, 2) << "59 s after the file's start";
    put(FrameKey, t + 62 * S, 1000);
    EXPECT_EQ(creator.calls, 3) << "60 s: the length limit";
    writer->Finish();
    pump();
    sbmedia::settle(port, rec().File());
    EXPECT_EQ(records(creator.paths[0]), 11);
    EXPECT_EQ(records(creator.paths[1]), 2);
}

TEST_F(MediaThreadFixture, ControlFramesAndOrdinaryTextFrames)
{
    for (int preallocated : {0, 1}) {
        SCOPED_TRACE(preallocated);
        settings("PREALLOCATED=" + std::to_string(preallocated) + "\r\n");
        creator.existing = preallocated != 0;
        start();
        int64_t t = clock.nowLocalFileTime();
        put(FrameKey, t);
        int before = creator.calls;
        writer->Close(1); // op:close_file
        pump();
        EXPECT_EQ(rec().File().State(), preallocated ? 1 : 0) << "a preallocated file stays open";
        put(FrameKey, t + S);
        EXPECT_EQ(creator.calls, before + (preallocated ? 0 : 1));
        writer->Close(0); // op:close_segment
        pump();
        EXPECT_FALSE(rec().File().SegmentOpen());
        EXPECT_EQ(rec().File().State(), 1);
        writer->Finish(); // "X", then op:finish
        pump();
        sbmedia::settle(port, rec().File());
        EXPECT_EQ(rec().File().State(), 0) << "finish closes every kind of file";
        QJsonArray segs = sbmedia::pyDump(creator.paths.back())["segments"].toArray();
        ASSERT_FALSE(segs.isEmpty());
        QJsonArray recs = segs.last().toObject()["records"].toArray();
        ASSERT_FALSE(recs.isEmpty());
        EXPECT_EQ(recs.last().toObject()["kind"].toInt(), FrameTextAlt) << "\"X\" is written as a text frame";
    }
}

TEST_F(MediaThreadFixture, TheEndMarkGoesIntoAnOpenFileAndTakesNoFileWhenNoneIsOpen)
{
    struct Case {
        const char* what;
        int preallocated;
        bool recorded;    // a picture before the finish
        bool closedFirst; // "op:close_file" before the finish
        int files;        // files taken
        int records;      // in the last one
    } cases[] = {
        {"nothing recorded, growing", 0, false, false, 0, 0},
        {"nothing recorded, preallocated", 1, false, false, 0, 0},
        {"the file closed before, growing", 0, true, true, 1, 1},
        {"a file open, growing", 0, true, false, 1, 2},
        {"a file open, preallocated", 1, true, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings("PREALLOCATED=" + std::to_string(c.preallocated) + "\r\n");
        creator.existing = c.preallocated != 0;
        creator.calls = 0;
        creator.paths.clear();
        start();
        if (c.recorded)
            put(FrameKey, clock.nowLocalFileTime());
        if (c.closedFirst) {
            writer->Close(1);
            pump();
        }
        writer->Finish(); // "X", then op:finish
        pump();
        sbmedia::settle(port, rec().File());
        EXPECT_EQ(rec().File().State(), 0);
        EXPECT_EQ(creator.calls, c.files);
        if (!creator.paths.empty())
            EXPECT_EQ(records(creator.paths.back()), c.records);
        thread.reset();
        writer.reset();
    }
}

TEST_F(MediaThreadFixture, NoFrameWaitsASecondInTheWriteBuffer)
{
    // 512 KiB buffers that these frames never fill: only the waiting rule writes them.
    settings("");
    start();
    int64_t t = clock.nowLocalFileTime();
    put(FrameKey, t);
    for (int i = 1; i < 5; ++i)
        put(FramePredicted, t + i * S / 25);
    ASSERT_EQ(creator.paths.size(), 1u);
    const std::string file = creator.paths[0];
    EXPECT_EQ(records(file), 0) << "nothing written yet";
    // One millisecond short of a second after the first frame came: still waiting.
    ASSERT_GT(rec().File().WaitingSince(), 0);
    clock.ticks = rec().File().WaitingSince() + CArchMediaThread::WaitingMs - 1;
    rec().WriteWaiting(clock.ticks, CArchMediaThread::WaitingMs);
    EXPECT_EQ(records(file), 0);
    // The quiet thread's next step waits no longer than until the write is due, then writes.
    const int64_t before = clock.ticks;
    EXPECT_TRUE(thread->Step());
    EXPECT_EQ(clock.ticks, before + 1) << "the wait ends when the write is due";
    pump();
    EXPECT_EQ(records(file), 5) << "every frame handed in";

    // The next frames follow in the same file, after the written ones, and a second later they
    // are on disk too; nothing waits, so the next wait is the port's own.
    put(FramePredicted, t + 5 * S / 25);
    put(FramePredicted, t + 6 * S / 25);
    EXPECT_EQ(records(file), 5);
    clock.ticks = rec().File().WaitingSince() + CArchMediaThread::WaitingMs;
    EXPECT_TRUE(thread->Step());
    pump();
    EXPECT_EQ(records(file), 7);
    const int64_t idle = clock.ticks;
    EXPECT_TRUE(thread->Step());
    EXPECT_EQ(clock.ticks, idle + 5) << "the port's time-out";

    writer->Finish();
    pump();
    sbmedia::settle(port, rec().File());
    QJsonArray segs = sbmedia::pyDump(file)["segments"].toArray();
    ASSERT_EQ(segs.size(), 1);
    QJsonArray recs = segs[0].toObject()["records"].toArray();
    ASSERT_EQ(recs.size(), 8) << "the seven pictures and \"X\"";
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(recs[i].toObject()["kind"].toInt(), i == 0 ? FrameKey : FramePredicted) << i;
}

TEST_F(MediaThreadFixture, FlagsOtherThanFFAndOtherTextsAreWrittenAsFrames)
{
    settings("");
    start();
    int64_t t = clock.nowLocalFileTime();
    put(FrameKey, t);
    struct Case {
        int flags;
        const char* text;
    } cases[] = {{0xFE, "op:finish"}, {0xFF, "disk buffer overflow"}, {0xFF, "X"}, {0xFF, "op:finis"}};
    int n = 1;
    for (const Case& c : cases) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(CImplArchiveWriter::ControlFrameBytes));
        f->data.assign(CImplArchiveWriter::ControlFrameBytes, 0);
        std::strcpy(reinterpret_cast<char*>(f->data.data() + 4), c.text);
        f->meta.frameType = FrameText;
        f->meta.time = t + n * S;
        f->meta.flags = c.flags;
        writer->Write(f);
        f->Release();
        pump();
        ++n;
        EXPECT_EQ(rec().File().State(), 1) << c.text;
    }
    writer->Finish();
    pump();
    sbmedia::settle(port, rec().File());
    EXPECT_EQ(records(creator.paths[0]), 1 + 4 + 1) << "the key, four text frames and \"X\"";
    EXPECT_EQ(creator.calls, 1);
}

TEST_F(MediaThreadFixture, ErrorsAreReportedWithTheChannelNumberAndPauseTheChannel)
{
    settings("");
    start();
    int64_t t = clock.nowLocalFileTime();
    put(FrameKey, t);
    ASSERT_EQ(location.WriteState(), 1);
    auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(1000));
    f->data = bytes(1000);
    f->meta.frameType = FramePredicted;
    f->meta.time = t + S;
    f->meta.width = 1920;
    f->meta.height = 1088;
    f->meta.codec = 5;
    writer->Write(f); // queued, not served
    f->Release();
    ASSERT_EQ(writer->Staging().StagedCount(), 1u);
    thread->HandlePacket(0, EIO);
    EXPECT_TRUE(logged(archiveos::errorText(EIO) + " 1")) << "channel 0 is reported as 1";
    EXPECT_EQ(location.WriteState(), CArchLocation::WriteFailed);
    EXPECT_EQ(writer->Staging().StagedCount(), 0u) << "the head frame is lost";
    EXPECT_EQ(rec().File().State(), 0) << "the file is reset";
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));
    pump();

    put(FrameKey, t + 5 * S);
    EXPECT_EQ(creator.calls, 1) << "within the 5 s pause";
    put(FramePredicted, t + 7 * S);
    EXPECT_EQ(creator.calls, 1) << "after the pause a key picture is awaited";
    put(FrameKey, t + 8 * S);
    EXPECT_EQ(creator.calls, 2);
    EXPECT_EQ(location.WriteState(), 1);

    creator.fail = true;
    rec().File().Reset();
    put(FrameKey, t + 9 * S);
    EXPECT_TRUE(logged("NewFile(pFrame) 1"));
    EXPECT_EQ(rec().File().State(), 0);
    // No file, no recording: the state says so until a picture is written again.
    EXPECT_EQ(location.WriteState(), CArchLocation::WriteNoFile);
    pump();
    EXPECT_EQ(location.WriteState(), CArchLocation::WriteNoFile) << "a completion is no picture written";
}

TEST_F(MediaThreadFixture, StatisticsOnlyWhileVerbose)
{
    settings("");
    start();
    clock.ticks += CArchMediaThread::StatisticsMs;
    put(FrameKey, clock.nowLocalFileTime());
    EXPECT_EQ(thread->RecorderCount(), 1u) << "channel statistics made no recorders";
    for (const auto& l : log.lines())
        EXPECT_EQ(l.find("-------------------"), std::string::npos);

    setVerboseFlag(1);
    thread.reset(new CArchMediaThread(location, &port, &creator,
                                      [this](int32_t ch) { return ch == 0 ? writer.get() : nullptr; }, dir.file("cfg")));
    EXPECT_TRUE(logged("Async: 0"));
    put(FrameKey, clock.nowLocalFileTime() + S);
    EXPECT_EQ(thread->RecorderCount(), size_t(CArchMediaThread::StatisticsChannels));
    EXPECT_TRUE(logged("Queue limit (kb): 262144"));
    EXPECT_TRUE(logged("Block: \r\n size (kb) :4096\r\n allocations :0\r\n used_blocks :0\r\n free_blocks :0") ||
                logged("Block: \r\n size (kb) :4096\r\n allocations :1\r\n used_blocks :0\r\n free_blocks :1"));
    bool memory = false, pool = false, master = false;
    for (const auto& l : log.lines()) {
        memory |= l.rfind("Status: Total phys. ", 0) == 0 && l != "Status: Total phys. 0";
        pool |= l.rfind("Status: Frame pool used frames ", 0) == 0;
        master |= l.rfind("Master: " + dir.file("loc") + " size [GB] : ", 0) == 0;
    }
    EXPECT_TRUE(memory && pool && master);
    size_t lines = log.lines().size();
    clock.ticks += CArchMediaThread::StatisticsMs / 2; // the port's idle waits advance the clock too
    put(FramePredicted, clock.nowLocalFileTime() + 2 * S);
    EXPECT_EQ(log.lines().size(), lines) << "each report runs at most every 300001 ms";
    setVerboseFlag(0);
}

TEST(MemoryStatus, ParsesMeminfoAndStatm)
{
    archiveos::MemoryStatus m;
    EXPECT_TRUE(archiveos::parseMemoryStatus(
        "MemTotal:       16384 kB\nMemFree: 1 kB\nMemAvailable:    8192 kB\nSwapTotal: 2048 kB\nSwapFree: 1024 kB\n",
        "300 20 10 1 0 50 0\n", 4096, m));
    EXPECT_EQ(m.totalPhys, 16 << 20);
    EXPECT_EQ(m.availPhys, 8 << 20);
    EXPECT_EQ(m.totalPageFile, 2 << 20);
    EXPECT_EQ(m.availPageFile, 1 << 20);
    EXPECT_EQ(m.processVirtual, 300 * 4096);
    archiveos::MemoryStatus empty;
    EXPECT_FALSE(archiveos::parseMemoryStatus("", "", 4096, empty));
    EXPECT_TRUE(archiveos::memoryStatus(m));
    EXPECT_GT(m.processVirtual, 0);
}

TEST_F(MediaThreadFixture, RunningThreadRecordsEveryFrameHandedIn)
{
    sbtest::ScopedClock system{nullptr}; // two threads: the system clock
    settings("");
    writer.reset(new CImplArchiveWriter(nullptr, 0, &location, &port, dir.file("cfg")));
    writer->Activate();
    auto* running = new CArchMediaThread(location, &port, &creator,
                                         [this](int32_t ch) { return ch == 0 ? writer.get() : nullptr; }, dir.file("cfg"));
    ASSERT_TRUE(running->CreateThread());
    int64_t t = archiveos::clock().nowLocalFileTime();
    for (int i = 0; i < 200; ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(2000));
        f->data = bytes(2000, uint8_t(i));
        f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
        f->meta.time = t + i * S / 25;
        f->meta.width = 1920;
        f->meta.height = 1088;
        f->meta.codec = 5;
        while (writer->Write(f) == 0) // the queue is full: the thread catches up
            std::this_thread::yield();
        f->Release();
    }
    auto drained = [&] {
        while (!writer->Queue().IsEmpty() || writer->Staging().StagedCount() != 0)
            std::this_thread::yield();
    };
    drained(); // finishing drops what is still queued
    writer->Finish();
    drained();
    EXPECT_EQ(running->Stop(), 0);
    ASSERT_EQ(creator.paths.size(), 1u);
    EXPECT_EQ(records(creator.paths[0]), 201) << "200 pictures and \"X\"";
}

// A file change that reuses the channel's first file clears that file's span from the day maps,
// as the ring does: the recorder's later map writes must not mark it again. A day without a
// change, the repeated hour's second pass (its marks in the companion map) and a file across the
// spring gap (Europe/Warsaw).
TEST_F(MediaThreadFixture, TheSpanOfAFileReusedAtAFileChangeStaysOffTheDayMaps)
{
    sbmedia::WarsawZone zone;
    settings("MAX_FILE_LEN_SEC=60\r\n");
    struct Case {
        const char* what;
        int64_t start;   // local time of the first picture
        int64_t utc;     // the clock's instant then
        int64_t gap;     // how far local times jump once, 30 s in (the spring change)
        bool laterPass;  // marks of the companion map
    };
    const int64_t M = 60 * S;
    const Case cases[] = {
        {"a day without a change", archiveos::fileTimeFromFields(2027, 10, 30, 2, 57, 36, 500),
         archiveos::fileTimeFromFields(2027, 10, 30, 0, 57, 36, 500), 0, false},
        {"the repeated hour's second pass", archiveos::fileTimeFromFields(2027, 10, 31, 2, 10, 0, 0),
         archiveos::fileTimeFromFields(2027, 10, 31, 1, 10, 0, 0), 0, true},
        {"across the spring gap", archiveos::fileTimeFromFields(2027, 3, 28, 1, 59, 40, 0),
         archiveos::fileTimeFromFields(2027, 3, 28, 0, 59, 40, 0), 60 * M, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImplArchiveMapReader reader(nullptr, 0, dir.file("loc"));
        const auto marked = [&](int64_t t) {
            uint8_t fine[1] = {};
            if (c.laterPass)
                reader.ReadLater(t, t + 5000000, fine, 1);
            else
                reader.ReadFine(t, fine, 1);
            return fine[0] != 0;
        };
        clock.utc = c.utc;
        start();
        // Pictures each second for 70 s: the key picture 60 s in (of pictures) opens the second file.
        std::vector<int64_t> times;
        for (int i = 0; i < 70; ++i)
            times.push_back(c.start + i * S + (i >= 30 ? c.gap : 0));
        const int64_t firstEnd = times[59];
        creator.onTake = [&] {
            if (creator.calls == 2)
                location.MapSet().MapWriter(0)->Clear(c.start, firstEnd + S);
        };
        for (int i = 0; i < 70; ++i) {
            put(i == 0 || i == 60 ? FrameKey : FramePredicted, times[size_t(i)]);
            clock.ticks += 1100;
            clock.utc += S;
            rec().WriteWaiting(clock.nowLocalFileTime(), 0);
        }
        writer->Finish();
        pump();
        sbmedia::settle(port, rec().File());
        thread.reset();
        ASSERT_GE(creator.calls, 2);
        const int64_t secondStart = creator.times[1];
        EXPECT_FALSE(marked(c.start + 5 * S)) << "the reused file's span is marked again";
        EXPECT_FALSE(marked(times[45]));
        EXPECT_TRUE(marked(secondStart + S)) << "the file kept is marked";
        location.MapSet().MapWriter(0)->Clear(c.start - M, times.back() + M);
        creator.onTake = nullptr;
        creator.calls = 0;
        creator.paths.clear();
        creator.times.clear();
        writer.reset();
    }
}
