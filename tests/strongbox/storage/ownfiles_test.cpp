// What the storage's open makes of the archive's own doings: an archive the builder made on an
// empty folder (and resized, and given a second path) opens without a rebuild and without a line
// about its own files, while a marker an earlier run left still asks for one; and a data path that
// a player opened (its settings folder "playerSettings" made there) is not taken for a change of
// the archive, while a media file put there still is.
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "builder/cimplarchivebuilder.h"
#include "clock.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "prealloc.h"
#include "storage/cimplarchivestorage.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

// Every line from number `from` on that says the archive was found unfinished or changed, or named
// one of its own files as foreign.
std::vector<std::string> rebuildLines(const FakeSbLog& log, size_t from = 0)
{
    std::vector<std::string> out;
    const std::vector<std::string> lines = log.lines();
    for (size_t i = from; i < lines.size(); ++i)
        if (const std::string& line = lines[i]; line.find("was not closed properly") != std::string::npos ||
            line.find("Can't convert file name") != std::string::npos ||
            line.find("Change detected") != std::string::npos ||
            line.find("Rebuilding archive index") != std::string::npos)
            out.push_back(line);
    return out;
}

int countFrom(const FakeSbLog& log, size_t from, const std::string& text)
{
    const std::vector<std::string> lines = log.lines();
    int n = 0;
    for (size_t i = from; i < lines.size(); ++i)
        n += lines[i] == text;
    return n;
}

// Sets the modification time of the entry, `secondsAgo` before now.
bool age(const std::string& path, int secondsAgo)
{
    struct timeval now{};
    gettimeofday(&now, nullptr);
    struct timeval times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
    return ::lutimes(path.c_str(), times) == 0;
}

class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("cfg")));
        sbtest::writeFile(dir.file("cfg/kols.ini"), "[KOLS]\narchive.file_size_mb=1\n");
        builder.SetSettingsFolder(dir.file("cfg"));
    }
    void TearDown() override { closeStorage(); }
    // The storage opened for writing with the check, as the local archive opens it.
    int32_t openStorage()
    {
        impl = new CImplArchiveStorage(nullptr, &allocator);
        impl->m_base.m_owned = 1;
        impl->AddRef();
        return impl->Open(loc().c_str(), 0, 1, 1, nullptr, &log, 0);
    }
    void closeStorage()
    {
        if (!impl)
            return;
        impl->Close();
        impl->Release();
        impl = nullptr;
    }
    std::string loc() const { return dir.file("loc"); }

    TempDir dir;
    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CImplArchiveBuilder builder{nullptr, &allocator};
    CImplArchiveStorage* impl = nullptr;
};

} // namespace

TEST_F(OwnFiles, AnArchiveTheBuilderMadeOpensWithoutARebuildOrALineAboutItsOwnFiles)
{
    // Add a new path on an empty folder, then its size, then a second path, each followed by the
    // open the local archive makes.
    ASSERT_EQ(builder.Open(loc().c_str(), 1, &log), 0);
    ASSERT_EQ(builder.AddPath(dir.file("p0").c_str()), 0);
    EXPECT_EQ(builder.Close(), 1);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock"))) << "the builder's own marker goes at its close";
    ASSERT_EQ(openStorage(), StatusOk);
    closeStorage();

    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    ASSERT_EQ(builder.SetPathSize(dir.file("p0").c_str(), 3, 1), 0);
    EXPECT_EQ(builder.Close(), 1);
    ASSERT_EQ(openStorage(), StatusOk);
    closeStorage();

    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    ASSERT_EQ(builder.AddPath(dir.file("p1").c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(dir.file("p1").c_str(), 2, 1), 0);
    EXPECT_EQ(builder.Close(), 1);
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(rebuildLines(log), std::vector<std::string>{});
    EXPECT_TRUE(log.count("Repair:: Archive database ok.") >= 3) << "each open checked the index";
    closeStorage();

    // A refused operation that changed nothing leaves no marker: the next open owes no rebuild.
    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    EXPECT_NE(builder.AddPath(dir.file("p0").c_str()), 0) << "listed already";
    EXPECT_EQ(builder.Close(), 1);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    size_t from = log.lines().size();
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(rebuildLines(log, from), std::vector<std::string>{});
    closeStorage();

    // One that failed after a change (an allocation cancelled once its first file was made) leaves
    // it: the next open rebuilds.
    // The first file's report is the first with a total.
    FakeSbProgress cancel([](const FakeSbProgress::Report& report) { return report.maximum > 0; });
    builder.SetProgress(&cancel);
    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    EXPECT_EQ(builder.SetPathSize(dir.file("p1").c_str(), 5, 1), StatusCancelled);
    EXPECT_EQ(builder.Close(), 1);
    builder.SetProgress(nullptr);
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));
    from = log.lines().size();
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(countFrom(log, from, "Repair:: 'check1.vlock' found. Archive was not closed properly."), 1);
    EXPECT_EQ(countFrom(log, from, "Repair:: Rebuilding index finished successfully."), 1);
    closeStorage();
}

TEST_F(OwnFiles, AMarkerAnEarlierRunLeftStaysThroughTheBuilder)
{
    ASSERT_EQ(builder.Open(loc().c_str(), 1, &log), 0);
    ASSERT_EQ(builder.AddPath(dir.file("p0").c_str()), 0);
    EXPECT_EQ(builder.Close(), 1);
    // A storage that ended without its close left the marker.
    sbtest::writeFile(dir.file("loc/check1.vlock"), "");
    ASSERT_EQ(builder.Open(loc().c_str(), 0, &log), 0);
    ASSERT_EQ(builder.SetPathSize(dir.file("p0").c_str(), 2, 1), 0);
    EXPECT_EQ(builder.Close(), 1);
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(log.count("Repair:: 'check1.vlock' found. Archive was not closed properly."), 1);
    // The rebuild names no file of the archive's own as foreign; a stranger's file it does.
    EXPECT_EQ(log.count("Repair:: Skipping. Can't convert file name to file struct: " + dir.file("p0/path.vid")), 0);
    EXPECT_EQ(log.count("Repair:: Skipping. Can't convert file name to file struct: " + dir.file("p0/path.vlock")), 0);
}

TEST_F(OwnFiles, APlayersSettingsInADataPathAreNoChangeOfTheArchive)
{
    ASSERT_EQ(builder.Open(loc().c_str(), 1, &log), 0);
    ASSERT_EQ(builder.AddPath(dir.file("p0").c_str()), 0);
    ASSERT_EQ(builder.SetPathSize(dir.file("p0").c_str(), 2, 1), 0);
    EXPECT_EQ(builder.Close(), 1);
    ASSERT_EQ(openStorage(), StatusOk);
    closeStorage();
    // The archive's session ended a minute ago: its files, folders and index are that old.
    const std::vector<std::string> entries = {"p0/path.vid", "p0/path.vlock", "p0/data/00001/m-01.1.vsd",
                                              "p0/data/00001/m-01.2.vsd", "p0/data/00001", "p0/data", "p0"};
    for (const std::string& e : entries)
        ASSERT_TRUE(age(dir.file(e), 70)) << e;
    ASSERT_TRUE(age(dir.file("loc/index.vdb"), 60));
    size_t mark = log.lines().size();

    // A player opened the data path and keeps its settings there.
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/playerSettings")));
    sbtest::writeFile(dir.file("p0/playerSettings/revuon.ini"), "[General]\ngeometry=1\n");
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(rebuildLines(log, mark), std::vector<std::string>{});
    EXPECT_EQ(countFrom(log, mark, "Repair:: Archive database ok."), 1);
    closeStorage();

    // A media file put into the path after the index is a change, the settings folder beside it
    // notwithstanding.
    for (const std::string& e : entries)
        ASSERT_TRUE(age(dir.file(e), 70)) << e;
    ASSERT_TRUE(age(dir.file("loc/index.vdb"), 60));
    mark = log.lines().size();
    sbtest::writeFile(dir.file("p0/m0.132000000000000000.vsd"), "");
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/playerSettings/more")));
    ASSERT_EQ(openStorage(), StatusOk);
    EXPECT_EQ(countFrom(log, mark, "Repair:: Change detected. Modification time of an index file is earlier than a "
                        "modyfication time of archive paths."),
              1);
}
