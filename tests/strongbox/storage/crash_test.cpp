// Crash safety: the recording program (the library loaded by name) records 8 channels whose
// payloads carry sequence numbers; the test reads the files with the Python reader meanwhile and
// kills the program mid-write. Then every frame the test had seen reads back identical, each
// channel reads as a gap-free prefix of what was written, the open without the check is refused
// for the marker, and with the check the index is rebuilt to list exactly the files on disk and
// recording goes on.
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

class CrashTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(CrashTest, KilledMidWriteLosesOnlyTheUnwrittenTail)
{
    TempDir dir;
    ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("bin")));
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\nMAX_FILE_LEN_SEC=60\r\n");
    sbtest::writeFile(dir.file("bin/kols.ini"), "[KOLS]\r\nREC_ASYNC_MODE=" + std::to_string(GetParam()) +
                                                    "\r\nREC_CHUNK_SIZE_KB=64\r\n");
    const std::string recorder = dir.file("bin/sbrecorder");
    ASSERT_EQ(sbtest::run("cp " + sbtest::quote(STRONGBOX_RECORDER) + " " + sbtest::quote(recorder)).status, 0);
    int out = -1;
    pid_t child = startRecorder("exec " + sbtest::quote(recorder) + " " + sbtest::quote(STRONGBOX_SO) + " record " +
                                    sbtest::quote(dir.file("loc")) + " 8 1000000 " + std::to_string(GetParam()) +
                                    " 1500",
                                out);
    ASSERT_GT(child, 0);
    ASSERT_EQ(readLine(out), "open 0");
    ASSERT_EQ(readLine(out), "ready");

    // Read while it records, until every channel shows a few hundred frames, then kill it mid-write.
    Seen seen;
    for (int round = 0; round < 600; ++round) {
        seen = pyRead(dir.file("p0"));
        bool enough = seen.size() == size_t(Channels);
        for (auto& [c, frames] : seen)
            enough = enough && frames.size() > 300;
        if (enough)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // waiting on the other process
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(out);
    ASSERT_EQ(seen.size(), size_t(Channels)) << "the recording program wrote too little before the kill";
    EXPECT_TRUE(archiveos::exists(dir.file("loc/check1.vlock")));

    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CImplArchiveStorage storage(nullptr, &allocator);
    storage.m_base.m_owned = 0;
    const std::string loc = dir.file("loc");
    EXPECT_EQ(storage.Open(loc.c_str(), 0, 0, 0, nullptr, &log, 0), StatusIndexBroken);
    EXPECT_EQ(log.count("IArchiveStorage:: 'check.vlock' found. Archive was not closed properly."), 1);
    ASSERT_EQ(storage.Open(loc.c_str(), 0, 1, 0, nullptr, &log, 0), StatusOk);
    EXPECT_EQ(log.count("Repair:: Rebuilding index finished successfully."), 1);

    // The index lists exactly the media files on disk.
    std::vector<archiveos::FolderEntry> entries;
    archiveos::listFolder(dir.file("p0"), entries);
    std::vector<std::string> onDisk, listed;
    for (const auto& e : entries) {
        int32_t c = 0;
        int64_t t = 0;
        if (!e.folder && vsd::ParseFileName(e.name, c, t))
            onDisk.push_back(std::to_string(c) + "|" + std::to_string(t));
    }
    std::sort(onDisk.begin(), onDisk.end());
    std::string rows = sbtest::run("sqlite3 " + sbtest::quote(dir.file("loc/index.vdb")) +
                                   " 'SELECT channel || \"|\" || time FROM files ORDER BY 1'")
                           .out;
    for (size_t p = 0, q; (q = rows.find('\n', p)) != std::string::npos; p = q + 1)
        listed.push_back(rows.substr(p, q - p));
    EXPECT_EQ(listed, onDisk);

    int64_t last = 0;
    for (int c = 0; c < Channels; ++c) {
        IArchiveReader* r = nullptr;
        IArchive::FILE_STRUCT first{};
        ASSERT_EQ(storage.LocationImpl().Index()->QueryForward(c, FirstRealTime, 1, &first, 0), 1) << c;
        storage.Channel(c)->CreateReader(&r, 0);
        ASSERT_EQ(r->Seek(first.time), 1) << c;
        int next = 0;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            if (f->Meta()->FrameType() == FrameKey || f->Meta()->FrameType() == FramePredicted) {
                std::vector<uint8_t> got(f->Data(), f->Data() + f->Size());
                ASSERT_EQ(got, expected(c, next)) << "channel " << c << " frame " << next
                                                  << ": in order, without a gap, whole";
                last = std::max(last, f->Meta()->Time());
                ++next;
            }
            f->Release();
        }
        r->Release();
        for (const auto& [seq, payload] : seen[c]) {
            EXPECT_LT(seq, next) << "channel " << c << ": a frame seen while recording was lost";
            EXPECT_EQ(payload, expected(c, seq)) << "channel " << c << " frame " << seq;
        }
    }

    // Recording goes on.
    for (int i = 1; i <= 50; ++i) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(500));
        f->meta.frameType = i == 1 ? FrameKey : FramePredicted;
        f->meta.time = last + 10000000LL + i * 400000LL;
        EXPECT_EQ(storage.Channel(0)->Writer()->Write(f), 1);
        f->Release();
    }
    EXPECT_EQ(storage.Close(), 1);
    ASSERT_EQ(storage.Open(loc.c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);
    IArchiveReader* r = nullptr;
    storage.Channel(0)->CreateReader(&r, 0);
    ASSERT_EQ(r->Seek(last + 10000000LL), 1);
    int after = 0;
    IFrame* f = nullptr;
    while (r->ReadFrame(&f)) {
        after += f->Size() == 500;
        f->Release();
    }
    r->Release();
    EXPECT_EQ(after, 50);
    storage.Close();
}

INSTANTIATE_TEST_SUITE_P(AsyncModes, CrashTest, ::testing::Values(1, 0));
