// A preallocated location whose index lies on a disk that fills: file changes go on, their rows held
// until the index takes them, in a queue of bounded length; past it no file is given and the write
// state says why.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakefulldiskvfs.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "manager/carchindexrepairinplace.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "manager/carchmediamanagerthread.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "media/mediatestutil.h"
#include "media/sblayout.h"
#include "module/libstate.h"
#include "prealloc.h"
#include "repair/cimplarchiverepair.h"
#include "storage/cimplarchivestorage.h"
#include "writer/cimplarchivewriter.h"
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
    bool change(int64_t t, CArchMediaManagerThread* by = nullptr)
    {
        CArchMediaFileRecorder rec(7, &port, 0);
        if (!(by ? by : manager.get())->FileCreate()->GetNextFileForWrite(&rec, 7, t))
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
    // "channel|time" of every media file on disk, and of every row of the index.
    std::set<std::string> filesOnDisk()
    {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(dir.file("p0/data/00001"), entries);
        std::set<std::string> out;
        for (const auto& e : entries) {
            int32_t channel = 0;
            int64_t time = 0;
            if (vsd::ParseFileName(e.name, channel, time))
                out.insert(std::to_string(channel) + "|" + std::to_string(time));
        }
        return out;
    }
    std::set<std::string> indexRows()
    {
        std::vector<IArchive::FILE_STRUCT> rows(64);
        const int32_t n = location.IndexDb().QueryForward(ChannelAll, INT64_MIN, 64, rows.data(), 0);
        std::set<std::string> out;
        for (int32_t i = 0; i < n; ++i)
            out.insert(std::to_string(rows[size_t(i)].channel) + "|" + std::to_string(rows[size_t(i)].time));
        return out;
    }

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

// A ring of six files while the index is full: each change takes a free file and holds its row, and
// once every file waits for the index or is being written no file is given, long before the held
// queue is full: the state and the log say the ring's size is the reason. With room it records on.
TEST_F(IndexFull, ARingWhoseFilesAllWaitForTheIndexSaysItIsTooSmall)
{
    manager = std::make_unique<CArchMediaManagerThread1>(location, 0);
    disk.fill();
    for (int64_t k = 0; k < kFreeFiles; ++k)
        ASSERT_TRUE(change(kStart + k * 1000)) << k;
    EXPECT_FALSE(change(kStart + kFreeFiles * 1000));
    EXPECT_EQ(location.WriteState(), CArchLocation::WriteRingHeld);
    EXPECT_TRUE(logged("MediaFileManager1::GetEmptyFile() failed: the index cannot be written, and every file of the "
                       "ring is held for it or being written: the ring is too small to record on until the index "
                       "can be written."));
    EXPECT_FALSE(logged("MediaFileManager1::GetEmptyFile() failed: the index cannot be written and holds as many "
                        "file changes as it may."));
    EXPECT_EQ(location.HeldFreeFiles(), kFreeFiles) << "the free files taken still have their rows";

    disk.setLimit(-1);
    manager->Periodic();
    manager->FlushNewFiles();
    EXPECT_EQ(location.HeldFreeFiles(), 0);
    EXPECT_TRUE(change(kStart + kFreeFiles * 1000));
}

// The program stopped while the index disk was full and file changes were held, and starts again
// before there is room. The repair cannot make a new index beside the old one: the old one stays
// as it is, check2.vlock asks for the repair and check1.vlock is gone, so that the archive opens.
// File changes go on into the free files (a row whose file an earlier change took is passed by),
// and once there is room the index is repaired in place: it lists exactly the files on disk.
TEST_F(IndexFull, ARestartOnAFullIndexDiskKeepsTheIndexAsItIsAndRepairsItInPlaceOnceThereIsRoom)
{
    auto* before = new CArchMediaManagerThread1(location, 0);
    ASSERT_TRUE(before->CreateThread());
    disk.fill();
    ASSERT_TRUE(change(kStart, before));
    ASSERT_TRUE(change(kStart + 1000, before));
    before->Stop(); // destroys it
    EXPECT_TRUE(logged("MediaFileManager1::The index did not take every file change: it is repaired at the next open."));
    ASSERT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));
    const std::set<std::string> indexBefore = indexRows();
    EXPECT_EQ(indexBefore.size(), size_t(kFreeFiles)) << "the index as it was";
    location.IndexDb().Close();
    location.Close();

    // The next open's repair, while the disk is still full.
    {
        CImplArchiveRepair repair(nullptr, &allocator);
        ASSERT_EQ(repair.Open(dir.file("loc").c_str(), 0, &log), 0);
        EXPECT_EQ(repair.CheckIndex(0), 1);
        EXPECT_NE(repair.RebuildIndex(nullptr), 0);
        EXPECT_TRUE(repair.RebuildWantedRoom());
        repair.Close();
    }
    EXPECT_TRUE(logged("Repair:: The index cannot be rebuilt: its disk has no room. The archive opens with the index "
                       "as it is, and the index is repaired once there is room."));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/index.vdb.rebuild")));
    ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
    ASSERT_EQ(location.IndexDb().Open(0, 0), 1) << "the old index opens";
    EXPECT_EQ(indexRows(), indexBefore);

    // Opened so, recording takes the free files; the index says why it waits.
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    location.SetIndexAwaitsRepair(true);
    manager = std::make_unique<CArchMediaManagerThread1>(location, 0);
    for (int64_t k = 2; k < 5; ++k)
        ASSERT_TRUE(change(kStart + k * 1000)) << k;
    EXPECT_TRUE(logged("Skipping. The index lists a file that is not there: " +
                       location.FileName({0, 1, ChannelFree, 0, 0})));
    EXPECT_EQ(location.IndexState(), CArchLocation::IndexAwaitsRepair);
    manager->Periodic();
    EXPECT_EQ(location.IndexState(), CArchLocation::IndexAwaitsRepair) << "no room yet";
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));

    // Room again: the held changes reach the index and the repair lists the earlier run's files.
    disk.setLimit(-1);
    manager->Periodic();
    EXPECT_EQ(location.IndexState(), CArchLocation::IndexAwaitsRepair) << "tried again every 10 s";
    for (int i = 0; i < 20 && location.IndexAwaitsRepairNow(); ++i) {
        clock.ticks += CArchMediaManagerThread::FlushMs + 1;
        manager->Periodic();
    }
    manager->FlushNewFiles();
    EXPECT_EQ(location.IndexState(), CArchLocation::IndexOk);
    EXPECT_EQ(indexRows(), filesOnDisk());
    EXPECT_EQ(filesOnDisk().size(), size_t(kFreeFiles));
    EXPECT_EQ(log.count("MediaFileManager::The index was repaired in place: 2 files listed, 0 rows of files that are "
                        "gone removed."),
              1);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock")));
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

// The repair in place over a large index: 100,000 media files on disk, half of them listed, and
// 1,000 rows of files that are gone; besides, a file being written whose row waits in the list of
// new files and a reused row the index has not deleted yet, which stay the recorders' own. Each step
// does a part of bounded size; at the end the index lists exactly the files on disk.
TEST_F(IndexFull, TheRepairInPlaceWorksInPartsAndLeavesTheRecordersRowsToThem)
{
    constexpr int64_t Files = 100000;
    const std::string folder = dir.file("p0/data/00001/");
    std::vector<IArchive::FILE_STRUCT> listed;
    for (int64_t i = 0; i < Files; ++i) {
        const IArchive::FILE_STRUCT row{kStart + i * 1000, 1, int32_t(i % 4), 0, 0};
        const int fd = ::open((folder + vsd::FileName(row.channel, row.time)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        if (i % 2 == 0)
            listed.push_back(row);
    }
    std::vector<IArchive::FILE_STRUCT> gone;
    for (int64_t i = 0; i < 1000; ++i)
        gone.push_back({kStart - (i + 1) * 1000, 1, 2, 0, 0});
    ASSERT_EQ(location.IndexDb().AddFiles(listed.data(), int32_t(listed.size()), nullptr), int32_t(listed.size()));
    ASSERT_EQ(location.IndexDb().AddFiles(gone.data(), int32_t(gone.size()), nullptr), int32_t(gone.size()));
    // The recorders' own: a new file whose row waits, and a row taken for reuse, its file renamed.
    CArchMediaManagerList added, held;
    const IArchive::FILE_STRUCT writing{kStart - 5, 1, 9, 0, 0};
    sbtest::writeFile(location.FileName(writing), "");
    added.Put(writing);
    const IArchive::FILE_STRUCT taken{kStart - 7, 1, 9, 0, 0};
    ASSERT_EQ(location.IndexDb().AddFiles(&taken, 1, nullptr), 1);
    held.Put(taken);

    CArchIndexRepairInPlace repair(location, added, &held);
    int steps = 0;
    CArchIndexRepairInPlace::Result r = CArchIndexRepairInPlace::Working;
    while (r == CArchIndexRepairInPlace::Working && steps < 10000) {
        r = repair.Step();
        ++steps;
    }
    ASSERT_EQ(r, CArchIndexRepairInPlace::Done);
    EXPECT_GE(steps, int((Files + 1000) / int64_t(CArchIndexRepairInPlace::PartSize)));
    EXPECT_EQ(repair.Listed(), int32_t(Files / 2));
    EXPECT_EQ(repair.Dropped(), 1000);
    EXPECT_FALSE(location.IndexDb().HasFile(writing)) << "its row comes with the flush";
    EXPECT_TRUE(location.IndexDb().HasFile(taken)) << "its row goes with the held delete";
    // Every row read back: the files on disk and the two of the recorders.
    std::set<std::string> rows;
    std::vector<IArchive::FILE_STRUCT> page(4096);
    std::vector<int64_t> ids(4096);
    for (int64_t after = 0;;) {
        const int32_t n = location.IndexDb().QueryAddedAfter(after, INT64_MIN, 4096, page.data(), ids.data());
        for (int32_t i = 0; i < n; ++i)
            rows.insert(std::to_string(page[size_t(i)].channel) + "|" + std::to_string(page[size_t(i)].time));
        if (n < 4096)
            break;
        after = ids[size_t(n - 1)];
    }
    std::set<std::string> expected;
    for (int64_t i = 0; i < Files; ++i)
        expected.insert(std::to_string(i % 4) + "|" + std::to_string(kStart + i * 1000));
    for (int64_t i = 0; i < kFreeFiles; ++i)
        expected.insert("-1|" + std::to_string(i));
    expected.insert("9|" + std::to_string(taken.time));
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_TRUE(rows == expected);
}

// The same through the storage's open: the index disk full and check2.vlock left by the run before,
// whose last file change never reached the index. The open succeeds, the record object says the
// index waits for its repair, frames go into the free files across file changes, and once there is
// room the index lists the files on disk (the earlier run's too) and the next open owes nothing.
TEST(IndexFullStorage, AnOpenOnAFullIndexDiskRecordsIntoTheFreeFilesAndTheIndexIsRepairedOnceThereIsRoom)
{
    TempDir dir;
    for (const char* f : {"loc", "p0", "p0/data", "p0/data/00001"})
        ASSERT_TRUE(archiveos::createFolder(dir.file(f)));
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    std::vector<std::string> free;
    for (int i = 0; i < 12; ++i) {
        free.push_back(dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, i + 1)));
        sbtest::writeFile(free.back(), "");
        ASSERT_EQ(::truncate(free.back().c_str(), (2 << 20) + (256 << 10)), 0);
    }
    FakeFullDiskVfs disk{dir.file("loc")};
    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    auto* impl = new CImplArchiveStorage(nullptr, &allocator);
    impl->m_base.m_owned = 1;
    impl->AddRef();
    IArchiveStorage* storage = impl;
    const auto open = [&] { return storage->Open(dir.file("loc").c_str(), 0, 1, 0, nullptr, &log, 0); };
    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(storage->Close(), 1);
    // The run before took the first free file for a recording and stopped with its row owed.
    const std::string earlier = dir.file("p0/data/00001/" + vsd::FileName(0, sbmedia::T0));
    ASSERT_EQ(std::rename(free[0].c_str(), earlier.c_str()), 0);
    sbtest::writeFile(dir.file("loc/check2.vlock"), "");

    disk.fill();
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(log.count("IArchiveStorage:: The index waits for room on its disk to be repaired; recording goes on "
                        "meanwhile."),
              1);
    EXPECT_EQ(storage->Record()->GetIndexState(), 2);
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    int accepted = 0;
    for (int i = 0; i < 150; ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(20000));
        f->meta.frameType = i % 5 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        accepted += storage->Channel(1)->Writer()->Write(f) == 1;
        f->Release();
        CImplArchiveWriter* w = impl->WriterOf(1);
        for (int k = 0; k < 3000 && (w->Queue().count() > 0 || w->Staging().StagedCount() > 0); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(accepted, 150);
    EXPECT_EQ(storage->Record()->GetWriteState(), 1) << "recording into the free files";
    std::vector<archiveos::FolderEntry> entries;
    ASSERT_TRUE(archiveos::listFolder(dir.file("p0/data/00001"), entries));
    int recordings = 0;
    for (const auto& e : entries)
        recordings += e.name.rfind("m001.", 0) == 0;
    EXPECT_GE(recordings, 2) << "file changes while the index waits";
    EXPECT_EQ(storage->Record()->GetIndexState(), 2);

    // Room again: within a few of the manager's wakes (each a second) the repair is done.
    disk.setLimit(-1);
    for (int i = 0; i < 300 && storage->Record()->GetIndexState() != 0; ++i) {
        quick.skipped += 1000; // the manager's tries come every 10 s of its clock
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(storage->Record()->GetIndexState(), 0);
    ASSERT_EQ(storage->Close(), 1);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock")));
    const std::string rows = sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                                         " 'SELECT count(*), sum(channel = 0), sum(channel = 1) FROM files'")
                                 .out;
    EXPECT_EQ(rows, "12|1|" + std::to_string(recordings) + "\n") << "the index lists the files on disk";
    const size_t before = log.lines().size();
    ASSERT_EQ(open(), StatusOk);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::none_of(lines.begin() + long(before), lines.end(),
                             [](const std::string& l) { return l.find("Rebuilding") != std::string::npos; }))
        << "the next open owes no rebuild";
    EXPECT_EQ(storage->Record()->GetIndexState(), 0);
    storage->Close();
    storage->Release();
}
