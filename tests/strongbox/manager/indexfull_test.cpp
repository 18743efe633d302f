// A preallocated location whose index lies on a disk that fills: file changes go on, their rows held
// until the index takes them, in a queue of bounded length; past it no file is given and the write
// state says why.
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakefulldiskvfs.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "manager/carchmediamanagerthread.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "media/mediatestutil.h"
#include "module/libstate.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int64_t kStart = 130000000000000000LL;
constexpr int kFreeFiles = 6;

class IndexFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : {"loc", "p0", "p0/data", "p0/data/00001"})
            ASSERT_TRUE(archiveos::createFolder(dir.file(f)));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
        // Free files of 1 MB, as the builder leaves them.
        for (int64_t i = 0; i < kFreeFiles; ++i) {
            IArchive::FILE_STRUCT r{i, 1, ChannelFree, 0, 0};
            const std::string name = location.FileName(r);
            sbtest::writeFile(name, "");
            ASSERT_EQ(::truncate(name.c_str(), 1 << 20), 0);
            ASSERT_EQ(location.IndexDb().AddFiles(&r, 1, nullptr), 1);
        }
    }
    void TearDown() override
    {
        manager.reset();
        location.IndexDb().Close();
        location.Close();
        setVerboseFlag(0);
    }
    // One file change of channel 7 at time t, its first bytes written as the recorder writes them.
    bool change(int64_t t)
    {
        CArchMediaFileRecorder rec(7, &port, 0);
        if (!manager->FileCreate()->GetNextFileForWrite(&rec, 7, t))
            return false;
        rec.Close();
        sbmedia::settle(port, rec);
        return true;
    }
    std::vector<int32_t> indexedChannels()
    {
        std::vector<IArchive::FILE_STRUCT> rows(32);
        const int32_t n = location.IndexDb().QueryForward(ChannelAll, 0, 32, rows.data(), 0);
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i)
            out.push_back(rows[size_t(i)].channel);
        return out;
    }
    bool logged(const std::string& line) { return log.count(line) > 0; }

    TempDir dir;
    FakeFullDiskVfs disk{dir.file("loc")}; // before the index opens
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{1000};
    std::unique_ptr<CArchMediaManagerThread1> manager;
};

} // namespace

TEST_F(IndexFull, FileChangesGoOnWhileTheIndexIsFullAndReachItOnceItHasRoom)
{
    manager = std::make_unique<CArchMediaManagerThread1>(location, 0);
    disk.fill();
    // Four file changes while the index can write nothing: each gets its file.
    for (int64_t k = 0; k < 4; ++k)
        ASSERT_TRUE(change(kStart + k * 1000)) << k;
    EXPECT_GT(disk.refusedWrites(), 0);
    for (int64_t k = 0; k < 4; ++k)
        EXPECT_TRUE(archiveos::exists(location.FileName({kStart + k * 1000, 1, 7, 0, 0}))) << k;
    EXPECT_EQ(manager->UnindexedFiles().Count(), 4);
    EXPECT_EQ(manager->NewFiles().Count(), 4);
    manager->Periodic();
    manager->FlushNewFiles();
    EXPECT_TRUE(logged("MediaFileManager1::The index cannot be written: file changes are held until it can."));
    EXPECT_EQ(indexedChannels(), std::vector<int32_t>(kFreeFiles, ChannelFree)) << "the index as it was";
    EXPECT_EQ(manager->UnindexedFiles().Count(), 4) << "held, not lost";
    EXPECT_EQ(manager->NewFiles().Count(), 4);
    // The files still free are those the index was not asked about: the next change takes one.
    ASSERT_TRUE(change(kStart + 4000));

    // Room again: the held changes reach the index, the reused rows leave it, nothing is owed.
    disk.setLimit(-1);
    manager->Periodic();
    manager->FlushNewFiles();
    EXPECT_EQ(manager->UnindexedFiles().Count(), 0);
    EXPECT_EQ(manager->NewFiles().Count(), 0);
    EXPECT_EQ(indexedChannels(), (std::vector<int32_t>{ChannelFree, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(logged("MediaFileManager1::The index took the held file changes."));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock"))) << "no repair is needed";
}

TEST_F(IndexFull, PastTheHeldLimitNoFileIsGivenAndTheStateSaysWhy)
{
    manager = std::make_unique<CArchMediaManagerThread1>(location, 0);
    disk.fill();
    // A queue held to its limit by an earlier outage (rows no file of this index has).
    for (size_t i = 0; i < CArchMediaManagerList::HeldLimit; ++i)
        manager->UnindexedFiles().Put({kStart - 1000000 - int64_t(i), 1, 3, 0, 0});
    EXPECT_FALSE(change(kStart));
    EXPECT_EQ(location.WriteState(), CArchLocation::WriteIndexFull);
    EXPECT_TRUE(logged("MediaFileManager1::GetEmptyFile() failed: the index cannot be written and holds as many "
                       "file changes as it may."));
    EXPECT_EQ(indexedChannels(), std::vector<int32_t>(kFreeFiles, ChannelFree)) << "no file was taken";

    // With room the queue drains (its rows name nothing the index has) and files are given again.
    disk.setLimit(-1);
    manager->Periodic();
    EXPECT_EQ(manager->UnindexedFiles().Count(), 0);
    EXPECT_TRUE(change(kStart));
}

TEST(MediaManagerListHeld, ARefusedFlushKeepsTheNewestRowsUpToTheLimitInOrder)
{
    CArchMediaManagerList list;
    constexpr int64_t Rows = 100000;
    for (int64_t i = 0; i < Rows; ++i)
        list.Put({i, 1, 2, 0, 0});
    bool refused = true;
    size_t dropped = 0;
    size_t offered = 0;
    // The index takes the first ten rows, then refuses.
    const auto write = [&](const std::vector<IArchive::FILE_STRUCT>& rows) {
        offered = rows.size();
        return int32_t(10);
    };
    EXPECT_EQ(list.FlushKeeping(write, [&] { return refused; }, &dropped), 10);
    EXPECT_EQ(offered, size_t(Rows));
    EXPECT_EQ(dropped, size_t(Rows - 10) - CArchMediaManagerList::HeldLimit);
    std::vector<IArchive::FILE_STRUCT> kept;
    ASSERT_TRUE(list.TakeAll(kept));
    ASSERT_EQ(kept.size(), CArchMediaManagerList::HeldLimit);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].time, Rows - int64_t(CArchMediaManagerList::HeldLimit) + int64_t(i)) << i;

    // Rows put while a refused flush ran come after the rows it gives back; a flush the index
    // takes keeps nothing.
    list.Put({1, 1, 2, 0, 0});
    const auto putDuring = [&](const std::vector<IArchive::FILE_STRUCT>&) {
        list.Put({2, 1, 2, 0, 0});
        return int32_t(0);
    };
    list.FlushKeeping(putDuring, [&] { return refused; });
    kept.clear();
    ASSERT_TRUE(list.TakeAll(kept));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].time, 1);
    EXPECT_EQ(kept[1].time, 2);
    refused = false;
    list.Put({3, 1, 2, 0, 0});
    list.FlushKeeping(write, [&] { return refused; }, &dropped);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(dropped, 0u);
}
