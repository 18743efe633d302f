// The index database and its cursor, against SQLite's own command-line shell as a peer.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "guid.h"
#include "index/carchlocationindex2.h"
#include "module/libstate.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;
using FS = IArchive::FILE_STRUCT;

namespace {
FS rec(int64_t time, int32_t channel, int32_t path = 0, int32_t folder = 0, int32_t flags = 0)
{
    FS f{};
    f.time = time;
    f.channel = channel;
    f.path = path;
    f.folder = folder;
    f.flags = flags;
    return f;
}

bool sameRecord(const FS& a, const FS& b)
{
    return a.time == b.time && a.channel == b.channel && a.path == b.path && a.folder == b.folder && a.flags == b.flags;
}

const int64_t T0 = FirstRealTime + 1000000000LL;

class IndexFixture : public ::testing::Test {
protected:
    IndexFixture()
    {
        file = dir.file("index.vdb");
        index.SetFileName(file.c_str());
        setLibraryLog(&log);
    }
    ~IndexFixture() override { setLibraryLog(nullptr); }
    std::string sql(const std::string& statements)
    {
        auto r = sbtest::run("sqlite3 " + sbtest::quote(file) + " " + sbtest::quote(statements) + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }

    TempDir dir;
    std::string file;
    FakeSbLog log;
    CArchLocationIndex2 index;
};
} // namespace

TEST_F(IndexFixture, SchemaAsTheShellShowsIt)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    index.Close();
    EXPECT_EQ(sql(".schema"),
              "CREATE TABLE files  ( time\t INTEGER NOT NULL,channel INTEGER NOT NULL,path\t INTEGER NOT NULL,file\t "
              "INTEGER NOT NULL,flags\t INTEGER NOT NULL,PRIMARY KEY(channel,time,path,file)  );\n"
              "CREATE INDEX id_time ON files(time);\n"
              "CREATE TABLE paths  ( path\tINTEGER PRIMARY KEY, guid\tBLOB );\n");
    EXPECT_EQ(log.count("Checking index integrity ..."), 1);
    EXPECT_EQ(log.count("Index checked."), 1);
}

TEST_F(IndexFixture, NotOpenAndReadOnlyOpens)
{
    EXPECT_EQ(index.CountFiles(), -1);
    EXPECT_EQ(index.CountFreeFiles(), -1);
    FS f = rec(T0, 1);
    EXPECT_EQ(index.AddFiles(&f, 1, nullptr), 0);
    EXPECT_EQ(index.QueryForward(1, 0, 1, &f, 0), 0);
    GUID g{};
    EXPECT_EQ(index.GetPathGuids(&g, 1), 0);
    EXPECT_EQ(index.Open(1, 0), 0) << "a read-only open of a missing index";
    EXPECT_FALSE(archiveos::exists(file)) << "creates no file";
    CArchLocationIndex2 unnamed;
    EXPECT_EQ(unnamed.Open(0, 0), 0) << "no file name";
    char name[260];
    index.GetFileName(name);
    EXPECT_EQ(std::string(name), file);

    ASSERT_EQ(index.Open(0, 1), 1);
    ASSERT_EQ(index.AddFiles(&f, 1, nullptr), 1);
    index.Close();
    ASSERT_EQ(index.Open(1, 0), 1);
    EXPECT_EQ(index.CountFiles(), 1);
    FS more = rec(T0 + 5, 1);
    EXPECT_EQ(index.AddFiles(&more, 1, nullptr), 0) << "read-only";
    EXPECT_EQ(index.SetPathGuids(&g, 1), 0);
    EXPECT_EQ(index.RemovePath(0), 0);
    EXPECT_EQ(index.QueryForward(1, 0, 1, &more, 1), 0) << "no take on a read-only index";
    EXPECT_GT(index.LastWriteTime(), 0);
}

TEST_F(IndexFixture, AddDeleteSetFlagsAndQueries)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    std::vector<FS> files = {rec(T0 + 10, 1, 0, 1), rec(T0 + 20, 1, 1, 2), rec(T0 + 30, 2), rec(5, ChannelFree),
                             rec(6, ChannelFree), rec(T0 + 15, ChannelMulti)};
    std::vector<FS> out(files.size());
    ASSERT_EQ(index.AddFiles(files.data(), int32_t(files.size()), out.data()), 6);
    EXPECT_TRUE(sameRecord(out[1], files[1]));
    EXPECT_EQ(index.CountFiles(), 6);
    EXPECT_EQ(index.CountFreeFiles(), 2);
    EXPECT_EQ(index.ChannelHasFiles(1), 1);
    EXPECT_EQ(index.ChannelHasFiles(ChannelFree), 0) << "serial numbers lie before 1900";
    EXPECT_EQ(index.ChannelHasFiles(7), 0);

    std::vector<FS> batch = {rec(T0 + 40, 1), rec(T0 + 10, 1, 0, 1), rec(T0 + 50, 1)};
    EXPECT_EQ(index.AddFiles(batch.data(), 3, nullptr), 1) << "a duplicate stops the batch";
    EXPECT_EQ(index.CountFiles(), 7) << "records before the duplicate stay";

    FS found[8];
    EXPECT_EQ(index.QueryForward(1, T0 + 15, 8, found, 0), 2);
    EXPECT_EQ(found[0].time, T0 + 20);
    EXPECT_EQ(found[0].path, 1);
    EXPECT_EQ(found[0].folder, 2);
    EXPECT_EQ(found[1].time, T0 + 40);
    EXPECT_EQ(found[2].time, 0) << "records not filled stay zero";
    EXPECT_EQ(index.QueryForward(ChannelAll, 0, 8, found, 0), 7);
    EXPECT_EQ(found[0].channel, ChannelFree) << "every channel, free and multi-channel rows too";
    EXPECT_EQ(found[3].channel, ChannelMulti);

    EXPECT_EQ(index.QueryBackward(1, T0 + 25, 5, found, 0), 2) << "two rows at or before the time";
    EXPECT_EQ(found[0].time, T0 + 10);
    EXPECT_EQ(found[1].time, T0 + 20);
    EXPECT_EQ(found[2].time, 0);
    EXPECT_EQ(index.QueryBackward(ChannelAll, T0 + 30, 2, found, 0), 2);
    EXPECT_EQ(found[0].time, T0 + 20);
    EXPECT_EQ(found[1].time, T0 + 30);

    FS flagged = rec(T0 + 20, 1, 1, 2, 1);
    FS missing = rec(T0 + 99, 1);
    FS both[2] = {flagged, missing};
    EXPECT_EQ(index.SetFlags(both, 2), 1);
    EXPECT_EQ(index.QueryForward(1, T0 + 20, 1, found, 0), 1);
    EXPECT_EQ(found[0].flags, 1);

    FS del[3] = {missing, rec(T0 + 30, 2), rec(T0 + 40, 1)};
    FS deleted[3] = {};
    EXPECT_EQ(index.DeleteFiles(del, 3, deleted), 2) << "only rows that were there";
    EXPECT_EQ(deleted[0].time, T0 + 30) << "packed";
    EXPECT_EQ(deleted[1].time, T0 + 40);
    EXPECT_EQ(index.CountFiles(), 5);
}

TEST_F(IndexFixture, TakeClaimsFreeFiles)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    std::vector<FS> free;
    for (int i = 1; i <= 5; ++i)
        free.push_back(rec(i, ChannelFree, 0, 1));
    ASSERT_EQ(index.AddFiles(free.data(), 5, nullptr), 5);
    FS got[3];
    EXPECT_EQ(index.QueryForward(ChannelFree, 0, 3, got, 1), 3);
    EXPECT_EQ(got[0].time, 1);
    EXPECT_EQ(got[2].time, 3);
    EXPECT_EQ(index.CountFreeFiles(), 2);
    EXPECT_EQ(index.QueryBackward(ChannelFree, 100, 3, got, 1), 2);
    EXPECT_EQ(got[0].time, 4);
    EXPECT_EQ(index.CountFreeFiles(), 0);
    EXPECT_EQ(index.QueryForward(ChannelFree, 0, 3, got, 1), 0);
}

TEST_F(IndexFixture, TakeFromTwoThreadsAndTwoProcessesClaimsEachFileOnce)
{
    ASSERT_EQ(index.Open(0, 1), 1);
    const int n = 400;
    std::vector<FS> free;
    for (int i = 1; i <= n; ++i)
        free.push_back(rec(i, ChannelFree));
    ASSERT_EQ(index.AddFiles(free.data(), n, nullptr), n);
    index.Close();

    std::vector<std::string> outputs(2);
    std::vector<std::thread> processes;
    for (int p = 0; p < 2; ++p)
        processes.emplace_back([&, p] { outputs[p] = sbtest::run(sbtest::quote(STRONGBOX_PROBE) + " take " + sbtest::quote(file)).out; });
    std::vector<std::vector<int64_t>> taken(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            CArchLocationIndex2 own; // a connection of its own, as another writer has
            own.SetFileName(file.c_str());
            ASSERT_EQ(own.Open(0, 1), 1);
            FS f{};
            while (own.QueryForward(ChannelFree, 0, 1, &f, 1) == 1)
                taken[size_t(t)].push_back(f.time);
        });
    for (auto& t : threads)
        t.join();
    for (auto& p : processes)
        p.join();
    std::multiset<int64_t> all;
    for (auto& v : taken)
        all.insert(v.begin(), v.end());
    for (const std::string& out : outputs) {
        size_t pos = 0;
        while (pos < out.size()) {
            size_t end = out.find('\n', pos);
            all.insert(std::stoll(out.substr(pos, end - pos)));
            pos = end + 1;
        }
    }
    EXPECT_EQ(all.size(), size_t(n));
    EXPECT_EQ(std::set<int64_t>(all.begin(), all.end()).size(), size_t(n)) << "no file claimed twice";
}

TEST_F(IndexFixture, RowsAndGuidBlobsCrossWithTheShell)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    GUID a = {0x0AEF6EDF, 0x0B4F, 0x4F48, {0x8C, 0x71, 0xA5, 0x93, 0x63, 0xAB, 0x7F, 0xF1}};
    GUID b = archiveos::newGuid();
    GUID ab[2] = {a, b};
    ASSERT_EQ(index.SetPathGuids(ab, 2), 1);
    FS f = rec(T0, 3, 1, 7, 1);
    ASSERT_EQ(index.AddFiles(&f, 1, nullptr), 1);
    index.Close();
    EXPECT_EQ(sql("SELECT path, hex(guid) FROM paths ORDER BY path LIMIT 1;"),
              "0|DF6EEF0A4F0B484F8C71A59363AB7FF1\n")
        << "the Windows memory layout";
    EXPECT_EQ(sql("SELECT time,channel,path,file,flags FROM files;"), std::to_string(T0) + "|3|1|7|1\n");

    sql("INSERT INTO files(time,channel,path,file,flags) VALUES (" + std::to_string(T0 + 1) +
        ",3,0,2,0); INSERT INTO paths(path,guid) VALUES (2, X'DF6EEF0A4F0B484F8C71A59363AB7FF1');");
    ASSERT_EQ(index.Open(1, 0), 1);
    FS got[2];
    ASSERT_EQ(index.QueryForward(3, 0, 2, got, 0), 2);
    EXPECT_EQ(got[1].time, T0 + 1);
    EXPECT_EQ(got[1].folder, 2);
    GUID read[3];
    EXPECT_EQ(index.GetPathGuids(read, 2), 0) << "the table holds 3 rows";
    ASSERT_EQ(index.GetPathGuids(read, 3), 1);
    EXPECT_EQ(read[1], b);
    EXPECT_EQ(read[2], a);
}

TEST_F(IndexFixture, PathGuidsAddAndRemovePath)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    GUID g[3] = {archiveos::newGuid(), archiveos::newGuid(), archiveos::newGuid()};
    ASSERT_EQ(index.SetPathGuids(g, 2), 1);
    ASSERT_EQ(index.AddPathGuid(g[2]), 1);
    GUID read[3];
    ASSERT_EQ(index.GetPathGuids(read, 3), 1);
    EXPECT_EQ(read[2], g[2]);
    std::vector<FS> files = {rec(T0, 1, 0), rec(T0 + 1, 1, 1), rec(T0 + 2, 1, 2), rec(T0 + 3, 2, 2)};
    ASSERT_EQ(index.AddFiles(files.data(), 4, nullptr), 4);
    ASSERT_EQ(index.RemovePath(1), 1);
    FS got[4];
    ASSERT_EQ(index.QueryForward(ChannelAll, 0, 4, got, 0), 3);
    EXPECT_EQ(got[0].path, 0);
    EXPECT_EQ(got[1].time, T0 + 2);
    EXPECT_EQ(got[1].path, 1) << "files of path 2 became path 1";
    EXPECT_EQ(got[2].path, 1);
    index.Close();
    EXPECT_EQ(sql("SELECT path FROM paths ORDER BY path;"), "0\n2\n") << "rows keep their numbers";
    ASSERT_EQ(index.Open(0, 0), 1);
    GUID two[2];
    ASSERT_EQ(index.GetPathGuids(two, 2), 1);
    EXPECT_EQ(two[1], g[2]) << "the list in path order lines up with the master file";
}

TEST_F(IndexFixture, RecreateGivesAFreshIndex)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    FS f = rec(T0, 1);
    ASSERT_EQ(index.AddFiles(&f, 1, nullptr), 1);
    sbtest::writeFile(file + "-journal", "stale journal");
    ASSERT_EQ(index.Recreate(1), 1);
    EXPECT_EQ(index.CountFiles(), 0);
    EXPECT_FALSE(archiveos::exists(file + "-journal"));
}

TEST_F(IndexFixture, DamagedIndexFailsItsCheck)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    std::vector<FS> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(rec(T0 + i, i % 7));
    ASSERT_EQ(index.AddFiles(many.data(), int32_t(many.size()), nullptr), 3000);
    index.Close();
    ASSERT_GT(archiveos::fileSize(file), 8192);
    archiveos::Handle h;
    ASSERT_TRUE(archiveos::openWithOptions(h, file, archiveos::AccessReadWrite, archiveos::Disposition::OpenExisting,
                                           archiveos::Lock::None));
    std::string junk(4096, '\x5A');
    archiveos::seek(h, 3 * 4096); // a whole b-tree page
    ASSERT_TRUE(archiveos::writeExactly(h, junk.data(), junk.size()));
    archiveos::closeHandle(h);
    EXPECT_EQ(index.Open(0, 0), 0);
    EXPECT_EQ(index.IsOpen(), 0);
    EXPECT_EQ(log.count("Index checked."), 1) << "only the first open passed";
    sbtest::writeFile(file, "this is not a database at all, not even close to one........");
    EXPECT_EQ(index.Open(0, 0), 0);
}

TEST_F(IndexFixture, PlantedTriggerNeverRuns)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    index.Close();
    sql("CREATE TABLE victim(x); INSERT INTO victim VALUES(1);"
        "CREATE TRIGGER planted AFTER INSERT ON files BEGIN DELETE FROM victim; DELETE FROM paths; END;");
    ASSERT_EQ(index.Open(0, 0), 1);
    FS f = rec(T0, 1);
    EXPECT_EQ(index.AddFiles(&f, 1, nullptr), 1);
    index.Close();
    EXPECT_EQ(sql("SELECT count(*) FROM victim;"), "1\n");
}

namespace {
// Holds BEGIN IMMEDIATE in a sqlite3 shell until told to commit.
class ShellLock {
public:
    explicit ShellLock(const std::string& file)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execlp("sqlite3", "sqlite3", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        say("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        EXPECT_EQ(hear(), "held\n");
    }
    void release()
    {
        if (m_in < 0)
            return;
        say("COMMIT;\nSELECT 'free';\n");
        EXPECT_EQ(hear(), "free\n");
    }
    ~ShellLock()
    {
        say(".quit\n");
        close(m_in);
        m_in = -1;
        close(m_out);
        waitpid(m_pid, nullptr, 0);
    }

private:
    void say(const std::string& s) { EXPECT_EQ(write(m_in, s.data(), s.size()), ssize_t(s.size())); }
    std::string hear()
    {
        std::string line;
        char c;
        while (read(m_out, &c, 1) == 1) {
            line += c;
            if (c == '\n')
                break;
        }
        return line;
    }
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
};

// Every wait of the index advances this clock at once; a hook sees each one.
class HookClock final : public archiveos::Clock {
public:
    int64_t ticksMs() override { return ticks; }
    int64_t nowUtcFileTime() override { return 130000000000000000LL + ticks * 10000; }
    int64_t nowLocalFileTime() override { return nowUtcFileTime(); }
    void sleepMs(uint32_t ms) override
    {
        ticks += ms;
        if (onSleep)
            onSleep(ticks);
    }
    int64_t ticks = 0;
    std::function<void(int64_t)> onSleep;
};
} // namespace

TEST_F(IndexFixture, BusyBeginWaitsLogsOnceAndCompletesWhenReleased)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    ShellLock shell(file);
    HookClock clock;
    int64_t releasedAt = 0;
    clock.onSleep = [&](int64_t now) {
        // Past the engine's own ten seconds the library retries; the shell lets go at 12 s.
        if (!releasedAt && now >= 12000) {
            shell.release();
            releasedAt = now;
        }
    };
    sbtest::ScopedClock scope(&clock);
    FS f = rec(T0, 1);
    EXPECT_EQ(index.AddFiles(&f, 1, nullptr), 1);
    EXPECT_EQ(log.count("BEGIN IMMEDIATE busy"), 1);
    EXPECT_GE(releasedAt, 12000);
    EXPECT_LT(clock.ticks, CArchLocationIndex2::BusyGiveUpMs);
    EXPECT_EQ(index.CountFiles(), 1);
}

TEST_F(IndexFixture, BusyBeginGivesUpAtTheBound)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    ShellLock shell(file);
    HookClock clock;
    sbtest::ScopedClock scope(&clock);
    FS f = rec(T0, 1);
    EXPECT_EQ(index.AddFiles(&f, 1, nullptr), 0);
    EXPECT_EQ(log.count("BEGIN IMMEDIATE busy"), 1);
    EXPECT_EQ(log.count("BEGIN IMMEDIATE: gave up after 30000 ms"), 1);
    EXPECT_GE(clock.ticks, CArchLocationIndex2::BusyGiveUpMs);
    EXPECT_LT(clock.ticks, CArchLocationIndex2::BusyGiveUpMs + CArchLocationIndex2::BusyTimeoutMs + 10);
    FS free = rec(1, ChannelFree);
    EXPECT_EQ(index.QueryForward(ChannelFree, 0, 1, &free, 1), 0);
    shell.release();
    sbtest::ScopedClock system(nullptr);
    EXPECT_EQ(index.AddFiles(&f, 1, nullptr), 1) << "the connection is usable afterwards";
}

TEST(IndexLog, TheLoadedLibraryHandsDatabaseErrorsToItsLog)
{
    auto r = sbtest::run(sbtest::quote(STRONGBOX_PROBE) + " dblog " + sbtest::quote(STRONGBOX_SO));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("no such table: no_such_table"), std::string::npos) << r.out;
}

// The database engine takes one log hook per process and only before it starts: an earlier test of
// this program that loaded the shared library (its own copy of the module state) holds it then. So the
// check runs in a process of its own, started afresh from this program.
TEST(IndexLog, DatabaseErrorsSwitchVerboseOn)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool refused = false;
            bool logged = false;
            int32_t verbose = 0;
            {
                FakeSbLog log;
                setLibraryLog(&log);
                setVerboseFlag(0);
                CArchLocationIndex2 index; // installs the hook in this process
                TempDir dir;
                std::string file = dir.file("bad.vdb");
                sbtest::writeFile(file, std::string(4096, 'x'));
                index.SetFileName(file.c_str());
                refused = index.Open(0, 0) == 0;
                setLibraryLog(nullptr);
                logged = !log.lines().empty();
                verbose = verboseFlag();
            }
            std::fprintf(stderr, "refused=%d logged=%d verbose=%d\n", int(refused), int(logged), int(verbose));
            std::exit(refused && logged && verbose == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "refused=1 logged=1 verbose=1");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(IndexFixture, CursorWalksAChannel)
{
    ASSERT_EQ(index.Open(0, 0), 1);
    std::vector<FS> files = {rec(T0 + 10, 1), rec(T0 + 20, 1), rec(T0 + 30, 1), rec(T0 + 25, 2)};
    ASSERT_EQ(index.AddFiles(files.data(), 4, nullptr), 4);
    CArchIndexCursor c(&index, 1, 16);
    EXPECT_FALSE(c.multiChannel());
    FS r{};
    ASSERT_EQ(c.Seek(T0 + 20, r), 1);
    EXPECT_EQ(r.time, T0 + 20);
    ASSERT_EQ(c.Next(r), 1);
    EXPECT_EQ(r.time, T0 + 30);
    EXPECT_EQ(c.Next(r), 0);
    EXPECT_EQ(r.time, 0);
    ASSERT_EQ(c.Seek(T0 + 25, r), 1);
    EXPECT_EQ(r.time, T0 + 20);
    ASSERT_EQ(c.Seek(T0 + 5, r), 1);
    EXPECT_EQ(r.time, T0 + 10);
    CArchIndexCursor empty(&index, 9);
    EXPECT_EQ(empty.Seek(T0, r), 0);
    EXPECT_EQ(empty.Next(r), 0);
}

TEST_F(IndexFixture, CursorWindowSlidesAndMergesMultiChannelFiles)
{
    ASSERT_EQ(index.Open(0, 1), 1);
    std::vector<FS> files;
    for (int i = 0; i < 100; ++i)
        files.push_back(rec(T0 + i * 10, 4));
    files.push_back(rec(T0 + 55, ChannelMulti));
    ASSERT_EQ(index.AddFiles(files.data(), int32_t(files.size()), nullptr), 101);
    CArchIndexCursor c(&index, 4, 1); // raised to 2
    EXPECT_TRUE(c.multiChannel());
    FS r{};
    ASSERT_EQ(c.Seek(T0, r), 1);
    std::vector<int64_t> seen = {r.time};
    while (c.Next(r) == 1) {
        seen.push_back(r.time);
        EXPECT_LE(c.windowCount(), 3u);
    }
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen[6], T0 + 55) << "the multi-channel file in time order";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}
