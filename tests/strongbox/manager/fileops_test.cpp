// Media file creation for preallocated and growing locations, the lists of new and removed rows, and
// the file operations on rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "media/carchmediareader.h"
#include "media/carchmediawriter.h"
#include "module/libstate.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int64_t T = 130000000000000000LL;

class FileOpsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
    }
    void TearDown() override
    {
        location.IndexDb().Close();
        location.Close();
        setVerboseFlag(0);
    }
    // A file of 1 MB on disk and its row in the index.
    IArchive::FILE_STRUCT addFile(int64_t time, int32_t channel, int32_t folder = 1, int32_t flags = 0)
    {
        IArchive::FILE_STRUCT r{time, folder, channel, 0, flags};
        std::string name = location.FileName(r);
        sbtest::writeFile(name, "");
        EXPECT_EQ(::truncate(name.c_str(), 1 << 20), 0);
        EXPECT_EQ(location.IndexDb().AddFiles(&r, 1, nullptr), 1);
        return r;
    }
    std::vector<int64_t> times(CArchMediaManagerList& list)
    {
        std::vector<IArchive::FILE_STRUCT> rows;
        list.TakeAll(rows);
        std::vector<int64_t> out;
        for (const auto& r : rows)
            out.push_back(r.time);
        return out;
    }
    bool logged(const std::string& line)
    {
        for (const auto& l : log.lines())
            if (l == line)
                return true;
        return false;
    }
    void settle(CArchMediaFileRecorder& rec)
    {
        rec.Close();
        for (int i = 0; i < 1000 && rec.State() != 0; ++i) {
            uint32_t key;
            int32_t status;
            port.WaitOne(key, status);
        }
    }

    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{1000};
};

} // namespace

TEST(MediaManagerList, PutTakeAllAndWake)
{
    CArchMediaManagerList list;
    int wakes = 0;
    EXPECT_EQ(list.CurrentPath(), -1);
    list.Put({1, 0, 2, 0, 0});
    list.SetWakeEvent([&] { ++wakes; });
    list.Put({2, 0, 2, 0, 0});
    list.Put({3, 0, 2, 0, 0});
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(list.Count(), 3);
    std::vector<IArchive::FILE_STRUCT> rows;
    EXPECT_TRUE(list.TakeAll(rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].time, 1) << "oldest first";
    EXPECT_EQ(rows[2].time, 3);
    EXPECT_FALSE(list.TakeAll(rows));

    // A flush hands every row to its writer once and answers what the writer wrote.
    int calls = 0;
    auto write = [&](const std::vector<IArchive::FILE_STRUCT>& r) { return ++calls, int32_t(r.size()) - 1; };
    size_t count = 9;
    EXPECT_EQ(list.Flush(write, &count), 0);
    EXPECT_EQ(calls, 0) << "nothing to write";
    EXPECT_EQ(count, 0u);
    list.Put({4, 0, 2, 0, 0});
    list.Put({5, 0, 2, 0, 0});
    EXPECT_EQ(list.Flush(write, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list.Count(), 0);
    list.SetCurrentPath(4);
    EXPECT_EQ(list.CurrentPath(), 4);
}

TEST_F(FileOpsFixture, PreallocatedRecyclesFreeFilesThenTheOldestRecording)
{
    for (int64_t s : {0, 1, 2})
        addFile(s, ChannelFree);
    addFile(T - 100, 5, 1, 1); // protected: never recycled
    addFile(T, 5);
    addFile(T + 100, 6);
    CArchMediaManagerList removed, added, unindexed;
    CArchMediaManagerFileCreate1 create(location, removed, added, unindexed);
    const int64_t times[] = {T + 1000, T + 2000, T + 3000, T + 4000};
    for (int64_t t : times) {
        CArchMediaFileRecorder rec(7, &port, 0);
        ASSERT_TRUE(create.GetNextFileForWrite(&rec, 7, t)) << t;
        EXPECT_TRUE(archiveos::exists(location.FileName({t, 1, 7, 0, 0})));
        settle(rec);
    }
    EXPECT_EQ(this->times(removed), (std::vector<int64_t>{0, 1, 2, T})) << "free files in order, then the oldest "
                                                                            "unprotected recording";
    EXPECT_EQ(this->times(added), (std::vector<int64_t>(std::begin(times), std::end(times))));
    EXPECT_FALSE(archiveos::exists(location.FileName({0, 1, -1, 0, 0})));
    EXPECT_FALSE(archiveos::exists(location.FileName({T, 1, 5, 0, 0})));
    EXPECT_TRUE(archiveos::exists(location.FileName({T - 100, 1, 5, 0, 1})));
    EXPECT_EQ(location.IndexDb().CountFiles(), 2) << "the protected and the newest recording";
    EXPECT_EQ(archiveos::fileSize(location.FileName({T + 1000, 1, 7, 0, 0})), 1 << 20) << "the file keeps its size";
}

TEST_F(FileOpsFixture, ARecycledFileShowsNoOldRecordingBeforeItsNewHeaderLands)
{
    // The oldest recording, a whole file of channel 5. Recycled for channel 7, it is renamed before
    // the recorder's first writes land: a crash then must not leave channel 5's frames readable
    // under channel 7's newest name (the recorder here never opens, as if killed at that moment).
    const IArchive::FILE_STRUCT old = addFile(T, 5);
    {
        CArchMediaFileRecorder rec(5, &port, 0);
        std::string error;
        ASSERT_TRUE(rec.Open(T, location.FileName(old), true, error)) << error;
        for (int i = 0; i < 20; ++i) {
            auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(500));
            f->meta.frameType = i % 10 ? 2 : 1;
            f->meta.time = T + (i + 1) * 400000LL;
            ASSERT_TRUE(rec.WriteMediaFrame(f));
            f->Release();
        }
        settle(rec);
    }
    auto frames = [](const std::string& path, int32_t channel) {
        CArchMediaReader r(channel);
        int n = 0;
        if (r.Open(path) && r.Seek(0, 1)) {
            int64_t time = 0;
            std::vector<uint8_t> payload;
            int32_t length = 0, kind = 0;
            while (r.ReadNext(time, payload, length, kind, nullptr, nullptr, false, nullptr))
                ++n;
        }
        return n;
    };
    ASSERT_EQ(frames(location.FileName(old), 5), 20);
    CArchMediaManagerList removed, added, unindexed;
    CArchMediaManagerFileCreate1 create(location, removed, added, unindexed);
    EXPECT_FALSE(create.GetNextFileForWrite(nullptr, 7, T + 100000000LL));
    const std::string renamed = location.FileName({T + 100000000LL, 1, 7, 0, 0});
    ASSERT_TRUE(archiveos::exists(renamed));
    EXPECT_EQ(frames(renamed, 7), 0) << "the old recording is no longer readable";
    EXPECT_EQ(archiveos::fileSize(renamed), 1 << 20) << "the file keeps its size";
}

TEST_F(FileOpsFixture, RecyclingAndCleanupPassByFilesOpenForWriting)
{
    // A deleted or renamed file goes on taking its writer's bytes on Linux: they would be lost.
    addFile(0, ChannelFree);
    addFile(T - 100, 5, 1, 1); // protected
    const IArchive::FILE_STRUCT open = addFile(T, 5);
    addFile(T + 100, 6);
    CArchMediaFileRecorder writing(5, &port, 0);
    writing.SetWritingFiles(&location.WritingFiles());
    std::string error;
    ASSERT_TRUE(writing.Open(T, location.FileName(open), true, error)) << error;
    ASSERT_TRUE(location.WritingFiles().Contains(location.FileName(open)));

    CArchMediaFileOps ops(location);
    std::vector<int64_t> taken;
    for (const auto& r : ops.TakeOldestDeletable(16))
        taken.push_back(r.time);
    EXPECT_EQ(taken, (std::vector<int64_t>{0, T + 100})) << "neither the protected nor the open file";
    EXPECT_TRUE(ops.TakeOldestDeletable(16).empty()) << "taken once";
    addFile(T + 200, 6);

    CArchMediaManagerList removed, added, unindexed;
    CArchMediaManagerFileCreate1 create(location, removed, added, unindexed);
    {
        CArchMediaFileRecorder rec(7, &port, 0);
        ASSERT_TRUE(create.GetNextFileForWrite(&rec, 7, T + 1000));
        settle(rec);
    }
    EXPECT_EQ(this->times(removed), (std::vector<int64_t>{T + 200})) << "the open file is not recycled";
    EXPECT_TRUE(archiveos::exists(location.FileName(open)));

    // Closed (its last write completed), it is an ordinary oldest file again.
    settle(writing);
    EXPECT_FALSE(location.WritingFiles().Contains(location.FileName(open)));
    taken.clear();
    for (const auto& r : ops.TakeOldestDeletable(16))
        taken.push_back(r.time);
    EXPECT_EQ(taken, (std::vector<int64_t>{T}));
}

TEST_F(FileOpsFixture, PreallocatedFailures)
{
    CArchMediaManagerList removed, added, unindexed;
    CArchMediaManagerFileCreate1 create(location, removed, added, unindexed);
    CArchMediaFileRecorder rec(7, &port, 0);
    EXPECT_FALSE(create.GetNextFileForWrite(&rec, 7, T));
    EXPECT_TRUE(logged("MediaFileManager1::GetEmptyFile() failed."));

    // A row whose file is missing is passed by: the row stays out, the repair is asked for, and with
    // no other file none is given.
    IArchive::FILE_STRUCT ghost{3, 1, ChannelFree, 0, 0};
    ASSERT_EQ(location.IndexDb().AddFiles(&ghost, 1, nullptr), 1);
    EXPECT_FALSE(create.GetNextFileForWrite(&rec, 7, T));
    EXPECT_TRUE(logged("Skipping. The index lists a file that is not there: " + location.FileName(ghost)));
    EXPECT_EQ(log.count("MediaFileManager1::GetEmptyFile() failed."), 2);
    EXPECT_FALSE(archiveos::exists(location.FileName({T, 1, 7, 0, 0})));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));
    EXPECT_EQ(added.Count(), 0);
    EXPECT_EQ(location.IndexDb().CountFiles(), 0);
    EXPECT_NE(verboseFlag(), 0) << "a failure switches the timing lines on";
    EXPECT_EQ(log.lines().back().rfind("\tGetNextFileForWrite() ", 0), 0u) << "timed whatever the outcome";

    // The recycled name exists already (a clock set back): the start moves on by one unit.
    addFile(4, ChannelFree);
    sbtest::writeFile(location.FileName({T, 1, 7, 0, 0}), "older recording");
    ASSERT_TRUE(create.GetNextFileForWrite(&rec, 7, T));
    settle(rec);
    EXPECT_EQ(sbtest::readFile(location.FileName({T, 1, 7, 0, 0})), "older recording");
    EXPECT_TRUE(archiveos::exists(location.FileName({T + 1, 1, 7, 0, 0})));
}

TEST_F(FileOpsFixture, GrowingCreatesOnTheCurrentPath)
{
    CArchMediaManagerList added;
    CArchMediaManagerFileCreate2 create(location, added);
    CArchMediaFileRecorder rec(3, &port, 0);
    EXPECT_FALSE(create.GetNextFileForWrite(&rec, 3, T));
    EXPECT_TRUE(logged("CArchMediaManagerFileCreate2::GetCurrPath() failed."));
    EXPECT_EQ(added.Count(), 0) << "the list is not touched";

    added.SetCurrentPath(0);
    ASSERT_TRUE(create.GetNextFileForWrite(&rec, 3, T));
    settle(rec);
    const std::string first = dir.file("p0/m003." + std::to_string(T) + ".vsd");
    EXPECT_TRUE(archiveos::exists(first)) << "folder 0: directly in the data path";
    std::string before = sbtest::readFile(first);
    ASSERT_TRUE(create.GetNextFileForWrite(&rec, 3, T)) << "the same start again";
    settle(rec);
    EXPECT_EQ(sbtest::readFile(first), before) << "an existing recording is never truncated";
    EXPECT_TRUE(archiveos::exists(dir.file("p0/m003." + std::to_string(T + 1) + ".vsd")));
    EXPECT_EQ(times(added), (std::vector<int64_t>{T, T + 1}));

    added.SetCurrentPath(5);
    EXPECT_FALSE(create.GetNextFileForWrite(&rec, 3, T + 9)) << "no such path";
    EXPECT_TRUE(logged("CArchMediaManagerFileCreate2::SetFile() failed."));
    EXPECT_EQ(added.Count(), 0) << "a failed open queues no row";
}

TEST_F(FileOpsFixture, MakeFreeDeleteAndRetention)
{
    CArchMediaFileOps ops(location);
    addFile(41, ChannelFree);
    std::vector<IArchive::FILE_STRUCT> rows = {addFile(T, 2), addFile(T + 5, 3)};
    ASSERT_TRUE(ops.DeleteFiles(rows));
    EXPECT_EQ(ops.MakeFree(rows), 2);
    EXPECT_EQ(rows[0].time, 42);
    EXPECT_EQ(rows[1].time, 43);
    EXPECT_EQ(rows[1].channel, ChannelFree);
    EXPECT_TRUE(archiveos::exists(location.FileName({42, 1, -1, 0, 0})));
    EXPECT_TRUE(archiveos::exists(location.FileName({43, 1, -1, 0, 0})));
    EXPECT_FALSE(archiveos::exists(location.FileName({T, 1, 2, 0, 0})));
    EXPECT_EQ(location.IndexDb().CountFreeFiles(), 3);

    // Rows the index does not hold are listed.
    IArchive::FILE_STRUCT absent{T + 7, 1, 9, 0, 0};
    EXPECT_TRUE(ops.DeleteFiles({absent}));
    EXPECT_TRUE(logged("Can't remove files from index :"));
    EXPECT_TRUE(logged("Removed only :"));
    EXPECT_TRUE(ops.DelFromDisk({absent})) << "a missing file counts as deleted";
    ASSERT_TRUE(archiveos::createFolder(location.FileName(absent)));
    EXPECT_FALSE(ops.DelFromDisk({absent}));
    EXPECT_TRUE(logged("Can't delete file : " + location.FileName(absent)));

    // Retention: older than two days becomes free, protected rows stay.
    sbtest::FakeClock clock;
    clock.utc = T + 10 * 864000000000LL;
    sbtest::ScopedClock installed(&clock);
    IArchive::FILE_STRUCT old1 = addFile(T + 1 * 864000000000LL, 4);
    IArchive::FILE_STRUCT kept = addFile(T + 2 * 864000000000LL, 4, 1, 1);
    IArchive::FILE_STRUCT recent = addFile(T + 9 * 864000000000LL, 4);
    // The recorder marked each file's first minute in the day map.
    IArchiveMapWriter* map = location.MapSet().MapWriter(4);
    ASSERT_NE(map, nullptr);
    const std::vector<uint8_t> minute(120, 1);
    for (const IArchive::FILE_STRUCT& r : {old1, kept, recent})
        ASSERT_EQ(map->Write(r.time, minute.data(), int32_t(minute.size())), 1);
    const auto marked = [&](int64_t time) {
        CImplArchiveMapReader reader(nullptr, 4, dir.file("loc"));
        uint8_t fine[1] = {};
        reader.ReadFine(time, fine, 1);
        return fine[0] != 0;
    };
    EXPECT_FALSE(ops.RetentionPass(0, false));
    EXPECT_TRUE(ops.RetentionPass(2, false));
    EXPECT_FALSE(marked(old1.time + 300000000LL)) << "the expired recording left the day map";
    EXPECT_TRUE(marked(kept.time + 300000000LL));
    EXPECT_TRUE(marked(recent.time + 300000000LL));
    IArchive::FILE_STRUCT probe[8];
    int32_t n = location.IndexDb().QueryForward(4, 0, 8, probe, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(probe[0].time, kept.time);
    EXPECT_EQ(probe[1].time, recent.time);
    EXPECT_EQ(location.IndexDb().CountFreeFiles(), 4);
    EXPECT_FALSE(archiveos::exists(location.FileName(old1)));
    EXPECT_TRUE(archiveos::exists(location.FileName({44, 1, -1, 0, 0})));
}

TEST_F(FileOpsFixture, MakeFreeKeepsNoRowOfAFileItCouldNotRename)
{
    // The middle row's file is missing: its rename fails; it gets no free row and the repair is
    // asked for, while the rows around it are freed.
    CArchMediaFileOps ops(location);
    addFile(41, ChannelFree);
    std::vector<IArchive::FILE_STRUCT> rows = {addFile(T, 2), addFile(T + 5, 3), addFile(T + 9, 4)};
    ASSERT_TRUE(ops.DeleteFiles(rows));
    ASSERT_EQ(::unlink(location.FileName(rows[1]).c_str()), 0);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock")));
    EXPECT_EQ(ops.MakeFree(rows), 2);
    EXPECT_TRUE(logged("Can't rename file : " + location.FileName({T + 5, 1, 3, 0, 0}) + " -> " +
                       location.FileName({43, 1, -1, 0, 0})));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock"))) << "the repair is asked for";
    ASSERT_EQ(rows.size(), 2u) << "the rows written";
    EXPECT_EQ(rows[0].time, 42);
    EXPECT_EQ(rows[1].time, 44);
    IArchive::FILE_STRUCT free[8];
    const int32_t n = location.IndexDb().QueryForward(ChannelFree, 0, 8, free, 0);
    ASSERT_EQ(n, 3) << "41, 42 and 44: no row names the missing 43";
    for (int32_t i = 0; i < n; ++i)
        EXPECT_TRUE(archiveos::exists(location.FileName(free[i]))) << free[i].time;
}

TEST_F(FileOpsFixture, AGrowingFileThatGotNoByteGoesWithItsRow)
{
    CArchMediaManagerList added;
    CArchMediaManagerFileCreate2 create(location, added);
    added.SetCurrentPath(0);
    CArchMediaFileRecorder rec(3, &port, 0);
    const std::string first = dir.file("p0/m003." + std::to_string(T) + ".vsd");
    const std::string second = dir.file("p0/m003." + std::to_string(T + 100) + ".vsd");
    struct Case {
        const char* what;
        bool flushed; // the manager wrote the row to the index before the failure came
    } cases[] = {{"row still waiting in the list", false}, {"row already in the index", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(create.GetNextFileForWrite(&rec, 3, T));
        if (c.flushed)
            added.Flush([&](const std::vector<IArchive::FILE_STRUCT>& rows) {
                return location.IndexDb().AddFiles(rows.data(), int32_t(rows.size()), nullptr);
            });
        create.DropUnwritten(3, dir.file("p0/other.vsd")); // not the channel's file: nothing happens
        create.DropUnwritten(4, first);
        EXPECT_TRUE(archiveos::exists(first));
        create.DropUnwritten(3, first);
        EXPECT_FALSE(archiveos::exists(first));
        EXPECT_EQ(added.Count(), 0);
        EXPECT_EQ(location.IndexDb().CountFiles(), 0);
        rec.Reset();
    }
    // A later file of the channel is not touched by a drop of the earlier one.
    ASSERT_TRUE(create.GetNextFileForWrite(&rec, 3, T + 100));
    create.DropUnwritten(3, first);
    EXPECT_TRUE(archiveos::exists(second));
    EXPECT_EQ(added.Count(), 1);
    settle(rec);
}

TEST_F(FileOpsFixture, MapRangesOfRecycledFiles)
{
    CArchMediaFileOps ops(location);
    const int64_t day = 864000000000LL, t0 = T - T % day + 3600LL * 10000000;
    IArchive::FILE_STRUCT a = addFile(t0, 2), b = addFile(t0 + 600000000LL, 2);
    IArchiveMapWriter* w = location.MapSet().MapWriter(2);
    ASSERT_NE(w, nullptr);
    std::vector<uint8_t> on(400, 1);
    ASSERT_EQ(w->Write(t0, on.data(), int32_t(on.size())), 1);
    CImplArchiveMapReader reader(nullptr, 2, dir.file("loc"));
    uint8_t fine[4] = {};

    EXPECT_TRUE(ops.DelFromMapFast({b}));
    reader.ReadFine(b.time, fine, 1);
    EXPECT_EQ(fine[0], 1) << "the newest file of a channel clears nothing";
    EXPECT_TRUE(ops.DelFromMapFast({a}));
    reader.ReadFine(a.time, fine, 2);
    EXPECT_EQ(fine[0], 0) << "cleared up to the next file";
    reader.ReadFine(b.time + 5000000, fine, 1);
    EXPECT_EQ(fine[0], 1);
    IArchive::FILE_STRUCT freeRow{1, 1, ChannelFree, 0, 0};
    EXPECT_TRUE(ops.DelFromMapFast({freeRow}));
}
