// The storage through the loaded library: opening for writing and reading (and every refusal,
// against a second process holding the archive), the repair on open, a bare data folder through
// a temporary index, the channel table, a recording that Close writes out completely, the bound
// on that write-out when the writer thread cannot keep up, and a full volume (a small tmpfs).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "clock.h"
#include "fakestrongboxhost.h"
#include "base/cwrapstringw.h"
#include "files.h"
#include "filetime.h"
#include "media/carchmediareader.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "storage/cimplarchivestorage.h"
#include "writer/cimplarchivewriter.h"
#include "testutil.h"
#include "text.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

// A child that prints "ready" once it holds what it was told to; killed at the end.
pid_t startHolder(const std::string& command, std::string* firstLine = nullptr)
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
    std::string got, line;
    char c;
    while (got != "ready" && read(fds[0], &c, 1) == 1) {
        if (c == '\n') {
            if (firstLine && firstLine->empty())
                *firstLine = line;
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

bool canLock(const std::string& file)
{
    archiveos::Handle h;
    bool ok = archiveos::openWithOptions(h, file, archiveos::AccessReadWrite, archiveos::Disposition::OpenAlways,
                                         archiveos::Lock::Exclusive);
    archiveos::closeHandle(h);
    return ok;
}

std::string text(char16_t* s)
{
    std::string out = s ? archiveos::utf16ToUtf8(s) : std::string();
    sbSysFreeString(s);
    return out;
}

// Holds the media writer thread in the first frame release it makes, until the test thread
// releases a frame during Close (the writers dropping what is still queued, after the bound ran out).
struct ReleaseGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false, blocked = false;
    std::atomic<bool> closing{false};
    std::thread::id test = std::this_thread::get_id();
};

class GatedFrame final : public IFrame {
public:
    GatedFrame(ReleaseGate& gate, int32_t size) : data(size_t(size), 0), m_gate(gate) {}
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return uint32_t(++m_refs); }
    uint32_t Release() noexcept override
    {
        {
            std::unique_lock<std::mutex> g(m_gate.lock);
            if (std::this_thread::get_id() != m_gate.test) {
                m_gate.blocked = true;
                m_gate.changed.notify_all();
                m_gate.changed.wait(g, [&] { return m_gate.open; });
            } else if (m_gate.closing) {
                m_gate.open = true;
                m_gate.changed.notify_all();
            }
        }
        int32_t n = --m_refs;
        if (n == 0)
            delete this;
        return uint32_t(n);
    }
    uint8_t* Data() noexcept override { return data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.size()); }
    IFrameRaw* Raw() noexcept override { return &raw; }
    IFrameMeta* Meta() noexcept override { return &meta; }

    std::vector<uint8_t> data;
    FakeSbFrameMeta meta;
    FakeSbFrameRaw raw;

private:
    ReleaseGate& m_gate;
    std::atomic<int32_t> m_refs{1};
};

// The test thread's waits on this clock return at once and move the ticks on; the library's own
// threads wait for real, so that only the write-out bound at Close runs out.
class BoundClock final : public archiveos::Clock {
public:
    explicit BoundClock(archiveos::Clock& base) : m_base(base) {}
    int64_t ticksMs() override { return m_base.ticksMs() + skipped.load(); }
    int64_t nowUtcFileTime() override { return m_base.nowUtcFileTime() + skipped.load() * 10000; }
    int64_t nowLocalFileTime() override { return m_base.nowLocalFileTime() + skipped.load() * 10000; }
    void sleepMs(uint32_t ms) override { m_base.sleepMs(ms); }
    void waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) override
    {
        if (std::this_thread::get_id() == m_test) {
            skipped += ms;
            waitedMs += ms;
            return;
        }
        cv.wait_for(lock, std::chrono::milliseconds(ms));
    }
    std::atomic<int64_t> skipped{0}, waitedMs{0};

private:
    archiveos::Clock& m_base;
    std::thread::id m_test = std::this_thread::get_id();
};

class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
        sbtest::writeFile(dir.file("loc/archive.vini"),
                          "\"" + dir.file("p0") + "\",10,0\r\n\"" + dir.file("p1") + "\",10,0\r\n");
        // The core linked in, so that the test's clock reaches the threads; the loaded library
        // has its own test below and records in the second process.
        impl = new CImplArchiveStorage(nullptr, &allocator);
        impl->m_base.m_owned = 1;
        impl->AddRef();
        storage = impl;
    }
    void TearDown() override
    {
        if (storage) {
            storage->Close();
            storage->Release();
        }
    }
    int32_t openWrite(int32_t check = 1) { return storage->Open(loc().c_str(), 0, check, 0, nullptr, &log, 0); }
    void writeErrorOnAFullVolume(int error);
    void growingArchiveOnAFullVolume(const std::function<int64_t()>& freeBytes, int error);
    std::string loc() { return dir.file("loc"); }
    bool logged(const std::string& line) { return log.count("IArchiveStorage:: " + line) > 0; }
    bool event(const std::string& line, int severity)
    {
        for (const auto& e : log.events())
            if (archiveos::utf16ToUtf8(e.text) == "IArchiveStorage:: " + line && e.severity == severity &&
                e.source == "Video database")
                return true;
        return false;
    }

    TempDir dir;
    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CImplArchiveStorage* impl = nullptr;
    IArchiveStorage* storage = nullptr;
};

} // namespace

TEST(StorageLibrary, MadeAndOpenedThroughTheLoadedLibrary)
{
    TempDir dir;
    ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    void* lib = dlopen(STRONGBOX_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<IDllBase* (*)()>(dlsym(lib, "GetDllIfBase"));
    ASSERT_NE(entry, nullptr);
    entry()->Initialize();
    auto* factory = static_cast<IArchiveFactory*>(entry()->GetInterface(IID_IArchiveFactory));
    ASSERT_NE(factory, nullptr);
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    auto* storage = static_cast<IArchiveStorage*>(factory->Create(IArchiveFactory::ArchiveStorage, &allocator));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->Factory(), factory);
    std::string none = dir.file("none");
    EXPECT_EQ(storage->Open(none.c_str(), 0, 0, 0, nullptr, &log, 0), StatusNotFound);
    EXPECT_EQ(log.count("IArchiveStorage:: Cant open the master file 'archive.vini'."), 1);
    // The check makes the index; reading then needs no lock and starts no thread.
    ASSERT_EQ(storage->Open(dir.file("loc").c_str(), 1, 1, 0, nullptr, &log, 0), StatusOk);
    EXPECT_EQ(log.count("Repair:: Rebuilding index finished successfully."), 1);
    EXPECT_EQ(storage->IsReadOnly(), 1);
    EXPECT_NE(storage->Channel(10000), nullptr);
    EXPECT_EQ(storage->ChannelCount(), 10001);
    EXPECT_EQ(storage->Location(1), nullptr);
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_EQ(storage->Close(), 0);
    EXPECT_EQ(storage->Release(), 0u);
    // Left loaded, as hosts do: the database engine keeps the library's log hook.
}

TEST_F(StorageFixture, OpenForWritingAndTheChannelTable)
{
    std::string none = dir.file("none");
    EXPECT_EQ(storage->Open(none.c_str(), 0, 0, 0, nullptr, &log, 0), StatusNotFound);
    EXPECT_TRUE(logged("Cant open the master file 'archive.vini'."));
    EXPECT_TRUE(event("Cant open the master file 'archive.vini'.", 3));
    EXPECT_EQ(storage->IsOpen(), 0);

    IArchiveChannel* early = storage->Channel(5);
    ASSERT_EQ(openWrite(), StatusOk);
    EXPECT_TRUE(impl->WriterOf(5)->IsActive()) << "channels made before the open are activated";
    EXPECT_TRUE(impl->WriterOf(6) == nullptr);
    EXPECT_EQ(early, storage->Channel(5));
    EXPECT_TRUE(logged("Opening archive " + loc()));
    EXPECT_EQ(quick.sleeps.load(), 1) << "the writer thread starts after the start delay";
    EXPECT_EQ(quick.skipped.load(), 2000);
    EXPECT_EQ(storage->IsOpen(), 1);
    EXPECT_EQ(storage->IsReadOnly(), 0);
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));
    EXPECT_FALSE(canLock(dir.file("p0/path.vlock")));
    EXPECT_EQ(text(storage->Path()), loc());
    EXPECT_EQ(storage->One(), 1);
    EXPECT_NE(storage->Location(0), nullptr);
    EXPECT_EQ(storage->Location(1), nullptr);
    EXPECT_NE(storage->Files(), nullptr);
    EXPECT_NE(storage->Statistics(), nullptr);
    EXPECT_NE(storage->EvLog(), nullptr);
    EXPECT_NE(storage->Record(), nullptr);
    EXPECT_EQ(storage->Factory(), nullptr);

    EXPECT_EQ(storage->ChannelCount(), 10000);
    EXPECT_EQ(storage->Channel(-1), nullptr);
    IArchiveChannel* c = storage->Channel(10000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(storage->ChannelCount(), 10001);
    EXPECT_EQ(storage->Channel(10000), c) << "one object per number";
    EXPECT_EQ(c->Number(), 10000);
    // A number from a file must not size the table to gigabytes: refused, logged once.
    EXPECT_EQ(storage->Channel(2147483647), nullptr);
    EXPECT_EQ(storage->Channel(CImplArchiveStorage::MaxChannels), nullptr);
    EXPECT_EQ(storage->ChannelCount(), 10001);
    EXPECT_EQ(log.count("IArchiveStorage:: Channel number 2147483647 refused, the limit is 65535."), 1);

    EXPECT_EQ(storage->Open(loc().c_str(), 0, 1, 0, nullptr, &log, 0), StatusAlreadyOpen);
    EXPECT_TRUE(logged("Archive already open."));
    EXPECT_EQ(storage->IsOpen(), 1) << "and still recording";
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));

    EXPECT_EQ(storage->Close(), 1);
    EXPECT_TRUE(logged("Closing archive. "));
    EXPECT_EQ(storage->Close(), 0);
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    EXPECT_TRUE(canLock(dir.file("p0/path.vlock")));
    EXPECT_TRUE(canLock(dir.file("p1/path.vlock")));
    EXPECT_EQ(text(storage->Path()), "");
}

TEST_F(StorageFixture, RefusalsAgainstASecondProcess)
{
    // The recording program holds the archive open for writing.
    TempDir bin;
    const std::string recorder = bin.file("sbrecorder");
    ASSERT_EQ(sbtest::run("cp " + sbtest::quote(STRONGBOX_RECORDER) + " " + sbtest::quote(recorder)).status, 0);
    std::string first;
    pid_t holder = startHolder("exec " + sbtest::quote(recorder) + " " + sbtest::quote(STRONGBOX_SO) + " hold " +
                                   sbtest::quote(loc()) + " 0 1",
                               &first);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(first, "open 0");
    archiveos::deleteFile(dir.file("loc/check1.vlock")); // to see that we make none
    EXPECT_EQ(openWrite(0), StatusInUse);
    EXPECT_TRUE(event("Archive is in use. Only one process can open archive for write.", 3));
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check1.vlock")));
    // Reading goes on beside the recording process: no lock, no marker check, no thread.
    ASSERT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    EXPECT_EQ(storage->IsReadOnly(), 1);
    EXPECT_EQ(quick.sleeps.load(), 0);
    EXPECT_EQ(storage->Close(), 1);
    endHolder(holder);
    // A killed recording leaves its marker: without the check the open is refused and nothing stays locked.
    sbtest::writeFile(dir.file("loc/check1.vlock"), "");
    EXPECT_EQ(openWrite(0), StatusIndexBroken);
    EXPECT_TRUE(event("'check.vlock' found. Archive was not closed properly.", 3));
    EXPECT_TRUE(canLock(dir.file("p0/path.vlock")));
    EXPECT_TRUE(canLock(dir.file("p1/path.vlock")));

    // flock(1) on one path.
    pid_t flocker = startHolder("exec flock -F -n -x " + sbtest::quote(dir.file("p1/path.vlock")) +
                                " sh -c 'echo ready; exec sleep 600'");
    ASSERT_GT(flocker, 0);
    EXPECT_EQ(openWrite(1), StatusInUse);
    EXPECT_TRUE(canLock(dir.file("p0/path.vlock"))) << "all or none";
    endHolder(flocker);

    // With the check the repair rebuilds the index and removes the marker.
    ASSERT_EQ(openWrite(1), StatusOk);
    EXPECT_EQ(log.count("Repair:: 'check1.vlock' found. Archive was not closed properly."), 1)
        << "the repair did not get the paths while flock held one";
    EXPECT_GE(log.count("Repair:: Rebuilding index finished successfully."), 1);
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock"))) << "ours now";
    EXPECT_EQ(storage->Close(), 1);
}

TEST_F(StorageFixture, ReadingAndPathFailures)
{
    // A path that vanished, and an index that cannot be read.
    ASSERT_TRUE(archiveos::removeFolder(dir.file("p1")));
    EXPECT_EQ(openWrite(0), StatusNotFound);
    EXPECT_TRUE(event("One or more paths does not exists.", 3));
    EXPECT_TRUE(canLock(dir.file("p0/path.vlock")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p1")));
    EXPECT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusIndexBroken)
        << "no index to read";
    EXPECT_TRUE(event("Can't open 'index.vdb'.", 3));

    sbtest::writeFile(dir.file("loc/archive.vini"), "");
    EXPECT_EQ(openWrite(0), StatusEmpty);
    EXPECT_TRUE(event("Archive is empty.", 2));
}

TEST_F(StorageFixture, ABareDataFolderThroughATemporaryIndex)
{
    TempDir tmp;
    const char* old = ::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    auto temporaries = [&] {
        std::vector<archiveos::FolderEntry> e;
        archiveos::listFolder(tmp.path(), e);
        int n = 0;
        for (const auto& x : e)
            n += x.name.rfind("kols_index_", 0) == 0;
        return n;
    };
    sbtest::writeFile(dir.file("p0/m003.133000000000000000.vsd"), "x");
    sbtest::writeFile(dir.file("p0/location.ini"), "[CHANNEL003]\r\nNAME=Yard\r\n");
    ASSERT_EQ(storage->OpenData(dir.file("p0").c_str(), 1, nullptr, &log), StatusOk);
    EXPECT_TRUE(logged("Opening archive data : " + dir.file("p0")));
    EXPECT_EQ(temporaries(), 1);
    std::string path = text(storage->Path());
    EXPECT_EQ(path.rfind(tmp.path() + "/kols_index_", 0), 0u) << path;
    EXPECT_EQ(storage->IsReadOnly(), 1);
    IArchiveChannel* c = storage->Channel(3);
    EXPECT_EQ(c->IsEmpty(), 0) << "the index was built from the folder";
    std::u16string name;
    CWrapStringW w(&name);
    c->GetName(&w);
    EXPECT_EQ(name, u"Yard") << "the folder's location.ini was copied";
    EXPECT_EQ(storage->OpenData(dir.file("p0").c_str(), 1, nullptr, &log), StatusAlreadyOpen);
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_EQ(temporaries(), 0) << "Close removed it";

    EXPECT_NE(storage->OpenData(dir.file("missing").c_str(), 0, nullptr, &log), StatusOk);
    EXPECT_EQ(temporaries(), 0) << "a failed open removes its folder";
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A cancel answered during the rebuild of a bare data folder's index or maps ends the open as
// cancelled: nothing is open, so a host cannot take a half-built index for the folder, and the
// temporary index folder is gone. The folder's files are untouched, and it opens afterwards.
TEST_F(StorageFixture, ACancelWhileABareDataFolderIsRebuiltEndsTheOpen)
{
    TempDir tmp;
    const char* old = ::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const auto named = [](const std::string& folder, const std::string& prefix) {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(folder, entries);
        return int(std::count_if(entries.begin(), entries.end(),
                                 [&](const archiveos::FolderEntry& e) { return e.name.rfind(prefix, 0) == 0; }));
    };
    // 150 media files: one index report (after 100 entries), then one map report per file.
    for (int i = 0; i < 150; ++i)
        sbtest::writeFile(dir.file("p0/m" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i)
                              + ".133000000000000000.vsd"),
                          "x");
    struct Case {
        const char* name;
        int cancelAt;
        int32_t status;
    };
    for (const Case& c : {Case{"during the index", 1, StatusCancelled}, Case{"during the maps", 2, StatusCancelled},
                          Case{"at the last map report", 151, StatusCancelled}, Case{"never", 0, StatusOk}}) {
        SCOPED_TRACE(c.name);
        FakeSbProgress progress(c.cancelAt);
        EXPECT_EQ(storage->OpenData(dir.file("p0").c_str(), 1, &progress, &log), c.status);
        EXPECT_EQ(storage->IsOpen(), c.status == StatusOk ? 1 : 0);
        if (c.cancelAt != 0)
            EXPECT_EQ(int(progress.reports().size()), c.cancelAt) << "no report after the cancel";
        else
            EXPECT_EQ(progress.reports().size(), 151u);
        EXPECT_EQ(named(tmp.path(), "kols_index_"), c.status == StatusOk ? 1 : 0)
            << "a cancelled open leaves no index folder";
        storage->Close();
    }
    EXPECT_EQ(named(dir.file("p0"), "m"), 150) << "every media file is still there";
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(StorageFixture, CloseWritesEveryFrameHandedIn)
{
    ASSERT_EQ(openWrite(), StatusOk);
    const int channels = 4, frames = 600;
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(3000));
            f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
            f->meta.time = start + int64_t(i) * 400000;
            f->data[0] = uint8_t(c);
            f->data[1] = uint8_t(i);
            EXPECT_EQ(storage->Channel(c)->Writer()->Write(f), 1) << "well inside the queue limits";
            f->Release();
        }
    // Close at once, with frames still queued.
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_EQ(log.count("IArchiveStorage:: Closing archive: 0 queued frames dropped."), 0);

    ASSERT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    for (int c = 0; c < channels; ++c) {
        IArchiveReader* r = nullptr;
        ASSERT_EQ(storage->Channel(c)->CreateReader(&r, 0), 0);
        ASSERT_EQ(r->Seek(start), 1) << c;
        int seen = 0;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                EXPECT_EQ(f->Data()[0], c);
                EXPECT_EQ(f->Data()[1], uint8_t(seen));
                EXPECT_EQ(f->Meta()->Time(), start + int64_t(seen) * 400000);
                ++seen;
            }
            f->Release();
        }
        r->Release();
        EXPECT_EQ(seen, frames) << "channel " << c;
    }
}

// A storage open for writing is read up to what is on disk: the reader takes the frames of the
// file being written, and the newest time is the last frame written, not the start of the
// newest file. The writer puts every channel's waiting frames on disk within a second.
TEST_F(StorageFixture, AnOpenStorageIsReadToItsLastWrittenFrameWhichIsItsNewestTime)
{
    ASSERT_EQ(openWrite(), StatusOk);
    // From here the library's sleeps and intervals pass in real time: the file manager's flush puts
    // new files' rows into the index at most every 10 s, and the check below needs that window.
    quick.quickSleeps = false;
    const int frames = 250; // ten seconds at 25 pictures a second
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000 - 60 * 10000000LL;
    const int64_t last = start + int64_t(frames - 1) * 400000;
    auto hand = [&](int channel, int i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(3000));
        f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        f->data[0] = uint8_t(i);
        EXPECT_EQ(storage->Channel(channel)->Writer()->Write(f), 1);
        f->Release();
    };
    auto indexedChannel = [&](int channel) { return impl->LocationImpl().Index()->ChannelHasFiles(channel) != 0; };
    // The first new file after the open is flushed at once; a file of another channel takes that
    // flush, so that channel 0's file waits for the next one. The waiting buffer is due once a
    // second has passed on the library clock; a frame of another channel wakes the writer thread.
    for (int i = 0; i < 25; ++i)
        hand(2, i);
    quick.skipped += 2000;
    hand(1, 0);
    for (int round = 0; round < 4000 && !indexedChannel(2); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // polls for the first flush
    ASSERT_TRUE(indexedChannel(2)) << "the first new file reaches the index";

    for (int i = 0; i < frames; ++i)
        hand(0, i);

    // Reads channel 0 from its start; the number of pictures and the last one's time.
    auto readToEnd = [&](int& seen, int64_t& lastTime) {
        seen = 0;
        lastTime = 0;
        IArchiveReader* r = nullptr;
        ASSERT_EQ(storage->Channel(0)->CreateReader(&r, 0), 0);
        IFrame* f = nullptr;
        if (r->Seek(start))
            while (r->ReadFrame(&f)) {
                if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                    EXPECT_EQ(f->Meta()->Time(), start + int64_t(seen) * 400000);
                    ++seen;
                    lastTime = f->Meta()->Time();
                }
                f->Release();
            }
        r->Release();
    };
    // Channel 0's write lands a moment after the next wake, well before the next flush.
    quick.skipped += 2000;
    hand(1, 1);
    auto indexed = [&] { return indexedChannel(0); };
    int seen = 0;
    int64_t lastTime = 0;
    // Frames read in a round with no row in the index before or after it; on a busy machine the
    // flush may come before the last of them are read, so some, not all, must come first.
    bool readWithoutRow = false;
    for (int round = 0; round < 4000 && seen < frames; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // polls for the write to land
        const bool before = indexed();
        const int had = seen;
        readToEnd(seen, lastTime);
        if (!before && !indexed() && seen > had)
            readWithoutRow = true;
    }
    EXPECT_EQ(seen, frames) << "every frame on disk is read while the storage is open";
    EXPECT_TRUE(readWithoutRow) << "read before the file's row reached the index";
    EXPECT_EQ(lastTime, last);
    EXPECT_EQ(storage->Statistics()->NewestTime(), last) << "the newest time is the last frame on disk";

    // The day map, which the time bar shows, reaches the last frame about a second after it was
    // written, though no frame of the channel follows (the camera stopped).
    IArchiveMapReader* map = nullptr;
    ASSERT_EQ(storage->Channel(0)->CreateMapReader(&map, 0), 0);
    const int64_t lastSlot = last / 5000000 * 5000000;
    auto mapped = [&] {
        uint8_t b[2] = {};
        return map->ReadFine(lastSlot, b, 1) == 1 && b[0] != 0;
    };
    for (int round = 0; round < 4000 && !mapped(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // polls for the map write
    EXPECT_TRUE(mapped()) << "the map holds the last frame's half second";
    map->Release();

    // After a close and a new open, the newest time is still the last frame, read from the file.
    quick.quickSleeps = true;
    EXPECT_EQ(storage->Close(), 1);
    ASSERT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    readToEnd(seen, lastTime);
    EXPECT_EQ(seen, frames);
    EXPECT_EQ(storage->Statistics()->NewestTime(), last);
}

namespace {
// What a media file's directory says: its time range, and per segment its lengths and key list.
struct FileDirectory {
    int64_t begin = 0, end = 0;
    int32_t segments = 0, unfinished = 0; // a segment without a length, an SD length or an SL list
    std::vector<int64_t> keyTimes;        // the key pictures' entries, over every segment
};

FileDirectory readDirectory(const std::string& path)
{
    FileDirectory d;
    CArchMediaReader reader(0);
    if (!reader.Open(path))
        return d;
    reader.TimeRange(d.begin, d.end);
    CArchMediaFileReader& dir = reader.FileReader();
    d.segments = dir.SegmentCount();
    for (int32_t s = 0; s < dir.SegmentCount(); ++s) {
        CArchMediaFileReaderChunkSD sd;
        CArchMediaFileReaderChunkSL sl;
        if (dir.Entry(s).size == 0 || !dir.SetCurrSegment(s) || !dir.FindChunk(vsd::ChunkSD, sd) ||
            sd.Entry().length == 0 || !dir.FindChunk(vsd::ChunkSL, sl)) {
            ++d.unfinished;
            continue;
        }
        vsd::KeyEntry e;
        for (int32_t i = 0; i < sl.Count(); ++i)
            if (sl.ReadEntry(i, e) && e.kind == FrameKey)
                d.keyTimes.push_back(e.time);
    }
    return d;
}

// The channel's media files in the location's two paths, oldest first.
std::vector<std::string> channelFiles(const sbtest::TempDir& dir, int32_t channel)
{
    std::vector<std::pair<int64_t, std::string>> found;
    for (const char* p : {"p0", "p1"}) {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(dir.file(p), entries);
        for (const auto& e : entries) {
            int32_t c = 0;
            int64_t t = 0;
            if (!e.folder && vsd::ParseFileName(e.name, c, t) && c == channel)
                found.emplace_back(t, dir.file(std::string(p) + "/" + e.name));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}
} // namespace

// A clean Close finishes every channel's last file: its header's time range, every segment's
// lengths and its key list are on disk, as a file closed by its size or length limit has them.
// Also when the host has no frame left to give for the writers' closing records.
TEST_F(StorageFixture, CloseFinishesTheLastFileOfEveryChannel)
{
    for (bool allocatorRefusesAtClose : {false, true}) {
        SCOPED_TRACE(allocatorRefusesAtClose ? "no frame for the closing records" : "closing records queued");
        sbtest::TempDir pass;
        for (const char* p : {"loc", "p0", "p1"})
            ASSERT_TRUE(archiveos::createFolder(pass.file(p)));
        sbtest::writeFile(pass.file("loc/archive.vini"),
                          "\"" + pass.file("p0") + "\",10,0\r\n\"" + pass.file("p1") + "\",10,0\r\n");
        // Segments of 5 s: the last file holds segments closed by their length and the one Close ends.
        sbtest::writeFile(pass.file("loc/location.ini"), "[LOCATION]\r\nMAX_SEGMENT_LEN_SEC=5\r\n");
        allocator.refuse = false;
        ASSERT_EQ(storage->Open(pass.file("loc").c_str(), 0, 1, 0, nullptr, &log, 0), StatusOk);
        const int channels = 2, frames = 600;
        const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
        const int64_t last = start + int64_t(frames - 1) * 400000;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(3000));
                f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
                f->meta.time = start + int64_t(i) * 400000;
                EXPECT_EQ(storage->Channel(c)->Writer()->Write(f), 1);
                f->Release();
            }
        allocator.refuse = allocatorRefusesAtClose;
        EXPECT_EQ(storage->Close(), 1);
        allocator.refuse = false;

        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            const std::vector<std::string> files = channelFiles(pass, c);
            ASSERT_FALSE(files.empty());
            std::vector<int64_t> keys;
            int64_t previousEnd = 0;
            for (const std::string& path : files) {
                SCOPED_TRACE(path);
                FileDirectory d = readDirectory(path);
                EXPECT_GT(d.segments, 0);
                EXPECT_EQ(d.unfinished, 0);
                EXPECT_GT(d.begin, 0);
                EXPECT_GE(d.end, d.begin);
                EXPECT_GE(d.begin, previousEnd);
                previousEnd = d.end;
                keys.insert(keys.end(), d.keyTimes.begin(), d.keyTimes.end());
            }
            FileDirectory first = readDirectory(files.front()), newest = readDirectory(files.back());
            EXPECT_EQ(first.begin, start);
            EXPECT_EQ(newest.end, last) << "the last file ends at the last frame";
            std::vector<int64_t> expected;
            for (int i = 0; i < frames; i += 25)
                expected.push_back(start + int64_t(i) * 400000);
            EXPECT_EQ(keys, expected) << "every key picture is listed once, in order";
        }

        // The reader finds the last second through the key list.
        ASSERT_EQ(storage->Open(pass.file("loc").c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
        for (int c = 0; c < channels; ++c) {
            IArchiveReader* r = nullptr;
            ASSERT_EQ(storage->Channel(c)->CreateReader(&r, 0), 0);
            ASSERT_EQ(r->Seek(last - 10000000), 1) << c;
            int seen = 0;
            int64_t lastRead = 0;
            IFrame* f = nullptr;
            while (r->ReadFrame(&f)) {
                if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                    ++seen;
                    lastRead = f->Meta()->Time();
                }
                f->Release();
            }
            r->Release();
            EXPECT_GT(seen, 0) << c;
            EXPECT_EQ(lastRead, last) << c;
        }
        EXPECT_EQ(storage->Close(), 1);
    }
}

TEST_F(StorageFixture, CloseStopsWritingOutAfterFiveSecondsAndCountsTheDroppedFrames)
{
    ASSERT_EQ(openWrite(), StatusOk);
    BoundClock bound(quick);
    sbtest::ScopedClock scopedBound(&bound);
    ReleaseGate gate;
    // The gate opens while the first writer is finished; the second channel's frames may still be
    // written until its own writer is: in order, and counted either way.
    const int channels = 2, frames = 300;
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    auto hand = [&](int c, int i) {
        auto* f = new GatedFrame(gate, 3000);
        f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        f->data[0] = uint8_t(c);
        f->data[1] = uint8_t(i);
        EXPECT_EQ(storage->Channel(c)->Writer()->Write(f), 1) << "well inside the queue limits";
        f->Release();
    };
    hand(0, 0);
    {
        // The writer thread takes the first frame and stays in its release.
        std::unique_lock<std::mutex> g(gate.lock);
        ASSERT_TRUE(gate.changed.wait_for(g, std::chrono::seconds(30), [&] { return gate.blocked; }));
    }
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            if (c != 0 || i != 0)
                hand(c, i);
    gate.closing = true;
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_TRUE(gate.open);
    // The bound ran out on the clock (the clock's real part moves on a little meanwhile).
    EXPECT_GT(bound.waitedMs.load(), CImplArchiveStorage::CloseDrainMs - 1000);
    EXPECT_LE(bound.waitedMs.load(), CImplArchiveStorage::CloseDrainMs + 10);

    // The line names the frames left; they, and only they, are missing afterwards.
    int64_t dropped = -1;
    const std::string prefix = "IArchiveStorage:: Closing archive: ", suffix = " queued frames dropped.";
    for (const std::string& l : log.lines())
        if (l.compare(0, prefix.size(), prefix) == 0 && l.size() > prefix.size() + suffix.size() &&
            l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
            dropped = std::stoll(l.substr(prefix.size(), l.size() - prefix.size() - suffix.size()));
    ASSERT_GT(dropped, 0);
    EXPECT_TRUE(event("Closing archive: " + std::to_string(dropped) + " queued frames dropped.", 2));

    ASSERT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    int64_t read = 0;
    for (int c = 0; c < channels; ++c) {
        IArchiveReader* r = nullptr;
        ASSERT_EQ(storage->Channel(c)->CreateReader(&r, 0), 0);
        int seen = 0;
        if (r->Seek(start) == 1) {
            IFrame* f = nullptr;
            while (r->ReadFrame(&f)) {
                if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                    EXPECT_EQ(f->Data()[0], c);
                    EXPECT_EQ(f->Data()[1], uint8_t(seen)) << "an in-order prefix";
                    ++seen;
                }
                f->Release();
            }
        }
        r->Release();
        read += seen;
    }
    EXPECT_EQ(read + dropped, int64_t(channels) * frames);
}

namespace {
// A small tmpfs for a full disk (the tests run as root); unmounted when the object goes.
class SmallVolume {
public:
    SmallVolume(const std::string& folder, int mb) : m_folder(folder)
    {
        archiveos::createFolder(folder);
        m_mounted = sbtest::run("mount -t tmpfs -o size=" + std::to_string(mb) + "m tmpfs " + sbtest::quote(folder) +
                                " 2>/dev/null")
                        .status == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            sbtest::run("umount " + sbtest::quote(m_folder));
    }
    bool mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Where no tmpfs can be mounted (not root), a full volume is played by a child run of this test
// program whose files may not grow past a limit (RLIMIT_FSIZE; SIGXFSZ ignored, so that a write
// past it fails with EFBIG). The child runs one test, told by the environment.
const char* const FsizeChildEnv = "SB_FSIZE_CHILD";

bool inFsizeChild() { return ::getenv(FsizeChildEnv) != nullptr; }

void limitFileSize()
{
    const rlim_t limit = rlim_t(std::atoll(::getenv(FsizeChildEnv)));
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r{limit, limit};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
}

// Runs the current test again in a child with the limit; its result is ours.
void runInFsizeChild(int64_t limit)
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    sbtest::RunResult r = sbtest::run(std::string(FsizeChildEnv) + "=" + std::to_string(limit) + " " +
                                      sbtest::quote(self) + " --gtest_filter=" + t->test_suite_name() + "." +
                                      t->name() + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}
} // namespace

// The write error: the line names the system's error and ends in the channel number + 1, and the
// archive asks for a repair.
void StorageFixture::writeErrorOnAFullVolume(int error)
{
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("full") + "\",0,0\r\n");
    // Free space is reported plentiful, so that nothing is freed and the volume fills up.
    impl->SetFreeSpaceQuery([](const std::string&) { return int64_t(1) << 40; });
    ASSERT_EQ(openWrite(), StatusOk);
    const std::string suffix = " 1"; // channel 0 is reported as 1
    auto reported = [&] {
        for (const std::string& l : log.lines())
            if (l.find(archiveos::errorText(error)) != std::string::npos &&
                l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    };
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    // 100 000-byte frames, 40 MB in all, until the writer thread has met the full volume.
    for (int i = 0; i < 400 && !reported(); ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(100000));
        f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        storage->Channel(0)->Writer()->Write(f);
        f->Release();
        std::this_thread::yield();
    }
    // The writer thread answers in its own time: wait for the line (bounded), not for a period.
    // The line comes first, then the marker.
    auto marked = [&] { return archiveos::exists(dir.file("loc/check2.vlock")); };
    for (int i = 0; i < 3000 && !(reported() && marked()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(reported()) << archiveos::errorText(error);
    EXPECT_TRUE(marked()) << "the archive asks for a repair";
    EXPECT_EQ(storage->Close(), 1);
}

TEST_F(StorageFixture, AWriteErrorOnAFullVolumeIsReportedWithTheChannelAndMarksTheRepair)
{
    SmallVolume volume(dir.file("full"), 16);
    if (!volume.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root; the file size limit below stands in";
    writeErrorOnAFullVolume(ENOSPC);
}

TEST_F(StorageFixture, AFileWhoseFirstWriteFailsIsRemovedWithItsRow)
{
    // Both write modes: the overlapped write fails on the pool, the synchronous one on the open.
    for (int async : {1, 0}) {
        SCOPED_TRACE(async);
        sbtest::writeFile(dir.file("kols.ini"), "[KOLS]\r\nREC_ASYNC_MODE=" + std::to_string(async) + "\r\n");
        // A storage of its own, reading the write mode from the test's settings folder.
        storage->Close();
        storage->Release();
        impl = new CImplArchiveStorage(nullptr, &allocator, dir.path());
        impl->m_base.m_owned = 1;
        impl->AddRef();
        storage = impl;
        const std::string full = dir.file(async ? "full1" : "full0");
        ASSERT_TRUE(archiveos::createFolder(full));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + full + "\",0,0\r\n");
        impl->SetFreeSpaceQuery([](const std::string&) { return int64_t(1) << 40; });
        ASSERT_EQ(openWrite(), StatusOk);
        const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
        auto write = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(1000));
                f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
                f->meta.time = start + int64_t(i) * 400000;
                storage->Channel(0)->Writer()->Write(f);
                f->Release();
            }
        };
        auto failures = [&] {
            int n = 0;
            for (const std::string& l : log.lines())
                n += l.find(archiveos::errorText(ENOSPC)) != std::string::npos ||
                     l.find("SetFile() failed.") != std::string::npos;
            return n;
        };
        // A full volume over 60 s of stream time: each new file after the 5 s pause fails again.
        archiveos::setWriteRefused(ENOSPC);
        write(0, 150);
        // Repeated failures are summarised into one line: the files left over tell the rest.
        for (int i = 0; i < 3000 && failures() < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the writer thread's own time
        EXPECT_GE(failures(), 1);
        // Room again: recording goes on into a file that holds frames.
        CImplArchiveWriter* w = impl->WriterOf(0);
        for (int i = 0; i < 3000 && (w->Queue().count() > 0 || w->Staging().StagedCount() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        archiveos::setWriteRefused(0);
        write(150, 200);
        EXPECT_EQ(storage->Close(), 1);

        std::vector<std::string> onDisk;
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(full, entries);
        for (const auto& e : entries) {
            int32_t c = 0;
            int64_t t = 0;
            if (e.folder || !vsd::ParseFileName(e.name, c, t))
                continue;
            EXPECT_GT(e.size, 0) << e.name << ": an empty media file was left";
            onDisk.push_back(std::to_string(t));
        }
        EXPECT_EQ(onDisk.size(), 1u) << "the file written after the volume had room again";
        std::sort(onDisk.begin(), onDisk.end());
        std::string rows = sbtest::run("sqlite3 " + sbtest::quote(loc() + "/index.vdb") +
                                       " 'SELECT time FROM files WHERE channel >= 0 ORDER BY 1'")
                               .out;
        std::vector<std::string> listed;
        for (size_t p = 0, q; (q = rows.find('\n', p)) != std::string::npos; p = q + 1)
            listed.push_back(rows.substr(p, q - p));
        EXPECT_EQ(listed, onDisk) << "the index lists exactly the files on disk";
        archiveos::deleteFile(dir.file("loc/check2.vlock"));
    }
}

TEST_F(StorageFixture, APreallocatedArchiveNeverWritesThroughAPlantedLinkOrFifo)
{
    // Four free files of about 256 KiB of room each, and among them a link to a file outside the
    // archive and a FIFO, named as free files: recording recycles the free files many times over.
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
    for (int i = 0; i < 4; ++i) {
        const std::string name = dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, i + 1));
        sbtest::writeFile(name, "");
        ASSERT_EQ(::truncate(name.c_str(), (2 << 20) + (256 << 10)), 0);
    }
    const std::string outside = dir.file("outside.bin");
    sbtest::writeFile(outside, std::string(4 << 20, 'p'));
    ASSERT_EQ(::symlink(outside.c_str(), dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, 9)).c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, 10)).c_str(), 0644), 0);
    ASSERT_EQ(openWrite(), StatusOk);
    EXPECT_EQ(log.count("Repair:: Skipping. Not a regular file: " + dir.file("p0/data/00001/" +
                                                                              vsd::FileName(ChannelFree, 9))),
              1);
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    for (int i = 0; i < 400; ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(20000));
        f->meta.frameType = i % 5 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        storage->Channel(0)->Writer()->Write(f);
        f->Release();
        if (i % 50 == 49) {
            // Paced by the writer thread, so that the queue never refuses a frame.
            CImplArchiveWriter* w = impl->WriterOf(0);
            for (int k = 0; k < 3000 && (w->Queue().count() > 0 || w->Staging().StagedCount() > 0); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_EQ(sbtest::readFile(outside), std::string(4 << 20, 'p')) << "the link's target was written";
    std::string rows = sbtest::run("sqlite3 " + sbtest::quote(loc() + "/index.vdb") +
                                   " 'SELECT count(*), sum(channel = 0) FROM files'")
                           .out;
    EXPECT_EQ(rows, "4|4\n") << "only the four real files, all recycled into recordings";
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock"))) << "no write failed";
}

// Free files that already have their rows, replaced by a FIFO, a link and a second name of a file
// outside while the archive was closed: recording passes them by with their rows and records into
// the others.
TEST_F(StorageFixture, FreeFilesReplacedWhileClosedArePassedByAndRecordingGoesOn)
{
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
    std::vector<std::string> free;
    for (int i = 0; i < 6; ++i) {
        free.push_back(dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, i + 1)));
        sbtest::writeFile(free.back(), "");
        ASSERT_EQ(::truncate(free.back().c_str(), (2 << 20) + (256 << 10)), 0);
    }
    ASSERT_EQ(openWrite(), StatusOk);
    EXPECT_EQ(storage->Close(), 1);
    const std::string outside = dir.file("outside.bin");
    sbtest::writeFile(outside, std::string(1 << 20, 'p'));
    ASSERT_EQ(::unlink(free[0].c_str()), 0);
    ASSERT_EQ(::mkfifo(free[0].c_str(), 0644), 0);
    ASSERT_EQ(::unlink(free[1].c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), free[1].c_str()), 0);
    const std::string named = dir.file("named.bin");
    sbtest::writeFile(named, std::string(1 << 20, 'n'));
    ASSERT_EQ(::unlink(free[2].c_str()), 0);
    ASSERT_EQ(::link(named.c_str(), free[2].c_str()), 0);
    ASSERT_EQ(openWrite(), StatusOk);
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(20000));
        f->meta.frameType = i % 5 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        accepted += storage->Channel(0)->Writer()->Write(f) == 1;
        f->Release();
        if (i % 50 == 49) {
            CImplArchiveWriter* w = impl->WriterOf(0);
            for (int k = 0; k < 3000 && (w->Queue().count() > 0 || w->Staging().StagedCount() > 0); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_EQ(accepted, 200);
    EXPECT_EQ(sbtest::readFile(outside), std::string(1 << 20, 'p')) << "the link's target was written";
    EXPECT_EQ(sbtest::readFile(named), std::string(1 << 20, 'n')) << "the file of two names was written";
    const std::string rows = sbtest::run("sqlite3 " + sbtest::quote(loc() + "/index.vdb") +
                                         " 'SELECT sum(channel = 0) > 0, sum(channel = 0 OR channel < 0) FROM files'")
                                 .out;
    EXPECT_EQ(rows, "1|3\n") << "recordings were made, and only the three plain files have rows";
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock"))) << "no write failed";
}

TEST_F(StorageFixture, AWriteErrorPastTheFileSizeLimitIsReportedTheSameWay)
{
    if (!inFsizeChild())
        return runInFsizeChild(int64_t(8) << 20);
    limitFileSize();
    ASSERT_TRUE(archiveos::createFolder(dir.file("full")));
    writeErrorOnAFullVolume(EFBIG);
}

namespace {
// The library's threads wait at most 2 ms for real and move the clock on by the whole wait, so
// that the manager's intervals (10 s between free-space checks) pass quickly.
class FastClock final : public archiveos::Clock {
public:
    explicit FastClock(archiveos::Clock& base) : m_base(base) {}
    int64_t ticksMs() override { return m_base.ticksMs() + skipped.load(); }
    int64_t nowUtcFileTime() override { return m_base.nowUtcFileTime() + skipped.load() * 10000; }
    int64_t nowLocalFileTime() override { return m_base.nowLocalFileTime() + skipped.load() * 10000; }
    void sleepMs(uint32_t ms) override { skipped += ms; }
    void waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) override
    {
        cv.wait_for(lock, std::chrono::milliseconds(ms < 2 ? ms : 2));
        skipped += ms;
    }
    std::atomic<int64_t> skipped{0};

private:
    archiveos::Clock& m_base;
};
} // namespace

// A growing archive on a 512 MiB volume keeps recording by freeing its oldest files. The margins
// cannot go below 100 and 200 MB, and a cleanup round frees 16 files: on a smaller volume every
// closed file goes at each check, the newest frames too once Close has closed their file.
void StorageFixture::growingArchiveOnAFullVolume(const std::function<int64_t()>& freeBytes, int error)
{
    FastClock fast(quick);
    sbtest::ScopedClock scopedFast(&fast);
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("full") + "\",0,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\nMAX_FILE_SIZE_MB=4\r\n");
    ASSERT_EQ(openWrite(), StatusOk);
    auto freeMb = [&] { return freeBytes() >> 20; };
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;
    const int frames = 9000; // 900 MB of 100 000-byte frames into 512 MiB
    int64_t accepted = 0;
    std::vector<int> acceptedList;
    int lastAccepted = -1; // a full queue refuses frames until the next key picture
    CImplArchiveWriter* writer = nullptr; // made at the channel's first write
    for (int i = 0; i < frames; ++i) {
        // Paced by the volume, not by time: below 90 MB free the manager must free files first.
        for (int w = 0; w < 3000 && freeMb() < 90; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // And by the writer: on a busy machine a producer that never waits overruns the queue, and
        // what the test counts is the volume's turnover, not the queue's refusals.
        for (int w = 0; w < 3000 && writer && int64_t(writer->Queue().count()) >= writer->Queue().Limit() / 2; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(100000));
        f->meta.frameType = i % 25 == 0 ? FrameKey : FramePredicted;
        f->meta.time = start + int64_t(i) * 400000;
        f->data[0] = uint8_t(i);
        f->data[1] = uint8_t(i >> 8);
        if (storage->Channel(0)->Writer()->Write(f) == 1) {
            ++accepted;
            acceptedList.push_back(i);
            lastAccepted = i;
        }
        f->Release();
        if (!writer)
            writer = impl->WriterOf(0);
    }
    ASSERT_NE(writer, nullptr);
    // On this clock the bound at Close passes quickly: let the writer thread catch up first.
    for (int i = 0; i < 3000 && (writer->Queue().count() > 0 || writer->Staging().StagedCount() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(storage->Close(), 1);
    EXPECT_GT(accepted * 100000, int64_t(512) << 20) << "more than the volume holds was recorded";
    for (const std::string& l : log.lines())
        EXPECT_EQ(l.find(archiveos::errorText(error)), std::string::npos) << l;
    EXPECT_FALSE(archiveos::exists(dir.file("loc/check2.vlock")));

    // The oldest files are gone; from the oldest one left every accepted frame reads back, in
    // order and without a gap (cleanup never deletes the file being written).
    ASSERT_EQ(storage->Open(loc().c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    IArchive::FILE_STRUCT oldest{};
    ASSERT_EQ(impl->LocationImpl().Index()->QueryForward(0, FirstRealTime, 1, &oldest, 0), 1);
    IArchiveReader* r = nullptr;
    ASSERT_EQ(storage->Channel(0)->CreateReader(&r, 0), 0);
    ASSERT_GT(lastAccepted, 0);
    ASSERT_EQ(r->Seek(oldest.time), 1);
    std::vector<int> read;
    IFrame* f = nullptr;
    while (r->ReadFrame(&f)) {
        if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted)
            read.push_back(f->Data()[0] | f->Data()[1] << 8);
        f->Release();
    }
    r->Release();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), lastAccepted);
    auto from = std::find(acceptedList.begin(), acceptedList.end(), read.front());
    ASSERT_NE(from, acceptedList.end());
    EXPECT_EQ(read, std::vector<int>(from, acceptedList.end()));
    const std::string listing = sbtest::run("ls " + sbtest::quote(dir.file("full")) + " | grep -c vsd").out;
    EXPECT_LT(std::stoi(listing), 128) << "at most 512 MiB of 4 MB files are left";
}

TEST_F(StorageFixture, AGrowingArchiveOnAFullVolumeKeepsRecordingByFreeingItsOldestFiles)
{
    SmallVolume volume(dir.file("full"), 512);
    if (!volume.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root; the file size limit below stands in";
    growingArchiveOnAFullVolume([&] { return archiveos::freeSpace(dir.file("full")); }, ENOSPC);
}

TEST_F(StorageFixture, AGrowingArchiveWithinAFileSizeLimitKeepsRecordingByFreeingItsOldestFiles)
{
    // The volume is 512 MiB less what its files hold. Files are cut at a key picture once 4 MiB
    // reached the disk, so with the buffers still in flight one may hold some 14 MiB: none may pass 32.
    if (!inFsizeChild())
        return runInFsizeChild(int64_t(32) << 20);
    limitFileSize();
    ASSERT_TRUE(archiveos::createFolder(dir.file("full")));
    const std::string folder = dir.file("full");
    auto freeBytes = [folder] {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(folder, entries);
        int64_t used = 0;
        for (const auto& e : entries)
            if (!e.folder)
                used += archiveos::fileSize(folder + "/" + e.name);
        return std::max<int64_t>(0, (int64_t(512) << 20) - used);
    };
    impl->SetFreeSpaceQuery([freeBytes](const std::string&) { return freeBytes(); });
    growingArchiveOnAFullVolume(freeBytes, EFBIG);
}
