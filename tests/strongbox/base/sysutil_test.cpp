// The system utilities the library stands on: files, folders, GUIDs, times.
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/stopwatch.h"
#include "directio.h"
#include "files.h"
#include "filetime.h"
#include "guid.h"
#include "prealloc.h"
#include "testutil.h"
#include "text.h"

using namespace archiveos;
using sbtest::TempDir;

TEST(SysFiles, HandlesReadWriteSeekAndZeros)
{
    TempDir dir;
    Handle h;
    ASSERT_TRUE(createForWriting(h, dir.file("a.bin")));
    ASSERT_TRUE(writeExactly(h, "hello", 5));
    ASSERT_TRUE(writeZeros(h, 10000));
    EXPECT_EQ(handleSize(h), 10005);
    EXPECT_EQ(seek(h, 1), 1);
    char buf[8] = {};
    EXPECT_TRUE(readExactly(h, buf, 4));
    EXPECT_STREQ(buf, "ello");
    EXPECT_EQ(seek(h, 10000), 10000);
    EXPECT_EQ(read(h, buf, 8), 5) << "short read at the end";
    EXPECT_FALSE(readExactly(h, buf, 1));
    ASSERT_TRUE(truncateAt(h, 5000000001LL));
    EXPECT_EQ(seek(h, 5000000000LL), 5000000000LL);
    EXPECT_EQ(read(h, buf, 2), 1);
    closeHandle(h);
    EXPECT_EQ(h.fd, -1);
    EXPECT_FALSE(openForReading(h, dir.file("missing")));
    ASSERT_TRUE(createForWriting(h, dir.file("a.bin")));
    EXPECT_EQ(handleSize(h), 0) << "create for writing truncates";
    closeHandle(h);
}

TEST(SysFiles, FilesAndFolders)
{
    TempDir dir;
    sbtest::writeFile(dir.file("x.vsd"), "12345");
    sbtest::writeFile(dir.file("y.vsd"), "1");
    sbtest::writeFile(dir.file("z.txt"), "");
    ASSERT_TRUE(createFolder(dir.file("sub.vsd")));
    EXPECT_TRUE(exists(dir.file("x.vsd")));
    EXPECT_TRUE(exists(dir.file("sub.vsd")));
    EXPECT_EQ(fileSize(dir.file("x.vsd")), 5);
    EXPECT_EQ(fileSize(dir.file("nope")), 0);
    EXPECT_GT(lastWriteTime(dir.file("x.vsd")), FileTimeUnixEpoch);
    EXPECT_EQ(lastWriteTime(dir.file("nope")), 0);

    std::vector<std::string> list;
    EXPECT_TRUE(listFiles(dir.file("*.vsd"), list));
    std::sort(list.begin(), list.end());
    ASSERT_EQ(list.size(), 2u) << "folders are not listed";
    EXPECT_EQ(list[0], dir.file("x.vsd"));
    list.clear();
    EXPECT_FALSE(listFiles(dir.file("*.none"), list));

    EXPECT_FALSE(moveFile(dir.file("x.vsd"), dir.file("y.vsd"))) << "the target exists";
    EXPECT_EQ(fileSize(dir.file("y.vsd")), 1);
    EXPECT_TRUE(moveFile(dir.file("x.vsd"), dir.file("w.vsd")));
    EXPECT_FALSE(exists(dir.file("x.vsd")));

    EXPECT_TRUE(setReadOnly(dir.file("w.vsd"), true));
    EXPECT_TRUE(isReadOnly(dir.file("w.vsd")));
    EXPECT_TRUE(makePlain(dir.file("w.vsd")));
    EXPECT_FALSE(isReadOnly(dir.file("w.vsd")));
    EXPECT_FALSE(setReadOnly(dir.file("nope"), true));

    EXPECT_FALSE(removeFolder(dir.path())) << "not empty";
    EXPECT_GT(freeSpace(dir.path()), 0);
    EXPECT_GE(volumeSize(dir.path()), freeSpace(dir.path()));
}

TEST(SysFiles, TreeDeleteNeverFollowsSymbolicLinks)
{
    TempDir dir, outside;
    sbtest::writeFile(outside.file("keep.txt"), "keep");
    std::string tree = dir.file("tree");
    ASSERT_TRUE(createFolder(tree));
    ASSERT_TRUE(createFolder(tree + "/a"));
    sbtest::writeFile(tree + "/a/f", "1");
    ASSERT_EQ(symlink(outside.path().c_str(), (tree + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (tree + "/a/link2").c_str()), 0);
    EXPECT_TRUE(deleteFolderTree(tree));
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(sbtest::readFile(outside.file("keep.txt")), "keep");
}

TEST(SysFiles, FolderListsAndWriteOpensKeepToRegularFiles)
{
    TempDir dir;
    sbtest::writeFile(dir.file("outside"), "precious");
    ASSERT_TRUE(createFolder(dir.file("f")));
    ASSERT_TRUE(createFolder(dir.file("f/sub")));
    sbtest::writeFile(dir.file("f/plain"), "12345");
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("f/link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("f/sub").c_str(), dir.file("f/folderlink").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("f/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("f/fifo").c_str(), 0644), 0);

    std::vector<FolderEntry> entries;
    std::vector<std::string> skipped;
    ASSERT_TRUE(listFolder(dir.file("f"), entries, &skipped));
    std::vector<std::string> listed;
    for (const auto& e : entries)
        listed.push_back(e.name + (e.folder ? "/" : "") + ":" + std::to_string(e.size));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"../:0", "./:0", "plain:5", "sub/:0"}));
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{dir.file("f/dangling"), dir.file("f/fifo"), dir.file("f/folderlink"),
                                                 dir.file("f/link")}));

    // No create and no media file open goes through a link; reading one is left to the reader.
    Handle h;
    struct Open {
        const char* what;
        std::function<bool()> open;
    } const opens[] = {
        {"create for writing", [&] { return createForWriting(h, dir.file("f/link")); }},
        {"create new for writing",
         [&] { return openWithOptions(h, dir.file("f/link"), AccessWrite, Disposition::CreateNew, Lock::None); }},
        {"unbuffered, existing",
         [&] {
             DirectFile d;
             bool ok = openDirect(d, dir.file("f/link"), true);
             closeDirect(d);
             return ok;
         }},
        {"unbuffered, new",
         [&] {
             DirectFile d;
             bool ok = openDirect(d, dir.file("f/link"), false);
             closeDirect(d);
             return ok;
         }},
        // A FIFO under a media file's name would take the writes until its buffer filled, then hold
        // the writer thread for good.
        {"unbuffered, existing FIFO",
         [&] {
             DirectFile d;
             bool ok = openDirect(d, dir.file("f/fifo"), true);
             closeDirect(d);
             return ok;
         }},
        {"unbuffered, new over a FIFO",
         [&] {
             DirectFile d;
             bool ok = openDirect(d, dir.file("f/fifo"), false);
             closeDirect(d);
             return ok;
         }},
        {"read and write a FIFO",
         [&] {
             return openWithOptions(h, dir.file("f/fifo"), AccessReadWrite, Disposition::OpenExisting,
                                    Lock::None);
         }},
        {"create for writing over a FIFO", [&] { return createForWriting(h, dir.file("f/fifo")); }},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.what);
        EXPECT_FALSE(o.open());
        closeHandle(h);
    }
    EXPECT_EQ(sbtest::readFile(dir.file("outside")), "precious");
    EXPECT_TRUE(openForReading(h, dir.file("f/link")));
    closeHandle(h);
}

TEST(SysFiles, SplitPathAndProgramFolder)
{
    std::string drive = "x", folder, name, ext;
    ASSERT_TRUE(splitPath("/data/arch/m001.123.vsd", &drive, &folder, &name, &ext));
    EXPECT_EQ(drive, "");
    EXPECT_EQ(folder, "/data/arch/");
    EXPECT_EQ(name, "m001.123");
    EXPECT_EQ(ext, ".vsd");
    EXPECT_TRUE(splitPath("plain", nullptr, nullptr, &name, nullptr));
    EXPECT_EQ(name, "plain");
    EXPECT_FALSE(splitPath("/" + std::string(300, 'a'), nullptr, nullptr, &name, nullptr));

    std::string program = programFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_NE(program.back(), '/');
    EXPECT_TRUE(exists(program + "/strongbox_tests"));
}

TEST(SysFiles, UniqueFolderIsPrivateAndNamedByAGuid)
{
    std::string temp = tempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    std::string path = uniqueFolder("kols_index_");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(0, temp.size() + 11), temp + "kols_index_");
    std::string id = path.substr(temp.size() + 11);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_FALSE(isNilGuid(guidFromText(id)));
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    removeFolder(path);
}

TEST(SysGuid, TextFormsAndRandomness)
{
    GUID a = newGuid(), b = newGuid();
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(isNilGuid(a));
    EXPECT_TRUE(isNilGuid(nilGuid()));
    std::string text = guidToText(a);
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(guidFromText(text), a);
    GUID known = {0x0AEF6EDF, 0x0B4F, 0x4F48, {0x8C, 0x71, 0xA5, 0x93, 0x63, 0xAB, 0x7F, 0xF1}};
    EXPECT_EQ(guidToText(known), "0aef6edf-0b4f-4f48-8c71-a59363ab7ff1");
    EXPECT_EQ(guidFromText("0AEF6EDF-0B4F-4F48-8C71-A59363AB7FF1"), known);
    for (const char* bad : {"", "{0aef6edf-0b4f-4f48-8c71-a59363ab7ff1}", "0aef6edf-0b4f-4f48-8c71-a59363ab7ff",
                            "0aef6edfx0b4f-4f48-8c71-a59363ab7ff1", "0aef6edf-0b4f-4f48-8c71-a59363ab7fg1"})
        EXPECT_TRUE(isNilGuid(guidFromText(bad))) << bad;
}

TEST(SysTime, FieldsDaysAndTexts)
{
    int64_t t = fileTimeFromFields(2015, 3, 2, 13, 4, 5, 678);
    ASSERT_NE(t, 0);
    EXPECT_EQ(dateText(t), "03.02.2015");
    EXPECT_EQ(timeText(t), "01:04:05 PM");
    EXPECT_EQ(dateTimeText(t), "01:04:05 PM 03.02.2015");
    EXPECT_EQ(timeText(fileTimeFromFields(2015, 3, 2, 0, 30, 0, 0)), "12:30:00 AM");
    EXPECT_EQ(startOfDay(t), fileTimeFromFields(2015, 3, 2, 0, 0, 0, 0));
    CalendarTime c{};
    ASSERT_TRUE(fileTimeToCalendar(endOfDay(t), c));
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.minute, 59);
    EXPECT_EQ(c.second, 59);
    EXPECT_EQ(c.millisecond, 999);
    EXPECT_EQ(c.tick, 9999);
    EXPECT_EQ(endOfDay(t) + 1, fileTimeFromFields(2015, 3, 3, 0, 0, 0, 0));
    EXPECT_EQ(fileTimeFromFields(1900, 1, 1, 0, 0, 0, 0), 94354848000000000LL);
    EXPECT_EQ(fileTimeFromFields(1970, 1, 1, 0, 0, 0, 0), FileTimeUnixEpoch);
    EXPECT_EQ(fileTimeFromFields(2015, 2, 29, 0, 0, 0, 0), 0);
    EXPECT_NE(fileTimeFromFields(2016, 2, 29, 0, 0, 0, 0), 0);
    EXPECT_EQ(fileTimeFromFields(2015, 13, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(dateText(-1), "");
}

TEST(SysTime, NowComesFromTheInstalledClock)
{
    sbtest::FakeClock fake;
    fake.localOffset = 3600LL * 10000000;
    sbtest::ScopedClock scope(&fake);
    EXPECT_EQ(nowUtc(), fake.utc);
    EXPECT_EQ(nowLocal(), fake.utc + fake.localOffset);
}

TEST(SysText, Utf8CutAndConversions)
{
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("Zażółć € 𝄞")), "Zażółć € 𝄞");
    std::string s = "ab\xC3\xA9";          // "abé"
    EXPECT_EQ(utf8Cut(s, 3), 2u);          // never half of é
    EXPECT_EQ(utf8Cut(s, 4), 4u);
    EXPECT_EQ(utf8Cut("abc", 10), 3u);
}

TEST(SysStopwatch, ElapsedTimesFromCounterReadings)
{
    strongbox::CStopwatch w;
    w.m_start = 1000;
    w.m_stop = 1000 + 2345678000LL; // nanoseconds
    EXPECT_EQ(w.ElapsedMicroseconds(), 2345678);
    EXPECT_EQ(w.ElapsedMilliseconds(), 2345);
    EXPECT_EQ(w.MicrosecondRemainder(), 678);
}
