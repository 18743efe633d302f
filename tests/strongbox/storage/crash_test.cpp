// Crash safety: the recording program (the library loaded by name) records 8 channels whose
// payloads carry sequence numbers; the test reads the files with the Python reader meanwhile and
// kills the program mid-write. Then every frame the test had seen reads back identical, each
// channel reads as a gap-free prefix of what was written, the open without the check is refused
// for the marker, and with the check the index is rebuilt to list exactly the files on disk and
// recording goes on. Twice more: while a preallocated archive recycles its files (free ones, then
// the oldest recordings) many times a second, and during the repair the program's open runs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "storage/cimplarchivestorage.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

constexpr int Channels = 8;

// The payload the recording program writes for frame i of channel c.
std::vector<uint8_t> expected(int c, int i)
{
    std::vector<uint8_t> d(size_t(1000 + (i % 7) * 100));
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = uint8_t(k * 13 + size_t(i));
    std::memcpy(d.data(), &c, 4);
    std::memcpy(d.data() + 4, &i, 4);
    return d;
}

std::vector<uint8_t> fromHex(const QString& hex)
{
    QByteArray b = QByteArray::fromHex(hex.toLatin1());
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Frames of every media file in a folder as the Python reader sees them: channel -> seq -> payload.
using Seen = std::map<int, std::map<int, std::vector<uint8_t>>>;
Seen pyRead(const std::string& folder)
{
    Seen seen;
    std::vector<archiveos::FolderEntry> entries;
    archiveos::listFolder(folder, entries);
    for (const auto& e : entries) {
        int32_t channel = 0;
        int64_t time = 0;
        if (e.folder || !vsd::ParseFileName(e.name, channel, time))
            continue;
        std::string out = sbtest::sbfiles("dump-vsd " + sbtest::quote(folder + "/" + e.name));
        QJsonObject dump = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        for (const auto& seg : dump["segments"].toArray())
            for (const auto& r : seg.toObject()["records"].toArray()) {
                std::vector<uint8_t> p = fromHex(r.toObject()["payload"].toString());
                if (p.size() < 8 + 8 || (r.toObject()["kind"].toInt() != 1 && r.toObject()["kind"].toInt() != 2))
                    continue;
                // The stored payload starts with the library's 8-byte frame prefix.
                std::vector<uint8_t> payload(p.begin() + 8, p.end());
                int c = 0, i = 0;
                std::memcpy(&c, payload.data(), 4);
                std::memcpy(&i, payload.data() + 4, 4);
                seen[c][i] = payload;
            }
    }
    return seen;
}

pid_t startRecorder(const std::string& command, int& out)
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
    out = fds[0];
    return child;
}

std::string readLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// The storage a killed recording left: the open without the check is refused for the marker;
// with the check the repair rebuilds an index that lists exactly the media files on disk.
class AfterKill {
public:
    explicit AfterKill(const std::string& loc) : m_loc(loc) { m_storage.m_base.m_owned = 0; }
    ~AfterKill() { m_storage.Close(); }

    void reopen()
    {
        EXPECT_EQ(m_storage.Open(m_loc.c_str(), 0, 0, 0, nullptr, &log, 0), StatusIndexBroken);
        EXPECT_EQ(log.count("IArchiveStorage:: 'check.vlock' found. Archive was not closed properly."), 1);
        ASSERT_EQ(m_storage.Open(m_loc.c_str(), 0, 1, 0, nullptr, &log, 0), StatusOk);
        EXPECT_EQ(log.count("Repair:: Rebuilding index finished successfully."), 1);
    }
    void expectIndexListsTheDisk(const std::vector<std::string>& folders)
    {
        std::vector<std::string> onDisk, listed;
        for (const std::string& folder : folders) {
            std::vector<archiveos::FolderEntry> entries;
            archiveos::listFolder(folder, entries);
            for (const auto& e : entries) {
                int32_t c = 0;
                int64_t t = 0;
                if (!e.folder && vsd::ParseFileName(e.name, c, t))
                    onDisk.push_back(std::to_string(c) + "|" + std::to_string(t));
            }
        }
        std::sort(onDisk.begin(), onDisk.end());
        std::string rows = sbtest::run("sqlite3 " + sbtest::quote(m_loc + "/index.vdb") +
                                       " 'SELECT channel || \"|\" || time FROM files ORDER BY 1'")
                               .out;
        for (size_t p = 0, q; (q = rows.find('\n', p)) != std::string::npos; p = q + 1)
            listed.push_back(rows.substr(p, q - p));
        EXPECT_EQ(listed, onDisk);
    }
    // Reads channel c from its oldest indexed file: consecutive sequence numbers from `first`, each
    // frame whole and identical to what was written. Returns the number after the last one read.
    int readRun(int c, int& first)
    {
        IArchiveReader* r = nullptr;
        IArchive::FILE_STRUCT oldest{};
        first = -1;
        if (m_storage.LocationImpl().Index()->QueryForward(c, FirstRealTime, 1, &oldest, 0) != 1) {
            ADD_FAILURE() << "no file of channel " << c;
            return 0;
        }
        m_storage.Channel(c)->CreateReader(&r, 0);
        EXPECT_EQ(r->Seek(oldest.time), 1) << c;
        int next = -1;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                std::vector<uint8_t> got(f->Data(), f->Data() + f->Size());
                int seq = -1;
                if (got.size() >= 8)
                    std::memcpy(&seq, got.data() + 4, 4);
                if (next < 0)
                    first = next = seq;
                EXPECT_EQ(got, expected(c, next)) << "channel " << c << " frame " << next
                                                  << ": in order, without a gap, whole";
                if (got != expected(c, next)) {
                    f->Release();
                    break;
                }
                last = std::max(last, f->Meta()->Time());
                ++next;
            }
            f->Release();
        }
        r->Release();
        return next < 0 ? 0 : next;
    }
    // Recording goes on after the newest frame read.
    void expectRecordingGoesOn()
    {
        // Without a frame read, an hour ago: the control record Close adds carries the time of the
        // close, and the file's key list should stay in time order.
        const bool none = last == 0;
        if (none)
            last = archiveos::clock().nowLocalFileTime() - 36000000000LL;
        for (int i = 1; i <= 50; ++i) {
            auto* f = static_cast<FakeSbFrame*>(m_allocator.Allocate(500));
            f->meta.frameType = i == 1 ? FrameKey : FramePredicted;
            f->meta.time = last + 10000000LL + i * 400000LL;
            EXPECT_EQ(m_storage.Channel(0)->Writer()->Write(f), 1);
            f->Release();
        }
        EXPECT_EQ(m_storage.Close(), 1);
        ASSERT_EQ(m_storage.Open(m_loc.c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
        IArchiveReader* r = nullptr;
        m_storage.Channel(0)->CreateReader(&r, 0);
        // After a recording: in the gap after its end; else at the first new frame.
        ASSERT_EQ(r->Seek(last + 10000000LL + (none ? 400000LL : 0)), 1);
        int after = 0;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            after += f->Size() == 500;
            f->Release();
        }
        r->Release();
        EXPECT_EQ(after, 50);
    }

    FakeSbLog log;
    int64_t last = 0;

private:
    std::string m_loc;
    sbtest::QuickSleepClock m_quick;
    sbtest::ScopedClock m_scoped{&m_quick};
    FakeSbFrameAllocator m_allocator;
    CImplArchiveStorage m_storage{nullptr, &m_allocator};
};

// A location of one data path and a copy of the recording program beside its kols.ini.
struct CrashSetup {
    explicit CrashSetup(const std::string& locationIni, int asyncMode = 1, int chunkKb = 64)
    {
        EXPECT_TRUE(archiveos::createFolder(dir.file("loc")));
        EXPECT_TRUE(archiveos::createFolder(dir.file("p0")));
        EXPECT_TRUE(archiveos::createFolder(dir.file("bin")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\n" + locationIni);
        sbtest::writeFile(dir.file("bin/kols.ini"), "[KOLS]\r\nREC_ASYNC_MODE=" + std::to_string(asyncMode) +
                                                        "\r\nREC_CHUNK_SIZE_KB=" + std::to_string(chunkKb) + "\r\n");
        recorder = dir.file("bin/sbrecorder");
        EXPECT_EQ(sbtest::run("cp " + sbtest::quote(STRONGBOX_RECORDER) + " " + sbtest::quote(recorder)).status, 0);
    }
    std::string command(int asyncMode, const std::string& extra = "") const
    {
        return "exec " + sbtest::quote(recorder) + " " + sbtest::quote(STRONGBOX_SO) + " record " +
               sbtest::quote(dir.file("loc")) + " 8 1000000 " + std::to_string(asyncMode) + " 1500" + extra;
    }
    // A run of the recording program; its lines come on `out`.
    void start(const std::string& args)
    {
        child = startRecorder("exec " + sbtest::quote(recorder) + " " + sbtest::quote(STRONGBOX_SO) + " record " +
                                  sbtest::quote(dir.file("loc")) + " " + args,
                              out);
    }
    // Kills the run; returns the lines it wrote that were not read yet.
    std::vector<std::string> kill()
    {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::vector<std::string> rest;
        for (std::string line; !(line = readLine(out)).empty();)
            rest.push_back(line);
        close(out);
        return rest;
    }
    TempDir dir;
    std::string recorder;
    pid_t child = -1;
    int out = -1;
};

bool everyChannelShows(const Seen& seen, size_t frames)
{
    bool enough = seen.size() == size_t(Channels);
    for (auto& [c, got] : seen)
        enough = enough && got.size() > frames;
    return enough;
}

class CrashTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(CrashTest, KilledMidWriteLosesOnlyTheUnwrittenTail)
{
    CrashSetup setup("MARGIN1=100\r\nMARGIN2=200\r\nMAX_FILE_LEN_SEC=60\r\n", GetParam());
    setup.child = startRecorder(setup.command(GetParam()), setup.out);
    ASSERT_GT(setup.child, 0);
    ASSERT_EQ(readLine(setup.out), "open 0");
    ASSERT_EQ(readLine(setup.out), "ready");

    // Read while it records, until every channel shows a few hundred frames, then kill it mid-write.
    Seen seen;
    for (int round = 0; round < 600; ++round) {
        seen = pyRead(setup.dir.file("p0"));
        if (everyChannelShows(seen, 300))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // waiting on the other process
    }
    setup.kill();
    ASSERT_EQ(seen.size(), size_t(Channels)) << "the recording program wrote too little before the kill";
    EXPECT_TRUE(archiveos::exists(setup.dir.file("loc/check1.vlock")));

    AfterKill after(setup.dir.file("loc"));
    after.reopen();
    after.expectIndexListsTheDisk({setup.dir.file("p0")});
    for (int c = 0; c < Channels; ++c) {
        int first = -1;
        int next = after.readRun(c, first);
        EXPECT_EQ(first, 0) << "channel " << c << " reads from its first frame";
        for (const auto& [seq, payload] : seen[c]) {
            EXPECT_LT(seq, next) << "channel " << c << ": a frame seen while recording was lost";
            EXPECT_EQ(payload, expected(c, seq)) << "channel " << c << " frame " << seq;
        }
    }
    after.expectRecordingGoesOn();
}

INSTANTIATE_TEST_SUITE_P(AsyncModes, CrashTest, ::testing::Values(1, 0));

TEST(CrashRecycle, KilledWhilePreallocatedFilesAreRecycledLosesOnlyTheUnwrittenTail)
{
    // 40 preallocated files with room for about 256 KiB of frames each (a file is left 2 MiB
    // before its end): the eight channels recycle dozens of files a second, the free ones first,
    // then the oldest recordings.
    CrashSetup setup("PREALLOCATED=1\r\n");
    ASSERT_TRUE(archiveos::createFolder(setup.dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(setup.dir.file("p0/data/00001")));
    const int files = 40;
    for (int i = 0; i < files; ++i) {
        std::string name = setup.dir.file("p0/data/00001/" + vsd::FileName(ChannelFree, i + 1));
        sbtest::writeFile(name, "");
        ASSERT_EQ(::truncate(name.c_str(), (2 << 20) + (256 << 10)), 0);
    }
    setup.child = startRecorder(setup.command(1), setup.out);
    ASSERT_GT(setup.child, 0);
    ASSERT_EQ(readLine(setup.out), "open 0") << "the repair registered the free files";
    ASSERT_EQ(readLine(setup.out), "ready");

    // Until no free file is left and recordings are being recycled, then kill it.
    auto freeLeft = [&] {
        std::vector<archiveos::FolderEntry> entries;
        archiveos::listFolder(setup.dir.file("p0/data/00001"), entries);
        int n = 0;
        for (const auto& e : entries) {
            int32_t c = 0;
            int64_t t = 0;
            n += vsd::ParseFileName(e.name, c, t) && c == ChannelFree;
        }
        return n;
    };
    // What was seen is kept across rounds: a file recycled since held frames older than any
    // its channel still has. The files hold about 1000 frames a channel, so frame 3000 comes after
    // the recordings were recycled over and over (more than the 10 s the new rows wait for the
    // index on a slow machine).
    Seen seen;
    bool recycling = false;
    for (int round = 0; round < 600 && !recycling; ++round) {
        for (auto& [c, frames] : pyRead(setup.dir.file("p0/data/00001")))
            seen[c].insert(frames.begin(), frames.end());
        recycling = freeLeft() == 0 && everyChannelShows(seen, 300);
        for (const auto& [c, frames] : seen)
            recycling = recycling && frames.rbegin()->first >= 3000;
        if (!recycling)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // waiting on the other process
    }
    setup.kill();
    ASSERT_TRUE(recycling) << "the recording program did not reach the recycling of recordings";
    // The marker of a failed write: a channel that got no file dropped its frames meanwhile.
    EXPECT_FALSE(archiveos::exists(setup.dir.file("loc/check2.vlock"))) << "no write failed while recording";

    AfterKill after(setup.dir.file("loc"));
    after.reopen();
    after.expectIndexListsTheDisk({setup.dir.file("p0"), setup.dir.file("p0/data/00001")});
    for (int c = 0; c < Channels; ++c) {
        // The oldest recordings were recycled: each channel reads as one run up to where it was cut.
        int first = -1;
        int next = after.readRun(c, first);
        EXPECT_GT(next, first) << "channel " << c;
        for (const auto& [seq, payload] : seen[c])
            if (seq >= first) {
                EXPECT_LT(seq, next) << "channel " << c << ": a frame seen while recording was lost";
            }
    }
    after.expectRecordingGoesOn();
}

TEST(CrashRepair, KilledDuringTheRepairOfItsIndex)
{
    // A crash marker and 20 000 media file names: the recording program's open rebuilds the index
    // in batches of 1000 and reports every 100 names; it is killed at the first report.
    CrashSetup setup("MARGIN1=100\r\nMARGIN2=200\r\n");
    const int files = 20000;
    const int64_t old = archiveos::clock().nowLocalFileTime() - 400 * 864000000000LL;
    for (int i = 0; i < files; ++i)
        sbtest::writeFile(setup.dir.file("p0/" + vsd::FileName(9, old + int64_t(i) * 600000000LL)), "");
    sbtest::writeFile(setup.dir.file("loc/check1.vlock"), "");
    setup.child = startRecorder(setup.command(1, " progress"), setup.out);
    ASSERT_GT(setup.child, 0);
    std::string line = readLine(setup.out);
    setup.kill();
    ASSERT_EQ(line, "progress 100") << "killed during the repair, before the open returned";

    AfterKill after(setup.dir.file("loc"));
    after.reopen();
    after.expectIndexListsTheDisk({setup.dir.file("p0")});
    after.expectRecordingGoesOn();
}

TEST(CrashLoop, EachKillLosesAtMostAboutASecondAndNothingOfEarlierRuns)
{
    // Write buffers of 4 MiB that the frames of these channels (about 32 KiB a second) never fill:
    // only the writes of frames that waited a second reach the disk before the file closes.
    // Three runs of two channels each, killed in turn: 3 s into a paced recording, after a
    // recording that went quiet, and 3 s into one again.
    CrashSetup setup("MARGIN1=100\r\nMARGIN2=200\r\n", 1, 4096);
    constexpr int PerSecond = 25;
    struct Run {
        bool quiet;
        int handed = 0; // frames of each channel handed over when the test chose to kill
        int sent = 0;   // the same with the lines still on their way at the kill
    } runs[] = {{false}, {true}, {false}};
    // What the read after its own run's kill found of each channel: the two channels of a run lose
    // their tails apart (each writes its own buffer), so each is held to its own count.
    std::map<int, int> kept;
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        Run& run = runs[r];
        const int first = 2 * r;
        setup.start("2 " + std::to_string(run.quiet ? 60 : 100000) + " 1 40000 sent first=" + std::to_string(first) +
                    (run.quiet ? " quiet" : ""));
        ASSERT_GT(setup.child, 0);
        ASSERT_EQ(readLine(setup.out), "open 0");
        ASSERT_EQ(readLine(setup.out), "ready");
        for (std::string line; (line = readLine(setup.out)).rfind("sent ", 0) == 0;) {
            run.handed = std::stoi(line.substr(5)) + 1;
            if (!run.quiet && run.handed >= 3 * PerSecond)
                break;
        }
        if (run.quiet) {
            // The quiet channels' last frames reach the disk with nothing coming after them.
            ASSERT_EQ(run.handed, 60);
            Seen seen;
            for (int round = 0; round < 300; ++round) {
                seen = pyRead(setup.dir.file("p0"));
                if (seen[first].size() == 60 && seen[first + 1].size() == 60)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100)); // waiting on the other process
            }
            EXPECT_EQ(seen[first].size(), 60u) << "a quiet channel kept frames in memory";
            EXPECT_EQ(seen[first + 1].size(), 60u);
        }
        run.sent = run.handed;
        for (const std::string& line : setup.kill())
            if (line.rfind("sent ", 0) == 0)
                run.sent = std::max(run.sent, std::stoi(line.substr(5)) + 1);

        AfterKill after(setup.dir.file("loc"));
        after.reopen();
        after.expectIndexListsTheDisk({setup.dir.file("p0")});
        for (int earlier = 0; earlier <= r; ++earlier)
            for (int c = 2 * earlier; c < 2 * earlier + 2; ++c) {
                int from = -1;
                const int next = after.readRun(c, from);
                EXPECT_EQ(from, 0) << "channel " << c;
                if (runs[earlier].quiet)
                    EXPECT_EQ(next, runs[earlier].handed) << "channel " << c << ": nothing of a quiet channel is lost";
                else
                    // About a second: what the last second brought, and the frames on their way.
                    EXPECT_GE(next, runs[earlier].handed - PerSecond * 3 / 2)
                        << "channel " << c << ": " << runs[earlier].handed << " frames handed over, " << next
                        << " read back";
                // The frame the kill came upon between its hand-over and its line may be on disk.
                EXPECT_LE(next, runs[earlier].sent + 1) << "channel " << c << ": more frames than were handed over";
                // A later run's open and repair rebuild the index but write no media file of a run
                // before: each earlier channel reads back exactly what it did after its own kill.
                if (earlier < r)
                    EXPECT_EQ(next, kept[c]) << "channel " << c << ": a later run changed what an earlier kept";
                else
                    kept[c] = next;
            }
    }
}
