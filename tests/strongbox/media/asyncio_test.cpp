// Asynchronous file output: buffer classes and trimming, the port's packets, overlapped and
// synchronous writes, generations, unbuffered opens and their buffered fallback, failed writes.
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "directio.h"
#include "media/carchio.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

// Waits for one buffer completion (real clock; a completion wakes the wait at once).
int waitBuffer(CArchIoPort& port, uint32_t& key, int32_t& status)
{
    for (int i = 0; i < 100; ++i) {
        int64_t before = port.Completed();
        int r = port.WaitOne(key, status);
        if (r == CArchIoPort::Packet && port.Completed() > before)
            return r;
    }
    return -1;
}

struct DirectRefusal {
    DirectRefusal() { archiveos::setDirectRefused(true); }
    ~DirectRefusal() { archiveos::setDirectRefused(false); }
};

} // namespace

TEST(ArchIoBufferPool, ClassesAndTrim)
{
    EXPECT_EQ(CArchIoBufferPool::ClassFor(600 * 1024), 3) << "600 KB: the 1024-KB class";
    EXPECT_EQ(CArchIoBufferPool::ClassFor(5 * 1024 * 1024), 5) << "5 MB: the 4096-KB class";
    EXPECT_EQ(CArchIoBufferPool::ClassFor(1), 0);
    EXPECT_EQ(CArchIoBufferPool::ClassFor(4096), 0);
    EXPECT_EQ(CArchIoBufferPool::ClassFor(4097), 1);

    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    CArchIoBufferPool pool;
    CArchIoBuffer* b = pool.Get(5 * 1024 * 1024);
    EXPECT_EQ(b->Capacity(), 4096 * 1024);
    pool.Release(b);

    CArchIoBuffer* mid[3] = {pool.Get(300 * 1024), pool.Get(300 * 1024), pool.Get(300 * 1024)};
    EXPECT_EQ(pool.InUse(2), 3);
    for (CArchIoBuffer* m : mid)
        pool.Release(m);
    EXPECT_EQ(pool.FreeCount(2), 3);
    EXPECT_EQ(pool.Get(300 * 1024), mid[2]) << "the most recently released comes first";
    pool.Release(mid[2]);
    clock.ticks += 10001;
    int releases = 0;
    while (pool.FreeCount(2) == 3 && releases < 8) {
        pool.Release(pool.Get(100));
        ++releases;
    }
    EXPECT_EQ(pool.FreeCount(2), 2) << "one idle buffer freed when the cursor met its class";
    EXPECT_LE(releases, 4);
    for (int i = 0; i < 8; ++i)
        pool.Release(pool.Get(100));
    EXPECT_EQ(pool.FreeCount(2), 2) << "two are always kept";

    CArchIoBuffer* big[3] = {pool.Get(4 << 20), pool.Get(4 << 20), pool.Get(4 << 20)};
    for (CArchIoBuffer* x : big)
        pool.Release(x);
    clock.ticks += 20000;
    for (int i = 0; i < 12; ++i)
        pool.Release(pool.Get(100));
    EXPECT_EQ(pool.FreeCount(5), 3) << "the largest classes are never trimmed";
}

TEST(ArchIoPort, PacketsAndTimeOut)
{
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    CArchIoPort port(1000);
    uint32_t key = 99;
    int32_t status = 99;
    int64_t before = clock.ticks;
    EXPECT_EQ(port.WaitOne(key, status), CArchIoPort::Nothing);
    EXPECT_GE(clock.ticks - before, 1000) << "the time-out runs on the process clock";
    port.Wake(7);
    EXPECT_EQ(port.WaitOne(key, status), CArchIoPort::Packet);
    EXPECT_EQ(key, 7u);
    EXPECT_EQ(status, 0);
    port.PostStop();
    EXPECT_EQ(port.WaitOne(key, status), CArchIoPort::Stop);
    EXPECT_TRUE(port.Drain()) << "nothing to complete";

    CArchAsyncFile f(3, &port, 1);
    EXPECT_FALSE(port.Register(&f)) << "registered by construction";
    EXPECT_TRUE(port.Unregister(&f));
    EXPECT_TRUE(port.Register(&f));
}

class AsyncFileModes : public ::testing::TestWithParam<int> {};

TEST_P(AsyncFileModes, WritesLandAlignedAndComplete)
{
    TempDir dir;
    CArchIoPort port(10000);
    CArchAsyncFile f(5, &port, GetParam());
    std::string err;
    EXPECT_FALSE(f.GetBuffer(0, 10)) << "closed";
    ASSERT_TRUE(f.Open(dir.file("a.vsd"), false, err)) << err;
    int32_t sector = f.SectorSize();
    ASSERT_GT(sector, 0);
    EXPECT_TRUE(f.Direct()) << "the temporary folder takes O_DIRECT here";
    EXPECT_EQ(f.GetBuffer(1000, 10), nullptr) << "an unaligned offset gets no buffer";

    CArchIoBuffer* b = f.GetBuffer(sector, 600 * 1024);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Capacity(), 1024 * 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->Data()) % uintptr_t(sector), 0u);
    std::string text = "hello strongbox";
    EXPECT_EQ(b->Append(text.data(), int32_t(text.size())), int32_t(text.size()));
    ASSERT_TRUE(f.Write(b));
    EXPECT_EQ(f.WritesInFlight(), 1);
    uint32_t key = 0;
    int32_t status = -1;
    ASSERT_EQ(waitBuffer(port, key, status), CArchIoPort::Packet);
    EXPECT_EQ(key, 5u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.WritesInFlight(), 0);
    EXPECT_EQ(f.LengthOnDisk(), 2 * sector) << "a whole sector was written";
    EXPECT_GE(port.BytesWrittenSinceAsked(), uint32_t(text.size()));
    EXPECT_EQ(port.BytesWrittenSinceAsked(), 0u) << "read and reset";
    f.Close();
    std::string content = sbtest::readFile(dir.file("a.vsd"));
    EXPECT_EQ(content.substr(size_t(sector), text.size()), text);
    EXPECT_EQ(content.substr(size_t(sector) + text.size()), std::string(size_t(sector) - text.size(), '\0'))
        << "padding is zeros";

    // A completion that arrives after a reopen counts against nothing and reports 0.
    ASSERT_TRUE(f.Open(dir.file("a.vsd"), true, err));
    CArchIoBuffer* late = f.GetBuffer(0, 4096);
    ASSERT_TRUE(late);
    late->Append("x", 1);
    ASSERT_TRUE(f.Write(late));
    uint32_t gen = f.Generation();
    f.Close();
    ASSERT_TRUE(f.Open(dir.file("a.vsd"), true, err));
    EXPECT_GT(f.Generation(), gen);
    EXPECT_EQ(f.WritesInFlight(), 0);
    ASSERT_EQ(waitBuffer(port, key, status), CArchIoPort::Packet);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.WritesInFlight(), 0);
    EXPECT_TRUE(port.Drain());
}

INSTANTIATE_TEST_SUITE_P(Modes, AsyncFileModes, ::testing::Values(0, 1));

TEST(ArchAsyncFile, OpenFailuresAndBufferedFallback)
{
    TempDir dir;
    CArchIoPort port(10000);
    CArchAsyncFile f(1, &port, 1);
    std::string err = "before\r\n";
    EXPECT_FALSE(f.Open(dir.file("missing.vsd"), true, err));
    EXPECT_NE(err.find("before\r\n"), std::string::npos);
    EXPECT_GT(err.size(), 10u);
    EXPECT_EQ(err.substr(err.size() - 2), "\r\n");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.LengthOnDisk(), 0);

    DirectRefusal refusal;
    ASSERT_TRUE(f.Open(dir.file("b.vsd"), false, err));
    EXPECT_FALSE(f.Direct()) << "a refusing file system gets buffered writes";
    EXPECT_GT(f.SectorSize(), 0);
    EXPECT_EQ(f.GetBuffer(f.SectorSize() / 2, 10), nullptr) << "under the same alignment rules";
    CArchIoBuffer* b = f.GetBuffer(0, 10);
    ASSERT_TRUE(b);
    b->Append("abc", 3);
    ASSERT_TRUE(f.Write(b));
    EXPECT_TRUE(port.Drain());
    EXPECT_EQ(sbtest::readFile(dir.file("b.vsd")).substr(0, 3), "abc");
}

// A write past the process's file size limit fails in the pool; its errno is the completion's status.
TEST(ArchAsyncFile, FailedWriteArrivesAsItsStatus)
{
    TempDir dir;
    std::string path = dir.file("limited.vsd");
    for (int mode : {1, 0}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{8192, 8192};
            setrlimit(RLIMIT_FSIZE, &lim);
            CArchIoPort port(10000);
            CArchAsyncFile f(9, &port, mode);
            std::string err;
            if (!f.Open(path, false, err))
                _exit(10);
            CArchIoBuffer* b = f.GetBuffer(65536, 4096);
            if (!b)
                _exit(11);
            b->Append("x", 1);
            bool accepted = f.Write(b);
            if (accepted != (mode == 1))
                _exit(12); // overlapped: pending; synchronous: the failure at once
            uint32_t key = 0;
            int32_t status = 0;
            if (waitBuffer(port, key, status) != CArchIoPort::Packet || key != 9)
                _exit(13);
            _exit(status == EFBIG ? 0 : 14);
        }
        int st = 0;
        ASSERT_EQ(waitpid(child, &st, 0), child);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 0) << "mode " << mode;
    }

    // Drain reports a failed completion.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        CArchIoPort port(1);
        CArchAsyncFile f(9, &port, 1);
        std::string err;
        if (!f.Open(path, false, err))
            _exit(10);
        CArchIoBuffer* ok = f.GetBuffer(0, 4096);
        ok->Append("a", 1);
        f.Write(ok);
        CArchIoBuffer* bad = f.GetBuffer(65536, 4096);
        bad->Append("b", 1);
        f.Write(bad);
        _exit(port.Drain() ? 1 : 0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}
