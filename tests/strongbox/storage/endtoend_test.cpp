// A recording through the storage from end to end: ffmpeg-made H.264, cut into pictures by the
// media parser, recorded on four channels of a preallocated archive and, for channel 0, as an
// alternate recording (channel 1024) that takes over where the main one ended. Read back through
// the merging readers (byte for byte, switching at the alternate's key picture; a plain channel
// decodes to the source's pictures), the timeline through the map readers, and the archive's
// statistics through the storage.
#include <algorithm>
#include <unistd.h>

#include <gtest/gtest.h>

#include "clock.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "maps/carchactivitymap.h"
#include "media/mediatestutil.h"
#include "qmediaframeallocator.h"
#include "qvideoparser.h"
#include "qvideoparserobserver.h"
#include "storage/cimplarchivestorage.h"

using namespace strongbox;
using sbtest::quote;
using sbtest::run;
using sbtest::TempDir;

namespace {

struct Picture {
    std::vector<uint8_t> bytes;
    int type;
    int cx, cy;
};

class Collector : public QVideoParserObserver {
public:
    void videoFrame(IfFrame* frame) override
    {
        IfFrameMeta* m = frame->meta();
        pictures.push_back({std::vector<uint8_t>(frame->data(), frame->data() + frame->size()), m->frameType(), m->cx(),
                            m->cy()});
    }
    std::vector<Picture> pictures;
};

// The pictures of an H.264 elementary stream that ffmpeg makes from a test source.
std::vector<Picture> encode(const TempDir& dir, const std::string& name, const char* size, int seconds,
                            std::string* path)
{
    *path = dir.file(name);
    sbtest::RunResult r = run(std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=") + size + ":rate=25 -t " +
                              std::to_string(seconds) + " -pix_fmt yuv420p -c:v libx264 -g 12 -bf 0 -f h264 " +
                              quote(*path) + " </dev/null");
    if (r.status != 0)
        return {};
    std::string es = sbtest::readFile(*path);
    QMediaFrameAllocator allocator;
    Collector out;
    QVideoParser parser(&out, &allocator, 0, IfFrame::VideoH264);
    parser.parse(reinterpret_cast<const unsigned char*>(es.data()), int(es.size()), 0);
    static const unsigned char aud[] = {0, 0, 1, 9, 0xF0}; // ends the last picture
    parser.parse(aud, int(sizeof aud), 0);
    return out.pictures;
}

std::string frameHashes(const std::string& path)
{
    sbtest::RunResult r = run("ffmpeg -v error -f h264 -i " + quote(path) + " -f framemd5 - 2>/dev/null");
    std::string out;
    for (size_t pos = 0; pos < r.out.size();) {
        size_t nl = r.out.find('\n', pos);
        std::string line = r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line[0] != '#')
            out += line.substr(line.rfind(',') + 1) + "\n";
        pos = nl == std::string::npos ? r.out.size() : nl + 1;
    }
    return out;
}

constexpr int64_t Frame = 400000; // 25 pictures a second
constexpr int64_t Mb32 = int64_t(32) << 20;

} // namespace

TEST(StorageEndToEnd, H264OnFourChannelsAndAnAlternateRecording)
{
    TempDir dir;
    ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("p0/data/00001")));
    ASSERT_TRUE(archiveos::createFolder(dir.file("prog")));
    sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
    sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    sbtest::writeFile(dir.file("prog/kols.ini"), "[KOLS]\r\narchive.file_size_mb=32\r\n");

    std::string mainEs, altEs;
    const std::vector<Picture> main = encode(dir, "main.h264", "352x288", 4, &mainEs);
    const std::vector<Picture> alt = encode(dir, "alt.h264", "176x144", 3, &altEs);
    ASSERT_EQ(main.size(), 100u);
    ASSERT_EQ(alt.size(), 75u);
    ASSERT_EQ(main[0].type, FrameKey);
    ASSERT_EQ(alt[0].type, FrameKey);

    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000;

    // A preallocated archive of 100 files of 32 MB (sparse): 30 free ones and 70 recordings of
    // channel 0 from two days ago. The five recordings below take five free files.
    {
        FakeSbFrameAllocator allocator;
        FakeSbLog log;
        CArchLocation location(&allocator);
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
        std::vector<IArchive::FILE_STRUCT> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back({i + 1, 1, ChannelFree, 0, 0});
        for (int i = 0; i < 70; ++i)
            rows.push_back({start - 2 * 864000000000LL + i * 600000000LL, 1, 0, 0, 0});
        for (const auto& r : rows) {
            std::string name = location.FileName(r);
            sbtest::writeFile(name, "");
            ASSERT_EQ(::truncate(name.c_str(), Mb32), 0);
        }
        ASSERT_EQ(location.IndexDb().AddFiles(rows.data(), int32_t(rows.size()), nullptr), 100);
        location.IndexDb().Close();
        location.Close();
    }

    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    auto* impl = new CImplArchiveStorage(nullptr, &allocator, dir.file("prog"));
    impl->m_base.m_owned = 1;
    impl->AddRef();
    IArchiveStorage* storage = impl;
    ASSERT_EQ(storage->Open(dir.file("loc").c_str(), 0, 1, 0, nullptr, &log, 0), StatusOk);

    // Channel 0's main recording ends after picture 47; its alternate starts between pictures 42
    // and 43 (20 ms after 42) with a key picture of its own.
    const int channels[] = {0, 5, 40, 41};
    const int mainLast = 47, altFirst = 42;
    auto hand = [&](int channel, const Picture& p, int64_t time) {
        auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(int32_t(p.bytes.size())));
        f->data = p.bytes;
        f->meta.frameType = p.type;
        f->meta.time = time;
        f->meta.width = p.cx;
        f->meta.height = p.cy;
        f->meta.codec = IfFrame::VideoH264;
        EXPECT_EQ(storage->Channel(channel)->Writer()->Write(f), 1) << channel << " at " << (time - start) / Frame;
        f->Release();
    };
    for (int i = 0; i < altFirst + int(alt.size()); ++i) {
        for (int c : channels)
            if (i < int(main.size()) && (c != 0 || i <= mainLast))
                hand(c, main[size_t(i)], start + i * Frame);
        int j = i - altFirst;
        if (j >= 0 && j < int(alt.size()))
            hand(1024, alt[size_t(j)], start + i * Frame + Frame / 2);
    }
    EXPECT_EQ(storage->Close(), 1);
    ASSERT_EQ(storage->Open(dir.file("loc").c_str(), 1, 0, 0, nullptr, &log, 0), StatusOk);

    // Every channel through its merging reader.
    auto readAll = [&](int channel, std::vector<std::vector<uint8_t>>& bytes, std::vector<int64_t>& times,
                       std::vector<int>& fieldA) {
        IArchiveReader* r = nullptr;
        ASSERT_EQ(storage->Channel(channel)->CreateReader(&r, 1), 0);
        ASSERT_EQ(r->Seek(start), 1) << channel;
        IFrame* f = nullptr;
        while (r->ReadFrame(&f)) {
            // Pictures only: Close leaves each writer's marker record (type 4) after them.
            if (f->Meta()->FrameType() != FrameKey && f->Meta()->FrameType() != FramePredicted) {
                f->Release();
                continue;
            }
            bytes.emplace_back(f->Data(), f->Data() + f->Size());
            times.push_back(f->Meta()->Time());
            fieldA.push_back(f->Meta()->FieldA());
            f->Release();
        }
        r->Release();
    };
    for (int c : {5, 40, 41}) {
        SCOPED_TRACE(c);
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<int64_t> times;
        std::vector<int> fieldA;
        readAll(c, bytes, times, fieldA);
        ASSERT_EQ(bytes.size(), main.size());
        std::string joined;
        for (size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], main[i].bytes) << i;
            EXPECT_EQ(times[i], start + int64_t(i) * Frame);
            joined.append(bytes[i].begin(), bytes[i].end());
        }
        if (c == 5) {
            sbtest::writeFile(dir.file("back.h264"), joined);
            std::string want = frameHashes(mainEs);
            EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 100);
            EXPECT_EQ(frameHashes(dir.file("back.h264")), want) << "decodes to the source's pictures";
        }
    }
    {
        // Main up to picture 42; the alternate's key picture 20 ms later takes over, main's
        // remaining predicted pictures (43..47) are passed by, and the alternate runs to its end.
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<int64_t> times;
        std::vector<int> fieldA;
        readAll(0, bytes, times, fieldA);
        ASSERT_EQ(bytes.size(), size_t(altFirst + 1) + alt.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i <= size_t(altFirst)) {
                EXPECT_EQ(bytes[i], main[i].bytes) << i;
                EXPECT_EQ(times[i], start + int64_t(i) * Frame);
            } else {
                size_t j = i - size_t(altFirst) - 1;
                EXPECT_EQ(bytes[i], alt[j].bytes) << "alternate " << j;
                EXPECT_EQ(times[i], start + int64_t(j + altFirst) * Frame + Frame / 2);
                EXPECT_EQ(fieldA[i], 0) << "carries the main channel's number";
            }
        }
    }

    // The timeline in half-second slotCount: channel 0 recorded in 0..1.88 s, its alternate in
    // 1.70..4.66 s; the others in 0..3.96 s.
    const int slotCount = 10;
    int32_t a[slotCount] = {}, b[slotCount] = {}, c[slotCount] = {};
    IArchiveReaderMap* map = storage->CreateReaderMap(0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->ReadMasks(slotCount, start, start + slotCount * FineSlot, a, b, c), 1);
    map->Release();
    for (int s = 0; s < slotCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(a[s] & 1, s <= 3 ? 1 : 0);
        EXPECT_EQ(a[s] & 0x20, s <= 7 ? 0x20 : 0);
        EXPECT_EQ(c[s] & 1, s >= 3 && s <= 9 ? 1 : 0) << "the alternate recording";
        EXPECT_EQ(c[s] & 0x20, s == 7 ? 0x20 : 0) << "the marker Close leaves after the last picture";
        EXPECT_EQ(b[s], 0) << "no alarm";
    }
    int32_t a32[slotCount] = {}, b32[slotCount] = {}, c32[slotCount] = {};
    map = storage->CreateReaderMap(32);
    ASSERT_EQ(map->ReadMasks(slotCount, start, start + slotCount * FineSlot, a32, b32, c32), 1);
    map->Release();
    for (int s = 0; s < slotCount; ++s)
        EXPECT_EQ(uint32_t(a32[s]), s <= 7 ? 0x300u : 0u) << s; // channels 40 and 41

    // Statistics: 100 files of 32 MB, 25 of them free; channels 0 and 5 among 0..31.
    IArchiveStatistics* stats = storage->Statistics();
    EXPECT_EQ(stats->TotalBytes(), 3355443200LL);
    EXPECT_EQ(stats->FreeBytes(), 838860800LL);
    EXPECT_EQ(stats->FreePercent(), 25);
    EXPECT_EQ(stats->ChannelMask(), 0x21u);
    EXPECT_GE(stats->NewestTime(), start);
    EXPECT_EQ(storage->Close(), 1);
    storage->Release();
}
