// The media-manager threads: margins, free space and path choice on an injected free-space query,
// retention and flushing on the injected clock, and a normal stop that loses no queued row.
#include <algorithm>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "clock.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "location/carchlocationfiles.h"
#include "manager/carchmediamanagerthread.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "module/libstate.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int64_t Day = 864000000000LL;

class ManagerFixture : public ::testing::Test {
protected:
    void open(int paths, const std::string& ini = "")
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        std::string vini;
        for (int i = 0; i < paths; ++i) {
            std::string p = dir.file("p" + std::to_string(i));
            ASSERT_TRUE(archiveos::createFolder(p));
            ASSERT_TRUE(archiveos::createFolder(p + "/data"));
            ASSERT_TRUE(archiveos::createFolder(p + "/data/00001"));
            vini += "\"" + p + "\",10,0\r\n";
            freeMb[p] = 100000;
        }
        sbtest::writeFile(dir.file("loc/archive.vini"), vini);
        sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\n" + ini);
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
    }
    void TearDown() override
    {
        location.IndexDb().Close();
        location.Close();
        setVerboseFlag(0);
    }
    CArchMediaManagerThread2::FreeSpaceQuery query()
    {
        return [this](const std::string& f) {
            auto it = freeMb.find(f);
            return it == freeMb.end() ? int64_t(0) : it->second << 20;
        };
    }
    IArchive::FILE_STRUCT addFile(int64_t time, int32_t channel, int32_t path = 0)
    {
        IArchive::FILE_STRUCT r{time, 1, channel, path, 0};
        std::string name = location.FileName(r);
        sbtest::writeFile(name, "x");
        EXPECT_EQ(location.IndexDb().AddFiles(&r, 1, nullptr), 1);
        return r;
    }
    size_t rows(CArchMediaManagerThread& t, int32_t channel)
    {
        size_t n = 0;
        for (const auto& r : t.Ops().OldestFiles(1000, false))
            n += r.channel == channel;
        return n;
    }
    bool logged(const std::string& line)
    {
        for (const auto& l : log.lines())
            if (l == line)
                return true;
        return false;
    }
    std::string path(int i) { return dir.file("p" + std::to_string(i)); }

    sbtest::FakeClock clock;
    sbtest::ScopedClock installed{&clock};
    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    std::map<std::string, int64_t> freeMb;
};

} // namespace

TEST_F(ManagerFixture, MarginsAreRaisedToTheirMinimums)
{
    struct Case {
        const char* ini;
        int32_t m1, m2;
    } cases[] = {{"", 5000, 5500}, {"MARGIN1=50\r\n", 100, 5500}, {"MARGIN1=5000\r\nMARGIN2=5050\r\n", 5000, 5100},
                 {"MARGIN1=50\r\nMARGIN2=60\r\n", 100, 200}};
    open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        sbtest::writeFile(dir.file("loc/location.ini"), std::string("[LOCATION]\r\n") + c.ini);
        CArchMediaManagerThread2 t(location, 0, query());
        EXPECT_EQ(t.Margin1(), c.m1);
        EXPECT_EQ(t.Margin2(), c.m2);
        EXPECT_EQ(t.CurrentPath(), 0);
    }
    bool line = false;
    for (const auto& l : log.lines())
        line |= l.find("CArchMediaManagerThread2::Media archive preallocated: 0, margin1: 100, margin2: 5500") != std::string::npos;
    EXPECT_TRUE(line);
}

TEST_F(ManagerFixture, FreeSpaceCheckMovesRecordingToAPathWithRoom)
{
    open(2, "MARGIN1=5000\r\nMARGIN2=5500\r\n");
    freeMb[path(0)] = 6000;
    freeMb[path(1)] = 200;
    CArchMediaManagerThread2 t(location, 0, query());
    t.NewFiles().SetCurrentPath(1);
    clock.ticks += 1001;
    t.ManageFreeSpace();
    EXPECT_EQ(t.CurrentPath(), 0);
    EXPECT_EQ(t.FreeCheckIntervalMs(), 10000) << "not short: path 0 has more than 5532 MB";

    // Neither reaches MARGIN2: recording moves on in turn anyway, and the failure is logged.
    freeMb[path(0)] = 300;
    setVerboseFlag(1);
    clock.ticks += 10001;
    t.ManageFreeSpace();
    EXPECT_EQ(t.CurrentPath(), 1);
    EXPECT_TRUE(logged("CArchMediaManagerThread2::FindNextPath() failed ! "));
    EXPECT_TRUE(logged("\t>  200Mb " + path(1)));
}

TEST_F(ManagerFixture, ShortOfSpaceDeletesTheOldestFilesSixteenAtATime)
{
    open(2, "MARGIN1=5000\r\nMARGIN2=5500\r\n");
    freeMb[path(0)] = 5532;
    freeMb[path(1)] = 5532;
    int64_t t0 = clock.nowLocalFileTime() - Day;
    std::vector<IArchive::FILE_STRUCT> files;
    for (int i = 0; i < 20; ++i)
        files.push_back(addFile(t0 + i, 3, i % 2));
    CArchMediaManagerThread2 t(location, 0, query());
    EXPECT_TRUE(t.ShortOfSpace()) << "5532 is not more than MARGIN2 + 32";
    freeMb[path(1)] = 5533;
    EXPECT_FALSE(t.ShortOfSpace());
    t.Startup();
    EXPECT_EQ(rows(t, 3), 20u) << "nothing deleted with room";

    freeMb[path(1)] = 5530;
    clock.ticks += 10001;
    t.ManageFreeSpace();
    EXPECT_EQ(rows(t, 3), 0u) << "rounds of 16 while short, until nothing is left";
    for (const auto& f : files)
        EXPECT_FALSE(archiveos::exists(location.FileName(f)));
    EXPECT_EQ(t.FreeCheckIntervalMs(), 1000) << "still short: checked again in a second";
    EXPECT_FALSE(t.Cleanup()) << "nothing to delete";
}

TEST_F(ManagerFixture, CurrentPathFollowsTheNewestFile)
{
    open(2);
    {
        CArchMediaManagerThread2 t(location, 0, query());
        EXPECT_TRUE(t.FindCurrPath());
        EXPECT_EQ(t.CurrentPath(), 0) << "an empty index starts on path 0";
    }
    int64_t t0 = clock.nowLocalFileTime();
    addFile(t0, 1, 0);
    addFile(t0 + 10, 2, 1);
    CArchMediaManagerThread2 t(location, 0, query());
    EXPECT_TRUE(t.FindCurrPath());
    EXPECT_EQ(t.CurrentPath(), 1);
}

TEST_F(ManagerFixture, WithoutDataPathsNoPathIsFound)
{
    open(0);
    CArchMediaManagerThread2 t(location, 0, query());
    EXPECT_TRUE(t.ShortOfSpace());
    t.Startup();
    EXPECT_TRUE(logged("CArchMediaManagerThread2::FindCurrPath() failed."));
    EXPECT_NE(verboseFlag(), 0);
}

TEST_F(ManagerFixture, RetentionMakesExpiredRecordingsFreeFiles)
{
    open(1);
    int64_t old = clock.nowLocalFileTime() - 8 * Day;
    for (int i = 0; i < 20; ++i)
        addFile(old + i, 4);
    addFile(clock.nowLocalFileTime() - Day, 4);
    {
        CArchMediaManagerThread1 none(location, 0);
        clock.ticks += 60001;
        EXPECT_FALSE(none.RetentionIfDue()) << "DAYS 0 keeps everything";
        EXPECT_EQ(rows(none, 4), 21u);
    }
    clock.ticks = 1000;
    CArchMediaManagerThread1 t(location, 7);
    EXPECT_FALSE(t.RetentionIfDue()) << "the first pass waits 60 s";
    clock.ticks += 60001;
    EXPECT_TRUE(t.RetentionIfDue());
    EXPECT_EQ(rows(t, 4), 5u);
    EXPECT_EQ(rows(t, -1), 16u);
    EXPECT_EQ(t.RetentionIntervalMs(), 10000);
    clock.ticks += 10000;
    EXPECT_FALSE(t.RetentionIfDue()) << "not more than 10 s yet";
    clock.ticks += 1;
    EXPECT_TRUE(t.RetentionIfDue());
    EXPECT_EQ(rows(t, 4), 1u) << "the recent recording stays";
    EXPECT_EQ(rows(t, -1), 20u);
    clock.ticks += 10001;
    EXPECT_FALSE(t.RetentionIfDue());
    EXPECT_EQ(t.RetentionIntervalMs(), 300000);
}

TEST_F(ManagerFixture, NewRowsAreFlushedInBatches)
{
    open(1);
    CArchMediaManagerThread2 grow(location, 0, query());
    int64_t t0 = clock.nowLocalFileTime();
    for (int i = 0; i < 8; ++i)
        grow.NewFiles().Put({t0 + i, 0, 6, 0, 0});
    grow.ManageFreeSpace();
    EXPECT_EQ(rows(grow, 6), 0u) << "eight rows wait for the 10 s";
    grow.NewFiles().Put({t0 + 8, 0, 6, 0, 0});
    grow.ManageFreeSpace();
    EXPECT_EQ(rows(grow, 6), 9u) << "nine are flushed at once";

    CArchMediaManagerThread1 pre(location, 0);
    pre.NewFiles().Put({t0 + 20, 0, 7, 0, 0});
    pre.Periodic();
    EXPECT_EQ(rows(pre, 7), 0u);
    clock.ticks += 10001;
    pre.Periodic();
    EXPECT_EQ(rows(pre, 7), 1u);
}

TEST_F(ManagerFixture, AStopWritesTheQueuedRows)
{
    open(1);
    sbtest::ScopedClock system{nullptr}; // two threads: the system clock
    int64_t t0 = archiveos::clock().nowLocalFileTime();
    for (int kind = 1; kind <= 2; ++kind) {
        CArchMediaManagerThread* t = kind == 1 ? static_cast<CArchMediaManagerThread*>(new CArchMediaManagerThread1(location, 0))
                                               : new CArchMediaManagerThread2(location, 0, query());
        ASSERT_TRUE(t->CreateThread());
        ASSERT_NE(t->FileCreate(), nullptr);
        t->NewFiles().Put({t0 + kind, 0, 8, 0, 0});
        EXPECT_EQ(t->Stop(), 0);
        CArchMediaFileOps ops(location);
        size_t n = 0;
        for (const auto& r : ops.OldestFiles(100, false))
            n += r.channel == 8;
        EXPECT_EQ(n, size_t(kind));
    }
}

TEST_F(ManagerFixture, RecyclingFindsTheRowsWaitingForTheFlush)
{
    // Three small preallocated files and channels that fill one after another: recycled files wait
    // for the 10 s flush in the list of new files, and once the free files are gone the next file
    // must come from those rows, not be refused (which drops the channel's frames for seconds).
    open(1);
    for (int64_t serial : {0, 1, 2}) {
        IArchive::FILE_STRUCT r{serial, 1, ChannelFree, 0, 0};
        std::string name = location.FileName(r);
        sbtest::writeFile(name, "");
        ASSERT_EQ(::truncate(name.c_str(), 1 << 20), 0);
        ASSERT_EQ(location.IndexDb().AddFiles(&r, 1, nullptr), 1);
    }
    CArchMediaManagerThread1 t(location, 0);
    CArchIoPort port(1000);
    const int64_t t0 = clock.nowLocalFileTime();
    std::vector<int64_t> recycled;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CArchMediaFileRecorder rec(i % 2, &port, 0);
        ASSERT_TRUE(t.FileCreate()->GetNextFileForWrite(&rec, i % 2, t0 + i * 1000));
        rec.Close();
        for (int k = 0; k < 1000 && rec.State() != 0; ++k) {
            uint32_t key;
            int32_t status;
            port.WaitOne(key, status);
        }
        t.Periodic(); // less than 10 s pass: no flush is due
        if (i == 2) {
            EXPECT_EQ(location.IndexDb().CountFiles(), 0) << "the rows wait for the flush";
            EXPECT_EQ(t.NewFiles().Count(), 3);
        }
        std::vector<IArchive::FILE_STRUCT> removed;
        t.RemovedFiles().TakeAll(removed);
        for (const auto& r : removed)
            recycled.push_back(r.time);
    }
    EXPECT_EQ(recycled, (std::vector<int64_t>{0, 1, 2, t0, t0 + 1000, t0 + 2000, t0 + 3000, t0 + 4000}))
        << "the free files, then always the oldest recording";
    EXPECT_FALSE(archiveos::exists(CArchLocationFiles::Check2(dir.file("loc"))));
    // Every file on disk is listed once: in the index or still waiting for it.
    std::vector<IArchive::FILE_STRUCT> waiting;
    t.NewFiles().TakeAll(waiting);
    std::vector<IArchive::FILE_STRUCT> all = t.Ops().OldestFiles(100, false);
    all.insert(all.end(), waiting.begin(), waiting.end());
    std::vector<int64_t> listed;
    for (const auto& r : all) {
        EXPECT_TRUE(archiveos::exists(location.FileName(r))) << r.time;
        listed.push_back(r.time);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<int64_t>{t0 + 5000, t0 + 6000, t0 + 7000}));
    EXPECT_LT(clock.ticks, 1000 + CArchMediaManagerThread::FlushMs) << "no flush became due on its own";
}
