#include "heldfifo.h"
#include "requiretool.h"
#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "qassert.h"
#include "qframeutils.h"
#include "qmediaframeallocator.h"
#include "rawpicture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtMultimedia/QAudioDecoder>

#include <gtest/gtest.h>

#include <cmath>

using namespace libavfixture;

namespace {

void quietSink(const char*, const char*, int) { }

class FrameUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = qSetAssertSink(quietSink); }
    void TearDown() override
    {
        qSetAssertSink(m_previous);
        EXPECT_EQ(m_allocator.usedFrames(), 0);
    }

    // A testsrc picture made by ffmpeg, packed yuv420p.
    QByteArray testPicture(int cx, int cy)
    {
        QByteArray out;
        run({ "-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1x%2").arg(cx).arg(cy), "-frames:v", "1",
                "-pix_fmt", "yuv420p", "-f", "rawvideo", "-" },
            &out);
        return out;
    }

    QMediaFrameAllocator m_allocator;
    QAssertSink m_previous = nullptr;
};

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xff);
    return bytes;
}

TEST_F(FrameUtilsTest, CopyPictureNeedsTwoRawPicturesOfOneSize)
{
    IfFrame* a = rawPicture(&m_allocator, pattern(64 * 48 * 3 / 2, 1), 64, 48, 16);
    IfFrame* b = rawPicture(&m_allocator, pattern(64 * 48 * 3 / 2, 2), 64, 48);
    IfFrame* small = rawPicture(&m_allocator, pattern(32 * 48 * 3 / 2, 3), 32, 48);
    IfFrame* text = nullptr;
    ASSERT_TRUE(m_allocator.allocateText(&text, QStringLiteral("x")));
    ASSERT_TRUE(a && b && small);

    const QByteArray before = packedPlanes(b);
    EXPECT_FALSE(QFrameUtils::copyPicture(small, b));
    EXPECT_FALSE(QFrameUtils::copyPicture(text, b));
    EXPECT_FALSE(QFrameUtils::copyPicture(nullptr, b));
    EXPECT_FALSE(QFrameUtils::copyPicture(a, nullptr));
    EXPECT_EQ(packedPlanes(b), before);

    EXPECT_TRUE(QFrameUtils::copyPicture(a, b));
    EXPECT_EQ(packedPlanes(b), packedPlanes(a));
    for (IfFrame* f : { a, b, small, text })
        f->release();
}

TEST_F(FrameUtilsTest, CloneKeepsBorderLayoutMetadataAndPixels)
{
    IfFrame* src = rawPicture(&m_allocator, pattern(80 * 60 * 3 / 2, 5), 80, 60, 16);
    ASSERT_TRUE(src);
    src->meta()->setTime(123456);
    src->meta()->setFrameType(IfFrameMeta::KeyFrame);
    IfFrame* copy = nullptr;
    ASSERT_TRUE(QFrameUtils::clone(src, &copy, &m_allocator));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->size(), src->size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->raw()->offset(i), src->raw()->offset(i));
        EXPECT_EQ(copy->raw()->stride(i), src->raw()->stride(i));
    }
    EXPECT_EQ(copy->meta()->time(), 123456);
    EXPECT_EQ(copy->meta()->cx(), 80);
    EXPECT_EQ(copy->meta()->codec(), IfFrame::RawVideo);
    EXPECT_EQ(packedPlanes(copy), packedPlanes(src));
    copy->release();

    IfFrame* text = nullptr;
    ASSERT_TRUE(m_allocator.allocateText(&text, QStringLiteral("x")));
    IfFrame* none = nullptr;
    EXPECT_FALSE(QFrameUtils::clone(text, &none, &m_allocator));
    EXPECT_FALSE(QFrameUtils::clone(src, nullptr, &m_allocator));
    EXPECT_FALSE(QFrameUtils::clone(src, &none, nullptr));
    EXPECT_EQ(none, nullptr);
    text->release();
    src->release();
}

TEST_F(FrameUtilsTest, FillAndCopyPlaneStayInTheRectangle)
{
    QByteArray plane(8 * 4, 'x');
    auto* p = reinterpret_cast<unsigned char*>(plane.data());
    EXPECT_TRUE(QFrameUtils::fillPlane(p + 1, 8, 3, 2, 'a'));
    EXPECT_EQ(plane, QByteArray("xaaaxxxxxaaaxxxxxxxxxxxxxxxxxxxx"));
    QByteArray dst(4 * 2, '.');
    EXPECT_TRUE(QFrameUtils::copyPlane(reinterpret_cast<unsigned char*>(dst.data()), 4, p, 8, 3, 2));
    EXPECT_EQ(dst, QByteArray("xaa.xaa."));
    EXPECT_FALSE(QFrameUtils::fillPlane(nullptr, 8, 3, 2, 0));
    EXPECT_FALSE(QFrameUtils::copyPlane(p, 8, nullptr, 8, 3, 2));
    void* mem = QFrameUtils::alloc(1000);
    EXPECT_NE(mem, nullptr);
    QFrameUtils::free(mem);
}

TEST_F(FrameUtilsTest, ToImageMatchesFfmpegRgbAndRefusesOtherSizes)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    const int cx = 160, cy = 120;
    const QByteArray yuv = testPicture(cx, cy);
    ASSERT_EQ(yuv.size(), cx * cy * 3 / 2);
    IfFrame* frame = rawPicture(&m_allocator, yuv, cx, cy, 16);
    ASSERT_TRUE(frame);

    QTemporaryDir dir;
    const QString in = dir.filePath("in.yuv");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(yuv);
    f.close();
    QByteArray rgb;
    ASSERT_TRUE(run({ "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "160x120", "-i", in, "-pix_fmt", "rgb24",
                        "-f", "rawvideo", "-" },
        &rgb));

    const QImage image = QFrameUtils::toImage(frame);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    QByteArray mine;
    for (int y = 0; y < cy; ++y)
        mine.append(reinterpret_cast<const char*>(image.constScanLine(y)), cx * 3);
    EXPECT_GT(psnr(mine, rgb), 30.0);

    QImage wrong(cx + 2, cy, QImage::Format_RGB888);
    wrong.fill(Qt::blue);
    const QImage untouched = wrong.copy();
    EXPECT_FALSE(QFrameUtils::toImage(frame, &wrong));
    EXPECT_EQ(wrong, untouched);
    QImage argb(cx, cy, QImage::Format_ARGB32);
    EXPECT_FALSE(QFrameUtils::toImage(frame, &argb));
    EXPECT_TRUE(QFrameUtils::toImage(nullptr).isNull());
    frame->release();
}

// Sound files made by ffmpeg from a tone; the expected samples are read straight from the file.
class LoadSoundTest : public FrameUtilsTest
{
protected:
    QString make(const QString& name, const QStringList& output)
    {
        const QString path = m_dir.filePath(name);
        if (!run(QStringList { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.5", "-af",
                     "volume=0.8" }
                + output + QStringList { path }))
            return QString();
        return path;
    }
    static QByteArray pcm(IfFrame* frame)
    {
        return QByteArray(reinterpret_cast<char*>(frame->data()), frame->size());
    }

    QTemporaryDir m_dir;
};

TEST_F(LoadSoundTest, MonoAndStereoPcm16)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    const QString mono = make("mono.wav", { "-c:a", "pcm_s16le", "-ac", "1" });
    const QString stereo
        = make("stereo.wav", { "-c:a", "pcm_s16le", "-ac", "2", "-af", "pan=stereo|c0=c0|c1=-0.7*c0" });
    ASSERT_FALSE(mono.isEmpty());
    ASSERT_FALSE(stereo.isEmpty());

    IfFrame* frame = nullptr;
    QString error;
    ASSERT_TRUE(QFrameUtils::loadSound(&m_allocator, mono, &frame, &error));
    EXPECT_EQ(frame->meta()->codec(), IfFrame::RawAudio);
    EXPECT_EQ(frame->meta()->sampleRate(), 8000);
    EXPECT_EQ(frame->meta()->samples(), 4000);
    QFile f(mono);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray monoBytes = f.readAll();
    EXPECT_EQ(pcm(frame), monoBytes.right(8000));
    frame->release();

    frame = nullptr;
    ASSERT_TRUE(QFrameUtils::loadSound(&m_allocator, stereo, &frame, &error));
    QFile s(stereo);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QByteArray data = s.readAll().right(16000);
    ASSERT_EQ(frame->size(), 8000);
    const auto* in = reinterpret_cast<const qint16*>(data.constData());
    const auto* out = reinterpret_cast<const qint16*>(frame->data());
    int odd = 0;
    for (int i = 0; i < 4000; ++i) {
        const int sum = qFromLittleEndian(in[2 * i]) + qFromLittleEndian(in[2 * i + 1]);
        odd += sum % 2 != 0;
        ASSERT_EQ(qFromLittleEndian(out[i]), sum / 2) << i;
    }
    EXPECT_GT(odd, 0); // the rounding toward zero was exercised
    frame->release();
}

TEST_F(LoadSoundTest, ErrorsAndTruncatedData)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    IfFrame* frame = nullptr;
    QString error;
    EXPECT_FALSE(QFrameUtils::loadWav(&m_allocator, m_dir.filePath("missing.wav"), &frame, &error));
    EXPECT_EQ(error, QStringLiteral("Can't open file !"));
    // The platform decoder, when there is one, reports a missing file in its own words.
    error.clear();
    EXPECT_FALSE(QFrameUtils::loadSound(&m_allocator, m_dir.filePath("missing.wav"), &frame, &error));
    EXPECT_FALSE(error.isEmpty());

    // The canonical reader, which loadSound falls back to without a platform decoder, takes only PCM16.
    const QString u8 = make("u8.wav", { "-c:a", "pcm_u8", "-ac", "1" });
    const QString au = make("tone.au", { "-c:a", "pcm_s16be" });
    for (const QString& path : { u8, au }) {
        ASSERT_FALSE(path.isEmpty());
        error.clear();
        EXPECT_FALSE(QFrameUtils::loadWav(&m_allocator, path, &frame, &error)) << path.toStdString();
        EXPECT_EQ(error, QStringLiteral("Only *.WAV raw PCM16 files are supported on this system !"));
    }
    EXPECT_EQ(frame, nullptr);

    // A header that claims more data than the file holds reads only the samples present.
    const QString mono = make("cut.wav", { "-c:a", "pcm_s16le", "-ac", "1" });
    QFile f(mono);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() - 1001));
    f.close();
    ASSERT_TRUE(QFrameUtils::loadWav(&m_allocator, mono, &frame, &error));
    EXPECT_EQ(frame->meta()->samples(), (8000 - 1001) / 2);
    frame->release();
    frame = nullptr;

    const QString ok = make("ok.wav", { "-c:a", "pcm_s16le", "-ac", "1" });
    EXPECT_FALSE(QFrameUtils::loadWav(&m_allocator, ok, nullptr, &error));
    EXPECT_FALSE(QFrameUtils::loadWav(nullptr, ok, &frame, &error));
}

// The platform decoder reads what the canonical reader cannot. A compressed stereo file decodes to
// floating point there; it comes out as the 16-bit mean of its channels, as FFmpeg decodes it.
TEST_F(LoadSoundTest, PlatformDecoderReadsCompressedFiles)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    if (QAudioDecoder().error() == QAudioDecoder::ServiceMissingError)
        HUX_SKIP_WITHOUT_TOOL() << "Qt Multimedia has no audio decoder service (libqt5multimedia5-plugins)";

    const QString ogg = make("tone.ogg", { "-c:a", "libvorbis", "-ac", "2", "-ar", "8000" });
    ASSERT_FALSE(ogg.isEmpty());
    IfFrame* frame = nullptr;
    QString error;
    ASSERT_TRUE(QFrameUtils::loadSound(&m_allocator, ogg, &frame, &error)) << error.toStdString();
    EXPECT_EQ(frame->meta()->sampleRate(), 8000);
    const QString reference = m_dir.filePath("reference.raw");
    ASSERT_TRUE(run({ "-i", ogg, "-ac", "1", "-f", "s16le", reference }));
    QFile r(reference);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray expected = r.readAll();
    const int count = qMin(frame->size(), expected.size()) / 2;
    ASSERT_GT(count, 3000);
    const auto* ours = reinterpret_cast<const qint16*>(frame->data());
    const auto* theirs = reinterpret_cast<const qint16*>(expected.constData());
    double signal = 0;
    double noise = 0;
    for (int i = 0; i < count; ++i) {
        signal += double(theirs[i]) * theirs[i];
        noise += double(ours[i] - theirs[i]) * (ours[i] - theirs[i]);
    }
    EXPECT_GT(signal / count, 1e6); // not silence
    EXPECT_GT(10 * std::log10(signal / qMax(noise, 1.0)), 30.0);
    frame->release();

    // Something that is not sound passes the decoder's own error text on.
    const QString text = m_dir.filePath("notes.txt");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray(4096, 'x'));
    t.close();
    error.clear();
    frame = nullptr;
    EXPECT_FALSE(QFrameUtils::loadSound(&m_allocator, text, &frame, &error));
    EXPECT_EQ(frame, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// The wait of a caller that the program's end or a logout reaches while the decoder is held in the
// middle of a file: the wait is ended from outside, loadSound gives no frame and no error, and the
// decoder goes without a later delivery into the caller. A wait that lets the decoder finish gets
// the whole file through it.
TEST_F(LoadSoundTest, AWaitEndedDuringAHeldDecodeGivesNothing)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    if (QAudioDecoder().error() == QAudioDecoder::ServiceMissingError)
        HUX_SKIP_WITHOUT_TOOL() << "Qt Multimedia has no audio decoder service (libqt5multimedia5-plugins)";
    const QString wav = make("tone.wav", { "-c:a", "pcm_s16le", "-ac", "1" });
    ASSERT_FALSE(wav.isEmpty());
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    // Runs the events until the decoder has begun the held file, or until it is done.
    class Wait : public QFrameUtils::SoundWait
    {
    public:
        explicit Wait(HeldFifo* fifo)
            : fifo(fifo)
        {
        }
        void finish() override
        {
            ++finished;
            loop.quit();
        }
        bool exec() override
        {
            ++runs;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [this] {
                if (fifo && fifo->isHeld())
                    loop.quit();
            });
            poll.start(1);
            if (finished == 0)
                loop.exec();
            if (!fifo)
                return true;
            held = fifo->isHeld() && finished == 0;
            // Ended: the reader then sees the file's end, which a decoder stopping in a read needs.
            fifo->close();
            return false;
        }
        HeldFifo* fifo;
        QEventLoop loop;
        int runs = 0;
        int finished = 0;
        bool held = false;
    };

    HeldFifo fifo(m_dir.filePath("held.wav"), bytes.left(bytes.size() / 2));
    ASSERT_TRUE(fifo.isMade());
    Wait ended(&fifo);
    IfFrame* frame = nullptr;
    QString error;
    EXPECT_FALSE(QFrameUtils::loadSound(&m_allocator, m_dir.filePath("held.wav"), &frame, &error, &ended));
    EXPECT_EQ(ended.runs, 1);
    EXPECT_TRUE(ended.held) << "the wait was ended while the decode was under way";
    EXPECT_EQ(frame, nullptr);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Nothing the abandoned decoder had queued reaches the wait afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.finished, 0);

    Wait whole(nullptr);
    ASSERT_TRUE(QFrameUtils::loadSound(&m_allocator, wav, &frame, &error, &whole)) << error.toStdString();
    EXPECT_EQ(whole.runs, 1);
    EXPECT_EQ(whole.finished, 1);
    EXPECT_EQ(pcm(frame), bytes.right(8000));
    frame->release();
}

} // namespace
