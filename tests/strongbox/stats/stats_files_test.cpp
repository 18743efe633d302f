// Archive statistics: the cache interval on the injected clock, preallocated and disk sizes, the
// channel mask.
#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "media/mediatestutil.h"
#include "stats/cimplarchivestatistics.h"
#include "testutil.h"

using namespace strongbox;
using sbmedia::T0;
using sbtest::TempDir;

namespace {

class StatsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("prog")));
        sbtest::writeFile(dir.file("loc/archive.vini"),
                          "\"" + dir.file("p0") + "\",10,0\r\n\"" + dir.file("p1") + "\",10,0\r\n");
    }
    void open(bool preallocated)
    {
        sbtest::writeFile(dir.file("loc/location.ini"),
                          std::string("[LOCATION]\r\nPREALLOCATED=") + (preallocated ? "1" : "0") + "\r\n");
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
        stats.SetDiskQuery([this](const std::string& folder, int64_t& total, int64_t& free) {
            ++diskQueries;
            if (folder == dir.file("p1") && failSecond)
                return false;
            total = 1000LL << 30; // both paths on one 1000 GB volume
            free = 250LL << 30;
            return true;
        });
    }
    void TearDown() override
    {
        location.IndexDb().Close();
        location.Close();
    }
    void add(std::vector<IArchive::FILE_STRUCT> rows)
    {
        ASSERT_EQ(location.IndexDb().AddFiles(rows.data(), int32_t(rows.size()), nullptr), int32_t(rows.size()));
    }

    TempDir dir;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped{&clock};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    bool storageOpen = true;
    bool failSecond = false;
    int diskQueries = 0;
    CImplArchiveStatistics stats{&location, [this] { return storageOpen; }, dir.file("prog")};
};

} // namespace

TEST_F(StatsFixture, PreallocatedSizesAndMask)
{
    open(true);
    EXPECT_EQ(stats.FreePercent(), 0) << "an empty index";
    EXPECT_EQ(stats.TotalBytes(), 0);
    EXPECT_EQ(stats.FreeBytes(), 0);

    std::vector<IArchive::FILE_STRUCT> rows;
    for (int i = 0; i < 25; ++i)
        rows.push_back({i + 1, 0, ChannelFree, 0, 0});
    for (int i = 0; i < 75; ++i)
        rows.push_back({T0 + i * 1000, 0, i % 2 ? 0 : 5, 0, 0});
    add(rows);
    add({{T0 + 5000000, 0, 40, 0, 0}});
    stats.Reset();
    sbtest::writeFile(dir.file("prog/kols.ini"), "[KOLS]\r\narchive.file_size_mb=32\r\n");
    clock.ticks = 1000; // five minutes of uptime have not passed: the reset still refreshes
    EXPECT_EQ(stats.TotalBytes(), 101LL * 32 * 1048576);
    EXPECT_EQ(stats.FreeBytes(), 838860800LL);
    EXPECT_EQ(stats.FreePercent(), 24);
    EXPECT_EQ(stats.ChannelMask(), 0x21u) << "channel 40 is beyond the mask";
    EXPECT_EQ(stats.OldestTime(), T0);
    EXPECT_EQ(stats.NewestTime(), T0 + 5000000);

    // Cached for five minutes, whatever changes.
    IArchive::FILE_STRUCT late{T0 + 9000000, 0, 7, 0, 0};
    add({late});
    clock.ticks += 300000;
    EXPECT_EQ(stats.NewestTime(), T0 + 5000000);
    EXPECT_EQ(stats.ChannelMask(), 0x21u);
    clock.ticks += 1;
    EXPECT_EQ(stats.NewestTime(), T0 + 9000000);
    EXPECT_EQ(stats.ChannelMask(), 0xA1u);

    // 100 files of which 25 are free.
    ASSERT_EQ(location.IndexDb().DeleteFiles(&late, 1, nullptr), 1);
    IArchive::FILE_STRUCT forty{T0 + 5000000, 0, 40, 0, 0};
    ASSERT_EQ(location.IndexDb().DeleteFiles(&forty, 1, nullptr), 1);
    stats.Refresh();
    EXPECT_EQ(stats.TotalBytes(), 3355443200LL);
    EXPECT_EQ(stats.FreeBytes(), 838860800LL);
    EXPECT_EQ(stats.FreePercent(), 25);

    // A size below 1 MB counts as 32; the tick counter wraps harmlessly.
    sbtest::writeFile(dir.file("prog/kols.ini"), "[KOLS]\r\narchive.file_size_mb=0\r\n");
    clock.ticks = 0xFFFFFFF0LL;
    stats.Refresh();
    clock.ticks = 0x100000010LL; // 32 ms later, past the wrap
    add({{2000, 0, ChannelFree, 0, 0}});
    EXPECT_EQ(stats.FreeBytes(), 838860800LL) << "not due yet across the wrap";
    stats.Refresh();
    EXPECT_EQ(stats.FreeBytes(), 26LL * 32 * 1048576);
}

TEST_F(StatsFixture, DiskSizesAndClosedStorage)
{
    open(false);
    EXPECT_EQ(stats.TotalBytes(), 2000LL << 30) << "two paths on one volume count twice";
    EXPECT_EQ(stats.FreeBytes(), 500LL << 30);
    EXPECT_EQ(stats.FreePercent(), 25);
    EXPECT_EQ(diskQueries, 2);
    failSecond = true;
    stats.Refresh();
    EXPECT_EQ(stats.TotalBytes(), 1000LL << 30) << "a failed query adds nothing";

    storageOpen = false;
    stats.Reset();
    EXPECT_EQ(stats.TotalBytes(), 0) << "nothing refreshes while the storage is closed";
    clock.ticks += 600000;
    EXPECT_EQ(stats.FreePercent(), 0);
}

