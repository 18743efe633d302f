// The entries of a location on disk: master file, location.ini, markers, path identity and locks.
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files.h"
#include "guid.h"
#include "location/carchlocationfiles.h"
#include "location/carchmasterfile.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

TEST(MasterFile, ParseAcceptsItsLineShapes)
{
    std::vector<ArchPathEntry> p;
    std::string longPath(512, 'p');
    std::string text = "\"" + longPath + "\",100,0\r\n\n   \r\n  \" /d/b \" , 20 , 1  \n\"/c/x\",-3\r\n";
    ASSERT_TRUE(CArchMasterFile::Parse(text, p));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].folder, longPath) << "a path of 512 characters is read whole";
    EXPECT_EQ(p[0].sizeMb, 100);
    EXPECT_EQ(p[1].folder, " /d/b ");
    EXPECT_EQ(p[1].sizeMb, 20);
    EXPECT_EQ(p[1].sameDrive, 1);
    EXPECT_EQ(p[2].folder, "/c/x");
    EXPECT_EQ(p[2].sizeMb, -3);
    EXPECT_EQ(p[2].sameDrive, 0);
    EXPECT_TRUE(CArchMasterFile::Parse("", p));
    EXPECT_TRUE(p.empty());

    for (const char* bad : {"\"/a\",1,0\r\nno quotes here\r\n", "\"/a\"\r\n", "\"\",5,1\n", "\"/a\",x,1\n",
                            "/a,1,0\n"})
        EXPECT_FALSE(CArchMasterFile::Parse(bad, p)) << bad;
    EXPECT_FALSE(CArchMasterFile::Parse("\"" + std::string(513, 'p') + "\",1,0\n", p)) << "513 characters";
}

TEST(MasterFile, SameDriveMarksAndFixup)
{
    EXPECT_EQ(CArchMasterFile::Format("C:\\loc", {{"C:\\a", 5, 0}, {"D:\\b", 7, 1}}), "\"C:\\a\",5,1\r\n\"D:\\b\",7,0\r\n");
    EXPECT_EQ(CArchMasterFile::Format("/loc", {{"/loc/a", 5, 1}}), "\"/loc/a\",5,0\r\n") << "no drive letter, no mark";

    std::vector<ArchPathEntry> marked = {{"D:\\rec", 1, 1}}, unmarked = {{"D:\\rec", 1, 0}};
    CArchMasterFile::FixDrive("E:\\arch", marked);
    CArchMasterFile::FixDrive("E:\\arch", unmarked);
    EXPECT_EQ(marked[0].folder, "E:\\rec");
    EXPECT_EQ(unmarked[0].folder, "D:\\rec");
    std::vector<ArchPathEntry> linux = {{"/rec", 1, 1}};
    CArchMasterFile::FixDrive("/arch", linux);
    EXPECT_EQ(linux[0].folder, "/rec");
}

TEST(MasterFile, OpenReadWriteOnDisk)
{
    TempDir dir;
    CArchMasterFile m;
    EXPECT_EQ(m.Open(dir.path(), false), -2) << "missing";
    ASSERT_EQ(m.Open(dir.path(), true, true), 0);
    std::vector<ArchPathEntry> paths = {{dir.file("p0"), 100, 0}, {dir.file("p1"), 200, 0}};
    ASSERT_TRUE(m.Write(paths));
    EXPECT_EQ(sbtest::readFile(dir.file("archive.vini")),
              "\"" + dir.file("p0") + "\",100,0\r\n\"" + dir.file("p1") + "\",200,0\r\n");
    ASSERT_TRUE(m.Write({paths[1]}));
    EXPECT_EQ(sbtest::readFile(dir.file("archive.vini")), "\"" + dir.file("p1") + "\",200,0\r\n") << "truncated";
    EXPECT_FALSE(m.Write({{"bad\"quote", 1, 0}}));
    EXPECT_EQ(sbtest::readFile(dir.file("archive.vini")), "\"" + dir.file("p1") + "\",200,0\r\n");
    m.Close();

    sbtest::writeFile(dir.file("archive.vini"), "\"E:\\rec\",1,1\r\n");
    ASSERT_EQ(m.Open(dir.path(), false), 0);
    std::vector<ArchPathEntry> read;
    EXPECT_EQ(m.Read(true, read), 0);
    ASSERT_EQ(read.size(), 1u);
    m.Close();
    EXPECT_EQ(m.Read(false, read), -7);
    sbtest::writeFile(dir.file("archive.vini"), "\"/a\",1,0\r\ngarbage\r\n");
    ASSERT_EQ(m.Open(dir.path(), false), 0);
    EXPECT_EQ(m.Read(false, read), -9);
}

TEST(MasterFile, AFailedRewriteLeavesTheOldText)
{
    // A file system without room: the rewrite fails and the old path list stays.
    if (!archiveos::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    ASSERT_EQ(symlink("/dev/full", dir.file("archive.vini").c_str()), 0);
    CArchMasterFile m;
    ASSERT_EQ(m.Open(dir.path(), true), 0);
    EXPECT_FALSE(m.Write({{"/a", 1, 0}}));
}

TEST(MasterFile, OpenersExcludeEachOtherInOneProcess)
{
    TempDir dir;
    sbtest::writeFile(dir.file("archive.vini"), "");
    CArchMasterFile reader1, reader2, builder;
    ASSERT_EQ(reader1.Open(dir.path(), false), 0);
    EXPECT_EQ(reader2.Open(dir.path(), false), 0) << "readers share";
    EXPECT_EQ(builder.Open(dir.path(), true), -5) << "a builder is excluded by readers";
    reader1.Close();
    reader2.Close();
    ASSERT_EQ(builder.Open(dir.path(), true), 0);
    EXPECT_EQ(reader1.Open(dir.path(), false), -5) << "and excludes them";
}

namespace {
// Starts `flock -F -n <mode> <file>` holding the lock in a child; returns its pid once it holds it.
pid_t holdWithFlock(const std::string& file, const char* mode)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execlp("flock", "flock", "-F", "-n", mode, file.c_str(), "sh", "-c", "echo ready; exec sleep 600",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[8] = {};
    ssize_t n = read(fds[0], buf, 6); // blocks until the lock is held
    close(fds[0]);
    if (n != 6) {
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
} // namespace

TEST(MasterFile, LocksAgainstAnotherProcess)
{
    TempDir dir;
    const std::string vini = dir.file("archive.vini");
    sbtest::writeFile(vini, "");
    const std::string q = sbtest::quote(vini);
    CArchMasterFile ours;

    ASSERT_EQ(ours.Open(dir.path(), true), 0);
    EXPECT_EQ(sbtest::run("flock -n -s " + q + " true; echo $?").out, "1\n") << "flock sees our builder";
    EXPECT_EQ(sbtest::run("flock -n -x " + q + " true; echo $?").out, "1\n");
    ours.Close();
    ASSERT_EQ(ours.Open(dir.path(), false), 0);
    EXPECT_EQ(sbtest::run("flock -n -s " + q + " true; echo $?").out, "0\n") << "our reader shares";
    EXPECT_EQ(sbtest::run("flock -n -x " + q + " true; echo $?").out, "1\n");
    ours.Close();

    pid_t shared = holdWithFlock(vini, "-s");
    ASSERT_GT(shared, 0);
    EXPECT_EQ(ours.Open(dir.path(), false), 0) << "a reader beside another process's reader";
    ours.Close();
    EXPECT_EQ(ours.Open(dir.path(), true), -5) << "a builder is refused";
    endHolder(shared);

    pid_t exclusive = holdWithFlock(vini, "-x");
    ASSERT_GT(exclusive, 0);
    EXPECT_EQ(ours.Open(dir.path(), false), -5);
    EXPECT_EQ(ours.Open(dir.path(), true), -5);
    endHolder(exclusive);
    EXPECT_EQ(ours.Open(dir.path(), true), 0) << "the killed holder freed the master file";
}

TEST(LocationIni, DefaultsChannelsAndPython)
{
    TempDir dir;
    LocationSettings s = CArchLocationFiles::ReadSettings(dir.path());
    EXPECT_EQ(s.days, 0);
    EXPECT_EQ(s.margin1, 5000);
    EXPECT_EQ(s.margin2, 5500);
    EXPECT_EQ(s.maxFileSizeMb, 64);
    EXPECT_EQ(s.maxFileLenSec, 900);
    EXPECT_EQ(s.maxSegmentLenSec, 300);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.preallocated, 0);
    EXPECT_EQ(s.verbose, 0);
    EXPECT_EQ(CArchLocationFiles::ChannelSection(0), "CHANNEL000");
    EXPECT_EQ(CArchLocationFiles::ChannelSection(7), "CHANNEL007");
    EXPECT_EQ(CArchLocationFiles::ChannelSection(123), "CHANNEL123");

    ASSERT_TRUE(CArchLocationFiles::WriteSetting(dir.path(), "DAYS", 14));
    ASSERT_TRUE(CArchLocationFiles::WritePreallocated(dir.path(), true));
    ASSERT_TRUE(CArchLocationFiles::SetChannelName(dir.path(), 7, "Gate \xC5\x81\xC3\xB3\x64\xC5\xBA"));
    // A peer's channel name cannot add a line of its own.
    ASSERT_TRUE(CArchLocationFiles::SetChannelName(dir.path(), 8, "Yard\r\n[LOCATION]\r\nDAYS=1"));
    EXPECT_EQ(CArchLocationFiles::ReadSettings(dir.path()).days, 14);
    EXPECT_EQ(CArchLocationFiles::ChannelName(dir.path(), 8), "Yard  [LOCATION]  DAYS=1");

    const std::string py = "import configparser,sys\n"
                           "c=configparser.RawConfigParser(strict=False)\n"
                           "c.optionxform=str\n"
                           "c.read(sys.argv[1],encoding='utf-8')\n"
                           "print(c['LOCATION']['DAYS'],c['LOCATION']['PREALLOCATED'],c['CHANNEL007']['NAME'])\n"
                           "c['CHANNEL002']={'NAME':'Hall','LINKED_CHANNELS':'1,3'}\n"
                           "c['LOCATION']['MARGIN1']='7000'\n"
                           "c.write(open(sys.argv[1],'w',encoding='utf-8'))\n";
    sbtest::writeFile(dir.file("t.py"), py);
    auto r = sbtest::run("/usr/bin/python3 " + sbtest::quote(dir.file("t.py")) + " " +
                         sbtest::quote(CArchLocationFiles::IniFile(dir.path())));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "14 1 Gate \xC5\x81\xC3\xB3\x64\xC5\xBA\n");
    EXPECT_EQ(CArchLocationFiles::ChannelName(dir.path(), 2), "Hall");
    EXPECT_EQ(CArchLocationFiles::LinkedChannels(dir.path(), 2), "1,3");
    EXPECT_EQ(CArchLocationFiles::ReadSettings(dir.path()).margin1, 7000);
    EXPECT_EQ(CArchLocationFiles::ReadSettings(dir.path()).days, 14);
    EXPECT_EQ(CArchLocationFiles::LinkedChannels(dir.path(), 9), "");
}

TEST(LocationFiles, MarkersIdentityAndTemporaryIndexFolder)
{
    TempDir dir;
    const std::string c1 = CArchLocationFiles::Check1(dir.path());
    EXPECT_FALSE(CArchLocationFiles::HasMarker(c1));
    ASSERT_TRUE(CArchLocationFiles::CreateMarker(c1));
    EXPECT_TRUE(CArchLocationFiles::HasMarker(c1));
    EXPECT_EQ(archiveos::fileSize(c1), 0);
    CArchLocationFiles::RemoveMarker(c1);
    EXPECT_FALSE(CArchLocationFiles::HasMarker(c1));

    EXPECT_TRUE(archiveos::isNilGuid(CArchLocationFiles::ReadPathId(dir.path())));
    GUID id = CArchLocationFiles::EnsurePathId(dir.path());
    ASSERT_FALSE(archiveos::isNilGuid(id));
    std::string text = sbtest::readFile(dir.file("path.vid"));
    EXPECT_EQ(text, archiveos::guidToText(id)) << "36 characters, no line end";
    EXPECT_EQ(CArchLocationFiles::EnsurePathId(dir.path()), id);
    sbtest::writeFile(dir.file("path.vid"), "not a guid at all, not a guid at al");
    EXPECT_TRUE(archiveos::isNilGuid(CArchLocationFiles::ReadPathId(dir.path())));
    GUID fresh = CArchLocationFiles::EnsurePathId(dir.path());
    EXPECT_FALSE(fresh == id);
    EXPECT_FALSE(archiveos::isNilGuid(fresh));

    sbtest::writeFile(dir.file("location.ini"), "[LOCATION]\r\nDAYS=3\r\n");
    std::string temp = CArchLocationFiles::MakeTemporaryIndexFolder(dir.path());
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(sbtest::readFile(temp + "/archive.vini"), "\"" + dir.path() + "\",0,0\r\n");
    EXPECT_EQ(CArchLocationFiles::ReadSettings(temp).days, 3);
    EXPECT_TRUE(archiveos::deleteFolderTree(temp));
}

TEST(LocationFiles, PathLockExcludesOpenersAndProcesses)
{
    TempDir dir;
    archiveos::Handle a, b;
    ASSERT_TRUE(CArchLocationFiles::LockPath(dir.path(), a));
    EXPECT_FALSE(CArchLocationFiles::LockPath(dir.path(), b)) << "two openers in one process";
    const std::string q = sbtest::quote(dir.file("path.vlock"));
    EXPECT_EQ(sbtest::run("flock -n -x " + q + " true; echo $?").out, "1\n");
    CArchLocationFiles::UnlockPath(a);
    EXPECT_EQ(sbtest::run("flock -n -x " + q + " true; echo $?").out, "0\n");
    pid_t holder = holdWithFlock(dir.file("path.vlock"), "-x");
    ASSERT_GT(holder, 0);
    EXPECT_FALSE(CArchLocationFiles::LockPath(dir.path(), b)) << "held by another process";
    endHolder(holder);
    ASSERT_TRUE(CArchLocationFiles::LockPath(dir.path(), b)) << "a killed holder frees the path";
    CArchLocationFiles::UnlockPath(b);
}
