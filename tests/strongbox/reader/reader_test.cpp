// Readers of recorded channels over files made by the recorder: seeking (gaps included), reading
// across files, the frame prefix, raw records, the merging reader's switches and the record object.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "maps/carchactivitymap.h"
#include "maps/cimplarchivemap.h"
#include "media/mediatestutil.h"
#include "reader/cimplarchivereader.h"
#include "testutil.h"

using namespace strongbox;
using sbmedia::T0;
using sbtest::TempDir;

namespace {

constexpr int64_t Tenth = 1000000; // 0.1 s

struct Spec {
    int32_t kind;
    int64_t tenths; // after the file's start
};

class Buffer final : public IArchiveByteBuffer {
public:
    int32_t SetLength(int32_t n) noexcept override
    {
        bytes.resize(size_t(n));
        return 1;
    }
    uint8_t* Bytes() noexcept override { return bytes.data(); }
    std::vector<uint8_t> bytes;
};

struct Got {
    int64_t tenths;
    int32_t kind;
    int32_t source;
    bool operator==(const Got& o) const { return tenths == o.tenths && kind == o.kind && source == o.source; }
};

class ReaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
    }
    void TearDown() override
    {
        location.IndexDb().Close();
        location.Close();
    }
    // One file of `channel` starting at `start`; payload byte 0 tells the channel apart. With
    // `leftOpen` its segment is never closed (the recorder cut off, or the file copied while it was
    // written): its data is there up to the last picture, its interim key list lists every key one.
    void record(int32_t channel, int64_t start, const std::vector<Spec>& frames, bool leftOpen = false)
    {
        IArchive::FILE_STRUCT row{start, 0, channel, 0, 0};
        sbtest::FakeClock clock;
        std::optional<sbtest::ScopedClock> scoped;
        if (leftOpen)
            scoped.emplace(&clock);
        CArchMediaFileRecorder rec(channel, &port, 0);
        std::string error;
        ASSERT_TRUE(rec.Open(start, location.FileName(row), false, error)) << error;
        for (const Spec& s : frames) {
            std::vector<uint8_t> data = sbmedia::bytes(300, uint8_t(s.tenths));
            data[0] = uint8_t(channel & 0xFF);
            sbmedia::Frame f(allocator, s.kind, start + s.tenths * Tenth, data, 1920, 1088, 5);
            if (&s == &frames.back())
                clock.ticks += 10001; // the interim key list is rewritten with the last picture
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        }
        if (leftOpen) {
            rec.SD().Stream().Flush();
            sbmedia::settle(port, rec, false);
        } else {
            rec.Close();
            sbmedia::settle(port, rec);
        }
        ASSERT_EQ(location.IndexDb().AddFiles(&row, 1, nullptr), 1);
    }
    std::vector<Got> readAll(IArchiveReader* r, int64_t base, int limit = 1000)
    {
        std::vector<Got> out;
        IFrame* f = nullptr;
        while (int(out.size()) < limit && r->ReadFrame(&f)) {
            out.push_back({(f->Meta()->Time() - base) / Tenth, f->Meta()->FrameType(), f->Data()[0]});
            f->Release();
        }
        return out;
    }

    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{10};
};

constexpr int32_t Alt = 1027 & 0xFF;

} // namespace

TEST_F(ReaderFixture, PlainReaderSeeksAndReadsAcrossFiles)
{
    record(3, T0, {{1, 0}, {2, 1}, {2, 2}, {1, 10}, {2, 11}});
    record(3, T0 + 100 * Tenth, {{1, 0}, {2, 1}});
    IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, false);
    ASSERT_NE(r, nullptr);
    IFrame* f = nullptr;
    EXPECT_EQ(r->ReadFrame(&f), 0) << "nothing before a seek";
    IArchiveReader* none = CreateArchiveReader(nullptr, 9, &location, false);
    EXPECT_EQ(none->Seek(T0), 0) << "a channel without files";
    EXPECT_EQ(none->ReadFrame(&f), 0) << "after a failed seek";
    none->Release();

    ASSERT_EQ(r->Seek(T0 + 10 * Tenth), 1);
    ASSERT_EQ(r->ReadFrame(&f), 1);
    EXPECT_EQ(f->Meta()->Time(), T0 + 10 * Tenth);
    EXPECT_EQ(f->Meta()->FieldA(), 3);
    EXPECT_EQ(f->Meta()->Codec(), 5) << "the prefix is decoded";
    EXPECT_EQ(f->Meta()->Width(), 1920);
    EXPECT_EQ(f->Meta()->Height(), 1088);
    EXPECT_EQ(f->Size(), 300) << "and removed";
    EXPECT_EQ(f->Data()[1], sbmedia::bytes(300, 10)[1]);
    f->Release();
    std::vector<Got> rest = readAll(r, T0);
    std::vector<Got> want = {{11, 2, 3}, {100, 1, 3}, {101, 2, 3}};
    EXPECT_TRUE(rest == want) << "the next file follows";
    EXPECT_EQ(r->ReadFrame(&f), 0) << "at the end";

    // A time in the gap between the files: the earlier file's end.
    ASSERT_EQ(r->Seek(T0 + 50 * Tenth), 1);
    rest = readAll(r, T0);
    ASSERT_FALSE(rest.empty());
    EXPECT_LT(rest[0].tenths, 100) << "read from the earlier file";
    EXPECT_EQ(rest.back().tenths, 101);

    // Raw records keep the prefix.
    ASSERT_EQ(r->Seek(T0), 1);
    Buffer payload, extra;
    int64_t time = 0;
    int32_t kind = 0;
    ASSERT_NE(r->ReadRaw(&time, &payload, &kind, &extra), 0);
    EXPECT_EQ(time, T0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(payload.bytes.size(), 308u);
    EXPECT_TRUE(extra.bytes.empty());
    r->Release();
}

TEST_F(ReaderFixture, AFileThatCannotBeReadIsPassedByAsAGap)
{
    // Between two recordings a file of the channel without a media header: a recycled file whose
    // new header had not landed when the recording program was killed. Its time holds nothing to
    // play, and a text frame says so in its place.
    record(3, T0, {{1, 0}, {2, 1}, {1, 10}, {2, 11}});
    IArchive::FILE_STRUCT cut{T0 + 50 * Tenth, 0, 3, 0, 0};
    sbtest::writeFile(location.FileName(cut), "");
    ASSERT_EQ(::truncate(location.FileName(cut).c_str(), 1 << 20), 0);
    ASSERT_EQ(location.IndexDb().AddFiles(&cut, 1, nullptr), 1);
    record(3, T0 + 100 * Tenth, {{1, 0}, {2, 1}});
    IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, false);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Seek(T0 + 10 * Tenth), 1);
    std::vector<Got> all = readAll(r, T0),
                     want = {{10, 1, 3}, {11, 2, 3}, {50, 3, 0}, {100, 1, 3}, {101, 2, 3}};
    EXPECT_TRUE(all == want) << "said in its place; reading goes on in the file after it";
    // A time inside it: said at that time, never a picture of the file before it.
    ASSERT_EQ(r->Seek(T0 + 60 * Tenth), 1);
    all = readAll(r, T0);
    want = {{60, 3, 0}, {100, 1, 3}, {101, 2, 3}};
    EXPECT_TRUE(all == want) << all.size() << " frames, the first at " << (all.empty() ? -1 : all[0].tenths);
    r->Release();
}

namespace {

// Where a chunk of a file's first segment lies, through the file's own directory.
bool chunkOf(const std::string& path, int32_t kind, int64_t& start, int64_t& length)
{
    CArchMediaReader file(0);
    if (!file.Open(path) || !file.FileReader().SetCurrSegment(0))
        return false;
    const int32_t i = file.FileReader().Seg().find(kind);
    if (i < 0)
        return false;
    start = int64_t(file.FileReader().Entry(0).offset) + file.FileReader().Seg().chunks[i].offset;
    length = file.FileReader().Seg().chunks[i].length;
    return true;
}

} // namespace

// A damaged file between two whole ones is named in the log once, with why it cannot be read,
// however often it is met, and by a text frame in its place after each seek; the files around it
// play. A whole archive read to its end logs nothing.
TEST_F(ReaderFixture, ADamagedFileIsNamedOnceAndTheFilesAroundItPlay)
{
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
        std::string why;
    } cases[] = {
        {"random bytes under its header and key table",
         [](const std::string& path) {
             int64_t start = 0, length = 0;
             if (!chunkOf(path, vsd::ChunkSD, start, length) || length <= 0)
                 return false;
             std::string bytes = sbtest::readFile(path);
             uint32_t seed = 12345;
             for (int64_t i = start; i < start + length; ++i)
                 bytes[size_t(i)] = char((seed = seed * 1103515245u + 12345u) >> 24);
             sbtest::writeFile(path, bytes);
             return true;
         },
         "the record at offset "},
        {"cut where its key table begins",
         [](const std::string& path) {
             int64_t start = 0, length = 0;
             return chunkOf(path, vsd::ChunkST, start, length) && ::truncate(path.c_str(), off_t(start)) == 0;
         },
         "its data lies past its end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t base = T0 + (&c - cases) * 1000 * Tenth;
        record(3, base, {{1, 0}, {2, 1}, {1, 10}, {2, 11}});
        record(3, base + 50 * Tenth, {{1, 0}, {2, 1}, {1, 10}, {2, 11}});
        record(3, base + 100 * Tenth, {{1, 0}, {2, 1}});
        const auto named = [this](const std::string& path) {
            std::vector<std::string> lines;
            for (const std::string& line : log.lines())
                if (line.find("cannot be read") != std::string::npos && line.find(path) != std::string::npos)
                    lines.push_back(line);
            return lines;
        };
        const size_t before = named("").size(); // the cases before this one
        IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, false);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Seek(base), 1);
        EXPECT_EQ(readAll(r, base).size(), 10u);
        EXPECT_EQ(named("").size(), before) << "a whole archive: " << named("").back();

        IArchive::FILE_STRUCT row{base + 50 * Tenth, 0, 3, 0, 0};
        const std::string damaged = location.FileName(row);
        ASSERT_TRUE(c.damage(damaged));
        r->Release();
        r = CreateArchiveReader(nullptr, 3, &location, false);
        ASSERT_EQ(r->Seek(base), 1);
        // In its place a text frame at its start names it (the text the views show as their status).
        std::vector<Got> all = readAll(r, base), want = {{0, 1, 3}, {1, 2, 3}, {10, 1, 3}, {11, 2, 3}, {50, 3, 0},
                                                         {100, 1, 3}, {101, 2, 3}};
        EXPECT_TRUE(all == want) << all.size() << " frames";
        ASSERT_EQ(r->Seek(base), 1);
        std::vector<std::string> texts;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            if (f->Meta()->FrameType() == 3)
                texts.emplace_back(reinterpret_cast<const char*>(f->Data()) + 4);
            f->Release();
        }
        const std::string name = damaged.substr(damaged.rfind('/') + 1);
        EXPECT_EQ(texts, std::vector<std::string>{"Media file " + name + " cannot be read"}) << "again after a seek";
        // A time inside it: said at that time, not shown as a picture of the file before it.
        ASSERT_EQ(r->Seek(base + 55 * Tenth), 1);
        all = readAll(r, base);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(all[0] == (Got{55, 3, 0})) << all[0].tenths << " " << all[0].kind;
        EXPECT_EQ(all.back().tenths, 101);
        const std::vector<std::string> lines = named(damaged);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Media file " + damaged + " cannot be read: " + c.why, 0), 0u) << lines[0];
        r->Release();
    }
}

namespace {

// The middle file of the cut-file tests: 41 pictures a tenth apart, a key picture every tenth one.
std::vector<Spec> middlePictures()
{
    std::vector<Spec> middle;
    for (int i = 0; i <= 40; ++i)
        middle.push_back({i % 10 == 0 ? 1 : 2, i});
    return middle;
}

// A copy cut short in the middle of its pictures (the first 20 of the middle file stay whole).
bool cutInTheMiddle(const std::string& path)
{
    int64_t start = 0, length = 0;
    return chunkOf(path, vsd::ChunkSD, start, length) && length > 0 &&
           ::truncate(path.c_str(), off_t(start + length / 2)) == 0;
}

// The same of a file whose segment was never closed: its data chunk has no length, its records
// run up to the zeros after the last write.
bool cutOpenInTheMiddle(const std::string& path)
{
    int64_t start = 0, length = 0;
    const std::string bytes = sbtest::readFile(path);
    const size_t end = bytes.find_last_not_of('\0') + 1;
    return chunkOf(path, vsd::ChunkSD, start, length) && length == 0 && end > size_t(start) &&
           ::truncate(path.c_str(), off_t(start + int64_t(end - size_t(start)) / 2)) == 0;
}

// A file's last change an hour back, as a copy or a file whose writer was cut off is left.
bool leftAlone(const std::string& path)
{
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0) == 0;
}

} // namespace

// A file that ends before the pictures its index lists (a copy cut short) plays up to its end, then
// a text frame names it; a seek past the end says so at the time sought instead of showing the
// last picture before it. A file the index lists that is gone is said the same way, and one whose
// segment was never closed (cut by a power loss, or copied while written) that ends inside a
// picture or before a key picture its interim list names. Each is named in the log once, with why.
// The same cut of a file being written here, or written a moment ago, is where its writes have
// landed: read as far as they go, not said.
TEST_F(ReaderFixture, AFileCutShortOrGoneIsSaidWhereItEndsAndASeekPastItShowsNoOtherPicture)
{
    const std::vector<Spec> middle = middlePictures();
    const auto openCut = [](const std::string& path) { return cutOpenInTheMiddle(path) && leftAlone(path); };
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
        std::string why;
        int64_t lastPlayed; // tenths of the middle file's last picture played; -1: none
        bool leftOpen = false;
        bool said = true;
        bool writing = false; // listed among the files being written
    } cases[] = {
        {"cut in the middle of its pictures", cutInTheMiddle,
         "it ends at byte ", 19},
        {"gone with its row kept", [](const std::string& path) { return ::unlink(path.c_str()) == 0; },
         "it is missing", -1},
        {"not closed, cut in the middle of its pictures", openCut, "it ends at byte ", 19, true},
        {"not closed, cut in the middle, being written", openCut, "", 19, true, false, true},
        {"not closed, cut in the middle a moment ago",
         [](const std::string& path) {
             // Its last change within the next minute: a loaded machine may take seconds to the read.
             const timespec soon[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
             return cutOpenInTheMiddle(path) && ::utimensat(AT_FDCWD, path.c_str(), soon, 0) == 0;
         },
         "", 19, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t base = T0 + (&c - cases) * 1000 * Tenth;
        record(3, base, {{1, 0}, {2, 1}, {1, 10}, {2, 11}});
        record(3, base + 50 * Tenth, middle, c.leftOpen);
        record(3, base + 100 * Tenth, {{1, 0}, {2, 1}});
        IArchive::FILE_STRUCT row{base + 50 * Tenth, 0, 3, 0, 0};
        const std::string damaged = location.FileName(row);
        ASSERT_TRUE(c.damage(damaged));
        if (c.writing)
            location.WritingFiles().Add(damaged);
        IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, false);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Seek(base + 10 * Tenth), 1);
        std::vector<Got> all = readAll(r, base);
        std::vector<Got> want = {{10, 1, 3}, {11, 2, 3}};
        for (int64_t t = 0; t <= c.lastPlayed; ++t)
            want.push_back({50 + t, t % 10 == 0 ? 1 : 2, 3});
        // Said where the pictures end, never before what was shown.
        if (c.said)
            want.push_back({c.lastPlayed >= 0 ? 50 + c.lastPlayed : 50, 3, 0});
        want.push_back({100, 1, 3});
        want.push_back({101, 2, 3});
        ASSERT_EQ(all.size(), want.size());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_TRUE(all[i] == want[i]) << i << ": " << all[i].tenths << " " << all[i].kind;

        // Past the cut (or into the gone file): what comes up to the time sought is the file's
        // pictures before the cut (from the key picture the seek found) and then the text at that
        // time, never a picture of another time; the next file follows.
        ASSERT_EQ(r->Seek(base + 88 * Tenth), 1);
        all = readAll(r, base);
        want = {{88, 3, 0}, {100, 1, 3}, {101, 2, 3}};
        if (!c.said)
            want.erase(want.begin());
        ASSERT_GE(all.size(), want.size());
        const std::vector<Got> tail(all.end() - long(want.size()), all.end());
        EXPECT_TRUE(tail == want) << all.size() << " frames";
        for (size_t i = 0; i + want.size() < all.size(); ++i)
            EXPECT_TRUE(all[i].kind != 3 && all[i].tenths >= 50 && all[i].tenths <= 50 + c.lastPlayed) << i;

        std::vector<std::string> lines;
        for (const std::string& line : log.lines())
            if (line.find("Media file " + damaged + " cannot be read: ") == 0)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), c.said ? 1u : 0u) << "named once";
        if (c.said)
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        location.WritingFiles().Remove(damaged);
        r->Release();
    }
}

// The map readers read the time of a file that cannot be played as not recorded, though its day map
// marks it: a file cut short from its last whole picture on, and the whole of one gone, without a
// media header or cut where its data begins; the files around it, and a whole file, keep theirs.
// A file changed since it was looked at is looked at again.
TEST_F(ReaderFixture, TheMapMarksOnlyWhatCanBePlayed)
{
    const std::vector<Spec> middle = middlePictures();
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
        int64_t lastPlayed; // tenths of the middle file's last playable picture; -1: none
        bool leftOpen = false;
    } cases[] = {
        {"whole", [](const std::string&) { return true; }, 40},
        {"cut in the middle of its pictures", cutInTheMiddle,
         19},
        {"not closed, whole", [](const std::string&) { return true; }, 40, true},
        {"not closed, cut in the middle of its pictures",
         [](const std::string& path) { return cutOpenInTheMiddle(path) && leftAlone(path); }, 19, true},
        {"cut where its data begins",
         [](const std::string& path) {
             int64_t start = 0, length = 0;
             return chunkOf(path, vsd::ChunkSD, start, length) && ::truncate(path.c_str(), off_t(start)) == 0;
         },
         -1},
        {"its first 4 KiB random",
         [](const std::string& path) {
             std::string bytes = sbtest::readFile(path);
             uint32_t seed = 4096;
             for (size_t i = 0; i < 4096 && i < bytes.size(); ++i)
                 bytes[i] = char((seed = seed * 1103515245u + 12345u) >> 24);
             sbtest::writeFile(path, bytes);
             return true;
         },
         -1},
        {"gone with its row kept", [](const std::string& path) { return ::unlink(path.c_str()) == 0; }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t base = RoundDown(T0, FineSlot) + (&c - cases) * 1000 * Tenth;
        const std::vector<Spec> edge = {{1, 0}, {2, 1}, {1, 10}, {2, 11}};
        record(3, base, edge);
        record(3, base + 50 * Tenth, middle, c.leftOpen);
        record(3, base + 100 * Tenth, edge);
        // The day map as the recording wrote it: a mark in each picture's half second.
        CImplArchiveMapWriter writer(nullptr, 3, location.Folder());
        const uint8_t mark = 0x01;
        for (int64_t start : {int64_t(0), int64_t(50), int64_t(100)})
            for (const Spec& s : start == 50 ? middle : edge)
                ASSERT_EQ(writer.Write(base + (start + s.tenths) * Tenth, &mark, 1), 1);
        IArchive::FILE_STRUCT row{base + 50 * Tenth, 0, 3, 0, 0};
        const std::string damaged = location.FileName(row);
        auto* reader = new CImplArchiveMapReader(nullptr, 3, location.Folder(), {}, &location);
        reader->m_base.m_owned = 1;
        reader->AddRef();
        // Half seconds from the first file's start to the last one's end.
        constexpr int32_t Slots = 23;
        const auto marked = [&] {
            std::vector<uint8_t> read(Slots, 0xEE);
            EXPECT_EQ(reader->Read(base, base + Slots * FineSlot, read.data(), Slots), 1);
            std::vector<int> at;
            for (int i = 0; i < Slots; ++i)
                if (read[size_t(i)])
                    at.push_back(i);
            std::vector<uint8_t> fine(Slots, 0xEE);
            EXPECT_EQ(reader->ReadFine(base, fine.data(), Slots), 1);
            EXPECT_EQ(fine, read) << "the fine read marks the same";
            return at;
        };
        const std::vector<int> whole = {0, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22};
        EXPECT_EQ(marked(), whole) << "read before the damage";
        // Left alone an hour: what was found is kept, until the file changes.
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, damaged.c_str(), hourAgo, 0), 0);
        EXPECT_EQ(marked(), whole) << "kept";
        ASSERT_TRUE(c.damage(damaged));
        std::vector<int> want;
        for (int slot : whole)
            if (slot < 10 || slot >= 20 || (c.lastPlayed >= 0 && (slot - 10) * 5 <= c.lastPlayed))
                want.push_back(slot);
        EXPECT_EQ(marked(), want);
        reader->Release();
    }

    // Read coarse (twelve-second slots, as a day's bar reads it): a file gone with its row kept that
    // fills slots of its own leaves them unmarked, the slot it begins in keeps the file before it.
    const int64_t base = RoundDown(T0, CoarseSlot) + 100 * CoarseSlot;
    std::vector<Spec> longFile;
    for (int i = 0; i < 400; ++i)
        longFile.push_back({i % 25 == 0 ? 1 : 2, i});
    record(3, base, {{1, 0}, {2, 1}});
    record(3, base + 60 * Tenth, longFile); // six seconds into the first slot, forty seconds long
    CImplArchiveMapWriter writer(nullptr, 3, location.Folder());
    const uint8_t mark = 0x01;
    for (int64_t t : {int64_t(0), int64_t(1)})
        ASSERT_EQ(writer.Write(base + t * Tenth, &mark, 1), 1);
    for (const Spec& s : longFile)
        ASSERT_EQ(writer.Write(base + (60 + s.tenths) * Tenth, &mark, 1), 1);
    auto* reader = new CImplArchiveMapReader(nullptr, 3, location.Folder(), {}, &location);
    reader->m_base.m_owned = 1;
    reader->AddRef();
    // 100 slots over 100 twelve-second slots: the coarse map.
    const auto coarse = [&] {
        std::vector<uint8_t> read(100, 0xEE);
        EXPECT_EQ(reader->Read(base, base + 100 * CoarseSlot, read.data(), 100), 1);
        std::vector<int> at;
        for (int i = 0; i < 100; ++i)
            if (read[size_t(i)])
                at.push_back(i);
        return at;
    };
    EXPECT_EQ(coarse(), (std::vector<int>{0, 1, 2, 3}));
    IArchive::FILE_STRUCT gone{base + 60 * Tenth, 0, 3, 0, 0};
    ASSERT_EQ(::unlink(location.FileName(gone).c_str()), 0);
    EXPECT_EQ(coarse(), (std::vector<int>{0}));
    reader->Release();
}

// A file whose segment was never closed, cut in the middle and changed a moment ago, may still be
// written elsewhere: the map reads it as far as it goes and says it passed over a file still
// settling, once per ask, the merging reader too; once the file has been left alone the same read
// marks the cut and passes over none. A file being written here is no file passed over.
TEST_F(ReaderFixture, TheMapSaysWhenItPassedOverAFileChangedAMomentAgo)
{
    const std::vector<Spec> middle = middlePictures();
    const int64_t base = RoundDown(T0, FineSlot);
    const std::vector<Spec> edge = {{1, 0}, {2, 1}, {1, 10}, {2, 11}};
    record(3, base, edge);
    record(3, base + 50 * Tenth, middle, true);
    record(3, base + 100 * Tenth, edge);
    CImplArchiveMapWriter writer(nullptr, 3, location.Folder());
    const uint8_t mark = 0x01;
    for (int64_t start : {int64_t(0), int64_t(50), int64_t(100)})
        for (const Spec& s : start == 50 ? middle : edge)
            ASSERT_EQ(writer.Write(base + (start + s.tenths) * Tenth, &mark, 1), 1);
    // The files around it left alone: any file changed a moment ago is passed over.
    for (int64_t start : {int64_t(0), int64_t(100)}) {
        IArchive::FILE_STRUCT around{base + start * Tenth, 0, 3, 0, 0};
        ASSERT_TRUE(leftAlone(location.FileName(around)));
    }
    IArchive::FILE_STRUCT row{base + 50 * Tenth, 0, 3, 0, 0};
    const std::string cut = location.FileName(row);
    ASSERT_TRUE(cutOpenInTheMiddle(cut));
    // Its last change within the next minute: a loaded machine may take seconds to the read.
    const timespec soon[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cut.c_str(), soon, 0), 0);
    auto* reader = new CImplArchiveMapReader(nullptr, 3, location.Folder(), {}, &location);
    reader->m_base.m_owned = 1;
    reader->AddRef();
    auto* merging = new CImplArchiveMapReaderEx(nullptr, 3, reader, nullptr);
    merging->m_base.m_owned = 1;
    merging->AddRef();
    constexpr int32_t Slots = 23;
    const auto marked = [&](IArchiveMapReader* r, bool fine) {
        std::vector<uint8_t> read(Slots, 0xEE);
        EXPECT_EQ(fine ? r->ReadFine(base, read.data(), Slots) : r->Read(base, base + Slots * FineSlot, read.data(), Slots),
                  1);
        std::vector<int> at;
        for (int i = 0; i < Slots; ++i)
            if (read[size_t(i)])
                at.push_back(i);
        return at;
    };
    const std::vector<int> whole = {0, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22};
    const std::vector<int> upToTheCut = {0, 2, 10, 11, 12, 13, 20, 22};
    for (IArchiveMapReader* r : {static_cast<IArchiveMapReader*>(reader), static_cast<IArchiveMapReader*>(merging)})
        for (bool fine : {false, true}) {
            SCOPED_TRACE(std::string(r == reader ? "plain" : "merging") + (fine ? ", fine" : ", coarse"));
            EXPECT_FALSE(r->Settling()) << "nothing read yet";
            EXPECT_EQ(marked(r, fine), whole) << "read as far as it goes";
            EXPECT_TRUE(r->Settling());
            EXPECT_FALSE(r->Settling()) << "said once";
        }
    location.WritingFiles().Add(cut);
    EXPECT_EQ(marked(reader, false), whole);
    EXPECT_FALSE(reader->Settling()) << "being written here";
    location.WritingFiles().Remove(cut);

    ASSERT_TRUE(leftAlone(cut));
    for (IArchiveMapReader* r : {static_cast<IArchiveMapReader*>(reader), static_cast<IArchiveMapReader*>(merging)}) {
        SCOPED_TRACE(r == reader ? "plain" : "merging");
        EXPECT_EQ(marked(r, false), upToTheCut);
        EXPECT_FALSE(r->Settling());
    }
    merging->Release();
    reader->Release();
}

TEST_F(ReaderFixture, MergingReaderSwitchesAtKeyPictures)
{
    record(3, T0, {{1, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 4}, {2, 5}, {2, 6}});
    record(1027, T0, {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {2, 4}, {1, 5}, {2, 6}});
    IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, true);
    ASSERT_EQ(r->SetDirection(1), 1);
    ASSERT_EQ(r->Seek(T0), 1);
    std::vector<Got> got = readAll(r, T0);
    // Equal times give the alternate frame first; a key picture of the other side switches.
    std::vector<Got> want = {{0, 1, Alt}, {0, 1, 3}, {1, 2, 3}, {2, 1, Alt}, {3, 2, Alt},
                             {4, 2, Alt}, {4, 1, 3}, {5, 1, Alt}, {6, 2, Alt}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << i << ": " << got[i].tenths << " " << got[i].kind << " " << got[i].source;
    r->Release();

    r = CreateArchiveReader(nullptr, 3, &location, true);
    ASSERT_EQ(r->Seek(T0), 1);
    IFrame* f = nullptr;
    ASSERT_EQ(r->ReadFrame(&f), 1);
    EXPECT_EQ(f->Data()[0], Alt);
    EXPECT_EQ(f->Meta()->FieldA(), 3) << "alternate frames carry the main channel number";
    f->Release();
    r->Release();
}

TEST_F(ReaderFixture, AMainChannelLeftBehindLooksForItsNextKeyPictureOnly)
{
    // Main is read through two key pictures (0 and 0.2 s) before the alternate's key picture at
    // 0.4 s takes over; main has no key picture after that, so it must stay silent rather than go
    // back to a key picture it had already given (its key list was still where the seek left it).
    record(3, T0, {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}});
    record(1027, T0, {{1, 4}, {2, 5}, {2, 6}});
    IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, true);
    ASSERT_EQ(r->Seek(T0), 1);
    std::vector<Got> got = readAll(r, T0);
    std::vector<Got> want = {{0, 1, 3}, {1, 2, 3}, {2, 1, 3}, {3, 2, 3}, {4, 1, Alt}, {5, 2, Alt}, {6, 2, Alt}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << i << ": " << got[i].tenths << " " << got[i].kind << " " << got[i].source;
    r->Release();
}

TEST_F(ReaderFixture, WhenTheActiveSideEndsTheOtherSidesPicturesAreSkipped)
{
    // Main: one key picture, then 300 predicted ones; alternate: key pictures at 0 and 0.1 s. The
    // alternate's key picture at 0.1 s takes over; once it ends, main's pending predicted picture
    // is skipped and main, inactive, finds no further key picture.
    std::vector<Spec> main = {{1, 0}}, alt = {{1, 0}, {1, 1}};
    for (int i = 1; i <= 300; ++i)
        main.push_back({2, i});
    record(3, T0, main);
    record(1027, T0, alt);
    IArchiveReader* r = CreateArchiveReader(nullptr, 3, &location, true);
    ASSERT_EQ(r->Seek(T0), 1);
    std::vector<Got> got = readAll(r, T0);
    std::vector<Got> want = {{0, 1, Alt}, {0, 1, 3}, {1, 1, Alt}};
    EXPECT_TRUE(got == want) << got.size();
    IFrame* f = nullptr;
    EXPECT_EQ(r->ReadFrame(&f), 0);
    r->Release();
}

TEST_F(ReaderFixture, HighChannelsGetAPlainReaderAndTheRecordShowsTheWriteState)
{
    IArchiveReader* r = CreateArchiveReader(nullptr, 1030, &location, true);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<CImplArchiveReader*>(r), nullptr);
    r->Release();
    r = CreateArchiveReader(nullptr, 1023, &location, true);
    EXPECT_NE(dynamic_cast<CImplArchiveReaderEx*>(r), nullptr);
    r->Release();

    CImplArchiveRecord record(&location);
    EXPECT_EQ(record.GetWriteState(), 0);
    location.SetWriteState(1);
    EXPECT_EQ(record.GetWriteState(), 1);
    location.SetWriteState(0);
    EXPECT_EQ(record.GetWriteState(), 0);
}

TEST_F(ReaderFixture, ReaderMapSetsOneBitPerChannel)
{
    int64_t t = T0 - T0 % 864000000000LL + 7200 * 10000000LL;
    CImplArchiveMapWriter main(nullptr, 32 + 3, location.Folder());
    CImplArchiveMapWriter alt(nullptr, 32 + 3 + 1024, location.Folder());
    CImplArchiveMapWriter other(nullptr, 32 + 31, location.Folder());
    uint8_t m[4] = {0x01, 0, 0, 0x01};
    uint8_t a[4] = {0, 0x81, 0x02, 0x01};
    uint8_t o[4] = {0x02, 0x02, 0, 0};
    ASSERT_EQ(main.Write(t, m, 4), 1);
    ASSERT_EQ(alt.Write(t, a, 4), 1);
    ASSERT_EQ(other.Write(t, o, 4), 1);
    CImplArchiveReaderMap map(nullptr, &location, 32);
    int32_t A[2] = {0, 0}, B[2] = {0, 0}, C[2] = {0, 0x100};
    ASSERT_EQ(map.ReadMasks(2, t, t + 4 * FineSlot, A, B, C), 1);
    // Channel 35 reads {0x81, 0x21}; channel 63 reads {0x02, 0}.
    EXPECT_EQ(uint32_t(A[0]), (1u << 3) | (1u << 31));
    EXPECT_EQ(uint32_t(A[1]), 1u << 3);
    EXPECT_EQ(uint32_t(B[0]), 1u << 3);
    EXPECT_EQ(uint32_t(B[1]), 0u);
    EXPECT_EQ(uint32_t(C[0]), 0u);
    EXPECT_EQ(uint32_t(C[1]), (1u << 3) | 0x100u) << "ORed into what the caller had";
    void* q = nullptr;
    EXPECT_EQ(map.QueryInterface(IID_IArchiveReaderMap, &q), S_OK);
}
