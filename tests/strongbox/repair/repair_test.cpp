// The repair object: opening (and every refusal), the index check and its reasons, the index
// rebuild from the files on disk (batches, numbered folders, cancel, re-entry), the day-map
// rebuild (everything or one day, byte-equal to the maps made while recording) and the moves of
// preallocated files into numbered folders and back.
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "filetime.h"
#include "maps/carchdaymap.h"
#include "media/mediatestutil.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "repair/cimplarchiverepair.h"
#include "testutil.h"

using namespace strongbox;
using sbmedia::T0;
using sbtest::TempDir;

namespace {

// A progress callback that calls back into the repair object on its first report.
class ReenteringProgress final : public IProgressCallback {
public:
    explicit ReenteringProgress(IArchiveRepair* r) : repair(r) {}
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Progress(int32_t, int64_t, int64_t, int64_t) noexcept override
    {
        if (inner == 1)
            inner = repair->RebuildIndex(nullptr);
        return 1;
    }
    IArchiveRepair* repair;
    int32_t inner = 1;
};

std::string vsdName(int32_t channel, int64_t time) { return vsd::FileName(channel, time); }

class RepairFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(loc()));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
        sbtest::writeFile(dir.file("loc/archive.vini"),
                          "\"" + dir.file("p0") + "\",10,0\r\n\"" + dir.file("p1") + "\",10,0\r\n");
        repair = new CImplArchiveRepair(nullptr, &allocator);
    }
    void TearDown() override { delete repair; }
    std::string loc() { return dir.file("loc"); }
    int32_t open() { return repair->Open(loc().c_str(), 0, &log); }
    void touch(const std::string& path) { sbtest::writeFile(path, "x"); }
    bool logged(const std::string& text) { return log.count("Repair:: " + text) > 0; }
    // Rows of the index, ordered, as sqlite3 prints them.
    std::string dump()
    {
        return sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                           " 'SELECT time,channel,path,file,flags FROM files ORDER BY time,channel,path,file'")
            .out;
    }
    void backdateIndex()
    {
        // The index was written long ago: now anything on the paths is newer by more than 10 s.
        struct utimbuf old {1000000000, 1000000000};
        ::utime(dir.file("loc/index.vdb").c_str(), &old);
    }

    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CImplArchiveRepair* repair = nullptr;
};

} // namespace

TEST_F(RepairFixture, OpenRefusals)
{
    CImplArchiveRepair other(nullptr, &allocator);
    std::string none = dir.file("none");
    EXPECT_EQ(other.Open(none.c_str(), 0, &log), StatusNotFound);
    EXPECT_TRUE(logged("Archive file not exists on the selected path.")) << "said on the given log";
    EXPECT_EQ(other.IsOpen(), 0);

    ASSERT_TRUE(archiveos::createFolder(dir.file("empty")));
    sbtest::writeFile(dir.file("empty/archive.vini"), "");
    EXPECT_EQ(other.Open(dir.file("empty").c_str(), 0, &log), StatusEmpty);
    EXPECT_TRUE(logged("Archive is empty"));

    // Another opener holds path 1: no path stays locked by us.
    archiveos::Handle held;
    ASSERT_TRUE(archiveos::openWithOptions(held, dir.file("p1/path.vlock"), archiveos::AccessReadWrite, archiveos::Disposition::OpenAlways,
                                           archiveos::Lock::Exclusive));
    EXPECT_EQ(open(), StatusInUse);
    EXPECT_TRUE(logged("Archive is in use. Only one process can open archive for write."));
    archiveos::Handle probe;
    EXPECT_TRUE(archiveos::openWithOptions(probe, dir.file("p0/path.vlock"), archiveos::AccessReadWrite, archiveos::Disposition::OpenAlways,
                                           archiveos::Lock::Exclusive))
        << "path 0 was released again";
    archiveos::closeHandle(probe);
    archiveos::closeHandle(held);

    ASSERT_EQ(open(), StatusOk);
    EXPECT_TRUE(logged("Opening archive: " + loc()));
    EXPECT_TRUE(logged("Checking archive database."));
    EXPECT_EQ(repair->Open(loc().c_str(), 0, &log), StatusAlreadyOpen);
    EXPECT_TRUE(logged("Archive already open."));
    EXPECT_EQ(repair->OpenData(loc().c_str(), dir.file("p0").c_str(), &log), StatusAlreadyOpen);
    EXPECT_EQ(repair->IsOpen(), 1) << "still open";
    EXPECT_EQ(other.Open(loc().c_str(), 0, &log), StatusInUse) << "this object holds the paths";
    EXPECT_EQ(repair->Close(), 1);
    EXPECT_EQ(repair->Close(), 0);
    EXPECT_EQ(other.Open(loc().c_str(), 0, &log), StatusOk) << "released at close";

    // Long operations of a closed object; with no open log their messages go nowhere.
    int before = int(log.lines().size());
    EXPECT_EQ(repair->RebuildIndex(nullptr), StatusNotOpen);
    EXPECT_EQ(repair->RebuildMaps(0, 0, nullptr), StatusNotOpen);
    EXPECT_EQ(repair->MoveFilesOutOfFolders(nullptr), StatusNotOpen);
    EXPECT_EQ(int(log.lines().size()), before);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock"))) << "no marker while closed";
}

TEST_F(RepairFixture, CheckIndexReasons)
{
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(repair->CheckIndex(0), 1);
    EXPECT_TRUE(logged("Can't open index.vdb."));
    ASSERT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    EXPECT_EQ(repair->CheckIndex(0), 0);
    EXPECT_TRUE(logged("Archive database ok."));

    touch(dir.file("loc/check1.vlock"));
    EXPECT_EQ(repair->CheckIndex(0), 1);
    EXPECT_TRUE(logged("'check1.vlock' found. Archive was not closed properly."));
    EXPECT_EQ(repair->CheckIndex(1), 0) << "read-only ignores the markers";
    archiveos::deleteFile(dir.file("loc/check1.vlock"));
    touch(dir.file("loc/check2.vlock"));
    EXPECT_EQ(repair->CheckIndex(0), 1);
    EXPECT_TRUE(logged("'check2.vlock' found. Rebuilding index is forced by errors."));
    archiveos::deleteFile(dir.file("loc/check2.vlock"));

    // A media file added to a path folder well after the index was written.
    touch(dir.file("p0/" + vsdName(2, T0)));
    backdateIndex();
    EXPECT_EQ(repair->CheckIndex(0), 1);
    EXPECT_TRUE(logged("Change detected. Modification time of an index file is earlier than a modyfication time "
                       "of archive paths."));
    EXPECT_EQ(repair->CheckIndex(1), 0);

    // A path whose identity changed.
    ASSERT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    EXPECT_EQ(repair->CheckIndex(0), 0);
    archiveos::deleteFile(dir.file("p1/path.vid"));
    repair->Close();
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(repair->CheckIndex(0), 1);
    EXPECT_TRUE(logged("Change detected. Paths in 'index.vdb' doesn't match 'path.vid's."));
}

TEST_F(RepairFixture, RebuildIndexFromFoldersInBatches)
{
    touch(dir.file("p0/m002.130000000000000000.vsd"));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/1")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/000001")));
    touch(dir.file("p0/data/00001/m002.130000000100000000.vsd"));
    touch(dir.file("p0/data/1/m002.130000000200000000.vsd"));
    touch(dir.file("p0/data/000001/m002.130000000300000000.vsd"));
    touch(dir.file("p0/notes.txt"));
    for (int i = 0; i < 2500; ++i)
        touch(dir.file("p1/" + vsdName(i % 3 == 0 ? ChannelFree : 7, (i % 3 == 0 ? 0 : T0) + i)));
    touch(dir.file("loc/check1.vlock"));
    touch(dir.file("loc/check2.vlock"));

    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    EXPECT_TRUE(logged("Rebuilding archive index ..."));
    EXPECT_TRUE(logged("Adding path: " + dir.file("p0")));
    EXPECT_TRUE(logged("Adding path: " + dir.file("p0/data/00001")));
    EXPECT_FALSE(logged("Adding path: " + dir.file("p0/data/1"))) << "not a folder of the archive";
    EXPECT_TRUE(logged("Skipping. Can't convert file name to file struct: " + dir.file("p0/notes.txt")));
    EXPECT_FALSE(logged("Skipping. Can't convert file name to file struct: " + dir.file("p0/path.vlock")))
        << "the archive's own lock file is no foreign file";
    EXPECT_TRUE(logged("Rebuilding index finished successfully."));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock")));

    std::string rows = sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                                   " 'SELECT time,file,channel,path FROM files WHERE path=0 ORDER BY time'")
                           .out;
    EXPECT_EQ(rows, "130000000000000000|0|2|0\n130000000100000000|1|2|0\n");
    EXPECT_EQ(sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                          " 'SELECT count(*), sum(channel=-1) FROM files WHERE path=1'")
                  .out,
              "2500|834\n");
    EXPECT_EQ(repair->CheckIndex(0), 0) << "the rebuilt index passes the check";
}

TEST_F(RepairFixture, RebuildIndexTakesRegularFilesOnly)
{
    // Named as a free file and as recordings, in the path and in a numbered folder: a link to a
    // file outside the archive, a link to a folder, a FIFO. None is listed; each is named once.
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
    sbtest::writeFile(dir.file("outside.bin"), "precious");
    const std::string kept = dir.file("p0/" + vsdName(2, T0));
    touch(kept);
    const std::vector<std::string> others = {
        dir.file("p0/" + vsdName(ChannelFree, 5)),
        dir.file("p0/data/00001/" + vsdName(ChannelFree, 6)),
        dir.file("p0/" + vsdName(3, T0 + 1)),
        dir.file("p0/data/00001/" + vsdName(4, T0 + 2)),
    };
    ASSERT_EQ(::symlink(dir.file("outside.bin").c_str(), others[0].c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("outside.bin").c_str(), others[1].c_str()), 0);
    ASSERT_EQ(::mkfifo(others[2].c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir.file("p1").c_str(), others[3].c_str()), 0);

    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    for (const std::string& other : others)
        EXPECT_EQ(log.count("Repair:: Skipping. Not a regular file: " + other), 1) << other;
    EXPECT_EQ(sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                          " 'SELECT time,file,channel,path FROM files ORDER BY time'")
                  .out,
              std::to_string(T0) + "|0|2|0\n");
    EXPECT_EQ(sbtest::readFile(dir.file("outside.bin")), "precious");
}

TEST_F(RepairFixture, FailuresWhereTheWorkGoesOnOrStops)
{
    // Folders where the markers go (running as root, only a wrong kind of entry makes these fail):
    // the rebuilds go on and say what they could not do.
    const int64_t day = archiveos::fileTimeFromFields(2015, 3, 2, 0, 0, 0, 0);
    const std::string recording = dir.file("p0/" + vsdName(2, day + 36000000000LL));
    touch(recording);
    for (const char* marker : {"loc/check1.vlock", "loc/check2.vlock"}) {
        ASSERT_TRUE(archiveos::createFolder(dir.file(marker)));
        touch(dir.file(std::string(marker) + "/held"));
    }
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    for (const char* text : {"Can't create check.vlock.", "Can't delete check1.vlock.", "Can't delete check2.vlock.",
                             "Rebuilding index finished successfully."})
        EXPECT_TRUE(logged(text)) << text;
    // The index lists a file that is gone by the time the maps are made: that record has no map.
    ASSERT_EQ(::unlink(recording.c_str()), 0);
    EXPECT_EQ(repair->RebuildMaps(0, 0, nullptr), StatusOk);
    for (const std::string& text : {"Unknown error. Can't add file to map :" + recording, std::string("Can't delete check.vlock."),
                                    std::string("Rebuilding map finished successfully.")})
        EXPECT_TRUE(logged(text)) << text;
    repair->Close();

    // An index that cannot be made again stops the rebuild; its marker stays.
    ASSERT_TRUE(archiveos::deleteFolderTree(dir.file("loc/check1.vlock")));
    ASSERT_TRUE(archiveos::deleteFolderTree(dir.file("loc/check2.vlock")));
    ASSERT_EQ(::unlink(dir.file("loc/index.vdb").c_str()), 0);
    ASSERT_TRUE(archiveos::createFolder(dir.file("loc/index.vdb")));
    touch(dir.file("loc/index.vdb/held"));
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(repair->RebuildIndex(nullptr), StatusIndexNotUpdated);
    EXPECT_TRUE(logged("Can't create index.vdb on path: " + dir.file("loc/index.vdb")));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));
}

TEST_F(RepairFixture, RebuildIndexEqualsTheRecordedOne)
{
    // An index as recording leaves it (rows added as files were made), then rebuilt from the disk.
    CArchLocation& location = repair->Location();
    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(location.IndexDb().Recreate(0), 1);
    std::vector<IArchive::FILE_STRUCT> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({T0 + i * 600000000LL, 0, i % 4, i % 2, 0});
    rows.push_back({3, 0, ChannelFree, 0, 0});
    for (const auto& r : rows)
        touch(location.FileName(r));
    ASSERT_EQ(location.IndexDb().AddFiles(rows.data(), int32_t(rows.size()), nullptr), int32_t(rows.size()));
    location.IndexDb().Close();
    std::string recorded = dump();
    ASSERT_FALSE(recorded.empty());
    ASSERT_EQ(repair->RebuildIndex(nullptr), StatusOk);
    EXPECT_EQ(dump(), recorded);
}

TEST_F(RepairFixture, CancelAndReentry)
{
    for (int i = 0; i < 150; ++i)
        touch(dir.file("p0/" + vsdName(1, T0 + i)));
    ASSERT_EQ(open(), StatusOk);
    FakeSbProgress cancel(1);
    EXPECT_EQ(repair->RebuildIndex(&cancel), StatusCancelled);
    ASSERT_EQ(cancel.reports().size(), 1u);
    EXPECT_EQ(cancel.reports()[0].current, 100) << "the first report comes after 100 entries";
    EXPECT_TRUE(logged("Cancelled by user."));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock"))) << "an unfinished rebuild leaves the marker";
    EXPECT_EQ(repair->CheckIndex(0), 1);

    ReenteringProgress reenter(repair);
    EXPECT_EQ(repair->RebuildIndex(&reenter), StatusOk) << "the busy mark was cleared";
    EXPECT_EQ(reenter.inner, StatusAlreadyOpen);
    EXPECT_TRUE(logged("Recursive calls not allowed."));
}

TEST_F(RepairFixture, RebuildMapsWholeOrOneDay)
{
    // Two recorded files on 2015-03-02 and one on the day after, with maps as the recorder wrote them.
    CArchLocation& location = repair->Location();
    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(location.IndexDb().Recreate(0), 1);
    const int64_t day = archiveos::fileTimeFromFields(2015, 3, 2, 0, 0, 0, 0);
    const int64_t next = day + 864000000000LL;
    FakeSbFrameAllocator frames;
    CArchIoPort port(10);
    std::vector<IArchive::FILE_STRUCT> rows = {
        {day + 36000000000LL, 0, 1, 0, 0}, {day + 72000000000LL, 0, 2, 1, 0}, {next + 36000000000LL, 0, 1, 0, 0}};
    for (const auto& row : rows) {
        CArchMediaFileRecorder rec(row.channel, &port, 0);
        std::string error;
        ASSERT_TRUE(rec.Open(row.time, location.FileName(row), false, error)) << error;
        for (int i = 0; i < 50; ++i) {
            sbmedia::Frame f(frames, i % 10 == 0 ? 1 : 2, row.time + i * 4000000LL, sbmedia::bytes(200, uint8_t(i)));
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        }
        rec.Close();
        sbmedia::settle(port, rec);
        ASSERT_TRUE(location.AddToMaps(row));
    }
    ASSERT_EQ(location.IndexDb().AddFiles(rows.data(), 3, nullptr), 3);
    location.IndexDb().Close();
    repair->Close(); // drops the map writers' open files
    auto file = [&](int64_t d, int32_t c) { return CArchDayMapFile::DayFile(loc(), d, c); };
    const std::string a = sbtest::readFile(file(day, 1)), b = sbtest::readFile(file(day, 2)),
                      c = sbtest::readFile(file(next, 1));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(c.empty());

    ASSERT_EQ(open(), StatusOk);
    ASSERT_EQ(repair->RebuildMaps(0, 0, nullptr), StatusOk);
    EXPECT_TRUE(logged("Rebuilding archive map ..."));
    EXPECT_TRUE(logged("Rebuilding map finished successfully."));
    repair->Close();
    EXPECT_EQ(sbtest::readFile(file(day, 1)), a) << "byte-equal";
    EXPECT_EQ(sbtest::readFile(file(day, 2)), b);
    EXPECT_EQ(sbtest::readFile(file(next, 1)), c);

    // One day: the next day's map is left alone (a stray byte there survives).
    std::string marked = c;
    marked[marked.size() - 1] = char(0x05);
    sbtest::writeFile(file(next, 1), marked);
    touch(CArchDayMapFile::DayFolder(loc(), day) + "/stray");
    ASSERT_EQ(open(), StatusOk);
    FakeSbProgress progress;
    ASSERT_EQ(repair->RebuildMaps(day + 1000, day + 2000, &progress), StatusOk);
    repair->Close();
    EXPECT_FALSE(archiveos::exists(CArchDayMapFile::DayFolder(loc(), day) + "/stray")) << "the day was deleted";
    EXPECT_EQ(sbtest::readFile(file(day, 1)), a);
    EXPECT_EQ(sbtest::readFile(file(day, 2)), b);
    EXPECT_EQ(sbtest::readFile(file(next, 1)), marked) << "only the asked day";
    // One tick per day deleted and one per record read (from the day on: three records).
    EXPECT_EQ(progress.reports().size(), 4u);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
}

TEST_F(RepairFixture, MovesIntoAndOutOfFolders)
{
    ASSERT_EQ(open(), StatusOk);
    EXPECT_EQ(repair->MoveFilesIntoFolders(nullptr), StatusPreallocatedOnly);
    EXPECT_TRUE(logged("Only preallocated files can be moved to subfolders."));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock"))) << "refused before the marker";
    repair->Close();

    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    for (int i = 0; i < 1200; ++i)
        touch(dir.file("p0/" + vsdName(ChannelFree, i + 1)));
    ASSERT_EQ(open(), StatusOk);
    FakeSbProgress progress;
    ASSERT_EQ(repair->MoveFilesIntoFolders(&progress), StatusOk);
    EXPECT_TRUE(logged("Moving files into folders ..."));
    auto count = [&](const std::string& folder) {
        std::vector<archiveos::FolderEntry> e;
        archiveos::listFolder(dir.file(folder), e);
        int32_t channel = 0;
        int64_t time = 0;
        return std::count_if(e.begin(), e.end(), [&](const archiveos::FolderEntry& x) {
            return !x.folder && vsd::ParseFileName(x.name, channel, time);
        });
    };
    EXPECT_EQ(count("p0/data/00001"), 500);
    EXPECT_EQ(count("p0/data/00002"), 500);
    EXPECT_EQ(count("p0/data/00003"), 200);
    EXPECT_TRUE(archiveos::isFolder(dir.file("p0/data/00004")));
    EXPECT_EQ(count("p0/data/00004"), 0);
    EXPECT_FALSE(archiveos::exists(dir.file("p0/data/00005")));
    EXPECT_EQ(progress.reports().size(), 1200u);
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock"))) << "the next check asks for a rebuild";

    ASSERT_EQ(repair->MoveFilesOutOfFolders(nullptr), StatusOk);
    EXPECT_EQ(count("p0"), 1200);
    EXPECT_TRUE(archiveos::isFolder(dir.file("p0/data/00001"))) << "emptied folders stay";

    // A move that cannot be done.
    touch(dir.file("p0/data/00001/" + vsdName(ChannelFree, 1)));
    ASSERT_EQ(repair->MoveFilesOutOfFolders(nullptr), StatusSystemError);
    EXPECT_TRUE(logged("Skipping. Can't move file : " + dir.file("p0/data/00001/" + vsdName(ChannelFree, 1))));
}

TEST_F(RepairFixture, OpenDataFolderWithoutMasterFile)
{
    ASSERT_TRUE(archiveos::createFolder(dir.file("tmpidx")));
    touch(dir.file("p0/" + vsdName(4, T0)));
    CImplArchiveRepair other(nullptr, &allocator);
    EXPECT_EQ(other.OpenData(dir.file("tmpidx").c_str(), dir.file("missing").c_str(), &log), StatusNotFound);
    EXPECT_TRUE(logged("Archive file not exists on the selected path."));
    ASSERT_EQ(other.OpenData(dir.file("tmpidx").c_str(), dir.file("p0").c_str(), &log), StatusOk);
    EXPECT_TRUE(logged("Opening archive data: " + dir.file("p0")));
    EXPECT_EQ(other.RebuildIndex(nullptr), StatusOk);
    EXPECT_EQ(other.RebuildMaps(0, 0, nullptr), StatusOk);
    EXPECT_EQ(other.Close(), 1);
    EXPECT_FALSE(archiveos::exists(dir.file("p0/path.vid"))) << "a bare data folder is only read";
    EXPECT_EQ(sbtest::run("sqlite3 " + sbtest::quote(dir.file("tmpidx/index.vdb")) + " 'SELECT channel FROM files'").out,
              "4\n");
    EXPECT_EQ(open(), StatusOk) << "no path lock was taken";
}
