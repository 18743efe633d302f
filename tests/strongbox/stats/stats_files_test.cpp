// Archive statistics (cache interval on the injected clock, preallocated and disk sizes, the
// channel mask), file access of a growing archive and the archive info.
#include <gtest/gtest.h>

#include <cstdio>


#include "fakestrongboxhost.h"
#include "clock.h"
#include "filetime.h"
#include "files.h"
#include "files/cimplarchivefiles.h"
#include "location/carchlocation.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "maps/carchdaymap.h"
#include "maps/cimplarchivemap.h"
#include "media/mediatestutil.h"
#include "media/sblayout.h"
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

// A full archive of two files reads as full as soon as its free files are taken, not at the
// five-minute refresh: each file change refreshes the sizes at the next getter.
TEST_F(StatsFixture, TheFreeBytesFollowEachFileChangeAtOnce)
{
    open(true);
    sbtest::writeFile(dir.file("prog/kols.ini"), "[KOLS]\r\narchive.file_size_mb=32\r\n");
    for (int64_t i = 0; i < 2; ++i) {
        const IArchive::FILE_STRUCT free{i, 0, ChannelFree, 0, 0};
        sbtest::writeFile(location.FileName(free), "");
        add({free});
    }
    stats.Reset();
    EXPECT_EQ(stats.FreeBytes(), 64LL << 20);
    CArchMediaManagerList removed, added, held;
    CArchMediaManagerFileCreate1 create(location, removed, added, held);
    CArchIoPort port(1000);
    for (int64_t k = 1; k <= 2; ++k) {
        CArchMediaFileRecorder rec(3, &port, 0);
        ASSERT_TRUE(create.GetNextFileForWrite(&rec, 3, T0 + k * 10000000));
        rec.Close();
        sbmedia::settle(port, rec);
        clock.ticks += 1000;
        EXPECT_EQ(stats.FreeBytes(), (2 - k) * (32LL << 20)) << k << " files taken";
        EXPECT_EQ(stats.FreePercent(), int32_t((2 - k) * 50));
    }
}

// A preallocated archive opened before it records: its free files are no recording, and the
// first recorded files show within a second, not after the five-minute interval.
TEST_F(StatsFixture, TimesOfAPreallocatedArchiveThatStartsRecording)
{
    open(true);
    std::vector<IArchive::FILE_STRUCT> free;
    for (int i = 0; i < 4; ++i)
        free.push_back({i + 1, 0, ChannelFree, 0, 0});
    add(free);
    stats.Reset();
    clock.ticks = 400000;
    EXPECT_EQ(stats.OldestTime(), 0) << "only free files";
    EXPECT_EQ(stats.NewestTime(), 0) << "a free file's serial is no recording time";
    EXPECT_EQ(stats.ChannelMask(), 0u);
    EXPECT_EQ(stats.FreePercent(), 100);

    // The writer takes the oldest free file for channel 3 and indexes it under its start time.
    ASSERT_EQ(location.IndexDb().DeleteFiles(&free[0], 1, nullptr), 1);
    add({{T0, 0, 3, 0, 0}});
    clock.ticks += 1000;
    EXPECT_EQ(stats.NewestTime(), 0) << "looked at again at most once a second";
    clock.ticks += 1;
    EXPECT_EQ(stats.OldestTime(), T0);
    EXPECT_EQ(stats.NewestTime(), T0);
    EXPECT_EQ(stats.ChannelMask(), 0x8u);
    EXPECT_EQ(stats.FreePercent(), 100) << "the sizes keep the five-minute interval";

    // Once a recording is known, the times are cached like everything else.
    ASSERT_EQ(location.IndexDb().DeleteFiles(&free[1], 1, nullptr), 1);
    add({{T0 + 600000000, 0, 3, 0, 0}});
    clock.ticks += 2000;
    EXPECT_EQ(stats.NewestTime(), T0);
    clock.ticks += 300000;
    EXPECT_EQ(stats.OldestTime(), T0);
    EXPECT_EQ(stats.NewestTime(), T0 + 600000000);
    EXPECT_EQ(stats.FreePercent(), 50);

    // Reopened with only free files again: 0 once more.
    IArchive::FILE_STRUCT recorded[] = {{T0, 0, 3, 0, 0}, {T0 + 600000000, 0, 3, 0, 0}};
    ASSERT_EQ(location.IndexDb().DeleteFiles(recorded, 2, nullptr), 2);
    stats.Reset();
    EXPECT_EQ(stats.OldestTime(), 0);
    EXPECT_EQ(stats.NewestTime(), 0);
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

TEST_F(StatsFixture, FilesOfAGrowingArchive)
{
    open(false);
    CImplArchiveFiles files(&location, &stats);
    EXPECT_EQ(files.IsGrowing(), 1);
    EXPECT_EQ(files.FreeSpace(), 500LL << 30);

    IArchive::FILE_STRUCT in{T0, 7, 3, 1, 0}, out{};
    ASSERT_EQ(files.PrepareFile(&in, &out), 1);
    EXPECT_EQ(out.folder, 0);
    EXPECT_EQ(out.time, T0);
    EXPECT_EQ(out.channel, 3);
    EXPECT_EQ(out.path, 0) << "equal free space: the first path (both folders share a volume)";

    char name[260];
    ASSERT_NE(files.FileName(&in, name), 0);
    EXPECT_EQ(std::string(name), vsd::FileName(3, T0));
    ASSERT_NE(files.FilePath(&in, name), 0);
    EXPECT_EQ(std::string(name), dir.file("p1/data/00007/" + vsd::FileName(3, T0)));
    ASSERT_NE(files.FilePath(&out, name), 0);
    EXPECT_EQ(std::string(name), dir.file("p0/" + vsd::FileName(3, T0))) << "folder 0 is the path itself";

    EXPECT_EQ(files.AddFile(&out), StatusNotFound);
    // A recorded file, added, protected and deleted.
    CArchIoPort port(10);
    {
        CArchMediaFileRecorder rec(3, &port, 0);
        std::string error;
        ASSERT_TRUE(rec.Open(T0, dir.file("p0/" + vsd::FileName(3, T0)), false, error)) << error;
        sbmedia::Frame f(allocator, 1, T0 + 1000, sbmedia::bytes(100));
        ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        rec.Close();
        sbmedia::settle(port, rec);
    }
    ASSERT_EQ(files.AddFile(&out), StatusOk);
    EXPECT_EQ(location.IndexDb().ChannelHasFiles(3), 1);
    EXPECT_EQ(files.AddFile(&out), StatusIndexNotUpdated) << "the row exists";
    EXPECT_TRUE(archiveos::exists(CArchDayMapFile::DayFile(dir.file("loc"), CArchDayMapFile::DayOf(T0), 3)));

    EXPECT_EQ(files.SetFlags(&out, 1), StatusOk);
    EXPECT_TRUE(archiveos::isReadOnly(dir.file("p0/" + vsd::FileName(3, T0))));
    EXPECT_EQ(files.SetFlags(&out, 0), StatusOk);
    EXPECT_FALSE(archiveos::isReadOnly(dir.file("p0/" + vsd::FileName(3, T0))));
    EXPECT_EQ(files.SetFlags(&in, 1), StatusIndexNotUpdated) << "no such row";

    ASSERT_EQ(files.DeleteFile(&out), StatusOk);
    EXPECT_FALSE(archiveos::exists(dir.file("p0/" + vsd::FileName(3, T0))));
    EXPECT_EQ(location.IndexDb().ChannelHasFiles(3), 0);
    EXPECT_EQ(files.DeleteFile(&out), StatusIndexNotUpdated);
}

TEST_F(StatsFixture, FilesRefuseAPreallocatedArchive)
{
    open(true);
    CImplArchiveFiles files(&location, &stats);
    IArchive::FILE_STRUCT f{1, 0, ChannelFree, 0, 0}, out{};
    sbtest::writeFile(dir.file("p0/" + vsd::FileName(ChannelFree, 1)), "x");
    EXPECT_EQ(files.IsGrowing(), 0);
    EXPECT_EQ(files.FreeSpace(), 0);
    EXPECT_EQ(files.PrepareFile(&f, &out), 0);
    EXPECT_EQ(files.AddFile(&f), StatusPreallocatedOnly);
    EXPECT_EQ(files.DeleteFile(&f), StatusPreallocatedOnly);
    EXPECT_EQ(location.IndexDb().CountFiles(), 0) << "nothing changed";
    EXPECT_TRUE(archiveos::exists(dir.file("p0/" + vsd::FileName(ChannelFree, 1))));
}

TEST(ArchiveInfo, LoadAndScan)
{
    TempDir dir;
    CImplArchiveInfo info(nullptr);
    EXPECT_EQ(info.Load(dir.path().c_str()), 0);
    EXPECT_EQ(info.GetType(), 0);
    EXPECT_EQ(info.GetDays(), 0);
    EXPECT_EQ(info.Paths()->Count(), 0);

    sbtest::writeFile(dir.file("archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("location.ini"), "[LOCATION]\r\nTYPE=2\r\nDAYS=14\r\nPREALLOCATED=1\r\n");
    ASSERT_EQ(info.Load(dir.path().c_str()), 1);
    EXPECT_EQ(info.GetType(), 2);
    EXPECT_EQ(info.GetDays(), 14);
    EXPECT_EQ(info.GetPreallocated(), 1);
    ASSERT_EQ(info.Paths()->Count(), 1);
    char folder[260];
    info.Paths()->Folder(0, folder);
    EXPECT_EQ(std::string(folder), dir.file("p0"));

    ASSERT_TRUE(archiveos::createFolder(dir.file("s")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("s/a")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("s/a/b")));
    sbtest::writeFile(dir.file("s/one.vsd"), "12345");
    sbtest::writeFile(dir.file("s/two.VSD"), "1234567");
    sbtest::writeFile(dir.file("s/a/b/deep.vsd"), "123");
    sbtest::writeFile(dir.file("s/a/other.txt"), "12");
    uint32_t count = 1;
    int64_t bytes = 10;
    FakeSbProgress progress;
    EXPECT_EQ(info.Scan(dir.file("s").c_str(), &count, &bytes, &progress), 0);
    EXPECT_EQ(count, 3u) << "only added to; upper-case VSD does not count";
    EXPECT_EQ(bytes, 18);
    EXPECT_EQ(progress.reports().size(), 2u);
    FakeSbProgress cancel(1);
    count = 0;
    EXPECT_EQ(info.Scan(dir.file("s").c_str(), &count, &bytes, &cancel), StatusCancelled);
    EXPECT_EQ(count, 1u);
}

// Recording across the clock put back an hour: the frames written after the change carry the
// repeated hour's local times again, and they are the newest; late frames of another channel from
// before the change do not take that back, a later time still counts. A fresh open forgets it.
TEST_F(StatsFixture, TheNewestTimeFollowsTheFramesWrittenAcrossTheClockPutBack)
{
    open(false);
    constexpr int64_t Second = 10000000;
    const int64_t beforeChange = T0 + 3600 * Second - Second; // 02:59:59 of the first pass
    add({{T0, 0, 3, 0, 0}}); // the file begun at 02:00 of the first pass
    stats.Reset();
    location.NoteWritten(T0 + 1800 * Second);
    location.NoteWritten(beforeChange);
    EXPECT_EQ(stats.NewestTime(), beforeChange);
    location.NoteWritten(T0 + 2 * Second); // 02:00:02 of the second pass
    EXPECT_EQ(stats.NewestTime(), T0 + 2 * Second) << "not the hour before the change";
    location.NoteWritten(beforeChange - 5 * Second); // a late frame of another channel
    EXPECT_EQ(stats.NewestTime(), T0 + 2 * Second);
    location.NoteWritten(T0 + 3 * Second);
    EXPECT_EQ(stats.NewestTime(), T0 + 3 * Second);
    location.NoteWritten(T0 + 2 * Second); // older by a second: no change of the clock
    EXPECT_EQ(stats.NewestTime(), T0 + 3 * Second);
    location.NoteWritten(beforeChange + 10 * Second); // past the hour before: newer again
    EXPECT_EQ(stats.NewestTime(), beforeChange + 10 * Second);
    // A jump back of a day is no change of the clock.
    location.NoteWritten(beforeChange - 86400 * Second);
    EXPECT_EQ(stats.NewestTime(), beforeChange + 10 * Second);
    location.IndexDb().Close();
    location.Close();
    EXPECT_EQ(location.NewestWritten(), 0);
    EXPECT_FALSE(location.WrittenAfterPutBack());
}

// The span read back from the files after a restart, across the clock put back an hour. Times
// count from 02:00 local, the start of the repeated hour: the file begun at 02:57 of the first pass
// was written on into the second pass (its pictures go back to 02:00:10), so the files begun after
// it sort before it. The oldest is what was recorded first and the newest what was recorded last,
// not the smallest and largest local times.
TEST_F(StatsFixture, TheSpanOfFilesRecordedAcrossTheClockPutBackComesFromTheirPictures)
{
    open(false);
    constexpr int64_t S = 10000000;
    constexpr int64_t M = 60 * S;
    struct File {
        int32_t channel;
        std::vector<int64_t> times; // the key pictures in the order written, from 02:00 local
    };
    const File across{0, {57 * M, 58 * M, 59 * M, 59 * M + 50 * S, 10 * S, 20 * S}};
    const File after{0, {30 * S, 5 * M, 10 * M}};
    const File later{0, {20 * M, 25 * M}};
    const File leadingUp{0, {40 * M, 50 * M, 56 * M + 59 * S}}; // the file before it, rolled over
    const File beforeHour{0, {-30 * M, -25 * M}};
    const File otherChannel{1, {-40 * M, -35 * M}};
    struct Case {
        const char* what;
        std::vector<File> files;
        int64_t oldest;
        int64_t newest;
    };
    const Case cases[] = {
        {"the file across the change alone", {across}, 57 * M, 20 * S},
        {"a file after it", {across, after}, 57 * M, 10 * M},
        {"the recording that led up to it and two files after it", {leadingUp, across, after, later}, 40 * M, 25 * M},
        {"a file before the repeated hour", {beforeHour, leadingUp, across, after}, -30 * M, 10 * M},
        {"another channel's earlier file", {across, after, otherChannel}, -40 * M, 10 * M},
        {"no change of the clock", {beforeHour, leadingUp}, -30 * M, 56 * M + 59 * S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IArchive::FILE_STRUCT> rows;
        for (const File& f : c.files) {
            const IArchive::FILE_STRUCT row{T0 + f.times.front(), 0, f.channel, 0, 0};
            std::string frames;
            for (int64_t t : f.times)
                frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " + std::to_string(T0 + t) +
                          ", \"payload\": \"aabb\"}";
            const std::string written = sbmedia::pyWrite(
                dir, "{\"channel\": " + std::to_string(f.channel) + ", \"begin\": " + std::to_string(row.time) +
                         ", \"segments\": [{\"frames\": [" + frames + "]}]}");
            const std::string name = location.FileName(row);
            ASSERT_EQ(std::rename(written.c_str(), name.c_str()), 0) << name;
            rows.push_back(row);
        }
        add(rows);
        stats.Reset();
        EXPECT_EQ(stats.OldestTime(), T0 + c.oldest);
        EXPECT_EQ(stats.NewestTime(), T0 + c.newest);
        ASSERT_EQ(location.IndexDb().DeleteFiles(rows.data(), int32_t(rows.size()), nullptr), int32_t(rows.size()));
        for (const IArchive::FILE_STRUCT& row : rows)
            std::remove(location.FileName(row).c_str());
    }
}

// A frame written live in the repeated hour is of the first showing while the second has not come:
// read at 02:45 of the first pass, a frame of 02:10 is not put an hour ahead into the second.
TEST_F(StatsFixture, AFrameWrittenInTheRepeatedHourIsNeverOfAShowingStillToCome)
{
    sbmedia::WarsawZone zone;
    open(false);
    constexpr int64_t S = 10000000;
    constexpr int64_t M = 60 * S;
    const int64_t written = archiveos::fileTimeFromFields(2027, 10, 31, 2, 10, 0, 0);
    const int64_t firstShowing = written - 7200 * S; // 02:10 of summer time, as UTC
    const struct {
        const char* what;
        int64_t now;
        int32_t pass;
    } cases[] = {
        {"read at 02:15 of the first pass", firstShowing + 5 * M, 0},
        {"read at 02:45 of the first pass", firstShowing + 35 * M, 0},
        {"read at 02:45 of the second pass", firstShowing + 3600 * S + 35 * M, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.utc = c.now;
        location.NoteWritten(written);
        stats.Reset();
        EXPECT_EQ(stats.NewestTime(), written);
        EXPECT_EQ(stats.NewestInLaterPass(), c.pass);
    }
}

// Each file of the repeated hour (Europe/Warsaw, 2027-10-31 02:00-03:00 twice) takes its pass from
// what the archive holds: the order in which the index took the files (their local starts going
// back) and, where that tells nothing, the day maps the recorder wrote. A first-pass recording that
// ended 5 or 30 min before the file across the change, a channel without such a file recorded in
// both passes, and the same with the files' last writes on another clock (a share, a copy, a
// restore): an hour off either way, a day later, or each at the other pass's instant. A day without
// a change reads by its local starts as before.
TEST_F(StatsFixture, EachFileOfTheRepeatedHourTakesItsPassFromWhatTheArchiveHolds)
{
    sbmedia::WarsawZone zone;
    open(false);
    constexpr int64_t S = 10000000;
    constexpr int64_t M = 60 * S;
    const int64_t change = archiveos::fileTimeFromFields(2027, 10, 31, 2, 0, 0, 0);
    const int64_t summer = archiveos::fileTimeFromFields(2027, 6, 15, 2, 0, 0, 0);
    // When the file system says the file was last written: at its own pass's instant (live), at
    // the other pass's, or on a clock a day ahead.
    enum Written { FirstPass, SecondPass, Copied };
    struct File {
        std::vector<int64_t> times; // the key pictures in the order written, from 02:00 local
        Written written;
        bool markedLater = false; // the recorder marked it in the second pass's day map
        bool markedFirst = false; // or in the first's
    };
    struct Case {
        const char* what;
        int64_t day;
        std::vector<File> files;
        int64_t oldest;
        int64_t newest;
        bool oldestLater = false; // the oldest kept is of the second pass
        int32_t newestLater = 1;  // the newest kept is of the second pass (1), of the first (0), not told (-1)
    };
    const File across{{50 * M, 55 * M, 59 * M + 50 * S, 2 * M, 5 * M}, SecondPass};
    const Case cases[] = {
        {"a first-pass recording ending 5 min before the file across the change", change,
         {{{40 * M, 45 * M}, FirstPass}, across, {{10 * M, 15 * M}, SecondPass}}, 40 * M, 15 * M},
        {"a first-pass recording ending 30 min before it", change,
         {{{15 * M, 20 * M}, FirstPass}, across, {{8 * M, 12 * M}, SecondPass}}, 15 * M, 12 * M},
        {"no file across the change, recordings in both passes", change,
         {{{10 * M, 20 * M}, FirstPass}, {{5 * M, 15 * M}, SecondPass}}, 10 * M, 15 * M},
        {"file times a day later: by the order the files were taken", change,
         {{{10 * M, 20 * M}, Copied}, {{5 * M, 15 * M}, Copied}}, 10 * M, 15 * M},
        {"file times each at the other pass's instant", change,
         {{{10 * M, 20 * M}, SecondPass}, {{5 * M, 15 * M}, FirstPass}}, 10 * M, 15 * M},
        {"file times on another clock around the file across the change", change,
         {{{40 * M, 45 * M}, Copied}, {across.times, Copied}, {{10 * M, 15 * M}, FirstPass}}, 40 * M, 15 * M},
        {"a day without a change", summer,
         {{{10 * M, 20 * M}, FirstPass}, {{5 * M, 15 * M}, SecondPass}}, 5 * M, 20 * M, false, 0},
        // The first pass's files reused: what is kept begins in the second pass, as its day map says.
        {"only second-pass recordings kept", change,
         {{{5 * M, 15 * M}, FirstPass, true}, {{20 * M, 30 * M}, Copied, true}}, 5 * M, 30 * M, true},
        {"only second-pass recordings kept, a day map of neither pass", change,
         {{{5 * M, 15 * M}, SecondPass}, {{20 * M, 30 * M}, SecondPass}}, 5 * M, 30 * M, false, -1},
        // The second pass's files gone (retention): the last picture kept is of the first pass.
        {"only first-pass recordings kept up to the change", change,
         {{{40 * M, 45 * M}, FirstPass, false, true}, {{50 * M, 59 * M + 59 * S + 9800000}, FirstPass, false, true}},
         40 * M, 59 * M + 59 * S + 9800000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IArchive::FILE_STRUCT> rows;
        for (const File& f : c.files) {
            const IArchive::FILE_STRUCT row{c.day + f.times.front(), 0, 0, 0, 0};
            std::string frames;
            for (int64_t t : f.times)
                frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " +
                          std::to_string(c.day + t) + ", \"payload\": \"aabb\"}";
            const std::string written = sbmedia::pyWrite(
                dir, "{\"channel\": 0, \"begin\": " + std::to_string(row.time) + ", \"segments\": [{\"frames\": [" +
                         frames + "]}]}");
            const std::string name = location.FileName(row);
            ASSERT_EQ(std::rename(written.c_str(), name.c_str()), 0) << name;
            // Written live: a few seconds after its last picture, at the UTC instant of its pass
            // (an hour apart in the repeated hour; summer time all day in June).
            const int64_t last = c.day + f.times.back() + 3 * S;
            const int64_t offset = f.written == SecondPass && c.day == change ? 3600 * S : 7200 * S;
            const int64_t utc = f.written == Copied ? last + 86400 * S : last - offset;
            ASSERT_TRUE(sbmedia::setLastWrite(name, utc));
            if (f.markedLater || f.markedFirst) {
                std::vector<uint8_t> on(size_t((f.times.back() - f.times.front()) / (S / 2)) + 1, 1);
                auto* maps = dynamic_cast<CImplArchiveMapWriter*>(location.MapSet().MapWriter(0));
                ASSERT_TRUE(maps);
                if (f.markedLater)
                    ASSERT_TRUE(maps->WriteLater(row.time, on.data(), int32_t(on.size())));
                else
                    ASSERT_TRUE(maps->Write(row.time, on.data(), int32_t(on.size())));
            }
            rows.push_back(row);
        }
        add(rows);
        stats.Reset();
        EXPECT_EQ(stats.OldestTime(), c.day + c.oldest);
        EXPECT_EQ(stats.OldestInLaterPass(), c.oldestLater ? 1 : 0);
        EXPECT_EQ(stats.NewestTime(), c.day + c.newest);
        EXPECT_EQ(stats.NewestInLaterPass(), c.newestLater);
        ASSERT_EQ(location.IndexDb().DeleteFiles(rows.data(), int32_t(rows.size()), nullptr), int32_t(rows.size()));
        for (const IArchive::FILE_STRUCT& row : rows) {
            std::remove(location.FileName(row).c_str());
            location.MapSet().MapWriter(0)->Clear(row.time - 3600 * S, row.time + 3600 * S);
        }
    }
}

// The clock put back a day while a camera records (a fix of the time): the file being written then
// begins on the later day and goes on with pictures of the day before. The newest picture is its
// last before the step, though its header ends at its start (read to the half second it marks);
// the oldest is the start of the first file begun after the step, where readers reach it.
TEST_F(StatsFixture, TheSpanAcrossAClockPutBackADayComesFromThePicturesOfTheFileWrittenAcrossIt)
{
    open(false);
    constexpr int64_t S = 10000000;
    const int64_t june2 = archiveos::fileTimeFromFields(2027, 6, 2, 12, 0, 0, 0);
    const int64_t june1 = june2 - 86400 * S;
    const std::vector<std::vector<int64_t>> files = {
        {june2, june2 + 15 * S, june2 + 30 * S},
        {june2 + 31 * S, june2 + 40 * S + 3 * S / 10, june1 + 41 * S + 7 * S / 10, june1 + 50 * S},
        {june1 + 51 * S, june1 + 80 * S},
    };
    for (const std::vector<int64_t>& times : files) {
        const IArchive::FILE_STRUCT row{times.front(), 0, 0, 0, 0};
        std::string frames;
        for (int64_t t : times)
            frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " + std::to_string(t) +
                      ", \"payload\": \"aabb\"}";
        const std::string written = sbmedia::pyWrite(
            dir, "{\"channel\": 0, \"begin\": " + std::to_string(row.time) + ", \"segments\": [{\"frames\": [" + frames +
                     "]}]}");
        ASSERT_EQ(std::rename(written.c_str(), location.FileName(row).c_str()), 0);
        add({row});
    }
    stats.Reset();
    EXPECT_EQ(stats.OldestTime(), june1 + 51 * S) << archiveos::dateTimeText(stats.OldestTime());
    EXPECT_EQ(stats.NewestTime(), june2 + 40 * S) << archiveos::dateTimeText(stats.NewestTime());
}
