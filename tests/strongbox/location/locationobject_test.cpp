// The data paths, the path-name composer, the day-map writer set and the location object.
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "guid.h"
#include "location/carchlocation.h"
#include "maps/carchdaymap.h"
#include "maps/cimplarchivemap.h"
#include "reader/cimplarchivereader.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

std::string folderOf(IArchiveLocationPaths& paths, int32_t i)
{
    char buffer[260];
    std::memset(buffer, 'x', sizeof buffer);
    paths.Folder(i, buffer);
    return buffer;
}

// Runs `command` through sh in a child that prints "ready" once it holds what it takes; the
// child's pid, or -1.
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
    char buf[8] = {};
    ssize_t n = read(fds[0], buf, 6);
    close(fds[0]);
    if (n != 6 || std::string(buf, 5) != "ready") {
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

std::string touch(const std::string& path, const char* when)
{
    return std::to_string(sbtest::run(std::string("TZ=UTC touch -h -d '") + when + "' " + sbtest::quote(path)).status);
}

} // namespace

TEST(LocationPaths, AddFindSizesAndBuffers)
{
    CArchLocationPaths paths;
    EXPECT_TRUE(paths.Add("  /rec ", 10));
    EXPECT_FALSE(paths.Add("/rec", 20)) << "the trimmed folder is already listed";
    EXPECT_TRUE(paths.Add("/REC", 30)) << "Linux names differ by case";
    EXPECT_FALSE(paths.Add("", 1));
    EXPECT_FALSE(paths.Add(" \t ", 1));
    ASSERT_EQ(paths.Count(), 2);
    EXPECT_EQ(paths.Size(0), 10);
    EXPECT_EQ(paths.Size(5), 0);
    EXPECT_EQ(paths.Size(-1), 0);
    EXPECT_EQ(folderOf(paths, 0), "/rec");
    EXPECT_EQ(folderOf(paths, -1), "") << "the buffer is zero-filled";
    EXPECT_EQ(folderOf(paths, 2), "");
    EXPECT_EQ(paths.Find(" /REC"), 1);
    EXPECT_EQ(paths.Find("/Rec"), -1);
    paths.SetLocationFolder("/loc");
    char buffer[260];
    EXPECT_EQ(paths.LocationFolder(buffer), 1);
    EXPECT_STREQ(buffer, "/loc");
    EXPECT_TRUE(paths.Remove(0));
    EXPECT_FALSE(paths.Remove(1));
    EXPECT_EQ(folderOf(paths, 0), "/REC") << "later paths move down";
    void* q = nullptr;
    EXPECT_EQ(paths.QueryInterface(IID_IArchiveLocationPaths, &q), S_OK);
    EXPECT_EQ(q, static_cast<IArchiveLocationPaths*>(&paths));
    EXPECT_EQ(paths.QueryInterface(IID_IArchiveLocation, &q), E_NOINTERFACE);
}

TEST(LocationPaths, ComposerNamesMediaFiles)
{
    CArchPathComposer c({"/a", "/b/"});
    IArchive::FILE_STRUCT r{5, 0, 7, 1, 0};
    struct Case {
        int32_t folder, path;
        const char* name;
    } cases[] = {
        {0, 1, "/b/m007.5.vsd"},
        {12, 1, "/b/data/00012/m007.5.vsd"},
        {99999, 0, "/a/data/99999/m007.5.vsd"},
        {100000, 0, ""},
        {-1, 0, ""},
        {0, 2, ""},
        {0, -1, ""},
    };
    for (const Case& k : cases) {
        r.folder = k.folder;
        r.path = k.path;
        EXPECT_EQ(c.FileName(r), k.name) << k.folder << " " << k.path;
    }
    EXPECT_EQ(c.DataFolder(1), "/b/data");
    EXPECT_EQ(c.DataFolder(3), "");
    EXPECT_EQ(c.MediaFolder(1, 0), "/b");
    EXPECT_EQ(c.MediaFolder(0, 3), "/a/data/00003");
    r = {1, 0, -1, 0, 0};
    EXPECT_EQ(c.FileName(r), "/a/m-01.1.vsd") << "a free file carries the channel part -01";
}

TEST(LocationMaps, WritersAreMadeOnceAndDroppedWithTheFolder)
{
    TempDir dir;
    CArchLocationMaps maps;
    EXPECT_EQ(maps.MapWriter(3), nullptr) << "no folder, no writer";
    maps.SetFolder(dir.path());
    EXPECT_EQ(maps.SlotCount(), 100u);
    IArchiveMapWriter* w = maps.MapWriter(250);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(maps.SlotCount(), 251u);
    EXPECT_EQ(maps.MapWriter(250), w);
    EXPECT_EQ(w->Owner(), &maps);
    char16_t* folder = maps.MapsFolder();
    EXPECT_EQ(std::u16string(folder, sbSysStringLen(folder)), std::u16string(dir.path().begin(), dir.path().end()));
    sbSysFreeString(folder);
    maps.SetFolder(dir.path());
    EXPECT_EQ(maps.SlotCount(), 251u) << "the same folder keeps the writers";
    maps.SetFolder(dir.file("other"));
    EXPECT_EQ(maps.SlotCount(), 100u);
    EXPECT_NE(maps.MapWriter(250), nullptr);
    maps.SetFolder("");
    EXPECT_EQ(maps.MapWriter(1), nullptr);
}

TEST(LocationPaths, IdentityFileAndWriteLock)
{
    TempDir dir;
    CArchPath path(dir.path(), 0);
    GUID memory = path.Identity(true);
    EXPECT_FALSE(archiveos::isNilGuid(memory));
    EXPECT_FALSE(archiveos::exists(dir.file("path.vid"))) << "the in-memory form stores nothing";

    sbtest::writeFile(dir.file("path.vid"), "not a guid at all");
    GUID stored = path.Identity(false);
    ASSERT_FALSE(archiveos::isNilGuid(stored));
    std::string text = sbtest::readFile(dir.file("path.vid"));
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text, archiveos::guidToText(stored));
    auto py = sbtest::run("/usr/bin/python3 -c 'import sys,uuid; print(uuid.UUID(open(sys.argv[1]).read()))' " +
                          sbtest::quote(dir.file("path.vid")));
    EXPECT_EQ(py.status, 0);
    EXPECT_EQ(py.out, text + "\n") << "Python's uuid reads what we wrote";
    EXPECT_EQ(path.Identity(false), stored);
    EXPECT_EQ(path.Identity(true), stored);

    EXPECT_FALSE(path.Locked());
    EXPECT_FALSE(path.Unlock()) << "1 only when it was locked";
    ASSERT_TRUE(path.Lock());
    EXPECT_TRUE(path.Locked());
    EXPECT_EQ(sbtest::run("flock -n -x " + sbtest::quote(dir.file("path.vlock")) + " true; echo $?").out, "1\n");
    EXPECT_TRUE(path.Unlock());
    EXPECT_TRUE(archiveos::exists(dir.file("path.vlock"))) << "unlocking leaves the file";
    EXPECT_GE(path.FreeSpace(), 0);
    CArchPath gone(dir.file("missing"), 0);
    EXPECT_EQ(gone.FreeSpace(), -1);
    EXPECT_FALSE(gone.Lock());
}

class LocationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
    }
    void writeMaster(const std::string& text) { sbtest::writeFile(dir.file("loc/archive.vini"), text); }
    std::string twoPaths() const
    {
        return "\"" + dir.file("p0") + "\",100,0\r\n\"" + dir.file("p1") + "\",200,0\r\n";
    }
    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
};

TEST_F(LocationFixture, OpenOrderAndItsFailures)
{
    CArchLocation loc(&allocator);
    EXPECT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), -2) << "no master file";
    EXPECT_FALSE(loc.IsOpen());
    EXPECT_FALSE(archiveos::exists(dir.file("loc/archive.vini")));

    ASSERT_EQ(loc.Open(dir.file("loc"), false, true, false, &log), 0) << "create on an empty folder";
    EXPECT_TRUE(archiveos::exists(dir.file("loc/archive.vini")));
    EXPECT_EQ(sbtest::readFile(dir.file("loc/archive.vini")), "");
    EXPECT_EQ(loc.Paths()->Count(), 0);
    EXPECT_TRUE(loc.IsOpen());
    loc.Close();
    loc.Close();

    writeMaster(twoPaths() + "no quotes here,5\r\n");
    EXPECT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), -9);
    EXPECT_TRUE(loc.Master().IsOpen()) << "the caller closes the location";
    loc.Close();
    EXPECT_FALSE(loc.Master().IsOpen());

    writeMaster(twoPaths());
    pid_t holder = startHolder("exec flock -F -n -x " + sbtest::quote(dir.file("loc/archive.vini")) +
                               " sh -c 'echo ready; exec sleep 600'");
    ASSERT_GT(holder, 0);
    EXPECT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), -5) << "another process's builder holds it";
    endHolder(holder);

    ASSERT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), 0);
    EXPECT_EQ(loc.Paths()->Count(), 2);
    EXPECT_EQ(loc.Paths()->Size(1), 200);
    EXPECT_EQ(loc.UncleanClose().Name(), dir.file("loc/check1.vlock"));
    EXPECT_EQ(loc.RepairNeeded().Name(), dir.file("loc/check2.vlock"));
    char name[260] = {};
    loc.Index()->GetFileName(name);
    EXPECT_EQ(std::string(name), dir.file("loc/index.vdb"));
    EXPECT_EQ(loc.MapSet().GetFolder(), dir.file("loc"));
    EXPECT_EQ(loc.Maps(), static_cast<IArchiveLocationMaps*>(&loc.MapSet()));
    loc.Close();
    EXPECT_EQ(loc.Paths()->Count(), 0);
    EXPECT_EQ(loc.UncleanClose().Name(), "");
    EXPECT_EQ(loc.MapSet().GetFolder(), "");
}

TEST_F(LocationFixture, SettingsAndMarkers)
{
    writeMaster(twoPaths());
    CArchLocation loc(&allocator);
    EXPECT_EQ(loc.Days(), 0) << "closed: defaults";
    EXPECT_FALSE(loc.SetDays(3));
    ASSERT_EQ(loc.Open(dir.file("loc"), false, false, false, &log), 0);
    EXPECT_EQ(loc.Margin1(), 5000);
    EXPECT_EQ(loc.MaxFileSizeMb(), 64);
    EXPECT_TRUE(loc.SetDays(14));
    EXPECT_TRUE(loc.SetType(2));
    EXPECT_TRUE(loc.SetPreallocated(7));
    EXPECT_EQ(loc.Days(), 14);
    EXPECT_EQ(loc.Type(), 2);
    EXPECT_EQ(loc.Preallocated(), 1) << "written as 0 or 1";
    EXPECT_TRUE(loc.SetChannelName(7, "Gate"));
    EXPECT_EQ(loc.ChannelName(7), "Gate");
    std::string ini = sbtest::readFile(dir.file("loc/location.ini"));
    EXPECT_NE(ini.find("[CHANNEL007]"), std::string::npos);
    EXPECT_NE(ini.find("PREALLOCATED=1"), std::string::npos);

    CArchMarker& m = loc.UncleanClose();
    EXPECT_FALSE(m.Exists());
    EXPECT_TRUE(m.Delete()) << "a missing marker deletes";
    ASSERT_TRUE(m.Create());
    EXPECT_TRUE(m.Exists());
    archiveos::deleteFile(m.Name());
    EXPECT_TRUE(m.Create()) << "remembered: reports success";
    EXPECT_FALSE(m.Exists());
    EXPECT_TRUE(m.Delete());
    ASSERT_TRUE(m.Create());
    EXPECT_TRUE(m.Exists()) << "after a delete the next create makes the file again";
    EXPECT_TRUE(loc.MarkRepairNeeded());
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check2.vlock")));
    loc.Close();
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock"))) << "closing leaves the markers";
}

TEST_F(LocationFixture, PathLocksAndIdentityAgainstTheIndex)
{
    writeMaster(twoPaths());
    CArchLocation loc(&allocator);
    ASSERT_EQ(loc.Open(dir.file("loc"), false, false, false, &log), 0);
    ASSERT_TRUE(loc.PathList().At(0)->Lock());
    EXPECT_FALSE(loc.AllPathsLocked());
    ASSERT_TRUE(loc.LockAllPaths()) << "a locked path stays locked, the others are locked";
    EXPECT_TRUE(loc.AllPathsLocked());
    EXPECT_TRUE(loc.UnlockAllPaths());
    EXPECT_FALSE(loc.UnlockAllPaths()) << "none was locked";

    pid_t holder = startHolder("exec flock -F -n -x " + sbtest::quote(dir.file("p1/path.vlock")) +
                               " sh -c 'echo ready; exec sleep 600'");
    ASSERT_GT(holder, 0);
    EXPECT_FALSE(loc.LockAllPaths());
    EXPECT_FALSE(loc.PathList().At(0)->Locked()) << "all or none";
    endHolder(holder);

    ASSERT_EQ(loc.IndexDb().Open(0, 0), 1);
    EXPECT_FALSE(loc.PathsMatchIndex()) << "the index names no path yet";
    GUID ids[2] = {loc.PathList().At(0)->Identity(false), loc.PathList().At(1)->Identity(false)};
    ASSERT_EQ(loc.IndexDb().SetPathGuids(ids, 2), 1);
    EXPECT_TRUE(loc.PathsMatchIndex());
    sbtest::writeFile(dir.file("p1/path.vid"), archiveos::guidToText(archiveos::newGuid()));
    EXPECT_FALSE(loc.PathsMatchIndex());
    archiveos::deleteFile(dir.file("p0/path.vid"));
    EXPECT_FALSE(loc.PathsMatchIndex());
    EXPECT_EQ(sbtest::readFile(dir.file("p0/path.vid")).size(), 36u) << "a missing identity is written anew";
    loc.IndexDb().Close();
    loc.Close();

    // Opened read-only, a missing identity is made in memory only: nothing is written in the folder.
    archiveos::deleteFile(dir.file("p0/path.vid"));
    ASSERT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), 0);
    EXPECT_FALSE(loc.PathsMatchIndex());
    EXPECT_FALSE(archiveos::exists(dir.file("p0/path.vid")));
    loc.Close();
}

TEST_F(LocationFixture, IndexUpToDateWithinTenSeconds)
{
    writeMaster(twoPaths());
    ASSERT_TRUE(archiveos::createFolder(dir.file("p1/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p1/data/00001")));
    sbtest::writeFile(dir.file("loc/index.vdb"), "");
    CArchLocation loc(&allocator);
    ASSERT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), 0);
    auto setAll = [&](const char* when) {
        for (const char* p : {"p0", "p1", "p1/data", "p1/data/00001"})
            ASSERT_EQ(touch(dir.file(p), when), "0");
    };
    ASSERT_EQ(touch(dir.file("loc/index.vdb"), "2026-03-01 12:00:00"), "0");
    setAll("2026-03-01 11:00:00");
    EXPECT_TRUE(loc.IndexUpToDate());
    ASSERT_EQ(touch(dir.file("p1/data/00001"), "2026-03-01 12:00:09"), "0");
    EXPECT_TRUE(loc.IndexUpToDate()) << "changed 9 s after the index";
    ASSERT_EQ(touch(dir.file("p1/data/00001"), "2026-03-01 12:00:11"), "0");
    EXPECT_FALSE(loc.IndexUpToDate()) << "changed 11 s after the index";
    setAll("2026-03-01 11:00:00");
    ASSERT_EQ(touch(dir.file("p0"), "2026-03-01 12:00:11"), "0");
    EXPECT_FALSE(loc.IndexUpToDate()) << "the data path folder itself counts";
    setAll("2026-03-01 11:00:00");
    sbtest::writeFile(dir.file("p1/data/00001/m001.5.vsd"), "x");
    ASSERT_EQ(touch(dir.file("p1/data/00001/m001.5.vsd"), "2026-03-01 12:00:30"), "0");
    ASSERT_EQ(touch(dir.file("p1/data/00001"), "2026-03-01 11:00:00"), "0");
    EXPECT_TRUE(loc.IndexUpToDate()) << "only entries directly inside data count";
    loc.Close();
}

// A day map planted as a symbolic link or as a second name of a file outside takes no byte; the
// log names each refused path once, however often the recording and the timeline come back to it.
TEST_F(LocationFixture, RefusedDayMapIsLoggedOnceAPath)
{
    writeMaster("");
    CArchLocation loc(&allocator);
    ASSERT_EQ(loc.Open(dir.file("loc"), false, false, false, &log), 0);
    const int64_t t = 130000000010000000LL;
    const int64_t day = CArchDayMapFile::DayOf(t);
    TempDir outside;
    const std::string target = outside.file("target.bin");
    const std::string original(DayMapFileSize, 'o');
    sbtest::writeFile(target, original);
    ASSERT_TRUE(archiveos::createFolder(CArchDayMapFile::MapsFolder(dir.file("loc"))));
    ASSERT_TRUE(archiveos::createFolder(CArchDayMapFile::DayFolder(dir.file("loc"), day)));
    const std::string linked = CArchDayMapFile::DayFile(dir.file("loc"), day, 2);
    const std::string second = CArchDayMapFile::DayFile(dir.file("loc"), day, 3);
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    const auto said = [&](const std::string& path) {
        return log.count("Skipping day map. A link or a second name: " + path);
    };

    CImplArchiveReaderMap masks(nullptr, &loc, 0);
    const uint8_t flags[2] = {0x81, 0x81};
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        int32_t a[4] = {}, b[4] = {}, c[4] = {};
        ASSERT_EQ(masks.ReadMasks(4, day, day + DayUnits, a, b, c), 1);
        EXPECT_EQ(said(linked), 1) << "the timeline's read through the link is refused";
        for (int32_t channel : {2, 3}) {
            IArchiveMapWriter* w = loc.MapSet().MapWriter(channel);
            ASSERT_NE(w, nullptr);
            w->Write(t, flags, 2);
        }
        EXPECT_EQ(said(linked), 1);
        EXPECT_EQ(said(second), 1) << "the writer refuses the second name";
    }
    EXPECT_EQ(sbtest::readFile(target), original);
    loc.Close();
}

TEST_F(LocationFixture, ReporterSummarisesHourly)
{
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    writeMaster("");
    CArchLocation loc(&allocator);
    ASSERT_EQ(loc.Open(dir.file("loc"), true, false, false, &log), 0);
    CArchReporter& r = loc.Reporter();
    const int64_t minute = 600000000LL;
    struct Step {
        int64_t advance; // file time units before the report
        const char* text;
        int32_t severity;
        bool summarise;
        size_t lines, events;
    } steps[] = {
        {0, "first", 2, true, 1, 1},
        {minute / 2, "second", 1, true, 2, 1},
        {minute / 4, "third", 2, true, 3, 1},
        {minute / 8, "fifth", 5, true, 4, 1},
        {minute / 8, "plain", 0, false, 5, 1},
        {minute / 8, "disk failed", 3, false, 6, 2},
        {36000000000LL, "later", 1, true, 7, 3},
    };
    for (const Step& s : steps) {
        clock.utc += s.advance;
        r.Report(s.text, s.severity, s.summarise);
        EXPECT_EQ(log.lines().size(), s.lines) << s.text;
        EXPECT_EQ(log.events().size(), s.events) << s.text;
    }
    auto events = log.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, u"first\r\n");
    EXPECT_EQ(events[0].severity, 2);
    EXPECT_EQ(events[0].source, "Video database");
    EXPECT_EQ(events[1].text, u"Media database write error!") << "severity 3 raises its own event at once";
    EXPECT_EQ(events[1].severity, 3);
    EXPECT_EQ(events[2].text, u"second\r\nthird\r\nplaindisk failedlater\r\n")
        << "severity 5 is not summarised; unsummarised texts join without a line end";
    EXPECT_EQ(events[2].severity, 3);
    EXPECT_EQ(r.PendingSeverity(), -1);

    std::string big(6990, 'a');
    r.Report(big.c_str(), 1, false);
    r.Report("0123456789A", 1, false);
    r.Report("dropped", 1, false);
    EXPECT_EQ(r.Pending(), big + "0123456789A" + "\r\n\r\n and more ...");
    r.Line("%d files in %s", 3, "p0");
    EXPECT_EQ(log.lines().back(), "3 files in p0");
    loc.Close();
    r.Report("after close", 3, true);
    EXPECT_EQ(log.events().size(), 3u) << "nothing without a log";
}

TEST_F(LocationFixture, MapsFollowMediaFilesAndProtection)
{
    std::string spec = R"({"channel": 4, "sector": 512, "begin": 130000000000000000, "segments": [
        {"frames": [{"kind": 1, "time": 130000000010000000, "payload": "aabb"},
                    {"kind": 1, "time": 130000000030000000, "payload": "cc"}]}]})";
    sbtest::writeFile(dir.file("spec.json"), spec);
    const std::string media = dir.file("p0/m004.130000000000000000.vsd");
    sbtest::sbfiles("write-vsd " + sbtest::quote(dir.file("spec.json")) + " " + sbtest::quote(media));
    writeMaster(twoPaths());
    CArchLocation loc(&allocator);
    ASSERT_EQ(loc.Open(dir.file("loc"), false, false, false, &log), 0);
    ASSERT_EQ(loc.IndexDb().Open(0, 0), 1);
    IArchive::FILE_STRUCT rec{130000000000000000LL, 0, 4, 0, 0};
    EXPECT_EQ(loc.FileName(rec), media);
    ASSERT_TRUE(loc.AddToMaps(rec));
    int64_t day = CArchDayMapFile::DayOf(130000000010000000LL);
    const std::string mapFile = CArchDayMapFile::DayFile(dir.file("loc"), day, 4);
    ASSERT_TRUE(archiveos::exists(mapFile));
    uint8_t fine[4] = {};
    IArchiveMapWriter* w = loc.MapSet().MapWriter(4);
    ASSERT_NE(w, nullptr);
    CImplArchiveMapReader reader(nullptr, 4, dir.file("loc"));
    reader.ReadFine(130000000010000000LL, fine, 1);
    EXPECT_EQ(fine[0], 1) << "the recorded second is marked";
    ASSERT_TRUE(loc.RemoveFromMaps(rec, media));
    fine[0] = 0xFF;
    reader.ReadFine(130000000010000000LL, fine, 1);
    EXPECT_EQ(fine[0], 0) << "removing the file clears its range";
    IArchive::FILE_STRUCT freeFile{1, 0, ChannelFree, 0, 0};
    EXPECT_FALSE(loc.AddToMaps(freeFile)) << "free files have no map";

    EXPECT_EQ(loc.Protect(rec, true), StatusIndexNotUpdated) << "not in the index";
    ASSERT_EQ(loc.IndexDb().AddFiles(&rec, 1, nullptr), 1);
    EXPECT_EQ(loc.Protect(rec, true), StatusOk);
    EXPECT_TRUE(archiveos::isReadOnly(media));
    EXPECT_EQ(loc.Protect(rec, false), StatusOk);
    EXPECT_FALSE(archiveos::isReadOnly(media));
    EXPECT_GE(loc.BestPath(), 0);
    loc.IndexDb().Close();
    loc.Close();
}
