// A full preallocated archive reusing its files, in Europe/Warsaw: across the clock put back the
// ring reuses the file whose pictures came first (not the one whose local start is the smallest),
// and after every reuse the archive's oldest time and its day map follow what is kept at once; a
// file reused, deleted or removed leaves the day maps by what it marked, pass by pass.
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "filetime.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchindexrepairinplace.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "media/mediatestutil.h"
#include "repair/cimplarchiverepair.h"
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
    // written live `written` (a UTC file time) a few seconds after its last picture; unless told
    // otherwise the recorder marked its span in the day map and the index has its row.
    IArchive::FILE_STRUCT record(const std::vector<int64_t>& times, int64_t written, bool markDay = true,
                                 bool indexed = true)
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
        if (indexed)
            EXPECT_EQ(location.IndexDb().AddFiles(&row, 1, nullptr), 1);
        // The live recorder marked its span in the day map, second by second.
        if (markDay && times.back() > times.front())
            mark({times.front(), times.back(), false});
        return row;
    }
    // Local times of channel 0 marked in one pass's map, both ends included.
    struct Span {
        int64_t from, to;
        bool later;
    };
    void mark(const Span& span)
    {
        std::vector<uint8_t> on(size_t(RoundDown(span.to, S / 2) - RoundDown(span.from, S / 2)) / (S / 2) + 1, 1);
        auto* w = dynamic_cast<CImplArchiveMapWriter*>(location.MapSet().MapWriter(0));
        ASSERT_TRUE(w);
        const int32_t n = int32_t(on.size());
        ASSERT_EQ(span.later ? w->WriteLater(span.from, on.data(), n) : w->Write(span.from, on.data(), n), 1);
    }
    // The half seconds of a span, each true where its pass's map marks it.
    std::vector<bool> marks(const Span& span)
    {
        CImplArchiveMapReader reader(nullptr, 0, dir.file("loc"));
        const int64_t from = RoundDown(span.from, S / 2);
        const int32_t n = int32_t((RoundDown(span.to, S / 2) - from) / (S / 2) + 1);
        std::vector<uint8_t> fine(size_t(n), 0);
        if (span.later)
            reader.ReadLater(from, from + int64_t(n) * (S / 2), fine.data(), n);
        else
            reader.ReadFine(from, fine.data(), n);
        std::vector<bool> out;
        for (uint8_t b : fine)
            out.push_back(b != 0);
        return out;
    }
    // The same of the coarse slots (12 s) a span touches, that a long stretch of the timeline reads.
    std::vector<bool> coarseMarks(const Span& span)
    {
        CImplArchiveMapReader reader(nullptr, 0, dir.file("loc"));
        const int64_t from = RoundDown(span.from, CoarseSlot);
        const int32_t n = int32_t((RoundDown(span.to, CoarseSlot) - from) / CoarseSlot + 1);
        std::vector<uint8_t> coarse(size_t(n), 0);
        if (span.later)
            reader.ReadLater(from, from + int64_t(n) * CoarseSlot, coarse.data(), n);
        else
            reader.Read(from, from + int64_t(n) * CoarseSlot, coarse.data(), n);
        std::vector<bool> out;
        for (uint8_t b : coarse)
            out.push_back(b != 0);
        return out;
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

    // A day without a change, in an archive of its own (the ring goes by the order the index took
    // the files, and the autumn file kept came first).
    ASSERT_EQ(location.IndexDb().DeleteFiles(&second, 1, nullptr), 1);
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
    const IArchive::FILE_STRUCT early = record({change + S, change + M}, laterUtc - 3600 * S + M);
    const IArchive::FILE_STRUCT across = record(
        {change + 57 * M + 36 * S, change + 59 * M, change + 59 * M + 59 * S, change + 2 * S, change + 5 * S},
        laterUtc + 9 * S);
    mark({across.time, change + 59 * M + 59 * S, false});
    mark({change, change + 5 * S, true});
    const IArchive::FILE_STRUCT second = record({change + 9 * S, change + 3 * M}, laterUtc + 3 * M + 3 * S);
    mark({second.time, change + 3 * M, true});
    ASSERT_TRUE(marked(change + 2 * S, true));
    ASSERT_EQ(location.IndexDb().DeleteFiles(&early, 1, nullptr), 1) << "out of the ring: its marks stand for a recording kept";
    ASSERT_EQ(reuseAt(change + 3 * M + S), across.time);
    EXPECT_FALSE(marked(change + 58 * M)) << "its first pass's span";
    EXPECT_FALSE(marked(change + 2 * S, true)) << "its second pass's span";
    EXPECT_TRUE(marked(change + 30 * S)) << "the first pass's file of 02:00 keeps its marks";
    EXPECT_TRUE(marked(change + M, true)) << "the second pass's file keeps its marks";
}

// On a day without a change, two files of one channel: after the first is reused the oldest time
// is the second's start at once, not after the five-minute refresh, and the day map keeps only the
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
    EXPECT_EQ(stats.OldestTime(), b.time) << "the oldest picture kept, at once";
    clock.ticks += CImplArchiveStatistics::ReusedTimesMs + 1;
    EXPECT_EQ(stats.OldestTime(), b.time) << "and after the look at every channel";
    EXPECT_FALSE(marked(a.time + M)) << "the reused file's span left the day map";
    EXPECT_TRUE(marked(b.time + M));

    ASSERT_EQ(reuseAt(day + 63 * M + 18 * S), b.time);
    EXPECT_FALSE(marked(b.time + M)) << "the newest file's span too";
    EXPECT_FALSE(marked(b.time + 2 * M + 30 * S));
}

// The clock put back a day while a file was written: its last picture before the step stays the
// newest time while the file is kept, and goes with it when the ring reuses it, at once, not only
// at the next open; the file begun after the step is the oldest as soon as the manager's flush has
// written its row.
TEST_F(Reuse, TheNewestTimeGoesWithTheFileTakenThatHeldIt)
{
    const int64_t june2 = archiveos::fileTimeFromFields(2027, 6, 2, 12, 0, 0, 0), june1 = june2 - 86400 * S;
    const std::vector<int64_t> across = {june2, june2 + M, june2 + 2 * M, june1 + 2 * M + 15 * S / 10,
                                         june1 + 2 * M + 7 * S};
    const std::vector<int64_t> after = {june1 + 2 * M + 72 * S / 10, june1 + 4 * M};
    const IArchive::FILE_STRUCT first = record(across, june2 + 2 * M + 9 * S);
    stats.Refresh();
    ASSERT_EQ(stats.OldestTime(), first.time);
    const IArchive::FILE_STRUCT next = record(after, june2 + 4 * M + 2 * S, true, false);
    ASSERT_EQ(CArchMediaFileOps(location).WriteMediaFilesToIndex({next}), 1);
    EXPECT_EQ(stats.OldestTime(), next.time) << "at once: " << archiveos::dateTimeText(stats.OldestTime());
    for (const std::vector<int64_t>* file : {&across, &after})
        for (int64_t t : *file)
            location.NoteWritten(t);
    EXPECT_EQ(stats.NewestTime(), june2 + 2 * M) << archiveos::dateTimeText(stats.NewestTime());
    ASSERT_EQ(reuseAt(june1 + 5 * M), first.time);
    EXPECT_EQ(stats.NewestTime(), june1 + 4 * M) << "at once: " << archiveos::dateTimeText(stats.NewestTime());
    clock.ticks += CImplArchiveStatistics::ReusedTimesMs + 1;
    EXPECT_EQ(stats.NewestTime(), june1 + 4 * M) << archiveos::dateTimeText(stats.NewestTime());
}

// A row whose file is gone (an index that missed file changes), passed by as the ring reuses the
// next file, or dropped by the repair in place: the oldest time is the first file kept at once.
TEST_F(Reuse, TheOldestTimeFollowsTheRowsOfFilesThatAreGoneAtOnce)
{
    const int64_t day = archiveos::fileTimeFromFields(2027, 10, 30, 10, 0, 0, 0);
    enum Way { Ring, Repair };
    for (const Way way : {Ring, Repair}) {
        SCOPED_TRACE(way == Ring ? "passed by by the ring" : "dropped by the repair in place");
        const IArchive::FILE_STRUCT a = record({day, day + M}, day + M + 3 * S);
        const IArchive::FILE_STRUCT b = record({day + M + S, day + 2 * M}, day + 2 * M + 3 * S);
        const IArchive::FILE_STRUCT c = record({day + 2 * M + S, day + 3 * M}, day + 3 * M + 3 * S);
        ASSERT_EQ(std::remove(location.FileName(a).c_str()), 0);
        stats.Refresh();
        ASSERT_EQ(stats.OldestTime(), a.time) << "its row is still there";
        int64_t kept = b.time;
        if (way == Ring) {
            reuseAt(day + 3 * M + S);
            ASSERT_FALSE(location.IndexDb().HasFile(b)) << "the next file was reused";
            kept = c.time;
        } else {
            CArchIndexRepairInPlace repair(location, added, nullptr);
            CArchIndexRepairInPlace::Result r = CArchIndexRepairInPlace::Working;
            for (int steps = 0; r == CArchIndexRepairInPlace::Working && steps < 100; ++steps)
                r = repair.Step();
            ASSERT_EQ(r, CArchIndexRepairInPlace::Done);
            ASSERT_EQ(repair.Dropped(), 1);
        }
        EXPECT_FALSE(location.IndexDb().HasFile(a));
        EXPECT_EQ(stats.OldestTime(), kept) << archiveos::dateTimeText(stats.OldestTime());

        // The next case's archive is empty.
        std::vector<IArchive::FILE_STRUCT> made, taken;
        added.TakeAll(made);
        removed.TakeAll(taken);
        for (const IArchive::FILE_STRUCT& row : {a, b, c}) {
            location.IndexDb().DeleteFiles(&row, 1, nullptr);
            std::remove(location.FileName(row).c_str());
        }
        for (const IArchive::FILE_STRUCT& row : made)
            std::remove(location.FileName(row).c_str());
        location.MapSet().MapWriter(0)->Clear(day - M, day + 4 * M);
    }
}

// A file taken from a full archive, by the ring for the next recording, by the cleanup of one
// that grows or removed from the archive: its spans leave each map it marked, in the pass it
// marked them, and nothing else does. After the take a half second is marked exactly where a file kept marks it, in that map.
TEST_F(Reuse, AReusedFilesSpansLeaveEveryMapItMarkedAndNothingElse)
{
    const auto at = [](int y, int mo, int d) {
        return [=](int h, int mi, int s, int tenths = 0) {
            return archiveos::fileTimeFromFields(y, mo, d, h, mi, s, 0) + int64_t(tenths) * (S / 10);
        };
    };
    const auto normal = at(2027, 10, 30), autumn = at(2027, 10, 31), spring = at(2027, 3, 28), next = at(2027, 10, 31);
    struct File {
        std::vector<int64_t> times; // in the order written
        std::vector<Span> marked;   // as the recorder marked them
        bool protect = false;       // out of the ring: it stands for a recording kept
    };
    struct Case {
        const char* what;
        std::vector<File> files; // in the order the index took them
        size_t taken;
    };
    // Their pictures lie minutes apart at most, as a recording's do while the clock runs on.
    const File keptSecondPass{{autumn(2, 5, 0), autumn(2, 10, 0), autumn(2, 15, 0), autumn(2, 20, 0), autumn(2, 25, 0),
                               autumn(2, 30, 0)},
                              {{autumn(2, 5, 0), autumn(2, 30, 0), true}}};
    const File firstPass{{autumn(2, 10, 0), autumn(2, 20, 0)}, {{autumn(2, 10, 0), autumn(2, 20, 0), false}}};
    File protectedFirstPass = firstPass;
    protectedFirstPass.protect = true;
    const Case cases[] = {
        {"a normal day: the next file begins in the half second of the last picture",
         {{{normal(2, 57, 36, 5), normal(2, 59, 0), normal(3, 0, 9, 5)}, {{normal(2, 57, 36, 5), normal(3, 0, 9, 5), false}}},
          {{normal(3, 0, 9, 7), normal(3, 2, 42, 7)}, {{normal(3, 0, 9, 7), normal(3, 2, 42, 7), false}}}},
         0},
        {"across the autumn change: the second pass's files kept mark the same local times",
         {{{autumn(2, 0, 30), autumn(2, 1, 0)}, {{autumn(2, 0, 30), autumn(2, 1, 0), false}}, true},
          {{autumn(2, 57, 36, 5), autumn(2, 59, 0), autumn(2, 59, 59, 6), autumn(2, 0, 0, 1), autumn(2, 0, 9, 5)},
           {{autumn(2, 57, 36, 5), autumn(2, 59, 59, 6), false}, {autumn(2, 0, 0, 1), autumn(2, 0, 9, 5), true}}},
          {{autumn(2, 0, 9, 9), autumn(2, 30, 0), autumn(2, 58, 30)}, {{autumn(2, 0, 9, 9), autumn(2, 58, 30), true}}},
          {{autumn(2, 58, 30, 2), autumn(2, 59, 59, 9), autumn(3, 0, 0, 1), autumn(3, 1, 0)},
           {{autumn(2, 58, 30, 2), autumn(2, 59, 59, 9), true}, {autumn(3, 0, 0, 1), autumn(3, 1, 0), false}}}},
         1},
        {"a normal day: a protected file before ends in the half second of the first picture",
         {{{normal(10, 0, 0), normal(10, 2, 0, 2)}, {{normal(10, 0, 0), normal(10, 2, 0, 2), false}}, true},
          {{normal(10, 2, 0, 4), normal(10, 4, 0)}, {{normal(10, 2, 0, 4), normal(10, 4, 0), false}}},
          {{normal(10, 4, 0, 3), normal(10, 5, 0)}, {{normal(10, 4, 0, 3), normal(10, 5, 0), false}}}},
         1},
        {"inside the repeated hour only: the first pass's file", {firstPass, keptSecondPass}, 0},
        {"inside the repeated hour only: the second pass's file, the first's kept", {protectedFirstPass, keptSecondPass}, 1},
        {"across the spring gap",
         {{{spring(1, 59, 50), spring(3, 0, 0, 2), spring(3, 0, 10)}, {{spring(1, 59, 50), spring(3, 0, 10), false}}},
          {{spring(3, 0, 10, 2), spring(3, 2, 0)}, {{spring(3, 0, 10, 2), spring(3, 2, 0), false}}}},
         0},
        {"across midnight: the day's last half second and the next day's first",
         {{{normal(23, 59, 55), normal(23, 59, 59, 7), next(0, 0, 4)}, {{normal(23, 59, 55), next(0, 0, 4), false}}},
          {{next(0, 0, 4, 1), next(0, 1, 0)}, {{next(0, 0, 4, 1), next(0, 1, 0), false}}}},
         0},
        {"a file of one picture in the day's last half second",
         {{{normal(23, 59, 59, 6)}, {{normal(23, 59, 59, 6), normal(23, 59, 59, 6), false}}},
          {{next(0, 0, 0, 2), next(0, 1, 0)}, {{next(0, 0, 0, 2), next(0, 1, 0), false}}}},
         0},
    };
    // A file written across a clock step of `step` (its pictures after 12:02:00 read 12:02:01.5 and
    // on shifted by it), the file after it, and one kept between the two sides of the step (of a
    // step on, recorded there once the clock was put back into the time it had passed over); before
    // a step on, one kept before the file's start too.
    const auto stepped = [&](const char* what, int64_t step) {
        const auto june2 = at(2027, 6, 2);
        const int64_t between = june2(12, 2, 0) + step / 2;
        Case c{what,
               {{{between, between + M}, {{between, between + M, false}}, true},
                {{june2(12, 0, 0), june2(12, 1, 0), june2(12, 2, 0), june2(12, 2, 1, 5) + step, june2(12, 2, 7) + step},
                 {{june2(12, 0, 0), june2(12, 2, 0), false}, {june2(12, 2, 1, 5) + step, june2(12, 2, 7) + step, false}}},
                {{june2(12, 2, 7, 2) + step, june2(12, 4, 0) + step},
                 {{june2(12, 2, 7, 2) + step, june2(12, 4, 0) + step, false}}}},
               1};
        if (step > 0) {
            c.files.insert(c.files.begin(),
                           File{{june2(11, 0, 0), june2(11, 1, 0)}, {{june2(11, 0, 0), june2(11, 1, 0), false}}, true});
            c.taken = 2;
        }
        return c;
    };
    const int64_t hour = 3600 * S, day = 24 * hour, year = 365 * day;
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const Case& c : {stepped("the clock put back an hour", -hour), stepped("the clock put on an hour", hour),
                          stepped("the clock put back a day", -day), stepped("the clock put on a day", day),
                          stepped("the clock put back a year", -year), stepped("the clock put on a year", year)})
        all.push_back(c);
    // The ring's next recording begins long after every case's files.
    const int64_t nextRecording = archiveos::fileTimeFromFields(2028, 11, 2, 12, 0, 0, 0);
    enum Way { Ring, Cleanup, Removed };
    const char* const ways[] = {", reused by the ring", ", deleted by the cleanup", ", removed as the files API does"};
    for (const Case& c : all)
        for (const Way way : {Ring, Cleanup, Removed}) {
            SCOPED_TRACE(std::string(c.what) + ways[way]);
            std::vector<IArchive::FILE_STRUCT> rows;
            for (const File& f : c.files) {
                rows.push_back(record(f.times, f.times.back(), false));
                for (const Span& s : f.marked)
                    mark(s);
                if (f.protect)
                    ASSERT_EQ(location.Protect(rows.back(), true), 0);
            }
            const IArchive::FILE_STRUCT& taken = rows[c.taken];
            stats.Refresh(); // a status display looked before the take
            if (way == Ring) {
                EXPECT_EQ(reuseAt(nextRecording), taken.time);
            } else if (way == Removed) {
                const bool later = location.BegunInLaterPass(taken);
                ASSERT_EQ(location.IndexDb().DeleteFiles(&taken, 1, nullptr), 1);
                EXPECT_TRUE(location.RemoveFromMaps(taken, location.FileName(taken), later));
            } else {
                CArchMediaFileOps ops(location);
                std::vector<bool> later;
                const std::vector<IArchive::FILE_STRUCT> gone = ops.TakeOldestDeletable(1, &later);
                ASSERT_EQ(gone.size(), 1u);
                EXPECT_EQ(gone[0].time, taken.time);
                EXPECT_TRUE(ops.DelFromMapFast(gone, later));
            }
            // A half second is marked where a file kept marks it in that pass's map (and a coarse
            // slot where a file kept marks one of its half seconds).
            const auto keptMarks = [&](int64_t slot, bool later, int64_t size = S / 2) {
                for (size_t i = 0; i < c.files.size(); ++i)
                    for (const Span& s : c.files[i].marked)
                        if (i != c.taken && s.later == later && RoundDown(s.from, S / 2) < slot + size &&
                            slot <= RoundDown(s.to, S / 2))
                            return true;
                return false;
            };
            std::string wrong; // the half seconds marked where no file kept marks them, or not where one does
            for (const File& f : c.files)
                for (const Span& s : f.marked) {
                    const std::vector<bool> got = marks(s);
                    for (size_t i = 0; i < got.size(); ++i) {
                        const int64_t slot = RoundDown(s.from, S / 2) + int64_t(i) * (S / 2);
                        if (got[i] != keptMarks(slot, s.later) && wrong.size() < 400)
                            wrong += archiveos::dateTimeText(slot) + (s.later ? " (second pass)" : "") +
                                     (got[i] ? " marked; " : " unmarked; ");
                    }
                }
            for (const Span& s : c.files[c.taken].marked) {
                const std::vector<bool> got = coarseMarks(s);
                for (size_t i = 0; i < got.size(); ++i) {
                    const int64_t slot = RoundDown(s.from, CoarseSlot) + int64_t(i) * CoarseSlot;
                    if (got[i] != keptMarks(slot, s.later, CoarseSlot) && wrong.size() < 400)
                        wrong += "12 s from " + archiveos::dateTimeText(slot) + (s.later ? " (second pass)" : "") +
                                 (got[i] ? " marked; " : " unmarked; ");
                }
            }
            EXPECT_EQ(wrong, "");

            // The archive's oldest and newest times are those of the pictures kept, by their
            // instants, right after the take.
            const auto instant = [](int64_t t, bool later) {
                int64_t first = 0, second = 0;
                return archiveos::repeatedLocalFileTime(t, first, second) ? (later ? second : first)
                                                                          : archiveos::utcOfLocalFileTime(t);
            };
            const Span* oldest = nullptr;
            const Span* newest = nullptr;
            for (size_t i = 0; i < c.files.size(); ++i)
                for (const Span& s : c.files[i].marked) {
                    if (i == c.taken)
                        continue;
                    if (!oldest || instant(s.from, s.later) < instant(oldest->from, oldest->later))
                        oldest = &s;
                    if (!newest || instant(s.to, s.later) > instant(newest->to, newest->later))
                        newest = &s;
                }
            ASSERT_TRUE(oldest && newest);
            const int64_t time1 = stats.OldestTime(), time2 = stats.NewestTime();
            EXPECT_EQ(time1, oldest->from) << "time1 " << archiveos::dateTimeText(time1);
            EXPECT_EQ(time2, newest->to) << "time2 " << archiveos::dateTimeText(time2);

            // The next case's archive is empty, its maps unmarked.
            for (const IArchive::FILE_STRUCT& row : rows) {
                location.IndexDb().DeleteFiles(&row, 1, nullptr);
                archiveos::setReadOnly(location.FileName(row), false);
                std::remove(location.FileName(row).c_str());
            }
            std::vector<IArchive::FILE_STRUCT> made;
            added.TakeAll(made);
            for (const IArchive::FILE_STRUCT& row : made)
                std::remove(location.FileName(row).c_str());
            for (const File& f : c.files)
                for (const Span& s : f.marked)
                    location.MapSet().MapWriter(0)->Clear(s.from - 3600 * S, s.to + 3600 * S);
        }
}

namespace {

// Local starts a minute apart from `first`, of files recorded one after the other.
std::vector<int64_t> minutes(int64_t first, int n, int64_t step = M)
{
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(first + int64_t(i) * step);
    return out;
}

std::vector<int64_t> joined(std::vector<int64_t> a, const std::vector<int64_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// A full ring whose local starts go back while it records: the autumn hour repeated (more than 16
// files of either pass), the clock put back a day, a clock reset to a past year. The ring reuses its
// files in the order they were recorded, each new file taking the newest row, so that the file just
// closed is reused only once every older one has been; the files recorded after the change keep
// their recordings and their day map until their turn.
TEST_F(Reuse, TheRingReusesItsFilesInTheOrderTheyWereRecordedAndNeverTheOneJustClosed)
{
    const int64_t autumn = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    const int64_t june2 = archiveos::fileTimeFromFields(2027, 6, 2, 12, 0, 0, 0);
    const int64_t june1 = archiveos::fileTimeFromFields(2027, 6, 1, 12, 0, 0, 0);
    const int64_t y2000 = archiveos::fileTimeFromFields(2000, 1, 1, 0, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<int64_t> starts; // in the order recorded
        int64_t next;                // the ring's first recording after them
    };
    const Case cases[] = {
        {"the autumn hour, 18 files of its first pass and 18 of its second",
         joined(minutes(autumn + 24 * M, 18, 2 * M), minutes(autumn, 18)), autumn + 18 * M},
        {"the clock put back a day", joined(minutes(june2, 6), minutes(june1 + 6 * M, 6)), june1 + 12 * M},
        {"a clock reset to a past year", joined(minutes(june2, 6), minutes(y2000, 6)), y2000 + 6 * M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IArchive::FILE_STRUCT> rows;
        for (int64_t start : c.starts)
            rows.push_back(record({start, start + 50 * S}, start + 52 * S));
        std::vector<int64_t> reused, made;
        for (size_t k = 0; k < c.starts.size() + 2; ++k) {
            const int64_t at = c.next + int64_t(k) * M;
            reused.push_back(reuseAt(at));
            // The file just closed takes the newest row, as the manager's flush gives it.
            std::vector<IArchive::FILE_STRUCT> rowsMade;
            added.TakeAll(rowsMade);
            ASSERT_EQ(rowsMade.size(), 1u);
            ASSERT_EQ(location.IndexDb().AddFiles(rowsMade.data(), 1, nullptr), 1);
            made.push_back(rowsMade[0].time);
            if (k + 1 == c.starts.size() / 2) {
                // Halfway: the recordings after the change are all there, and on the timeline.
                for (size_t i = c.starts.size() / 2; i < c.starts.size(); ++i)
                    EXPECT_TRUE(archiveos::exists(location.FileName(rows[i]))) << archiveos::dateTimeText(rows[i].time);
                EXPECT_TRUE(marked(c.starts.back() + 10 * S, false));
            }
        }
        std::vector<int64_t> expected = c.starts;
        expected.push_back(made[0]);
        expected.push_back(made[1]);
        EXPECT_EQ(reused, expected);

        // The next case's archive is empty.
        for (int64_t t : made) {
            const IArchive::FILE_STRUCT row{t, 1, 0, 0, 0};
            location.IndexDb().DeleteFiles(&row, 1, nullptr);
            std::remove(location.FileName(row).c_str());
        }
    }
}

// An index rebuilt from the files takes them in the order of their instants, free files first: the
// ring that goes by the index's order then reuses them so, across the repeated autumn hour too
// (each file's pass told by its day map), where a folder lists them in no order at all.
TEST_F(Reuse, AnIndexRebuiltFromTheFilesListsThemInTheOrderOfTheirInstants)
{
    const int64_t autumn = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    std::vector<int64_t> recorded; // local starts in the order recorded
    for (int64_t start : joined(minutes(autumn + 24 * M, 18, 2 * M), minutes(autumn + M, 18)))
        recorded.push_back(start);
    for (size_t i = 0; i < recorded.size(); ++i) {
        const bool later = i >= 18;
        record({recorded[i], recorded[i] + 50 * S}, recorded[i] + 52 * S, false);
        mark({recorded[i], recorded[i] + 50 * S, later});
    }
    // Two free files, numbered as the builder numbers them.
    for (int64_t n : {int64_t(1), int64_t(0)}) {
        const IArchive::FILE_STRUCT free{n, 1, ChannelFree, 0, 0};
        sbtest::writeFile(location.FileName(free), "");
        ASSERT_EQ(::truncate(location.FileName(free).c_str(), 1 << 20), 0);
    }
    location.IndexDb().Close();
    location.Close();
    {
        CImplArchiveRepair repair(nullptr, &allocator);
        ASSERT_EQ(repair.Open(dir.file("loc").c_str(), 0, &log), 0);
        ASSERT_EQ(repair.RebuildIndex(nullptr), 0);
        repair.Close();
    }
    ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
    ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
    std::vector<IArchive::FILE_STRUCT> rows(64);
    std::vector<int64_t> ids(64);
    const int32_t n = location.IndexDb().QueryAddedAfter(0, 0, 64, rows.data(), ids.data());
    std::vector<int64_t> order;
    for (int32_t i = 0; i < n; ++i)
        order.push_back(rows[size_t(i)].time);
    EXPECT_EQ(order, joined({0, 1}, recorded));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/index.vdb.rebuild")));
    // The ring reuses the free files, then the first pass's recordings.
    EXPECT_EQ(reuseAt(autumn + 20 * M), 0);
    EXPECT_EQ(reuseAt(autumn + 21 * M), 1);
    EXPECT_EQ(reuseAt(autumn + 22 * M), recorded[0]);
}

// Retention (DAYS=1) over a recording across the autumn change, 20 files: ten of the first pass
// from 02:30 summer time (00:30Z), ten of the second from 02:00 winter time (01:00Z), three minutes
// apart, the first one protected. A day after, a file goes once its start's instant is a day old,
// whichever pass it is of and however its local start sorts, 16 a pass.
TEST_F(Reuse, RetentionFreesTheFilesBegunADayBeforeNowByInstant)
{
    const int64_t autumn = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    const int64_t utcOf0000 = archiveos::fileTimeFromFields(2027, 11, 1, 0, 0, 0, 0); // the next day, UTC
    const std::vector<int64_t> starts = joined(minutes(autumn + 30 * M, 10, 3 * M), minutes(autumn, 10, 3 * M));
    struct Case {
        const char* what;
        int64_t now;          // UTC, the day after
        size_t firstPassGone; // of the first pass's unprotected files, the oldest that many
        size_t secondPassGone;
    };
    const Case cases[] = {
        {"00:29Z: none is a day old", utcOf0000 + 29 * M, 0, 0},
        {"00:45Z: the first pass's files begun before 00:45Z", utcOf0000 + 45 * M, 4, 0},
        {"01:05Z: the whole first pass and the second's of 01:00Z and 01:03Z", utcOf0000 + 65 * M, 9, 2},
        {"01:59:30Z: every file but the protected one, in two passes", utcOf0000 + 119 * M + 30 * S, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IArchive::FILE_STRUCT> rows;
        for (int64_t start : starts)
            rows.push_back(record({start, start + 2 * M}, start + 2 * M + 3 * S));
        ASSERT_EQ(location.Protect(rows[0], true), 0);
        clock.utc = c.now;
        clock.localOffset = archiveos::localOffsetSeconds(c.now) * S;
        CArchMediaFileOps ops(location);
        for (int pass = 0; pass < 4 && ops.RetentionPass(1, false); ++pass) {
        }
        std::vector<int64_t> kept, expected;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (location.IndexDb().HasFile(rows[i]))
                kept.push_back(rows[i].time);
            const bool gone = i == 0 ? false : i < 10 ? i <= c.firstPassGone : i - 10 < c.secondPassGone;
            if (!gone)
                expected.push_back(rows[i].time);
        }
        EXPECT_EQ(kept, expected);
        const size_t freed = rows.size() - expected.size();
        EXPECT_EQ(location.IndexDb().CountFreeFiles(), int32_t(freed)) << "the expired files became free files";

        // The next case's archive is empty.
        std::vector<IArchive::FILE_STRUCT> all(64);
        const int32_t n = location.IndexDb().QueryForward(ChannelAll, 0, 64, all.data(), 0);
        for (int32_t i = 0; i < n; ++i) {
            location.IndexDb().DeleteFiles(&all[size_t(i)], 1, nullptr);
            archiveos::setReadOnly(location.FileName(all[size_t(i)]), false);
            std::remove(location.FileName(all[size_t(i)]).c_str());
        }
        for (int64_t start : starts)
            location.MapSet().MapWriter(0)->Clear(start - M, start + 3 * M);
    }
}
