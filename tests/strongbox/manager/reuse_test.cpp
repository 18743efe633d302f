// A full preallocated archive reusing its files, in Europe/Warsaw: across the clock put back the
// ring reuses the file whose pictures came first (not the one whose local start is the smallest),
// and after every reuse the archive's oldest time and its day map follow what is kept at once.
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "filetime.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "media/mediatestutil.h"
#include "stats/cimplarchivestatistics.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int64_t S = 10000000;
constexpr int64_t M = 60 * S;

class Reuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("prog")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",64,0\r\n");
        sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
        create = std::make_unique<CArchMediaManagerFileCreate1>(location, removed, added, unindexed);
    }
    void TearDown() override
    {
        location.IndexDb().Close();
        location.Close();
    }
    // A recording of channel 0 with key pictures at the local times, in the order written, last
    // written live `written` (a UTC file time) a few seconds after its last picture.
    IArchive::FILE_STRUCT record(const std::vector<int64_t>& times, int64_t written)
    {
        const IArchive::FILE_STRUCT row{times.front(), 1, 0, 0, 0};
        std::string frames;
        for (int64_t t : times)
            frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " + std::to_string(t) +
                      ", \"payload\": \"aabb\"}";
        const std::string made = sbmedia::pyWrite(
            dir, "{\"channel\": 0, \"begin\": " + std::to_string(row.time) + ", \"segments\": [{\"frames\": [" + frames +
                     "]}]}");
        const std::string name = location.FileName(row);
        EXPECT_EQ(std::rename(made.c_str(), name.c_str()), 0) << name;
        // A preallocated file keeps its full size.
        EXPECT_EQ(::truncate(name.c_str(), 1 << 20), 0);
        EXPECT_TRUE(sbmedia::setLastWrite(name, written));
        EXPECT_EQ(location.IndexDb().AddFiles(&row, 1, nullptr), 1);
        // The live recorder marked its span in the day map, second by second.
        if (times.back() > times.front()) {
            std::vector<uint8_t> on(size_t((times.back() - times.front()) / (S / 2)) + 1, 1);
            EXPECT_EQ(location.MapSet().MapWriter(0)->Write(times.front(), on.data(), int32_t(on.size())), 1);
        }
        return row;
    }
    // The recorder asks for its next file at `time`: the ring reuses one. The reused row's start.
    int64_t reuseAt(int64_t time)
    {
        CArchMediaFileRecorder rec(0, &port, 0);
        EXPECT_TRUE(create->GetNextFileForWrite(&rec, 0, time)) << [this] {
            std::string all;
            for (const std::string& line : log.lines())
                all += line + "\n";
            return all;
        }();
        rec.Close();
        for (int i = 0; i < 1000 && rec.State() != 0; ++i) {
            uint32_t key;
            int32_t status;
            port.WaitOne(key, status);
        }
        std::vector<IArchive::FILE_STRUCT> rows;
        removed.TakeAll(rows);
        return rows.size() == 1 ? rows[0].time : -1;
    }
    bool marked(int64_t time, bool laterPass = false)
    {
        CImplArchiveMapReader reader(nullptr, 0, dir.file("loc"));
        uint8_t fine[1] = {};
        if (laterPass)
            reader.ReadLater(time, time + S / 2, fine, 1);
        else
            reader.ReadFine(time, fine, 1);
        return fine[0] != 0;
    }

    sbmedia::WarsawZone zone;
    TempDir dir;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped{&clock};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{1000};
    CArchMediaManagerList removed, added, unindexed;
    std::unique_ptr<CArchMediaManagerFileCreate1> create; // names files of the opened location
    CImplArchiveStatistics stats{&location, [] { return true; }, dir.file("prog")};
};

} // namespace

// Two files: the first begun at 02:57:36 summer time and written on across the change (its last
// pictures read 02:00:05 again), the second begun at 02:00:09 of the second pass and ended at
// 02:03:15. By local starts the second sorts first; its pictures came last, so the first is reused.
// On a day without a change the file begun first is reused as before.
TEST_F(Reuse, TheRingReusesTheFileWhosePicturesCameFirst)
{
    const int64_t change = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    // Local 02:00 of the change day is 01:00 UTC on its second showing.
    const int64_t laterUtc = change - 3600 * S;
    const IArchive::FILE_STRUCT across =
        record({change + 57 * M + 36 * S, change + 58 * M, change + 59 * M + 50 * S, change + 5 * S},
               laterUtc + 9 * S);
    const IArchive::FILE_STRUCT second =
        record({change + 9 * S, change + M, change + 3 * M + 15 * S}, laterUtc + 3 * M + 18 * S);
    ASSERT_LT(second.time, across.time) << "the second pass sorts first by its local start";
    EXPECT_EQ(reuseAt(change + 3 * M + 16 * S), across.time);
    EXPECT_TRUE(archiveos::exists(location.FileName(second))) << "the newest pictures are kept";
    EXPECT_TRUE(marked(second.time + M)) << "and their day map";

    // A day without a change.
    const int64_t june = archiveos::fileTimeFromFields(2027, 6, 15, 2, 0, 0, 0);
    const IArchive::FILE_STRUCT early = record({june + 57 * M, june + 59 * M}, june - 7200 * S + 59 * M + 3 * S);
    const IArchive::FILE_STRUCT late = record({june + 60 * M, june + 62 * M}, june - 7200 * S + 62 * M + 3 * S);
    EXPECT_EQ(reuseAt(june + 62 * M + S), early.time) << "the oldest file there";
    EXPECT_TRUE(archiveos::exists(location.FileName(late)));
}

// A full archive recorded from 02:57:36 summer time across the change to 02:06 of the second pass,
// its files last written on clocks of every kind (a share whose server's clock differs, a copy or a
// restore, a program on a shifted clock): the ring reuses the first pass's file, then the one
// written across the change, and keeps the newest recordings whatever the file times say.
TEST_F(Reuse, TheRingOrderAcrossTheChangeComesFromTheArchiveNotTheFileTimes)
{
    const int64_t change = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    const int64_t firstUtc = change - 7200 * S, laterUtc = change - 3600 * S;
    struct Case {
        const char* what;
        int64_t shift; // how far the file times lie from the instant each file was last written
        bool swapped;  // each file's time is that of the other pass
    };
    const Case cases[] = {
        {"written live", 0, false},
        {"a clock a day ahead", 86400 * S, false},
        {"a clock an hour behind", -3600 * S, false},
        {"a clock 300 days behind", -300 * 86400 * S, false},
        {"each at the other pass's instant", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = [&](int64_t local, bool later) {
            return local - change + ((later != c.swapped) ? laterUtc : firstUtc) + 3 * S + c.shift;
        };
        const IArchive::FILE_STRUCT first =
            record({change + 57 * M + 36 * S, change + 59 * M}, at(change + 59 * M, false));
        const IArchive::FILE_STRUCT across = record({change + 59 * M + S, change + 59 * M + 50 * S, change + 9 * S},
                                                    at(change + 9 * S, true));
        const IArchive::FILE_STRUCT second =
            record({change + 10 * S, change + 3 * M + 21 * S}, at(change + 3 * M + 21 * S, true));
        const IArchive::FILE_STRUCT newest =
            record({change + 3 * M + 22 * S, change + 6 * M}, at(change + 6 * M, true));
        EXPECT_EQ(reuseAt(change + 6 * M + S), first.time);
        EXPECT_EQ(reuseAt(change + 6 * M + 2 * S), across.time);
        EXPECT_TRUE(archiveos::exists(location.FileName(second))) << "the second pass's recordings are kept";
        EXPECT_TRUE(archiveos::exists(location.FileName(newest)));
        EXPECT_TRUE(marked(newest.time + M)) << "and their day map";
        ASSERT_EQ(location.IndexDb().DeleteFiles(&second, 1, nullptr), 1);
        ASSERT_EQ(location.IndexDb().DeleteFiles(&newest, 1, nullptr), 1);
        for (const IArchive::FILE_STRUCT& row : {first, across, second, newest})
            std::remove(location.FileName(row).c_str());
    }
}

// The file written across the clock put back is reused: its first pass's span leaves the day map
// and its second pass's the companion, while the files kept mark the same local times in the other
// pass (a recording of 02:00-02:01 summer time, and the second pass from 02:00:09).
TEST_F(Reuse, AFileReusedAcrossTheChangeLeavesTheMapOfEachOfItsPasses)
{
    const int64_t change = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    const int64_t laterUtc = change - 3600 * S;
    const auto mark = [&](int64_t from, int64_t to, bool later) {
        std::vector<uint8_t> on(size_t((to - from) / (S / 2)) + 1, 1);
        auto* w = dynamic_cast<CImplArchiveMapWriter*>(location.MapSet().MapWriter(0));
        ASSERT_TRUE(w);
        ASSERT_EQ(later ? w->WriteLater(from, on.data(), int32_t(on.size())) : w->Write(from, on.data(), int32_t(on.size())), 1);
    };
    const IArchive::FILE_STRUCT early = record({change + S, change + M}, laterUtc - 3600 * S + M);
    const IArchive::FILE_STRUCT across = record(
        {change + 57 * M + 36 * S, change + 59 * M, change + 59 * M + 59 * S, change + 2 * S, change + 5 * S},
        laterUtc + 9 * S);
    mark(across.time, change + 59 * M + 59 * S, false);
    mark(change, change + 5 * S, true);
    const IArchive::FILE_STRUCT second = record({change + 9 * S, change + 3 * M}, laterUtc + 3 * M + 3 * S);
    mark(second.time, change + 3 * M, true);
    ASSERT_TRUE(marked(change + 2 * S, true));
    ASSERT_EQ(location.IndexDb().DeleteFiles(&early, 1, nullptr), 1) << "out of the ring: its marks stand for a recording kept";
    ASSERT_EQ(reuseAt(change + 3 * M + S), across.time);
    EXPECT_FALSE(marked(change + 58 * M)) << "its first pass's span";
    EXPECT_FALSE(marked(change + 2 * S, true)) << "its second pass's span";
    EXPECT_TRUE(marked(change + 30 * S)) << "the first pass's file of 02:00 keeps its marks";
    EXPECT_TRUE(marked(change + M, true)) << "the second pass's file keeps its marks";
}

// On a day without a change, two files of one channel: after the first is reused the oldest time
// is the second's start within 10 s, not after the five-minute refresh, and the day map keeps only the
// second's span; after that one is reused too, its own span goes from the day map, though no file
// of the channel follows it in the index yet.
TEST_F(Reuse, TheOldestTimeAndTheDayMapFollowTheFilesKept)
{
    const int64_t day = archiveos::fileTimeFromFields(2027, 10, 30, 2, 0, 0, 0);
    const IArchive::FILE_STRUCT a = record({day + 57 * M + 36 * S, day + 59 * M, day + 60 * M + 9 * S}, day);
    const IArchive::FILE_STRUCT b = record({day + 60 * M + 9 * S, day + 61 * M, day + 62 * M + 42 * S}, day);
    EXPECT_EQ(stats.OldestTime(), a.time);
    ASSERT_TRUE(marked(a.time + M));

    ASSERT_EQ(reuseAt(day + 62 * M + 42 * S), a.time);
    EXPECT_EQ(stats.OldestTime(), a.time) << "looked at again at most every 10 s";
    clock.ticks += CImplArchiveStatistics::ReusedTimesMs + 1;
    EXPECT_EQ(stats.OldestTime(), b.time) << "the oldest picture kept, long before the five-minute refresh";
    EXPECT_FALSE(marked(a.time + M)) << "the reused file's span left the day map";
    EXPECT_TRUE(marked(b.time + M));

    ASSERT_EQ(reuseAt(day + 63 * M + 18 * S), b.time);
    EXPECT_FALSE(marked(b.time + M)) << "the newest file's span too";
    EXPECT_FALSE(marked(b.time + 2 * M + 30 * S));
}
