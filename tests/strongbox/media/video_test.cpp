// Real video through a media file: H.264 and H.265 made by ffmpeg, cut into pictures by the media
// parser, interleaved with PCM audio frames, written by the recorder and read back byte for byte;
// the re-joined stream decodes to the source's frames.
#include <algorithm>

#include <QByteArray>
#include <QJsonArray>
#include <QVector>
#include <gtest/gtest.h>

#include "mediatestutil.h"
#include "qmediaframeallocator.h"
#include "qvideoparser.h"
#include "qvideoparserobserver.h"

using namespace strongbox;
using namespace sbmedia;
using sbtest::quote;
using sbtest::run;

namespace {

struct Picture {
    QByteArray bytes;
    int type;
    int cx, cy, codec;
};

class Collector : public QVideoParserObserver {
public:
    void videoFrame(IfFrame* frame) override
    {
        IfFrameMeta* m = frame->meta();
        pictures.push_back({QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()), m->frameType(),
                            m->cx(), m->cy(), m->codec()});
    }
    QVector<Picture> pictures;
};

std::string frameHashes(const std::string& path, const char* format)
{
    sbtest::RunResult r = run(std::string("ffmpeg -v error -f ") + format + " -i " + quote(path) + " -f framemd5 - 2>/dev/null");
    std::string out;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t nl = r.out.find('\n', pos);
        std::string line = r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line[0] != '#')
            out += line.substr(line.rfind(',') + 1) + "\n"; // the picture's hash
        pos = nl == std::string::npos ? r.out.size() : nl + 1;
    }
    return out;
}

struct VideoCase {
    const char* encoder;
    const char* format;
    int codec;
    const char* aud;
    int audLength;
};

class RealVideo : public ::testing::TestWithParam<VideoCase> {};

} // namespace

TEST_P(RealVideo, WrittenAndReadBackByteIdentical)
{
    const VideoCase& c = GetParam();
    sbtest::TempDir dir;
    std::string src = dir.file("src.es"), pcm = dir.file("a.pcm");
    ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -t 2 -pix_fmt yuv420p -c:v " +
                  std::string(c.encoder) + " -g 12 -bf 0 " +
                  (std::string(c.encoder) == "libx265" ? "-x265-params log-level=error " : "") + "-f " + c.format +
                  " " + quote(src) + " </dev/null")
                  .status,
              0);
    ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t 2 -f s16le -c:a pcm_s16le " +
                  quote(pcm) + " </dev/null")
                  .status,
              0);
    std::string es = sbtest::readFile(src), audio = sbtest::readFile(pcm);
    ASSERT_GT(es.size(), 1000u);

    QMediaFrameAllocator allocator;
    Collector out;
    QVideoParser parser(&out, &allocator, 0, c.codec);
    // The whole stream at once, as a file source hands it over.
    parser.parse(reinterpret_cast<const unsigned char*>(es.data()), int(es.size()), 0);
    parser.parse(reinterpret_cast<const unsigned char*>(c.aud), c.audLength, 0); // ends the last picture
    ASSERT_EQ(out.pictures.size(), 50);

    CArchIoPort port(10000);
    FakeSbFrameAllocator alloc;
    CArchMediaFileRecorder rec(2, &port, 1);
    std::string err, path = dir.file("m002.vsd");
    ASSERT_TRUE(rec.Open(T0, path, false, err)) << err;
    std::vector<Record> expect;
    size_t a = 0;
    for (int i = 0; i < out.pictures.size(); ++i) {
        const Picture& p = out.pictures[i];
        int64_t t = T0 + i * 400000LL; // 25 pictures a second
        std::vector<uint8_t> data(p.bytes.begin(), p.bytes.end());
        Frame f(alloc, p.type, t, data, p.cx, p.cy, p.codec);
        ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
        expect.push_back({t, p.type, data, {}});
        // 40 ms of 8 kHz 16-bit audio behind each picture.
        std::vector<uint8_t> chunk(audio.begin() + long(a), audio.begin() + long(std::min(a + 640, audio.size())));
        a += 640;
        if (!chunk.empty()) {
            Frame s(alloc, 33, t + 1, chunk);
            s.meta().fieldC = 8000;
            s.meta().fieldB = 16;
            ASSERT_TRUE(rec.WriteMediaFrame(s.get()));
            expect.push_back({t + 1, 33, chunk, {}});
        }
        if (i == 24) {
            ASSERT_TRUE(rec.CloseSegment());
        }
    }
    rec.Close();
    settle(port, rec);
    EXPECT_EQ(rec.State(), 0);

    CArchMediaReader r(2);
    ASSERT_TRUE(r.Open(path));
    ASSERT_TRUE(r.Seek(0, 1));
    std::string joined, sound;
    Record rd;
    size_t n = 0;
    while (readRecord(r, rd, false)) {
        ASSERT_LT(n, expect.size());
        EXPECT_EQ(rd.time, expect[n].time);
        EXPECT_EQ(rd.kind, expect[n].kind);
        std::vector<uint8_t> data = rd.payload;
        if (rd.kind != 33) {
            ASSERT_GE(data.size(), 8u) << "pictures carry their format prefix";
            data.erase(data.begin(), data.begin() + 8);
            joined.append(data.begin(), data.end());
        } else {
            sound.append(data.begin(), data.end());
        }
        EXPECT_EQ(data, expect[n].payload) << n;
        ++n;
    }
    EXPECT_EQ(n, expect.size());
    EXPECT_EQ(sound, audio);
    sbtest::writeFile(dir.file("back.es"), joined);
    std::string want = frameHashes(src, c.format), got = frameHashes(dir.file("back.es"), c.format);
    EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 50);
    EXPECT_EQ(got, want);

    // The python reader sees the same records.
    QJsonObject o = pyDump(path, true);
    EXPECT_EQ(o["segments"].toArray().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RealVideo,
                         ::testing::Values(VideoCase{"libx264", "h264", IfFrame::VideoH264, "\x00\x00\x01\x09\xF0", 5},
                                           VideoCase{"libx265", "hevc", IfFrame::VideoH265, "\x00\x00\x01\x46\x01\x50", 6}),
                         [](const ::testing::TestParamInfo<VideoCase>& i) { return std::string(i.param.format); });
