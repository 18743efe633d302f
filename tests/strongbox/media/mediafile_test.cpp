// Media files end to end: the recorder's files as the independent reader sees them, the reader on
// files the independent writer made, cut files, seeking and key-only reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "media/carchmediareader.h"
#include "media/carchmediawriter.h"
#include "mediatestutil.h"
#include "testutil.h"

using namespace strongbox;
using namespace sbmedia;
using sbtest::TempDir;

TEST(MediaRecorder, EmptyFileAndStates)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(3, &port, 1);
    Frame f(alloc, 1, T0, bytes(100));
    EXPECT_FALSE(rec.WriteMediaFrame(f.get())) << "state 0";
    std::string err;
    ASSERT_TRUE(rec.Open(T0, dir.file("m003.1.vsd"), false, err)) << err;
    EXPECT_EQ(rec.State(), 1);
    EXPECT_TRUE(rec.CloseSegment()) << "no segment: nothing to close";
    EXPECT_TRUE(rec.CloseSegment());
    rec.Close();
    settle(port, rec);
    EXPECT_EQ(rec.State(), 0);
    QJsonObject o = pyDump(dir.file("m003.1.vsd"));
    EXPECT_TRUE(o["valid"].toBool());
    EXPECT_EQ(o["channel"].toInt(), 3);
    EXPECT_EQ(o["version"].toInt(), 1);
    EXPECT_EQ(o["begin"].toVariant().toLongLong(), T0);
    EXPECT_EQ(o["end"].toVariant().toLongLong(), 0) << "no segment was closed";
    EXPECT_EQ(o["lists"].toArray().size(), 1);
    EXPECT_TRUE(o["segments"].toArray().isEmpty());

    std::string err2 = "x\r\n";
    EXPECT_FALSE(rec.Open(T0, dir.file("no/such/folder.vsd"), false, err2));
    EXPECT_NE(err2.find("Could not open system file.\r\n"), std::string::npos);
    EXPECT_EQ(err2.find("x\r\n"), 0u);
}

TEST(MediaRecorder, SegmentsKeysAndActivityAsThePythonReaderSeesThem)
{
    TempDir dir;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(7, &port, 1);
    std::string err;
    std::string path = dir.file("m007.vsd");
    ASSERT_TRUE(rec.Open(T0, path, false, err)) << err;

    // Segment 1: starts with a predicted picture, 300 key pictures, audio and a channel-5000 frame.
    std::vector<Frame> frames;
    int64_t t = T0 + 2 * vsd::HalfSecond;
    frames.emplace_back(alloc, 2, t, bytes(50, 1), 1920, 1080, 5);
    for (int i = 0; i < 300; ++i)
        frames.emplace_back(alloc, 1, t + (i + 1) * 100000LL, bytes(200 + i, uint8_t(i)), 1920, 1088, 5);
    Frame audio(alloc, 33, t + 400000000LL, bytes(320, 9));
    audio.meta().fieldC = 8000;
    audio.meta().fieldB = 16;
    Frame ch5000(alloc, 1, t + 400000001LL, bytes(64, 3), 640, 480, 5);
    ch5000.meta().fieldA = 5000;
    Frame early(alloc, 2, t - 20000000LL, bytes(10, 4), 640, 480, 5); // 2 s before the first frame
    for (Frame& f : frames)
        ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
    clock.ticks += 10001; // the next frame rewrites the interim key list
    ASSERT_TRUE(rec.WriteMediaFrame(audio.get()));
    ASSERT_TRUE(rec.WriteMediaFrame(ch5000.get()));
    ASSERT_TRUE(rec.WriteMediaFrame(early.get()));
    ASSERT_TRUE(rec.CloseSegment());
    ASSERT_TRUE(rec.CloseSegment()) << "a second close writes nothing";
    rec.Close();
    settle(port, rec);

    QJsonObject o = pyDump(path);
    QJsonArray segs = o["segments"].toArray();
    ASSERT_EQ(segs.size(), 1);
    QJsonObject s = segs[0].toObject();
    EXPECT_EQ(s["start"].toVariant().toLongLong(), t);
    EXPECT_EQ(s["sl"].toObject()["count"].toInt(), 301) << "300 key pictures and the channel-5000 one";
    EXPECT_EQ(s["st"].toObject()["count"].toInt(), 249) << "the interim list holds 249";
    EXPECT_EQ(o["begin"].toVariant().toLongLong(), T0);
    EXPECT_EQ(o["end"].toVariant().toLongLong(), t + 400000001LL);
    QJsonArray chunks = s["chunks"].toArray();
    ASSERT_EQ(chunks.size(), 4);
    int kinds[4] = {3, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chunks[i].toObject()["kind"].toInt(), kinds[i]);
    QJsonArray recs = s["records"].toArray();
    ASSERT_EQ(recs.size(), 304);
    EXPECT_EQ(recs[0].toObject()["kind"].toInt(), 2);
    EXPECT_EQ(s["sl"].toObject()["keys"].toArray()[0].toObject()["offset"].toInt(),
              recs[1].toObject()["offset"].toInt())
        << "the first key entry is the first key picture, not the predicted one";
    QJsonObject a = recs[301].toObject();
    EXPECT_EQ(a["kind"].toInt(), 33);
    EXPECT_EQ(a["size1"].toInt(), 8000);
    EXPECT_EQ(a["size2"].toInt(), 16);
    EXPECT_EQ(a["length"].toInt(), 320) << "no prefix without picture sizes";
    EXPECT_EQ(recs[302].toObject()["length"].toInt(), 64) << "channel 5000: no prefix";
    EXPECT_EQ(recs[1].toObject()["length"].toInt(), 200 + 8) << "prefixed";
    std::string sm = s["sm"].toString().toStdString();
    ASSERT_GE(sm.size(), 10u);
    EXPECT_EQ(sm.substr(0, 10), "0100000001") << "four slots added at the front, the first one marked";
}

TEST(MediaRecorder, TheTwoHundredFirstSegmentOpensASecondList)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(1, &port, 0);
    std::string err;
    std::string path = dir.file("m001.vsd");
    ASSERT_TRUE(rec.Open(T0, path, false, err)) << err;
    for (int i = 0; i < 201; ++i) {
        Frame f(alloc, 1, T0 + i * 10000000LL, bytes(16, uint8_t(i)));
        ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        ASSERT_TRUE(rec.CloseSegment());
    }
    rec.Close();
    settle(port, rec);
    QJsonObject o = pyDump(path);
    QJsonArray lists = o["lists"].toArray();
    ASSERT_EQ(lists.size(), 2);
    QJsonArray segs = o["segments"].toArray();
    ASSERT_EQ(segs.size(), 201);
    EXPECT_EQ(segs[200].toObject()["list"].toInt(), lists[1].toInt());
    EXPECT_EQ(segs[200].toObject()["index"].toInt(), 0);

    CArchMediaReader r(1);
    ASSERT_TRUE(r.Open(path));
    EXPECT_EQ(r.FileReader().SegmentCount(), 201);
    int n = 0;
    Record rd;
    ASSERT_TRUE(r.Seek(0, 1));
    while (readRecord(r, rd, false))
        EXPECT_EQ(rd.time, T0 + (n++) * 10000000LL);
    EXPECT_EQ(n, 201);
}

TEST(MediaRecorder, RefusesFramesNoReaderWouldAccept)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(1, &port, 1);
    std::string err;
    ASSERT_TRUE(rec.Open(T0, dir.file("a.vsd"), false, err));
    Frame big(alloc, 1, T0, bytes(0x400000));
    EXPECT_FALSE(rec.WriteMediaFrame(big.get()));
    EXPECT_FALSE(rec.LastError().empty());
    Frame prefixedBig(alloc, 1, T0, bytes(0x3FFFFF - 7), 640, 480, 5); // with its 8-byte prefix: too big
    EXPECT_FALSE(rec.WriteMediaFrame(prefixedBig.get()));
    Frame fits(alloc, 1, T0, bytes(0x3FFFFF));
    EXPECT_TRUE(rec.WriteMediaFrame(fits.get()));
    Frame meta(alloc, 2, T0 + 1, bytes(10));
    std::vector<uint8_t> items(50000, 1);
    meta.meta().SetMetaItems(items.data(), int32_t(items.size()));
    EXPECT_FALSE(rec.WriteMediaFrame(meta.get())) << "extra above 49999";
    items.resize(49999);
    meta.meta().SetMetaItems(items.data(), int32_t(items.size()));
    EXPECT_TRUE(rec.WriteMediaFrame(meta.get()));
    ASSERT_TRUE(rec.CloseSegment());
    rec.Close();
    settle(port, rec);

    CArchMediaReader r(1);
    ASSERT_TRUE(r.Open(dir.file("a.vsd")));
    ASSERT_TRUE(r.Seek(T0, 1));
    Record a, b, c;
    ASSERT_TRUE(readRecord(r, a, false));
    EXPECT_EQ(a.payload.size(), 0x3FFFFFu);
    ASSERT_TRUE(readRecord(r, b, false));
    EXPECT_EQ(b.extra.size(), 49999u);
    EXPECT_FALSE(readRecord(r, c, false));
    for (Frame* f : {&big, &prefixedBig, &fits, &meta})
        EXPECT_EQ(f->frame->refs(), 1) << "every reference the writer took was given back";
}

TEST(MediaRecorder, ExistingFileAndClosingWithWritesInFlight)
{
    TempDir dir;
    std::string path = dir.file("m-01.1.vsd");
    ASSERT_EQ(truncate((sbtest::writeFile(path, ""), path.c_str()), 64 << 20), 0);
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(2, &port, 1);
    std::string err;
    ASSERT_TRUE(rec.Open(T0, path, true, err)) << err;
    EXPECT_EQ(rec.PreallocatedLength(), 67108864);
    int32_t sector = rec.File().SectorSize();
    EXPECT_EQ(rec.FileWriter().FileEnd(), vsd::roundUp(56, sector) + vsd::roundUp(3208, sector));
    EXPECT_GT(rec.PreallocatedRoom(), 60 << 20);
    Frame f(alloc, 1, T0 + 1, bytes(1000));
    ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
    rec.Close();
    EXPECT_EQ(rec.State(), 2) << "writes still in flight";
    settle(port, rec);
    EXPECT_EQ(rec.State(), 0);
    EXPECT_EQ(sbtest::run("stat -c %s " + sbtest::quote(path)).out, "67108864\n") << "the length stays";
}

TEST(MediaReader, ReadsWhatThePythonWriterMade)
{
    TempDir dir;
    // A closed segment, and an interrupted one (SD length 0) whose records are read to the end.
    std::string spec = R"({"channel": 4, "sector": 512, "begin": 130000000000000000, "segments": [
        {"frames": [{"kind": 1, "time": 130000000010000000, "payload": "aabb"},
                    {"kind": 2, "time": 130000000011000000, "payload": "cc", "extra": "0102"},
                    {"kind": 33, "time": 130000000012000000, "payload": "dd", "size1": 8000, "size2": 16},
                    {"kind": 1, "time": 130000000013000000, "payload": "ee"}]},
        {"frames": [{"kind": 1, "time": 130000000020000000, "payload": "11"},
                    {"kind": 2, "time": 130000000021000000, "payload": "22"}], "closed": false}]})";
    std::string path = pyWrite(dir, spec);
    CArchMediaReader r(4);
    ASSERT_TRUE(r.Open(path));
    int64_t b = 0, e = 0;
    EXPECT_TRUE(r.TimeRange(b, e));
    EXPECT_EQ(b, 130000000000000000LL);
    EXPECT_EQ(e, 130000000013000000LL);
    ASSERT_TRUE(r.Seek(0, 1)) << "before the first segment: its first key";
    std::vector<Record> all;
    Record rd;
    while (readRecord(r, rd, false))
        all.push_back(rd);
    ASSERT_EQ(all.size(), 6u) << "audio records do not end the segment; the open one is read to its end";
    EXPECT_EQ(all[1].extra, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(all[2].kind, 33);
    EXPECT_EQ(all[5].payload, (std::vector<uint8_t>{0x22}));

    // Key-only reading visits key pictures and goes on into the next segment.
    ASSERT_TRUE(r.Seek(0, 1));
    std::vector<int64_t> keys;
    while (readRecord(r, rd, true))
        keys.push_back(rd.time);
    EXPECT_EQ(keys, (std::vector<int64_t>{130000000010000000LL, 130000000013000000LL, 130000000020000000LL}));

    // Seeking inside the current segment does not move; the interrupted segment is found through ST.
    ASSERT_TRUE(r.Seek(0, 1));
    ASSERT_TRUE(r.Seek(130000000020500000LL, 1));
    ASSERT_TRUE(readRecord(r, rd, false));
    EXPECT_EQ(rd.time, 130000000020000000LL);
    ASSERT_TRUE(r.Seek(130000000020000000LL, 1));
    ASSERT_TRUE(readRecord(r, rd, false));
    EXPECT_EQ(rd.time, 130000000021000000LL) << "the position stayed";

    std::vector<uint8_t> act;
    int64_t first = 0;
    ASSERT_TRUE(r.ReadActivity(first, act));
    EXPECT_EQ(first, 130000000010000000LL);
    // The closed segment's frames share one slot of its map; the interrupted one has no map, and
    // its records mark their own slot.
    EXPECT_EQ(act, (std::vector<uint8_t>{1, 0, 1}));
}

TEST(MediaReader, LoopingListChainAndDamage)
{
    TempDir dir;
    std::string spec = R"({"channel": 1, "begin": 130000000000000000, "loop": true, "segments": [
        {"frames": [{"kind": 1, "time": 130000000010000000, "payload": "01"}]}]})";
    std::string path = pyWrite(dir, spec);
    CArchMediaReader r(1);
    ASSERT_TRUE(r.Open(path)) << "a chain back to a visited list ends the walk";
    EXPECT_EQ(r.FileReader().SegmentCount(), 1);

    std::string bytesOf = sbtest::readFile(path);
    std::string bad = bytesOf;
    bad[0] = 'X';
    sbtest::writeFile(dir.file("bad.vsd"), bad);
    EXPECT_FALSE(r.Open(dir.file("bad.vsd")));
    EXPECT_FALSE(r.Open(dir.file("missing.vsd")));

    // A segment block without its magic: the segment cannot be read, the file can.
    bad = bytesOf;
    QJsonObject o = pyDump(path);
    int off = o["segments"].toArray()[0].toObject()["offset"].toInt();
    bad[size_t(off)] = 'X';
    sbtest::writeFile(dir.file("seg.vsd"), bad);
    ASSERT_TRUE(r.Open(dir.file("seg.vsd")));
    EXPECT_FALSE(r.Seek(0, 1));
    Record rd;
    EXPECT_FALSE(readRecord(r, rd, false));

    // Without maps the records give the activity.
    std::string nomap = R"({"channel": 1, "begin": 130000000000000000, "segments": [
        {"frames": [{"kind": 1, "time": 130000000010000000, "payload": "01"}], "closed": false}]})";
    ASSERT_TRUE(r.Open(pyWrite(dir, nomap, "nomap.vsd")));
    std::vector<uint8_t> act;
    int64_t first = 0;
    EXPECT_TRUE(r.ReadActivity(first, act));
    EXPECT_EQ(first, 130000000010000000LL);
    EXPECT_EQ(act, (std::vector<uint8_t>{1}));
    int64_t b, e;
    EXPECT_FALSE(r.TimeRange(b, e)) << "no segment closed: no range";
}

// A recording cut anywhere reads to its last whole record, never a torn or a stale one.
// Records with meta items read through the payload's view: reading the items may fill the
// read-ahead window anew, and the payload must not be read from the refilled window.
TEST(MediaReader, PayloadsWithItemsAcrossTheReadAheadWindow)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    const std::string path = dir.file("items.vsd");
    std::vector<Record> written;
    {
        CArchMediaFileRecorder rec(1, &port, 0);
        std::string err;
        ASSERT_TRUE(rec.Open(T0, path, false, err));
        for (int i = 0; i < 60; ++i) {
            Frame f(alloc, i % 10 ? 2 : 1, T0 + (i + 1) * 400000LL, bytes(2000 + 97 * i, uint8_t(i)));
            // Items larger than the payload: most window ends fall inside them.
            std::vector<uint8_t> items = bytes(30000 + 113 * i, uint8_t(100 + i));
            f.meta().SetMetaItems(items.data(), int32_t(items.size()));
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            written.push_back({f.meta().time, f.meta().frameType, std::vector<uint8_t>(f.frame->data), items});
        }
        rec.Close();
        settle(port, rec);
    }
    for (bool view : {false, true}) {
        CArchMediaReader r(1);
        ASSERT_TRUE(r.Open(path));
        ASSERT_TRUE(r.Seek(0, 1));
        Record rd;
        size_t n = 0;
        while (readRecord(r, rd, false, view)) {
            ASSERT_LT(n, written.size());
            EXPECT_EQ(rd.payload, written[n].payload) << n << " view " << view;
            EXPECT_EQ(rd.extra, written[n].extra) << n << " view " << view;
            ++n;
        }
        EXPECT_EQ(n, written.size()) << "view " << view;
    }
}

TEST(MediaReader, CutFilesAndReusedFiles)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    std::string path = dir.file("cut.vsd");
    std::vector<Record> written;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    {
        CArchMediaFileRecorder rec(1, &port, 0);
        rec.SD().SetBufferKb(4); // small buffers: the file grows record by record
        std::string err;
        ASSERT_TRUE(rec.Open(T0, path, false, err));
        for (int i = 0; i < 60; ++i) {
            Frame f(alloc, i % 10 ? 2 : 1, T0 + (i + 1) * 400000LL, bytes(300 + 37 * i, uint8_t(i)));
            if (i == 45)
                clock.ticks += 10001; // the interim key list is rewritten with the next frame
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            written.push_back({f.meta().time, f.meta().frameType, std::vector<uint8_t>(f.frame->data), {}});
        }
        // Not closed: the segment is the interrupted kind; the data is there up to the last buffer.
        rec.SD().Stream().Flush();
        settle(port, rec, false);
    }
    std::string whole = sbtest::readFile(path);
    ASSERT_GT(whole.size(), 30000u);
    int checked = 0;
    for (bool view : {false, true})
        for (size_t cut = 4096; cut <= whole.size(); cut += 1 + (cut % 997)) {
            sbtest::writeFile(dir.file("c.vsd"), whole.substr(0, cut));
            CArchMediaReader r(1);
            if (!r.Open(dir.file("c.vsd")))
                continue;
            if (!r.Seek(0, 1))
                continue;
            Record rd;
            size_t n = 0;
            while (readRecord(r, rd, false, view)) {
                ASSERT_LT(n, written.size());
                EXPECT_EQ(rd.time, written[n].time) << cut;
                EXPECT_EQ(rd.payload, written[n].payload) << cut;
                ++n;
            }
            ++checked;
        }
    EXPECT_GT(checked, 40);

    // A reader following a file still being written: what it read ahead of its records may since
    // have been written over (here zeros past a cut, then the whole recording), and it goes on;
    // with the file just written, and with one left alone for an hour before the reader came.
    for (int round = 0; round < 4; ++round) {
        const bool quiet = round & 1, view = round & 2;
        std::string live = dir.file("live.vsd"), zeroed = whole;
        std::fill(zeroed.begin() + long(whole.size() / 2), zeroed.end(), '\0');
        sbtest::writeFile(live, zeroed);
        if (quiet) {
            struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, live.c_str(), times, 0), 0);
        }
        CArchMediaReader r(1);
        ASSERT_TRUE(r.Open(live));
        ASSERT_TRUE(r.Seek(0, 1));
        Record rd;
        ASSERT_TRUE(readRecord(r, rd, false, view));
        sbtest::writeFile(live, whole);
        size_t n = 1;
        while (readRecord(r, rd, false, view)) {
            ASSERT_LT(n, written.size());
            EXPECT_EQ(rd.time, written[n].time) << n << " quiet " << quiet << " view " << view;
            EXPECT_EQ(rd.payload, written[n].payload) << n << " quiet " << quiet << " view " << view;
            ++n;
        }
        CArchMediaReader fresh(1);
        ASSERT_TRUE(fresh.Open(live));
        ASSERT_TRUE(fresh.Seek(0, 1));
        size_t all = 0;
        while (readRecord(fresh, rd, false))
            ++all;
        EXPECT_GT(all, written.size() / 2);
        EXPECT_EQ(n, all) << "read as far as a reader opened afterwards; quiet " << quiet;
    }

    // Reusing a file for a shorter, later recording: its records end where old ones of the same size
    // follow, and the first old one stops the reading at the begin-time check.
    std::string reuse = dir.file("reuse.vsd");
    for (int round = 0; round < 2; ++round) {
        CArchMediaFileRecorder rec(1, &port, 0);
        std::string err;
        int64_t begin = round ? T0 + 100000000LL : T0;
        ASSERT_TRUE(rec.Open(begin, reuse, round == 1, err));
        for (int i = 0; i < (round ? 3 : 10); ++i) {
            if (i == 2)
                clock.ticks += 10001;
            Frame f(alloc, 1, begin + (i + 1) * 400000LL, bytes(100, uint8_t(round)));
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        }
        rec.SD().Stream().Flush();
        settle(port, rec, false);
    }
    CArchMediaReader r(1);
    ASSERT_TRUE(r.Open(reuse));
    ASSERT_TRUE(r.Seek(0, 1));
    Record rd;
    int n = 0;
    while (readRecord(r, rd, false)) {
        EXPECT_GE(rd.time, T0 + 100000000LL);
        ++n;
    }
    EXPECT_EQ(n, 3);
}

TEST(MediaReader, AFixedLengthFileCutWhereAWriteEndedReadsOnlyWholeRecords)
{
    // A preallocated file keeps its length: past the last write lie zeros (a fresh file) or an
    // earlier recording's bytes (a reused one), not the file end. The file is taken as a crash
    // leaves it: every buffer handed over has landed, the one being filled never will.
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused" : "fresh");
        std::string path = dir.file(reused ? "reused.vsd" : "fresh.vsd");
        ASSERT_EQ(truncate((sbtest::writeFile(path, ""), path.c_str()), 1 << 20), 0);
        if (reused) {
            // The earlier recording: the same frame sizes from the same offsets, older times.
            CArchMediaFileRecorder old(1, &port, 0);
            std::string err;
            ASSERT_TRUE(old.Open(T0, path, true, err)) << err;
            for (int i = 0; i < 400; ++i) {
                Frame f(alloc, i % 25 ? 2 : 1, T0 + (i + 1) * 400000LL, bytes(1000 + (i % 7) * 100, uint8_t(0x55)));
                ASSERT_TRUE(old.WriteMediaFrame(f.get()));
            }
            old.Close();
            settle(port, old);
        }
        const int64_t begin = T0 + 36000000000LL;
        CArchMediaFileRecorder rec(1, &port, 0);
        rec.SD().SetBufferKb(4);
        std::string err;
        ASSERT_TRUE(rec.Open(begin, path, true, err)) << err;
        std::vector<Record> written;
        for (int i = 0; i < 100; ++i) {
            Frame f(alloc, i % 25 ? 2 : 1, begin + (i + 1) * 400000LL, bytes(1000 + (i % 7) * 100, uint8_t(i)));
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            written.push_back({f.meta().time, f.meta().frameType, std::vector<uint8_t>(f.frame->data), {}});
        }
        settle(port, rec, false);
        std::string killed = dir.file("killed.vsd");
        sbtest::writeFile(killed, sbtest::readFile(path));
        rec.Reset();
        settle(port, rec);

        CArchMediaReader r(1);
        ASSERT_TRUE(r.Open(killed));
        ASSERT_TRUE(r.Seek(0, 1));
        Record rd;
        size_t n = 0;
        while (readRecord(r, rd, false)) {
            ASSERT_LT(n, written.size());
            EXPECT_EQ(rd.time, written[n].time) << n;
            EXPECT_EQ(rd.payload, written[n].payload) << "record " << n << " read whole or not at all";
            ++n;
        }
        EXPECT_GT(n, written.size() * 3 / 4) << "the records whose bytes landed are read";
        QJsonObject o = pyDump(killed);
        size_t py = 0;
        for (const auto& seg : o["segments"].toArray())
            py += size_t(seg.toObject()["records"].toArray().size());
        EXPECT_EQ(py, n) << "the independent reader sees the same records";
    }
}

// A file whose last segment was never closed (the recorder was cut off, or the file was copied
// while it was written, as a backup copies a recorder's newest file): a map rebuilt from it covers
// every stored frame, as the map marked while recording does, up to the last whole record.
TEST(MediaReader, TheActivityOfAFileCutOffCoversEveryStoredFrame)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    const std::string path = dir.file("open.vsd");
    CArchActivityMap marked; // as the recorder's map update marks each frame written
    {
        CArchMediaFileRecorder rec(2, &port, 0);
        rec.SD().SetBufferKb(4);
        std::string err;
        ASSERT_TRUE(rec.Open(T0, path, false, err)) << err;
        // Two closed segments of 30 s, then 75 s of a segment still open; frames with items too.
        for (int i = 0; i < 270; ++i) {
            const int64_t t = T0 + (i + 1) * 5000000LL;
            if (i == 60 || i == 120) {
                ASSERT_TRUE(rec.CloseSegment());
            }
            Frame f(alloc, i % 30 == 0 ? 3 : i % 10 == 0 ? 1 : 2, t, bytes(150 + i % 40, uint8_t(i)));
            if (i % 7 == 0)
                f.meta().items = {1, 2, 3};
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            marked.MarkKind(t, f.meta().frameType);
            if (i % 50 == 0)
                clock.ticks += 10001;
        }
        rec.SD().Stream().Flush();
        settle(port, rec, false);
    }
    const std::string whole = sbtest::readFile(path);
    CArchMediaReader r(2);
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.FileReader().SegmentCount(), 3);
    int64_t first = 0;
    std::vector<uint8_t> act;
    ASSERT_TRUE(r.ReadActivity(first, act));
    EXPECT_EQ(first, marked.FirstTime());
    EXPECT_EQ(act, marked.Bytes()) << "the open segment's 75 s are there";

    // Cut inside the open segment: the activity ends with the last whole record read there.
    const std::string cut = dir.file("cut.vsd");
    sbtest::writeFile(cut, whole.substr(0, whole.size() - 3000));
    CArchMediaReader c(2);
    ASSERT_TRUE(c.Open(cut));
    ASSERT_TRUE(c.Seek(0, 1));
    Record rd;
    int64_t last = 0;
    while (readRecord(c, rd, false))
        last = rd.time;
    ASSERT_GT(last, T0 + 125 * 5000000LL);
    ASSERT_TRUE(c.ReadActivity(first, act));
    EXPECT_EQ(first + int64_t(act.size() - 1) * FineSlot, RoundDown(last, FineSlot));
}

// A recording killed as it closed its segment: the data chunk has its length, the final key list
// is missing (or listed, with nothing written at its place yet) and the interim one never got an
// entry (it is rewritten every 10 s). The segment reads from its first record, wherever the seek.
TEST(MediaReader, ASegmentCutOffWhileItClosedReadsFromItsFirstRecord)
{
    TempDir dir;
    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    sbtest::FakeClock clock;
    sbtest::ScopedClock scoped(&clock);
    for (bool slListed : {false, true}) {
        SCOPED_TRACE(slListed ? "final key list listed" : "no final key list");
        const std::string path = dir.file(slListed ? "listed.vsd" : "unlisted.vsd");
        std::vector<int64_t> times;
        CArchMediaFileWriterChunkSL sl;
        CArchMediaFileRecorder rec(1, &port, 0);
        std::string err;
        ASSERT_TRUE(rec.Open(T0, path, false, err)) << err;
        for (int i = 0; i < 20; ++i) {
            Frame f(alloc, i % 5 ? 2 : 1, T0 + (i + 1) * 400000LL, bytes(200 + i, uint8_t(i)));
            ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            times.push_back(f.meta().time);
        }
        // The first steps of closing the segment: the data chunk ends, the final key list opens.
        CArchMediaSegmentWriter& seg = rec.FileWriter().Seg();
        ASSERT_TRUE(seg.EndChunk());
        if (slListed) {
            ASSERT_TRUE(seg.OpenChunk(vsd::ChunkSL, &sl));
        }
        settle(port, rec, false);

        const QJsonObject segment = pyDump(path)["segments"].toArray()[0].toObject();
        ASSERT_EQ(segment["records"].toArray().size(), 20);
        EXPECT_EQ(segment["st"].toObject()["count"].toInt(), 0);
        EXPECT_EQ(segment["chunks"].toArray().size(), slListed ? 3 : 2);
        EXPECT_GT(segment["chunks"].toArray()[1].toObject()["length"].toInt(), 0) << "the data chunk is closed";

        for (int64_t at : {int64_t(0), T0, times[12], times.back() + 1}) {
            CArchMediaReader r(1);
            ASSERT_TRUE(r.Open(path));
            ASSERT_TRUE(r.Seek(at, 1)) << at;
            Record rd;
            size_t n = 0;
            while (readRecord(r, rd, false)) {
                ASSERT_LT(n, times.size());
                EXPECT_EQ(rd.time, times[n]) << at;
                ++n;
            }
            EXPECT_EQ(n, times.size()) << at;
        }
    }
}

// The last key picture in the order written: that of the last segment listing one (an open segment's
// interim list too), also when its time is older than the file's others (the clock was put back);
// the reader then seeks and reads from the start as before.
TEST(MediaReader, TheLastWrittenKeyPictureIsTheLastSegmentsLastListedOne)
{
    TempDir dir;
    const std::string spec = R"({"channel": 2, "begin": 130000036000000000, "segments": [
        {"frames": [{"kind": 1, "time": 130000036000000000, "payload": "aa"},
                    {"kind": 1, "time": 130000036300000000, "payload": "bb"},
                    {"kind": 1, "time": 130000000100000000, "payload": "cc"},
                    {"kind": 2, "time": 130000000110000000, "payload": "dd"}]},
        {"frames": [{"kind": 2, "time": 130000000200000000, "payload": "ee"}]},
        {"frames": [{"kind": 1, "time": 130000000300000000, "payload": "ff"},
                    {"kind": 1, "time": 130000000400000000, "payload": "11"},
                    {"kind": 2, "time": 130000000410000000, "payload": "22"}], "closed": false}]})";
    CArchMediaReader r(2);
    ASSERT_TRUE(r.Open(pyWrite(dir, spec)));
    int64_t last = 0;
    ASSERT_TRUE(r.LastWrittenKeyTime(last));
    EXPECT_EQ(last, 130000000400000000LL) << "the open segment's interim list";
    int64_t begin = 0, end = 0;
    ASSERT_TRUE(r.TimeRange(begin, end));
    EXPECT_EQ(end, 130000000200000000LL) << "the header ends with the last closed segment";
    ASSERT_TRUE(r.Seek(0, 1));
    Record rd;
    ASSERT_TRUE(readRecord(r, rd, false));
    EXPECT_EQ(rd.time, 130000036000000000LL);

    // A file whose segments list no key picture has none.
    const std::string keyless = R"({"channel": 2, "begin": 130000000000000000, "segments": [
        {"frames": [{"kind": 2, "time": 130000000100000000, "payload": "aa"}]}]})";
    CArchMediaReader k(2);
    ASSERT_TRUE(k.Open(pyWrite(dir, keyless, "keyless.vsd")));
    EXPECT_FALSE(k.LastWrittenKeyTime(last));
    EXPECT_EQ(last, 0);
}
