// The archive builder: opening a location for administration, adding, resizing and deleting data
// paths, preallocated media files and the index rows they get (checked with sqlite3).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "builder/cimplarchivebuilder.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "guid.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "smallvolume.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int64_t MB = 1048576;

std::string sql(const std::string& db, const std::string& query)
{
    auto r = sbtest::run("sqlite3 -batch -noheader " + sbtest::quote(db) + " " + sbtest::quote(query));
    return r.status == 0 ? r.out : "sqlite3 failed: " + std::to_string(r.status);
}

void makeFile(const std::string& path, int64_t size)
{
    sbtest::writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

pid_t startHolder(const std::string& command)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The child may print other lines first.
    std::string got, line;
    char c;
    while (got != "ready" && line.size() < 256 && read(fds[0], &c, 1) == 1) {
        if (c == '\n') {
            got = line;
            line.clear();
        } else {
            line += c;
        }
    }
    close(fds[0]);
    if (got != "ready") {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void endHolder(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("cfg")));
        setFileSize(1);
    }
    void TearDown() override
    {
        builder.Close();
        archiveos::setReserveRefused(0);
    }
    void setFileSize(int mb) { sbtest::writeFile(dir.file("cfg/kols.ini"), "[KOLS]\narchive.file_size_mb=" + std::to_string(mb) + "\n"); }
    void open()
    {
        builder.SetSettingsFolder(dir.file("cfg"));
        builder.SetProgress(&progress);
        ASSERT_EQ(builder.Open(loc().c_str(), 1, &log), 0);
    }
    std::string loc() const { return dir.file("loc"); }
    std::string db() const { return dir.file("loc/index.vdb"); }
    std::string p0() const { return dir.file("p0"); }
    int countFiles(const std::string& folder)
    {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(folder, entries);
        int n = 0;
        for (const auto& e : entries)
            n += !e.folder && e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".vsd") == 0;
        return n;
    }

    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    FakeSbProgress progress;
    CImplArchiveBuilder builder{nullptr, &allocator};
};

} // namespace

TEST_F(BuilderFixture, OpenCloseAndSettings)
{
    builder.SetSettingsFolder(dir.file("cfg"));
    EXPECT_EQ(builder.Close(), 0);
    EXPECT_TRUE(log.lines().empty()) << "closing a closed builder writes nothing";
    EXPECT_EQ(builder.Open(dir.file("nowhere").c_str(), 0, &log), -2);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Builder:: Cant open the master file 'archive.vini'."});
    EXPECT_EQ(builder.Open(loc().c_str(), 0, &log), -2) << "no master file and no create";
    EXPECT_EQ(builder.IsOpen(), 0);

    ASSERT_EQ(builder.Open(loc().c_str(), 1, &log), 0);
    EXPECT_EQ(builder.IsOpen(), 1);
    EXPECT_TRUE(hasLine(log.lines(), "Builder:: Opening archive " + loc()));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/archive.vini")));
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));
    EXPECT_EQ(sql(db(), "SELECT count(*) FROM files;"), "0\n");
    EXPECT_EQ(builder.Open(loc().c_str(), 1, &log), -8);
    EXPECT_EQ(log.lines().back(), "Builder:: Archive already open.");

    EXPECT_EQ(builder.GetType(), 0);
    builder.SetType(3);
    builder.SetDays(9);
    builder.SetPreallocated(5);
    EXPECT_EQ(builder.GetType(), 3);
    EXPECT_EQ(builder.GetDays(), 9);
    EXPECT_EQ(builder.GetPreallocated(), 1);
    std::string ini = sbtest::readFile(dir.file("loc/location.ini"));
    EXPECT_NE(ini.find("TYPE=3"), std::string::npos);
    EXPECT_NE(ini.find("DAYS=9"), std::string::npos);
    EXPECT_EQ(builder.Paths(), builder.Location().Paths());

    EXPECT_EQ(builder.Close(), 1);
    EXPECT_EQ(log.lines().back(), "Builder:: Closing archive. ");
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock"))) << "the marker its open made goes with its close";
    EXPECT_EQ(builder.AddPath(p0().c_str()), StatusNotOpen);

    // The master file holds no quoted path: unreadable.
    sbtest::writeFile(dir.file("loc/archive.vini"), "broken line\r\n");
    EXPECT_EQ(builder.Open(loc().c_str(), 0, &log), -9);
    EXPECT_EQ(builder.IsOpen(), 0);
    sbtest::writeFile(dir.file("loc/archive.vini"), "");
    sbtest::writeFile(db(), "this is not a database, only some text that sqlite refuses to open.........");
    EXPECT_EQ(builder.Open(loc().c_str(), 0, &log), -6);
    EXPECT_EQ(log.lines().back(), "Builder:: Can't open index.vdb.");
    EXPECT_EQ(builder.IsOpen(), 0);
}

TEST_F(BuilderFixture, AddPathRefusalsAndIdentity)
{
    open();
    EXPECT_EQ(builder.AddPath(""), -9);
    EXPECT_EQ(builder.AddPath("   "), -9);
    EXPECT_EQ(log.lines().back(), "Builder:: Path is empty. ");
    EXPECT_EQ(builder.AddPath(dir.file("missing").c_str()), -2);
    ASSERT_EQ(builder.AddPath((" " + p0() + " ").c_str()), 0);
    EXPECT_EQ(builder.AddPath(p0().c_str()), -10) << "already listed";
    EXPECT_EQ(log.lines().back(), "Builder:: FileAddPath failed. ");
    ASSERT_EQ(builder.AddPath(dir.file("p1").c_str()), 0);
    EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")),
              "\"" + p0() + "\",0,0\r\n\"" + dir.file("p1") + "\",0,0\r\n");

    std::string vid = sbtest::readFile(p0() + "/path.vid");
    ASSERT_EQ(vid.size(), 36u);
    auto py = sbtest::run("/usr/bin/python3 -c 'import sys,uuid; print(uuid.UUID(sys.argv[1]).hex)' " + sbtest::quote(vid));
    ASSERT_EQ(py.status, 0);
    GUID g = archiveos::guidFromText(vid);
    EXPECT_EQ(sql(db(), "SELECT path, length(guid) FROM paths ORDER BY path;"), "0|16\n1|16\n");
    char hex[40] = {};
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&g);
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", raw[i]);
    EXPECT_EQ(sql(db(), "SELECT hex(guid) FROM paths WHERE path=0;"), std::string(hex) + "\n")
        << "the row holds path.vid's GUID";
    EXPECT_TRUE(builder.Location().PathsMatchIndex());

    // Another process holds the path's lock.
    pid_t holder = startHolder("exec flock -F -n -x " + sbtest::quote(p0() + "/path.vlock") +
                               " sh -c 'echo ready; exec sleep 600'");
    ASSERT_GT(holder, 0);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 3, 1), -5);
    EXPECT_EQ(log.lines().back(), "Builder:: Path is locked by another process. ");
    int64_t total = 1, remove = 1;
    EXPECT_EQ(builder.GetPathSizeInfo(p0().c_str(), 3, &total, &remove), -5);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(remove, 0);
    endHolder(holder);
    EXPECT_EQ(builder.SetPathSize(dir.file("p9").c_str(), 3, 1), -2);
    ASSERT_TRUE(archiveos::createFolder(dir.file("p9")));
    EXPECT_EQ(builder.SetPathSize(dir.file("p9").c_str(), 3, 1), -2);
    EXPECT_EQ(log.lines().back(), "Builder:: Path not found. ");
}

TEST_F(BuilderFixture, ARefusalThatChangedNothingOwesTheNextOpenNoRebuild)
{
    sbtest::writeFile(dir.file("plain"), "x");
    const std::string name300(300, 'n');
    const struct {
        const char* what;
        char op; // a add, d delete, s size
        std::string path;
        int32_t status;
        std::string line;
    } cases[] = {
        {"an empty path", 'a', "  ", StatusEmpty, "Builder:: Path is empty. "},
        {"a missing folder", 'a', dir.file("missing"), StatusNotFound, "Builder:: Path not found. "},
        {"a regular file", 'a', dir.file("plain"), StatusNotFound, "Builder:: Path not found. "},
        {"the path listed", 'a', "", StatusRefused, "Builder:: FileAddPath failed. "},
        {"a name of 300 characters", 'a', dir.file(name300), StatusNotFound, "Builder:: Path not found. "},
        {"one name of 4094 characters", 'a', "/" + std::string(4094, 'n'), StatusNotFound,
         "Builder:: Path not found. "},
        {"a delete of a path not listed", 'd', dir.file("p1"), StatusNotFound, "Builder:: Path not found. "},
        {"a size of a path not listed", 's', dir.file("p1"), StatusNotFound, "Builder:: Path not found. "},
        {"a size of a listed path whose folder is gone", 's', "", StatusNotFound, "Builder:: Path not found. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // p0 listed, and a listed path whose folder went.
        const std::string gone = dir.file("gone");
        if (builder.Paths()->Count() == 0) {
            ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
            ASSERT_TRUE(archiveos::createFolder(gone));
            ASSERT_EQ(builder.AddPath(gone.c_str()), 0);
            archiveos::deleteFolderTree(gone);
            ASSERT_FALSE(archiveos::exists(gone));
            builder.Close();
            open();
        }
        const std::string path = c.path.empty() ? (c.op == 'a' ? p0() : gone) : c.path;
        const std::string vini = sbtest::readFile(dir.file("loc/archive.vini"));
        const std::string rows = sql(db(), "SELECT count(*) FROM files;");
        const int32_t status = c.op == 'a' ? builder.AddPath(path.c_str())
            : c.op == 'd'                  ? builder.DeletePath(path.c_str())
                                           : builder.SetPathSize(path.c_str(), 3, 1);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(log.lines().back(), c.line);
        EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), vini);
        builder.Close();
        EXPECT_EQ(sql(db(), "SELECT count(*) FROM files;"), rows);
        EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    }
}

TEST_F(BuilderFixture, APathThatCannotBeLockedSaysTheSystemsReason)
{
    // A folder on a read-only mount: the lock file cannot be made there, and no other opener holds it.
    SmallVolume volume(QString::fromStdString(dir.file("ro")), "size=1m");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    ASSERT_EQ(::mount(nullptr, dir.file("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    open();
    errno = 0;
    EXPECT_EQ(builder.AddPath(dir.file("ro").c_str()), StatusSystemError);
    EXPECT_EQ(archiveos::lastError(), EROFS);
    EXPECT_EQ(log.lines().back(), "Builder:: Can't lock the path: " + std::string(std::strerror(EROFS)));
    builder.Close();
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
}

TEST_F(BuilderFixture, QuickAndFullPreallocation)
{
    open();
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 3, 1), 0);
    const std::string data = p0() + "/data/00001";
    ASSERT_EQ(countFiles(data), 3);
    for (int i = 1; i <= 3; ++i) {
        std::string f = data + "/m-01." + std::to_string(i) + ".vsd";
        ASSERT_EQ(archiveos::fileSize(f), MB) << f;
        EXPECT_GE(archiveos::allocatedBytes(f), MB) << "quick files own their blocks";
        std::string bytes = sbtest::readFile(f);
        EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "quick: zeroed head, reserved zeros";
    }
    EXPECT_EQ(sql(db(), "SELECT time, channel, path, file, flags FROM files ORDER BY time;"),
              "1|-1|0|1|0\n2|-1|0|1|0\n3|-1|0|1|0\n");
    EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), "\"" + p0() + "\",3,0\r\n");

    // Full mode on the next folder: the pattern behind a zeroed head.
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 5, 0), 0);
    std::string full = p0() + "/data/00002/m-01.4.vsd";
    std::string bytes = sbtest::readFile(full);
    ASSERT_EQ(int64_t(bytes.size()), MB);
    // The zeroed head is 4096 bytes rounded past the next whole sector (4608 with 512-byte
    // sectors, 8192 with 4096-byte ones); behind it byte i holds i modulo 256.
    size_t head = bytes.find_first_not_of('\0');
    ASSERT_NE(head, std::string::npos);
    EXPECT_GT(head, 4096u);
    EXPECT_LE(head, 8192u);
    EXPECT_EQ(head % 512, 1u) << "the pattern's byte 0 is zero, so the first nonzero byte is 1 past a sector";
    size_t bad = 0;
    for (size_t i = head; i < bytes.size(); ++i)
        bad += uint8_t(bytes[i]) != uint8_t(i % 256);
    EXPECT_EQ(bad, 0u) << "byte i holds i modulo 256";
    EXPECT_TRUE(archiveos::exists(p0() + "/data/00002/m-01.5.vsd"));

    // A full disk fails; a file system without fallocate gets the pattern in quick mode, and the blocks.
    archiveos::setReserveRefused(ENOSPC);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 6, 1), -1) << "a full disk is a failure, not a refusal";
    EXPECT_FALSE(archiveos::exists(p0() + "/data/00003/m-01.6.vsd")) << "no partial file";
    archiveos::setReserveRefused(EOPNOTSUPP);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 6, 1), 0);
    std::string fallback = p0() + "/data/00003/m-01.6.vsd";
    bytes = sbtest::readFile(fallback);
    ASSERT_EQ(int64_t(bytes.size()), MB);
    EXPECT_EQ(uint8_t(bytes[MB - 9]), uint8_t((MB - 9) % 256));
    EXPECT_GE(archiveos::allocatedBytes(fallback), MB);

    // Less than one file above the total: nothing happens.
    setFileSize(4);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 6, 1), 0) << "sizes in integer MB";
    EXPECT_EQ(sql(db(), "SELECT count(*), max(time) FROM files;"), "1|1\n")
        << "the 1 MB files are invalid at 4 MB and go; one 4 MB file fits into 6 MB";
    EXPECT_EQ(archiveos::fileSize(p0() + "/data/00001/m-01.1.vsd"), 4 * MB);
}

// A size larger than the volume: the allocation fails, the path keeps its old size and the files
// made on the way are gone again, in the index too; the space is free as before.
TEST_F(BuilderFixture, AnAllocationTheVolumeCannotHoldLeavesThePathAsItWas)
{
    SmallVolume volume(QString::fromStdString(p0()), "size=6m");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    open();
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 2, 1), 0);
    const int64_t freeBefore = archiveos::freeSpace(p0());
    for (int quick : { 1, 0 }) {
        SCOPED_TRACE(quick);
        EXPECT_EQ(builder.SetPathSize(p0().c_str(), 20, quick), -1);
        EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), "\"" + p0() + "\",2,0\r\n");
        EXPECT_EQ(builder.Location().PathList().At(0)->Size(), 2);
        EXPECT_EQ(countFiles(p0() + "/data/00001"), 2);
        EXPECT_FALSE(archiveos::exists(p0() + "/data/00002")) << "the folder made for the new files";
        EXPECT_EQ(sql(db(), "SELECT count(*), max(time) FROM files;"), "2|2\n");
        EXPECT_EQ(archiveos::freeSpace(p0()), freeBefore);
        // Refused before any change, with the room the disk has.
        EXPECT_EQ(log.lines().back().rfind("Builder:: SetPathSize: The disk has room for ", 0), 0u)
            << log.lines().back();
        EXPECT_EQ(archiveos::lastError(), ENOSPC);
    }
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 3, 1), 0) << "a size that fits is made as before";
    EXPECT_EQ(countFiles(p0() + "/data/00002"), 1);
    // The refusals changed nothing: the close owes the next open no rebuild.
    builder.Close();
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
}

TEST_F(BuilderFixture, CancelDuringPreallocationLeavesNoPartialFile)
{
    open();
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 1, 0), 0);
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 0, 0), 0) << "shrink back to nothing";
    ASSERT_EQ(countFiles(p0() + "/data/00001"), 0);

    // The scan reports 7 entries (".", "..", path.vid, path.vlock and data; "." and ".." of 00001);
    // a full 1 MB file is 8 writes of 132 KiB, each reported, and one report after it. Report 19 is
    // the third write of the second file.
    FakeSbProgress cancel(7 + 9 + 3);
    builder.SetProgress(&cancel);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 2, 0), -3);
    EXPECT_EQ(log.lines().back(), "Builder:: CreateFiles() failed. ");
    auto reports = cancel.reports();
    ASSERT_EQ(reports.size(), 19u);
    EXPECT_EQ(reports[6].maximum, 0) << "the scan counts without a total";
    EXPECT_EQ(reports.back().current, 1);
    EXPECT_EQ(reports.back().maximum, 2) << "preallocation reports (1, i, 0, count)";
    EXPECT_EQ(countFiles(p0() + "/data/00001"), 1) << "the first file stays, the cancelled one is gone";
    EXPECT_TRUE(archiveos::exists(p0() + "/data/00001/m-01.1.vsd"));
    EXPECT_EQ(sql(db(), "SELECT time, file FROM files;"), "1|1\n");

    // Quick mode reports once per file: 8 scan reports, one of the invalid-file check, then 39 files
    // into the next folder; report 48 is the last file's.
    FakeSbProgress quickCancel(8 + 1 + 39);
    builder.SetProgress(&quickCancel);
    EXPECT_EQ(builder.SetPathSize(p0().c_str(), 40, 1), -3);
    EXPECT_EQ(sql(db(), "SELECT count(*), max(time), max(file) FROM files;"), "39|39|2\n");
    EXPECT_EQ(countFiles(p0() + "/data/00002"), 38);
    EXPECT_FALSE(archiveos::exists(p0() + "/data/00002/m-01.40.vsd"));
}

TEST_F(BuilderFixture, ScanKeepsDeletesAndCountsBySize)
{
    setFileSize(32);
    open();
    ASSERT_TRUE(archiveos::createFolder(p0() + "/data"));
    ASSERT_TRUE(archiveos::createFolder(p0() + "/data/00001"));
    ASSERT_TRUE(archiveos::createFolder(p0() + "/data/1"));
    makeFile(p0() + "/data/00001/m-01.1.vsd", 31 * MB);
    makeFile(p0() + "/data/00001/m-01.2.vsd", 32 * MB + 100);
    makeFile(p0() + "/data/00001/m-01.3.vsd", 32 * MB);
    makeFile(p0() + "/data/00001/x.vsd", 32 * MB);
    makeFile(p0() + "/data/1/m-01.9.vsd", 32 * MB);
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    EXPECT_TRUE(hasLine(log.lines(), "Builder:: SetPathSize: Can't convert file name to file struct : " + p0() +
                                         "/data/00001/x.vsd"));
    EXPECT_EQ(sql(db(), "SELECT time FROM files ORDER BY time;"), "1\n2\n3\n") << "data/1 is not a folder number";
    EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), "\"" + p0() + "\",96,0\r\n")
        << "the path's size is its files' total, rounded up";

    int64_t total = 0, remove = 0;
    ASSERT_EQ(builder.GetPathSizeInfo(p0().c_str(), 64, &total, &remove), 0);
    EXPECT_EQ(total, 95 * MB + 100);
    EXPECT_EQ(remove, 63 * MB + 100) << "the 31 MB file and the one 100 bytes too long";
    ASSERT_EQ(builder.GetPathSizeInfo(p0().c_str(), 0, &total, &remove), 0);
    EXPECT_EQ(remove, 95 * MB + 100);
    EXPECT_TRUE(archiveos::exists(p0() + "/data/00001/m-01.1.vsd")) << "the size query changes nothing";

    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 65, 1), 0);
    EXPECT_FALSE(archiveos::exists(p0() + "/data/00001/m-01.1.vsd")) << "31 MB at a 32 MB setting";
    EXPECT_TRUE(archiveos::exists(p0() + "/data/00001/m-01.2.vsd")) << "kept: integer megabytes";
    EXPECT_TRUE(archiveos::exists(p0() + "/data/00001/x.vsd")) << "foreign files are left alone";
    EXPECT_EQ(sql(db(), "SELECT time FROM files ORDER BY time;"), "2\n3\n");
}

TEST_F(BuilderFixture, ShrinkDeletesFreeFilesFirstThenTheOldest)
{
    open();
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 2, 1), 0);
    const int64_t t1 = 130000000000000000LL, t2 = t1 + 10000000;
    makeFile(p0() + "/m003." + std::to_string(t2) + ".vsd", MB);
    makeFile(p0() + "/m003." + std::to_string(t1) + ".vsd", MB);
    ASSERT_EQ(builder.Close(), 1);
    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    IArchive::FILE_STRUCT rec[2] = {{t1, 0, 3, 0, 0}, {t2, 0, 3, 0, 0}};
    ASSERT_EQ(builder.Location().IndexDb().AddFiles(rec, 2, nullptr), 2);

    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 3, 1), 0);
    EXPECT_EQ(sql(db(), "SELECT time FROM files ORDER BY time;"), "2\n" + std::to_string(t1) + "\n" + std::to_string(t2) + "\n");
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 1, 1), 0);
    EXPECT_EQ(sql(db(), "SELECT time FROM files;"), std::to_string(t2) + "\n") << "free files, then the oldest";
    EXPECT_FALSE(archiveos::exists(p0() + "/m003." + std::to_string(t1) + ".vsd"));
    EXPECT_EQ(countFiles(p0() + "/data/00001"), 0);
}

TEST_F(BuilderFixture, DeletePathKeepsFilesAndAddPathTakesThemBack)
{
    std::string spec = R"({"channel": 4, "sector": 512, "begin": 130000000000000000, "segments": [
        {"frames": [{"kind": 1, "time": 130000000010000000, "payload": "aabb"}]}]})";
    sbtest::writeFile(dir.file("spec.json"), spec);
    const std::string media = dir.file("p1/m004.130000000000000000.vsd");
    sbtest::sbfiles("write-vsd " + sbtest::quote(dir.file("spec.json")) + " " + sbtest::quote(media));
    open();
    ASSERT_EQ(builder.AddPath(p0().c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(p0().c_str(), 2, 1), 0);
    ASSERT_EQ(builder.AddPath(dir.file("p1").c_str()), 0) << "a folder with media files of an earlier location";
    EXPECT_EQ(sql(db(), "SELECT channel, path, file FROM files WHERE channel=4;"), "4|1|0\n");
    EXPECT_TRUE(archiveos::exists(dir.file("loc/map"))) << "the recording reaches the day maps";
    EXPECT_NE(sbtest::readFile(dir.file("loc/archive.vini")).find("\"" + dir.file("p1") + "\",1,0"), std::string::npos);

    EXPECT_EQ(builder.DeletePath(dir.file("nope").c_str()), -2);
    EXPECT_EQ(log.lines().back(), "Builder:: Path not found. ");
    ASSERT_EQ(builder.DeletePath(p0().c_str()), 0);
    EXPECT_EQ(countFiles(p0() + "/data/00001"), 2) << "the media files stay on disk";
    EXPECT_EQ(sql(db(), "SELECT channel, path FROM files;"), "4|0\n") << "the later path moved down";
    EXPECT_EQ(sql(db(), "SELECT count(*) FROM paths;"), "1\n");
    EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), "\"" + dir.file("p1") + "\",1,0\r\n");
    EXPECT_TRUE(builder.Location().PathsMatchIndex());
}

// Through the loaded library's factory (kind 2) in a program whose kols.ini sets 1 MB files.
TEST(BuilderLibrary, TwelveHundredFilesAndAnotherProcess)
{
    TempDir dir;
    ASSERT_TRUE(archiveos::createFolder(dir.file("bin")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
    const std::string probe = dir.file("bin/probe");
    ASSERT_EQ(sbtest::run("cp " + sbtest::quote(STRONGBOX_PROBE) + " " + sbtest::quote(probe)).status, 0);
    sbtest::writeFile(dir.file("bin/kols.ini"), "[KOLS]\narchive.file_size_mb=1\n");
    const std::string lib = sbtest::quote(STRONGBOX_SO), loc = sbtest::quote(dir.file("loc")),
                      p0 = sbtest::quote(dir.file("p0"));
    auto r = sbtest::run(sbtest::quote(probe) + " builder " + lib + " open " + loc + " 1 add " + p0 + " size " + p0 +
                         " 1200 1 close");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "open 0\nadd 0\nsize 0\nclose 1\n");
    const std::string db = dir.file("loc/index.vdb");
    EXPECT_EQ(sql(db, "SELECT file, count(*), min(time), max(time) FROM files GROUP BY file ORDER BY file;"),
              "1|500|1|500\n2|500|501|1000\n3|200|1001|1200\n");
    EXPECT_EQ(sql(db, "SELECT count(*) FROM files WHERE channel=-1 AND path=0 AND flags=0;"), "1200\n");
    std::set<std::string> names;
    for (int f = 1; f <= 3; ++f) {
        std::vector<archiveos::FolderEntry> entries;
        ASSERT_TRUE(archiveos::listFolder(dir.file("p0/data/" + vsd::FolderName(f)), entries));
        for (const auto& e : entries)
            if (!e.folder) {
                names.insert(e.name);
                EXPECT_EQ(e.size, MB);
            }
    }
    ASSERT_EQ(names.size(), 1200u);
    EXPECT_TRUE(names.count("m-01.1.vsd"));
    EXPECT_TRUE(names.count("m-01.1200.vsd"));
    EXPECT_TRUE(archiveos::exists(dir.file("p0/data/00003/m-01.1200.vsd")));
    EXPECT_GE(archiveos::allocatedBytes(dir.file("p0/data/00002/m-01.777.vsd")), MB);

    // One builder holds the location: another process's builder is refused, and so is ours.
    pid_t holder = startHolder("exec " + sbtest::quote(probe) + " builder " + lib + " open " + loc + " 0 hold");
    ASSERT_GT(holder, 0);
    r = sbtest::run(sbtest::quote(probe) + " builder " + lib + " open " + loc + " 0");
    EXPECT_EQ(r.out, "open -5\n");
    FakeSbLog log;
    CImplArchiveBuilder ours(nullptr, nullptr);
    EXPECT_EQ(ours.Open(dir.file("loc").c_str(), 0, &log), -5);
    endHolder(holder);
    ASSERT_EQ(ours.Open(dir.file("loc").c_str(), 0, &log), 0);
    EXPECT_EQ(ours.Paths()->Count(), 1);
    r = sbtest::run(sbtest::quote(probe) + " builder " + lib + " open " + loc + " 0");
    EXPECT_EQ(r.out, "open -5\n") << "and the other way round";
    ours.Close();
    r = sbtest::run(sbtest::quote(probe) + " builder " + lib + " open " + loc + " 0 size " + p0 + " 0 1 close");
    EXPECT_EQ(r.out, "open 0\nsize 0\nclose 1\n");
    EXPECT_EQ(sql(db, "SELECT count(*) FROM files;"), "0\n");
}

TEST(BuilderLibrary, FactoryKindTwoInTheProcess)
{
    FakeSbFrameAllocator allocator;
    CImplArchiveFactory factory;
    auto* builder = static_cast<IArchiveBuilder*>(factory.Create(IArchiveFactory::ArchiveBuilder, &allocator));
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->Factory(), static_cast<IArchiveFactory*>(&factory));
    EXPECT_EQ(builder->IsOpen(), 0);
    EXPECT_EQ(builder->SetProgress(nullptr), 0);
    void* q = nullptr;
    EXPECT_EQ(builder->QueryInterface(IID_IUnknown, &q), S_OK);
    EXPECT_EQ(builder->QueryInterface(IID_IArchiveStorage, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(builder->QueryInterface(IID_IArchiveBuilder, nullptr), E_POINTER);
    EXPECT_EQ(builder->Release(), 1u) << "the query's reference";
    EXPECT_EQ(builder->Release(), 0u) << "the created reference: destroyed";
}
