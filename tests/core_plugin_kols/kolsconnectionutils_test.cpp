#include "assertcapture.h"
#include "fakecmdline.h"
#include "interfaces/ifframe.h"
#include "qkolsconnectionutils.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QTextCodec>

#include <gtest/gtest.h>

#include <ctime>

using namespace kols;

namespace {

quint32 mpeg4D1() { return quint32(44) << 24 | quint32(36) << 16 | quint32(1) << 8 | quint32(81); }

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray pictureData(quint32 code, quint32 formatWord, const QByteArray& picture)
{
    return le32(code) + le32(formatWord) + picture;
}

QKolsFrameHeader headerFor(const QByteArray& data, int flags, int camera = 2)
{
    QKolsFrameHeader h;
    h.time = 116444736000000000LL;
    h.camera = quint8(camera);
    h.flags = quint8(flags);
    h.total = data.size();
    return h;
}

class TimeZone
{
public:
    explicit TimeZone(const char* zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Recorder time of a wall-clock time.
qint64 recorderTime(int y, int mo, int d, int h, int mi)
{
    const qint64 ms = QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    return (ms + 11644473600000LL) * 10000;
}

qint64 utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
}

struct Frames
{
    ~Frames()
    {
        for (IfFrame*& f : out)
            if (f)
                f->release();
    }
    IfFrame* out[32] = {};
};

class KolsConversion : public ::testing::Test
{
protected:
    QMediaFrameAllocator allocator;
    QKolsFrameConverter converter { &allocator };

    QIfPtr<IfFrame> convert(const QKolsFrameHeader& h, const QByteArray& data)
    {
        IfFrame* frame = nullptr;
        if (!converter.frameFromHeader(h, data.constData(), data.size(), &frame))
            return {};
        return QIfPtr<IfFrame>::adopt(frame);
    }
};

} // namespace

TEST_F(KolsConversion, CameraFrameBecomesAnEncodedFrame)
{
    TimeZone zone("UTC");
    const QByteArray picture("\x00\x00\x01\xb6picture-bytes", 17);
    const QByteArray data = pictureData(mpeg4D1(), 0x7f000000u, picture);
    const QIfPtr<IfFrame> frame = convert(headerFor(data, QKolsFrameHeader::Key | QKolsFrameHeader::Mark, 5), data);
    ASSERT_TRUE(frame);
    IfFrameMeta* meta = frame->meta();
    EXPECT_EQ(meta->codec(), IfFrame::VideoMPEG4);
    EXPECT_EQ(meta->cx(), 704);
    EXPECT_EQ(meta->cy(), 576);
    EXPECT_EQ(meta->frameType(), 1);
    EXPECT_EQ(meta->flags(), 0x7f) << "the format byte is the top byte of the format word";
    EXPECT_EQ(meta->deviceChannel(), 5);
    EXPECT_TRUE(meta->record()) << "frame mark";
    EXPECT_EQ(meta->time(), 0);
    ASSERT_EQ(frame->size(), picture.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()), picture);

    const QIfPtr<IfFrame> delta = convert(headerFor(data, QKolsFrameHeader::Delta), data);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->meta()->frameType(), 2);
    EXPECT_FALSE(delta->meta()->record());
    const QIfPtr<IfFrame> neither = convert(headerFor(data, 0), data);
    ASSERT_TRUE(neither);
    EXPECT_EQ(neither->meta()->frameType(), 0) << "left unset";
}

TEST_F(KolsConversion, RefusedCameraFrames)
{
    const QByteArray jfif = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(20, 'j');
    const QByteArray good = pictureData(mpeg4D1(), 0, QByteArray(16, 'p'));
    struct Case
    {
        const char* what;
        QByteArray data;
        std::function<void(QKolsFrameHeader&)> change;
    };
    const Case cases[] = {
        { "a JFIF picture", jfif, nullptr },
        { "a JFIF picture behind a prefix", QByteArray::fromHex("1000") + QByteArray(3, 'x') + jfif, nullptr },
        { "an unknown format code", pictureData(0, 0, QByteArray(16, 'p')), nullptr },
        { "payload of 8 bytes", pictureData(mpeg4D1(), 0, QByteArray()), nullptr },
        { "negative total", good, [](QKolsFrameHeader& h) { h.total = -1; } },
        { "negative metadata size", good, [](QKolsFrameHeader& h) { h.metaSize = -4; } },
        { "metadata beyond the total", good, [](QKolsFrameHeader& h) { h.metaSize = h.total + 1; } },
        { "total beyond the data", good, [](QKolsFrameHeader& h) { h.total += 1; } },
        { "total near the int32 limit", good,
            [](QKolsFrameHeader& h) {
                h.total = INT_MAX;
                h.metaSize = 16;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QKolsFrameHeader h = headerFor(c.data, QKolsFrameHeader::Key);
        if (c.change)
            c.change(h);
        IfFrame* frame = nullptr;
        EXPECT_FALSE(converter.frameFromHeader(h, c.data.constData(), c.data.size(), &frame));
        EXPECT_EQ(frame, nullptr);
    }
    EXPECT_EQ(allocator.usedFrames(), 0) << "a refused frame leaks nothing";
}

TEST_F(KolsConversion, TextFramesAndTheTextCodec)
{
    QByteArray data(4, '\0');
    data += QByteArray("\x8a\xb9 alarm", 8); // "Šą alarm" in Windows-1250
    data += QByteArray(200, '\0');
    QIfPtr<IfFrame> frame = convert(headerFor(data, QKolsFrameHeader::Text), data);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->meta()->codec(), IfFrame::VideoText);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(frame->data()));
    EXPECT_EQ(text, QString::fromUtf8("\u0160\u0105 alarm"));

    // At most 99 characters; a byte-order mark switches to UTF-8.
    QByteArray longText = QByteArray(4, '\0') + QByteArray(150, 'L');
    frame = convert(headerFor(longText, QKolsFrameHeader::Text), longText);
    ASSERT_TRUE(frame);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(frame->data())).size(), 99);
    EXPECT_EQ(textFromRecord(QByteArray("\xef\xbb\xbf\xc5\xbc\x00rest", 9), converter.textCodec()),
        QString::fromUtf8("\u017c"));
    FakeCmdLine latin { { QStringLiteral("kols.textCodec"), QStringLiteral("ISO-8859-2") } };
    EXPECT_EQ(textFromRecord(QByteArray("\xb1"), kolsTextCodec(&latin)), QString::fromUtf8("\u0105"));
    FakeCmdLine none;
    EXPECT_EQ(textFromRecord(QByteArray("\x8a"), kolsTextCodec(&none)), QString::fromUtf8("\u0160"));
}

TEST_F(KolsConversion, ReadReplies)
{
    QAssertCapture asserts;
    QKolsReadReply audio;
    audio.camera = QKolsReadReply::AudioCamera;
    audio.dataSize = 10;
    audio.frameType = 1;
    audio.dwMetaSize = 3;
    const QByteArray block("0123456789");
    IfFrame* frame = nullptr;
    ASSERT_TRUE(converter.frameFromReadReply(audio, block.constData(), block.size(), &frame));
    QIfPtr<IfFrame> audioFrame(QIfPtr<IfFrame>::adopt(frame));
    EXPECT_EQ(audioFrame->size(), 10);
    EXPECT_EQ(audioFrame->meta()->codec(), -61);
    EXPECT_EQ(audioFrame->meta()->deviceChannel(), 5000);
    EXPECT_EQ(audioFrame->meta()->frameType(), 1);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(reply.dwMetaSize == 0)")));
    audio.dataSize = 11;
    frame = nullptr;
    EXPECT_FALSE(converter.frameFromReadReply(audio, block.constData(), block.size(), &frame));

    QKolsReadReply text;
    text.camera = 0x103; // the low 8 bits name the camera
    text.frameType = 3;
    const QByteArray data = QByteArray(4, '\0') + "motion" + QByteArray(10, '\0');
    text.dataSize = data.size();
    ASSERT_TRUE(converter.frameFromReadReply(text, data.constData(), data.size(), &frame));
    QIfPtr<IfFrame> textFrame(QIfPtr<IfFrame>::adopt(frame));
    EXPECT_EQ(textFrame->meta()->codec(), IfFrame::VideoText);
    EXPECT_EQ(textFrame->meta()->deviceChannel(), 3);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(textFrame->data())), QStringLiteral("motion"));

    QKolsReadReply video;
    video.frameType = 2;
    const QByteArray picture = pictureData(mpeg4D1(), 0, QByteArray(30, 'v'));
    video.dataSize = picture.size();
    ASSERT_TRUE(converter.frameFromReadReply(video, picture.constData(), picture.size(), &frame));
    QIfPtr<IfFrame> videoFrame(QIfPtr<IfFrame>::adopt(frame));
    EXPECT_EQ(videoFrame->meta()->frameType(), 2);
    EXPECT_EQ(videoFrame->size(), 30);
}

TEST_F(KolsConversion, AudioBlocks)
{
    QKolsAudioBlockHeader h;
    h.channelMask = (1u << 1) | (1u << 3) | (1u << 4);
    h.rate[1] = 8000;
    h.samples[1] = 4;
    h.rate[3] = 16000;
    h.samples[3] = 2;
    h.rate[4] = 8000;
    h.samples[4] = 2;
    h.count = 5;
    // entry 0: channel 1, PCM, 8 sample bytes
    // entry 1: channel 3, exactly 4 bytes: a zero-filled frame
    // entry 2: channel 2, not in the mask: skipped, the position stays
    // entry 3: channel 4, format 7: skipped past
    // entry 4: channel 40: skipped
    const QByteArray e0 = QByteArray::fromHex("00000200") + QByteArray::fromHex("0100020003000400");
    const QByteArray e1 = QByteArray::fromHex("00000200");
    const QByteArray e3 = QByteArray::fromHex("00000700aaaa");
    h.entryChannel[0] = 1;
    h.entrySize[0] = quint16(e0.size());
    h.entryChannel[1] = 3;
    h.entrySize[1] = 4;
    h.entryChannel[2] = 2;
    h.entrySize[2] = 100;
    h.entryChannel[3] = 4;
    h.entrySize[3] = quint16(e3.size());
    h.entryChannel[4] = 40;
    h.entrySize[4] = 2;
    const QByteArray block = h.toBytes() + e0 + e1 + e3;
    Frames frames;
    ASSERT_TRUE(audioFromBlock(block.constData(), block.size(), &allocator, frames.out));
    ASSERT_TRUE(frames.out[1]);
    EXPECT_EQ(frames.out[1]->meta()->sampleRate(), 8000);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frames.out[1]->data()), frames.out[1]->size()),
        QByteArray::fromHex("0100020003000400"));
    ASSERT_TRUE(frames.out[3]);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frames.out[3]->data()), frames.out[3]->size()),
        QByteArray(4, '\0'));
    EXPECT_FALSE(frames.out[2]);
    EXPECT_FALSE(frames.out[4]);

    // Too short, no entries, too many entries.
    EXPECT_FALSE(audioFromBlock(block.constData(), 100, &allocator, frames.out));
    QKolsAudioBlockHeader empty = h;
    empty.count = 0;
    EXPECT_FALSE(audioFromBlock(empty.toBytes().constData(), 272, &allocator, frames.out));
    empty.count = 33;
    EXPECT_FALSE(audioFromBlock(empty.toBytes().constData(), 272, &allocator, frames.out));

    // An entry whose size claims more than the block holds is never read beyond it.
    QKolsAudioBlockHeader lying = h;
    lying.count = 1;
    lying.entrySize[0] = 270;
    const QByteArray shortBlock = lying.toBytes() + e0;
    Frames more;
    ASSERT_TRUE(audioFromBlock(shortBlock.constData(), shortBlock.size(), &allocator, more.out));
    ASSERT_TRUE(more.out[1]);
    EXPECT_EQ(more.out[1]->size(), 8);
}

TEST(KolsRecorderTime, LocalWallClockOnBothDstDays)
{
    {
        TimeZone zone("UTC");
        EXPECT_EQ(QTimestamp::fromWindowsTime(116444736000000000LL), 0);
        EXPECT_EQ(QTimestamp::fromWindowsTime(recorderTime(2026, 3, 29, 2, 30)), utc(2026, 3, 29, 2, 30));
    }
    TimeZone zone("Europe/Warsaw");
    struct Case
    {
        const char* what;
        qint64 recorder;
        qint64 engine;
    };
    const Case cases[] = {
        { "epoch in winter time", 116444736000000000LL, -3600000 },
        { "before the spring change", recorderTime(2026, 3, 29, 1, 59), utc(2026, 3, 29, 0, 59) },
        { "after the spring change", recorderTime(2026, 3, 29, 3, 0), utc(2026, 3, 29, 1, 0) },
        { "summer, before the autumn change", recorderTime(2026, 10, 25, 1, 30), utc(2026, 10, 24, 23, 30) },
        { "after the autumn change", recorderTime(2026, 10, 25, 3, 30), utc(2026, 10, 25, 2, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QTimestamp::fromWindowsTime(c.recorder), c.engine);
        EXPECT_EQ(QTimestamp::toWindowsTime(c.engine), c.recorder);
    }
}

TEST(KolsRuns, ExpandRuns)
{
    struct Case
    {
        const char* what;
        QVector<qint32> runs;
        QVector<qint32> values;
    };
    const Case cases[] = {
        { "run then literals", { qint32(0x80000003u), 7, 2, 1, 9 }, { 7, 7, 7, 1, 9 } },
        { "a single zero", { 0 }, {} },
        { "empty", {}, {} },
        { "run without its value", { 4, 1, 2, 3, 4, qint32(0x80000002u) }, { 1, 2, 3, 4 } },
        { "literals cut short", { 5, 1, 2 }, { 1, 2 } },
        { "zero-length run", { qint32(0x80000000u), 5, 1, 8 }, { 8 } },
        { "huge literal count", { INT_MAX, 1 }, { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<qint32> values { -1 };
        EXPECT_TRUE(expandRuns(c.runs, values));
        EXPECT_EQ(values, QVector<qint32> { -1 } + c.values) << "appends";
    }
    QVector<qint32> values;
    EXPECT_FALSE(expandRuns({ qint32(0xffffffffu), 1 }, values)) << "a run of 2^31 - 1 values is refused";
    EXPECT_TRUE(values.isEmpty());
}
