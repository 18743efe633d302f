#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "pos/qposmessages.h"
#include "qaviframewriter.h"
#include "objects/qiomanager.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"

#include "fakecmdline.h"
#include "fakelog.h"
#include "requiretool.h"
#include "wholewrites.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace libavfixture;

namespace {

// A codec factory with the FFmpeg back end, as the engine has it.
struct Codecs
{
    Codecs()
        : factory(nullptr, nullptr, nullptr, nullptr, &allocator)
    {
        factory.addBackend(new QMediaBackendLibAV(&cmdLine));
        factory.init();
    }
    ~Codecs() { factory.exit(); }
    // The engine's defaults (low-delay decoding).
    FakeCmdLine cmdLine;
    QMediaFrameAllocator allocator;
    QMediaCodecFactory factory;
};

struct Input
{
    QList<Packet> packets;
    int codec = IfFrame::VideoMPEG4;
    int cx = 0;
    int cy = 0;
};

// Frames of the packets at the given times (one time per frame, packets repeated as needed); the
// results of writeFrame, in order.
QList<int> feed(QAviFrameWriter& writer, IfFrameAllocator* allocator, const Input& input,
    const QList<qint64>& times, int firstPacket = 0, IfMsg* receipt = nullptr)
{
    QList<int> results;
    for (int i = 0; i < times.size(); ++i) {
        Packet p = input.packets.at((firstPacket + i) % input.packets.size());
        p.pts = times.at(i);
        IfFrame* frame = makeInput(allocator, p, input.codec, input.cx, input.cy);
        if (!frame)
            return results;
        if (receipt)
            frame->meta()->setAttachment(IfFrameMeta::POS1, receipt);
        results.append(writer.writeFrame(frame));
        frame->release();
    }
    return results;
}

QList<qint64> steps(qint64 first, qint64 step, int count)
{
    QList<qint64> t;
    for (int i = 0; i < count; ++i)
        t.append(first + i * step);
    return t;
}

// MPEG-4 Part 2 at cx x cy with a key frame every gop frames.
bool makeMpeg4(const QString& path, int cx, int cy, int frames, int gop, Input* input)
{
    if (!generate(
            path, cx, cy, frames, { "-c:v", "mpeg4", "-g", QString::number(gop), "-bf", "0", "-q:v", "5" }))
        return false;
    input->packets = readPackets(path);
    input->codec = IfFrame::VideoMPEG4;
    input->cx = cx;
    input->cy = cy;
    return input->packets.size() == frames;
}

QString ffprobe() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }

QStringList probe(const QString& file, const QString& entries)
{
    QProcess p;
    p.start(ffprobe(),
        { "-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of", "csv=p=0", file });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return { QStringLiteral("ffprobe failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) };
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

// Packet times in milliseconds and whether each is a key frame.
struct Packets
{
    QList<qint64> ms;
    QList<bool> keys;
};
Packets probePackets(const QString& file)
{
    Packets out;
    for (const QString& line : probe(file, QStringLiteral("packet=pts_time,flags"))) {
        const QStringList f = line.split(',');
        if (f.size() < 2)
            continue;
        out.ms.append(qRound64(f.at(0).toDouble() * 1000));
        out.keys.append(f.at(1).startsWith('K'));
    }
    return out;
}

QStringList names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// The child runs of this program (see ChildRun below) need a GUI application or a resource limit,
// which the test program's own process cannot have.
int runChild(const QString& mode, const QString& input, const QString& folder, QByteArray* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HUX_AVIWRITER_CHILD", mode);
    env.insert("HUX_AVIWRITER_INPUT", input);
    env.insert("HUX_AVIWRITER_FOLDER", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), { "--gtest_list_tests" });
    if (!p.waitForFinished(120000))
        return -1;
    *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class AviFrameWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ffmpeg().isEmpty() || ffprobe().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg or ffprobe is not installed";
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        ASSERT_TRUE(QDir().mkpath(m_out));
    }
    QString source(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_out;
    FakeLog m_log;
    Codecs m_codecs;
};

TEST_F(AviFrameWriterTest, StreamCopyStartsAtTheFirstKeyFrameWithMillisecondTimes)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 10, 5, &input));
    for (const QString& ext : { QStringLiteral("mp4"), QStringLiteral("avi") }) {
        SCOPED_TRACE(ext.toStdString());
        QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
        ASSERT_TRUE(writer.open(m_out, "copy." + ext));
        // Starts at packet 3: two predicted frames, then the key frame of packet 5. The times step by
        // 40 ms, jump 5000 ms ahead and go back once.
        const QList<qint64> times { 1000, 1040, 1080, 1120, 1160, 6160, 6150, 6190 };
        const QList<int> results = feed(writer, &m_codecs.allocator, input, times, 3);
        EXPECT_EQ(results, (QList<int> { 1, 1, 0, 0, 0, 0, 0, 0 }));
        EXPECT_TRUE(writer.close());
        const QString file = m_out + "/copy." + ext;
        EXPECT_EQ(writer.files(), QStringList { file });
        EXPECT_EQ(probe(file, "stream=codec_name,width,height"), QStringList { "mpeg4,352,288" });
        const Packets packets = probePackets(file);
        if (ext == QLatin1String("mp4")) {
            EXPECT_EQ(packets.ms, (QList<qint64> { 1, 41, 81, 1081, 1082, 1122 }));
        }
        ASSERT_EQ(packets.keys.size(), 6);
        EXPECT_TRUE(packets.keys.first());
        EXPECT_EQ(packets.keys.count(true), 2);
        EXPECT_TRUE(m_log.contains(file + " : writing started"));
        EXPECT_TRUE(m_log.contains(file + " : writing finished"));
    }
}

// Stream copy of every codec the writer takes, into both containers; ffmpeg decodes every picture.
TEST_F(AviFrameWriterTest, StreamCopyOfEachCodecDecodes)
{
    const struct
    {
        const char* name;
        const char* source;
        int codec;
        QStringList encoder;
        const char* probed;
        QStringList containers;
    } cases[] = {
        { "H.264", "s.h264", IfFrame::VideoH264,
            { "-c:v", "libx264", "-g", "3", "-bf", "0", "-pix_fmt", "yuv420p" }, "h264", { "mp4", "avi" } },
        { "H.265", "s.hevc", IfFrame::VideoH265,
            { "-c:v", "libx265", "-g", "3", "-bf", "0", "-pix_fmt", "yuv420p", "-x265-params",
                "log-level=error" },
            // AVI has no standard tag for H.265.
            "hevc", { "mp4" } },
        { "MJPEG", "s.mjpeg", IfFrame::VideoMjpeg, { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p" }, "mjpeg",
            { "mp4", "avi" } },
    };
    for (const auto& c : cases) {
        for (const QString& ext : c.containers) {
            SCOPED_TRACE(std::string(c.name) + " " + ext.toStdString());
            Input input;
            ASSERT_TRUE(generate(source(c.source), 176, 144, 6, c.encoder));
            input.packets = readPackets(source(c.source));
            input.codec = c.codec;
            input.cx = 176;
            input.cy = 144;
            ASSERT_EQ(input.packets.size(), 6);
            QTemporaryDir dir;
            QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
            ASSERT_TRUE(writer.open(dir.path(), "copy." + ext));
            EXPECT_EQ(
                feed(writer, &m_codecs.allocator, input, steps(0, 40, 6)), (QList<int> { 0, 0, 0, 0, 0, 0 }));
            EXPECT_TRUE(writer.close());
            const QString file = dir.filePath("copy." + ext);
            EXPECT_EQ(probe(file, "stream=codec_name,width,height").join(' ').toStdString(),
                std::string(c.probed) + ",176,144");
            EXPECT_EQ(rawVideo(file, { "-vsync", "passthrough" }).size(), 6 * 176 * 144 * 3 / 2);
        }
    }
}

TEST_F(AviFrameWriterTest, FramesItCannotStoreAreSkippedAndStartNothing)
{
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(writer.open(m_out, "none.mp4"));
    const Packet p { QByteArray(100, 'x'), true, 0 };
    for (int codec : { int(IfFrame::VideoH263), int(IfFrame::RawVideo), int(IfFrame::AudioG711U), 0, 3 }) {
        IfFrame* frame = makeInput(&m_codecs.allocator, p, codec, 352, 288);
        EXPECT_EQ(writer.writeFrame(frame), 1) << codec;
        frame->release();
    }
    EXPECT_EQ(writer.writeFrame(nullptr), 1);
    EXPECT_FALSE(writer.isFileOpen());
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(names(m_out).isEmpty());
}

TEST_F(AviFrameWriterTest, OpenChecksTheFolderAndTheName)
{
    const struct
    {
        const char* name;
        QString folder;
        QString file;
        bool ok;
    } cases[] = {
        { "missing folder", m_dir.filePath("missing"), "a.mp4", false },
        { "no extension", m_out, "video", false },
        { "unknown extension", m_out, "video.nosuchformat", false },
        { "path separator", m_out, "../escape.mp4", false },
        { "backslash", m_out, "sub\\escape.mp4", false },
        { "empty base name", m_out, ".mp4", false },
        { "dots in the base name", m_out, "cam.1.front.mp4", true },
        { "avi", m_out, "v.avi", true },
    };
    for (const auto& c : cases) {
        QAviFrameWriter writer(nullptr, &m_codecs.allocator, &m_codecs.factory);
        EXPECT_EQ(writer.open(c.folder, c.file), c.ok) << c.name;
    }
    // The base name ends at the last dot.
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 176, 144, 2, 1, &input));
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(writer.open(m_out, "cam.1.front.mp4"));
    feed(writer, &m_codecs.allocator, input, steps(0, 40, 2));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(names(m_out), QStringList { "cam.1.front.mp4" });
}

TEST_F(AviFrameWriterTest, ExistingFilesAreNeverOverwritten)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 176, 144, 4, 2, &input));
    for (const char* name : { "video.mp4", "video (1)_01.mp4" }) {
        QFile keep(m_out + "/" + name);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
    }
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(writer.open(m_out, "video.mp4"));
    EXPECT_EQ(feed(writer, &m_codecs.allocator, input, steps(0, 40, 4)), (QList<int> { 0, 0, 0, 0 }));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(writer.files(), QStringList { m_out + "/video (2).mp4" });
    // Closed: a key frame starts nothing until the writer is opened again.
    EXPECT_EQ(feed(writer, &m_codecs.allocator, input, steps(200, 40, 1)), QList<int> { -4 });
    EXPECT_EQ(names(m_out).size(), 3);
    QFile kept(m_out + "/video.mp4");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_EQ(probePackets(m_out + "/video (2).mp4").ms, (QList<qint64> { 1, 41, 81, 121 }));
}

// The part limit is injected small: each part starts at a key frame, the first is renamed to _01.
TEST_F(AviFrameWriterTest, LongExportsAreSplitIntoParts)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 30, 5, &input));
    qint64 total = 0;
    for (const Packet& p : input.packets)
        total += p.data.size();

    // Files left by earlier exports: a name free for the first part may be taken for a later one.
    const struct
    {
        const char* name;
        qint64 limit;
        QStringList existing;
        QStringList files;
    } cases[] = {
        { "below the limit", QAviFrameWriter::DefaultPartLimit, {}, { "long.mp4" } },
        { "about 2.5 limits", total * 3 / 10, {}, { "long_01.mp4", "long_02.mp4", "long_03.mp4" } },
        { "a stale second part", total * 3 / 10, { "long_02.mp4" },
            { "long (1)_01.mp4", "long (1)_02.mp4", "long (1)_03.mp4" } },
        { "a stale hundredth part", total * 3 / 10, { "long_100.mp4", "long (1).mp4", "long_2.mp4" },
            { "long (2)_01.mp4", "long (2)_02.mp4", "long (2)_03.mp4" } },
        // Entries ending in "/" are folders: a folder takes a part's name as a file does.
        { "a folder named like the second part", total * 3 / 10, { "long_02.mp4/" },
            { "long (1)_01.mp4", "long (1)_02.mp4", "long (1)_03.mp4" } },
        { "a folder named like the whole export", QAviFrameWriter::DefaultPartLimit, { "long.mp4/" },
            { "long (1).mp4" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QStringList staleFiles;
        for (const QString& name : c.existing) {
            if (name.endsWith('/')) {
                ASSERT_TRUE(QDir(dir.path()).mkdir(name.chopped(1)));
                continue;
            }
            staleFiles << name;
            QFile stale(dir.filePath(name));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
        writer.setPartLimit(c.limit);
        ASSERT_TRUE(writer.open(dir.path(), "long.mp4"));
        const QList<int> results = feed(writer, &m_codecs.allocator, input, steps(0, 40, 30));
        EXPECT_TRUE(writer.close());
        QStringList expected = c.files + staleFiles;
        expected.sort();
        EXPECT_EQ(names(dir.path()), expected);
        for (const QString& name : c.existing)
            EXPECT_FALSE(m_log.contains(
                dir.filePath(name.endsWith('/') ? name.chopped(1) : name) + " exists already"));
        for (const QString& name : staleFiles) {
            QFile stale(dir.filePath(name));
            ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
            EXPECT_EQ(stale.readAll(), QByteArray("stale")) << name.toStdString();
        }
        int frames = 0;
        for (const QString& f : c.files) {
            const Packets packets = probePackets(dir.filePath(f));
            ASSERT_FALSE(packets.keys.isEmpty()) << f.toStdString();
            EXPECT_TRUE(packets.keys.first()) << f.toStdString();
            EXPECT_EQ(packets.ms.first(), 1) << f.toStdString();
            frames += packets.ms.size();
        }
        // Frames between a full part and the next key frame are skipped.
        EXPECT_EQ(frames, results.count(0));
        EXPECT_EQ(results.count(0) + results.count(1), 30);
    }
}

TEST_F(AviFrameWriterTest, ASizeChangeStartsTheNextPartAtItsKeyFrame)
{
    Input large, small;
    ASSERT_TRUE(makeMpeg4(source("large.avi"), 352, 288, 4, 2, &large));
    ASSERT_TRUE(makeMpeg4(source("small.avi"), 176, 144, 4, 2, &small));
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(writer.open(m_out, "change.avi"));
    EXPECT_EQ(feed(writer, &m_codecs.allocator, large, steps(0, 40, 4)), (QList<int> { 0, 0, 0, 0 }));
    // The small stream's predicted frame first: it closes the file and is skipped.
    EXPECT_EQ(feed(writer, &m_codecs.allocator, small, steps(160, 40, 3), 1), (QList<int> { 1, 0, 0 }));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(names(m_out), (QStringList { "change_01.avi", "change_02.avi" }));
    EXPECT_EQ(probe(m_out + "/change_01.avi", "stream=width,height"), QStringList { "352,288" });
    EXPECT_EQ(probe(m_out + "/change_02.avi", "stream=width,height"), QStringList { "176,144" });
}

TEST_F(AviFrameWriterTest, AnOutputSizeReencodesAsMpeg4)
{
    const struct
    {
        const char* name;
        const char* file;
        int codec;
        QStringList encoder;
    } cases[] = {
        { "from MPEG-4", "src.avi", IfFrame::VideoMPEG4, { "-c:v", "mpeg4", "-g", "3", "-bf", "0" } },
        { "from H.264", "src.h264", IfFrame::VideoH264,
            { "-c:v", "libx264", "-g", "3", "-bf", "0", "-pix_fmt", "yuv420p" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input input;
        ASSERT_TRUE(generate(source(c.file), 352, 288, 6, c.encoder));
        input.packets = readPackets(source(c.file));
        input.codec = c.codec;
        input.cx = 352;
        input.cy = 288;
        ASSERT_EQ(input.packets.size(), 6);
        QTemporaryDir dir;
        const QString file = dir.filePath("small.mp4");
        QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
        writer.setFrameSize(QSize(176, 144));
        ASSERT_TRUE(writer.open(dir.path(), "small.mp4"));
        const QList<int> results = feed(writer, &m_codecs.allocator, input, steps(0, 40, 6));
        EXPECT_EQ(results, (QList<int> { 0, 0, 0, 0, 0, 0 }));
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(probe(file, "stream=codec_name,width,height"), QStringList { "mpeg4,176,144" });
        const Packets packets = probePackets(file);
        EXPECT_EQ(packets.ms, (QList<qint64> { 1, 41, 81, 121, 161, 201 }));
        ASSERT_FALSE(packets.keys.isEmpty());
        EXPECT_TRUE(packets.keys.first());
        EXPECT_EQ(rawVideo(file).size(), 6 * 176 * 144 * 3 / 2);
    }
}

TEST_F(AviFrameWriterTest, ColourOfTheOverlayInYCbCr)
{
    QAviFrameWriter writer(nullptr, &m_codecs.allocator, &m_codecs.factory);
    const struct
    {
        quint32 argb;
        int y, u, v;
    } cases[] = {
        { 0xFFFFFFFFu, 255, 128, 128 },
        { 0xFF000000u, 0, 128, 128 },
        { 0xFF00FF00u, 149, 43, 21 },
        { 0xFFFF0000u, 76, 84, 255 },
    };
    for (const auto& c : cases) {
        QKolsAviTextOptions options;
        options.color = qint32(c.argb);
        writer.setOverlay(true, "cam", options);
        EXPECT_EQ(writer.textY(), c.y) << std::hex << c.argb;
        EXPECT_EQ(writer.textU(), c.u) << std::hex << c.argb;
        EXPECT_EQ(writer.textV(), c.v) << std::hex << c.argb;
    }
}

// Text needs the GUI's font database: without a GUI application the overlay fails cleanly.
TEST_F(AviFrameWriterTest, OverlayWithoutAGuiApplicationFails)
{
    ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 176, 144, 2, 1, &input));
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    writer.setOverlay(true, "cam", QKolsAviTextOptions());
    ASSERT_TRUE(writer.open(m_out, "overlay.mp4"));
    EXPECT_EQ(feed(writer, &m_codecs.allocator, input, steps(0, 40, 2)), (QList<int> { -3, -3 }));
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(m_log.contains("The overlay cannot be drawn without a GUI application!"));
}

TEST_F(AviFrameWriterTest, OverlayIsBurnedIntoTheTopOfTheReencodedPicture)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 4, 2, &input));
    QByteArray output;
    ASSERT_EQ(runChild("overlay", source("src.avi"), m_out, &output), 0) << output.constData();
    const QString overlaid = m_out + "/overlay.mp4";
    const QString plain = m_out + "/plain.mp4";
    EXPECT_EQ(probe(overlaid, "stream=codec_name,width,height"), QStringList { "mpeg4,352,288" });
    EXPECT_EQ(probePackets(overlaid).ms, (QList<qint64> { 1, 41, 81, 121 }));

    const int cx = 352, cy = 288;
    const QByteArray a = rawVideo(overlaid), b = rawVideo(plain);
    ASSERT_EQ(a.size(), 4 * cx * cy * 3 / 2);
    ASSERT_EQ(b.size(), a.size());
    // White text in the band of the camera name, date and time; nothing changed below it.
    const int band = 2 * (cy / 25) + 14;
    int whiter = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < cx; ++x)
            whiter += uchar(a[y * cx + x]) > 230 && uchar(b[y * cx + x]) < 200;
    EXPECT_GT(whiter, 100);
    const QByteArray lowerA = a.mid((band + 16) * cx, (cy - band - 16) * cx);
    const QByteArray lowerB = b.mid((band + 16) * cx, (cy - band - 16) * cx);
    EXPECT_GT(psnr(lowerA, lowerB), 30.0);

    // The receipt goes into the right part of the picture, below the band.
    const QByteArray r = rawVideo(m_out + "/receipt.mp4");
    ASSERT_EQ(r.size(), a.size());
    int receiptPixels = 0, elsewhere = 0;
    for (int y = band + 16; y < cy * 9 / 10; ++y)
        for (int x = 0; x < cx; ++x) {
            const bool lit = uchar(r[y * cx + x]) > 230 && uchar(b[y * cx + x]) < 200;
            (x >= cx * 6 / 10 - 4 ? receiptPixels : elsewhere) += lit;
        }
    EXPECT_GT(receiptPixels, 200);
    EXPECT_LT(elsewhere, 20);
}

// A full disk is an error of the export, not a success: the file size limit of a child process
// (EFBIG), and, when the test may mount one, a small file system that fills up (ENOSPC).
TEST_F(AviFrameWriterTest, AFullDiskIsReportedAsAnError)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 10, 5, &input));
    QByteArray output;
    ASSERT_EQ(runChild("fsize", source("src.avi"), m_out, &output), 0) << output.constData();
    EXPECT_TRUE(output.contains("close failed")) << output.constData();
    EXPECT_TRUE(output.contains("result -1")) << output.constData();
    EXPECT_TRUE(output.contains("Error writing the output file!")) << output.constData();

    const QString small = m_dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    struct Mount
    {
        QByteArray path;
        bool mounted = false;
        ~Mount()
        {
            if (mounted)
                umount2(path.constData(), MNT_DETACH);
        }
    } fs { small.toLocal8Bit() };
    fs.mounted = geteuid() == 0 && mount("tmpfs", fs.path.constData(), "tmpfs", 0, "size=256k") == 0;
    if (!fs.mounted)
        return;
    QAviFrameWriter writer(&m_log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(writer.open(small, "full.mp4"));
    const QList<int> results = feed(writer, &m_codecs.allocator, input, steps(0, 40, 400));
    EXPECT_TRUE(results.contains(-1));
    // Once the output failed, nothing more is written.
    EXPECT_EQ(results.mid(results.indexOf(-1)).count(-1), results.size() - results.indexOf(-1));
    EXPECT_FALSE(writer.close());
    EXPECT_TRUE(m_log.contains("Error writing the output file!"));
    EXPECT_TRUE(m_log.contains(QString::fromLocal8Bit(strerror(ENOSPC))));
}

// An export is whole under its name or not there: a full disk, a folder that takes no file and a
// kill in the middle leave no file under the export's name, and only a whole file is said finished.
TEST_F(AviFrameWriterTest, AnExportIsWholeUnderItsNameOrNotThere)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 10, 5, &input));
    WholeWriteCheck check;
    check.root = m_dir.filePath("volumes");
    check.name = "k.avi";
    // An export never replaces a file: the new one takes the next free name.
    check.writtenAs = "k (1).avi";
    check.partialLeft = QStringList { QStringLiteral("k (1).avi.partial") };
    check.write = [&](const QString& path) {
        FakeLog log;
        QAviFrameWriter writer(&log, &m_codecs.allocator, &m_codecs.factory);
        if (!writer.open(QFileInfo(path).path(), QFileInfo(path).fileName()))
            return QStringLiteral("not opened");
        feed(writer, &m_codecs.allocator, input, steps(0, 40, 400));
        const bool closed = writer.close();
        QStringList said;
        for (const FakeLog::Line& line : log.lines())
            said << line.text;
        const QString text = said.join('\n');
        const bool written = closed && !writer.files().isEmpty();
        EXPECT_EQ(written, text.contains(" : writing finished")) << text.toStdString();
        if (!written) {
            EXPECT_FALSE(writer.failure().isEmpty()) << text.toStdString();
            EXPECT_TRUE(writer.files().isEmpty());
        }
        return text;
    };
    check.check = [&](const QString& path) { EXPECT_EQ(probePackets(path).ms.size(), 400); };
    expectWrittenWholeOrNotAtAll(check);
}

// An export that is not closed (the program ends, the export object goes) is not finished: nothing of
// it stays, parts already whole included, and the log says so.
TEST_F(AviFrameWriterTest, AnExportNotClosedLeavesNothing)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 30, 5, &input));
    qint64 total = 0;
    for (const Packet& p : input.packets)
        total += p.data.size();
    for (const bool discard : { false, true }) {
        SCOPED_TRACE(discard ? "discarded" : "destroyed");
        FakeLog log;
        {
            QAviFrameWriter writer(&log, &m_codecs.allocator, &m_codecs.factory);
            writer.setPartLimit(total * 3 / 10);
            ASSERT_TRUE(writer.open(m_out, "cut.avi"));
            // Up to the last key frame's first picture: the third part is open.
            feed(writer, &m_codecs.allocator, input, steps(0, 40, 26));
            ASSERT_TRUE(writer.isFileOpen());
            ASSERT_GE(writer.files().size(), 2) << "parts already whole and one open";
            EXPECT_TRUE(writer.files().last().endsWith(".partial"));
            if (discard) {
                writer.discard();
                EXPECT_TRUE(writer.files().isEmpty());
            }
        }
        EXPECT_TRUE(names(m_out).isEmpty()) << names(m_out).join(' ').toStdString();
        EXPECT_TRUE(log.contains(".avi : writing not finished"));
    }
}

// A partial left by an export killed with SIGKILL goes at the next export to its folder; the
// partials being written, by another process or by this one, stay, and so does every entry that is no
// partial of this writer (no container's extension, a link, a folder).
TEST_F(AviFrameWriterTest, APartialNoWriterHoldsIsRemovedByTheNextExport)
{
    Input input;
    ASSERT_TRUE(makeMpeg4(source("src.avi"), 352, 288, 10, 5, &input));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(m_out).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write("notes.partial", "mine"));
    ASSERT_TRUE(write("x.nosuchcontainer.partial", "mine"));
    ASSERT_TRUE(write("target", "linked"));
    ASSERT_TRUE(QFile::link(QDir(m_out).filePath("target"), QDir(m_out).filePath("link.avi.partial")));
    ASSERT_TRUE(QDir().mkpath(QDir(m_out).filePath("folder.avi.partial")));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::alarm(unsigned(hux_test::scaledMsec(120000) / 1000));
        QAviFrameWriter writer(nullptr, &m_codecs.allocator, &m_codecs.factory);
        const bool open = writer.open(m_out, "k.avi");
        feed(writer, &m_codecs.allocator, input, steps(0, 40, 10));
        const char said = open && writer.isFileOpen() ? '1' : '0';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    const bool answered = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    const auto killChild = [&] {
        ::kill(child, SIGKILL);
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    if (!answered || said != '1') {
        killChild();
        FAIL() << "the child's export did not start";
    }
    // Left by an earlier run (made after the child's export started, which removed what it found).
    ASSERT_TRUE(write("stale.avi.partial", "cut"));
    const QStringList others { "folder.avi.partial", "link.avi.partial", "notes.partial", "target",
        "x.nosuchcontainer.partial" };
    const auto entries = [&] {
        QStringList e = QDir(m_out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        e.sort();
        return e;
    };
    FakeLog log;
    QAviFrameWriter own(&log, &m_codecs.allocator, &m_codecs.factory);
    ASSERT_TRUE(own.open(m_out, "own.avi"));
    feed(own, &m_codecs.allocator, input, steps(0, 40, 10));
    ASSERT_TRUE(own.isFileOpen());
    {
        SCOPED_TRACE("while the child writes");
        QAviFrameWriter next(&log, &m_codecs.allocator, &m_codecs.factory);
        ASSERT_TRUE(next.open(m_out, "next.avi"));
        QStringList expected = others + QStringList { "k.avi.partial", "own.avi.partial" };
        expected.sort();
        EXPECT_EQ(entries(), expected);
        EXPECT_TRUE(log.contains(QDir(m_out).filePath("stale.avi.partial") + " : removed, left by an export that did not end"));
    }
    ASSERT_TRUE(killChild());
    {
        SCOPED_TRACE("after the child was killed");
        QAviFrameWriter next(&log, &m_codecs.allocator, &m_codecs.factory);
        ASSERT_TRUE(next.open(m_out, "next.avi"));
        QStringList expected = others + QStringList { "own.avi.partial" };
        expected.sort();
        EXPECT_EQ(entries(), expected);
    }
    EXPECT_TRUE(own.close());
    EXPECT_EQ(probePackets(QDir(m_out).filePath("own.avi")).ms.size(), 10);
}

// The child runs: started with HUX_AVIWRITER_CHILD set, the program does the export before the tests'
// main() and exits.
int childExport(const QString& mode)
{
    static int argc = 1;
    static char name[] = "child";
    static char* argv[] = { name, nullptr };
    const QString folder = qEnvironmentVariable("HUX_AVIWRITER_FOLDER");
    Input input;
    input.packets = readPackets(qEnvironmentVariable("HUX_AVIWRITER_INPUT"));
    if (input.packets.isEmpty())
        return 2;
    input.cx = 352;
    input.cy = 288;
    if (mode == QLatin1String("overlay")) {
        QGuiApplication app(argc, argv);
        Codecs codecs;
        QKolsAviTextOptions options;
        options.color = qint32(0xFFFFFFFFu);
        QIoManager messages;
        registerPosMessages(&messages);
        messages.init(nullptr);
        IfPosMetaMsg* receipt = nullptr;
        if (!messages.create(&receipt) || !receipt)
            return 7;
        for (int i = 0; i < 12; ++i)
            receipt->data().lines.append(QStringLiteral("ITEM %1 ######## 12.34").arg(i));
        const struct
        {
            const char* file;
            bool overlay;
            IfMsg* receipt;
        } exports[] = { { "overlay.mp4", true, nullptr }, { "plain.mp4", false, nullptr },
            { "receipt.mp4", true, receipt } };
        int code = 0;
        for (const auto& e : exports) {
            QAviFrameWriter writer(nullptr, &codecs.allocator, &codecs.factory);
            writer.setOverlay(e.overlay, QStringLiteral("Camera 1 front door"), options);
            if (!e.overlay)
                writer.setFrameSize(QSize(352, 288));
            if (!writer.open(folder, e.file))
                code = 3;
            const QList<int> results
                = feed(writer, &codecs.allocator, input, steps(1000, 40, 4), 0, e.receipt);
            if (results != QList<int> { 0, 0, 0, 0 } || !writer.close())
                code = 4;
        }
        receipt->release();
        return code;
    }
    if (mode == QLatin1String("fsize")) {
        QCoreApplication app(argc, argv);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 64 * 1024, 64 * 1024 };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 5;
        Codecs codecs;
        FakeLog log;
        QAviFrameWriter writer(&log, &codecs.allocator, &codecs.factory);
        if (!writer.open(folder, "full.mp4"))
            return 6;
        const QList<int> results = feed(writer, &codecs.allocator, input, steps(0, 40, 400));
        for (int r : results)
            if (r < 0) {
                std::printf("result %d\n", r);
                break;
            }
        std::printf("%s\n", writer.close() ? "close ok" : "close failed");
        for (const FakeLog::Line& line : log.lines())
            std::printf("%s\n", line.text.toLocal8Bit().constData());
        return 0;
    }
    return 1;
}

struct ChildRun
{
    ChildRun()
    {
        const QString mode = qEnvironmentVariable("HUX_AVIWRITER_CHILD");
        if (mode.isEmpty())
            return;
        const int code = childExport(mode);
        std::fflush(stdout);
        _exit(code);
    }
} childRun;

} // namespace
