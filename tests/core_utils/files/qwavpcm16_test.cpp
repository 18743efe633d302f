#include "requiretool.h"
#include "files/qwavpcm16.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <functional>

namespace {

// Files made by sox, the samples checked against sox's own raw conversion of the same file.
class WavFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "sox is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // sox -n <format options> file synth <synth arguments>
    QByteArray make(const QString& name, const QStringList& format, const QStringList& synth)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(runSox(QStringList { QStringLiteral("-n") } + format
            + QStringList { path, QStringLiteral("synth") } + synth));
        return readAll(path);
    }
    // The file's samples as interleaved signed 16-bit little-endian raw data.
    QByteArray raw(const QString& name)
    {
        const QString out = m_dir.filePath(name + QStringLiteral(".raw"));
        EXPECT_TRUE(runSox({ m_dir.filePath(name), QStringLiteral("-t"), QStringLiteral("raw"),
            QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-b"),
            QStringLiteral("16"), QStringLiteral("-L"), out }));
        return readAll(out);
    }

    static bool runSox(const QStringList& arguments)
    {
        QProcess sox;
        sox.start(QStringLiteral("sox"), arguments);
        if (!sox.waitForFinished(30000)) {
            sox.kill();
            sox.waitForFinished();
            return false;
        }
        return sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray mixDown(const QByteArray& stereo)
    {
        QByteArray mono(stereo.size() / 2, Qt::Uninitialized);
        for (int i = 0; i + 3 < stereo.size(); i += 4) {
            const int left = qFromLittleEndian<qint16>(stereo.constData() + i);
            const int right = qFromLittleEndian<qint16>(stereo.constData() + i + 2);
            qToLittleEndian<qint16>(qint16((left + right) / 2), mono.data() + i / 2);
        }
        return mono;
    }

    QTemporaryDir m_dir;
};

const QStringList pcm16
    = { QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("16") };
QStringList rateAndChannels(int rate, int channels)
{
    return { QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"), QString::number(channels) };
}
const QStringList tone = { QStringLiteral("0.05"), QStringLiteral("sine"), QStringLiteral("440") };
const QStringList twoTones = { QStringLiteral("0.05"), QStringLiteral("sine"), QStringLiteral("440"),
    QStringLiteral("square"), QStringLiteral("300") };

TEST_F(WavFileTest, MonoSamplesComeBackUnchanged)
{
    const QByteArray file = make(QStringLiteral("mono.wav"), rateAndChannels(8000, 1) + pcm16, tone);
    const QByteArray expected = raw(QStringLiteral("mono.wav"));
    ASSERT_EQ(expected.size(), 800);
    QByteArray samples;
    int rate = 0;
    ASSERT_TRUE(readWavPcm16(file, &samples, &rate));
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(samples, expected);
}

TEST_F(WavFileTest, StereoIsMixedDownToMono)
{
    const QByteArray file = make(QStringLiteral("stereo.wav"), rateAndChannels(16000, 2) + pcm16, twoTones);
    const QByteArray interleaved = raw(QStringLiteral("stereo.wav"));
    ASSERT_EQ(interleaved.size(), 3200);
    QByteArray samples;
    int rate = 0;
    ASSERT_TRUE(readWavPcm16(file, &samples, &rate));
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(samples, mixDown(interleaved));
}

TEST_F(WavFileTest, OtherFormatsAreRefused)
{
    const struct
    {
        const char* name;
        QStringList format;
    } cases[] = {
        { "u8.wav", rateAndChannels(8000, 1) + QStringList { "-e", "unsigned-integer", "-b", "8" } },
        { "s24.wav", rateAndChannels(8000, 1) + QStringList { "-e", "signed-integer", "-b", "24" } },
        { "float.wav", rateAndChannels(8000, 1) + QStringList { "-e", "floating-point", "-b", "32" } },
        { "alaw.wav", rateAndChannels(8000, 1) + QStringList { "-e", "a-law" } },
        { "three.wav", rateAndChannels(8000, 3) + pcm16 },
    };
    for (const auto& c : cases) {
        const QByteArray file = make(QLatin1String(c.name), c.format, tone);
        ASSERT_FALSE(file.isEmpty()) << c.name;
        QByteArray samples("untouched");
        int rate = -1;
        EXPECT_FALSE(readWavPcm16(file, &samples, &rate)) << c.name;
        EXPECT_EQ(samples, QByteArray("untouched")) << c.name;
        EXPECT_EQ(rate, -1) << c.name;
    }
}

TEST_F(WavFileTest, TruncatedDataIsCutToWholeSamples)
{
    const QByteArray mono = make(QStringLiteral("mono.wav"), rateAndChannels(8000, 1) + pcm16, tone);
    const QByteArray monoRaw = raw(QStringLiteral("mono.wav"));
    QByteArray samples;
    ASSERT_TRUE(readWavPcm16(mono.left(mono.size() - 11), &samples, nullptr));
    EXPECT_EQ(samples, monoRaw.left(monoRaw.size() - 12));

    const QByteArray stereo = make(QStringLiteral("stereo.wav"), rateAndChannels(8000, 2) + pcm16, twoTones);
    const QByteArray stereoRaw = raw(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(readWavPcm16(stereo.left(stereo.size() - 7), &samples, nullptr));
    EXPECT_EQ(samples, mixDown(stereoRaw.left(stereoRaw.size() - 8)));
}

// Hand-made headers: the canonical 44-byte layout, then changed field by field.
struct Header
{
    QByteArray riff = "RIFF";
    quint32 riffSize = 0;
    QByteArray wave = "WAVE";
    QByteArray fmt = "fmt ";
    quint32 fmtSize = 16;
    quint16 format = 1;
    quint16 channels = 1;
    quint32 rate = 8000;
    quint32 byteRate = 16000;
    quint16 blockAlign = 2;
    quint16 bits = 16;
    QByteArray fmtExtra;
    QByteArray between;
    QByteArray dataTag = "data";
    quint32 dataSize = 0;
    bool sizeFromPayload = true;

    QByteArray build(const QByteArray& payload) const
    {
        QByteArray out;
        auto u16 = [&out](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            out.append(b, 2);
        };
        auto u32 = [&out](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            out.append(b, 4);
        };
        out += riff;
        u32(riffSize);
        out += wave + fmt;
        u32(fmtSize);
        u16(format);
        u16(channels);
        u32(rate);
        u32(byteRate);
        u16(blockAlign);
        u16(bits);
        out += fmtExtra + between + dataTag;
        u32(sizeFromPayload ? quint32(payload.size()) : dataSize);
        return out + payload;
    }
};

QByteArray samplesOf(std::initializer_list<qint16> values)
{
    QByteArray out;
    for (qint16 v : values) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    return out;
}

TEST(WavHeader, StereoMeanTruncatesTowardZero)
{
    Header h;
    h.channels = 2;
    const QByteArray file = h.build(samplesOf({ -3, 0, 3, 0, 32767, 32767, -32768, -32768, -32768, 32767 }));
    QByteArray samples;
    ASSERT_TRUE(readWavPcm16(file, &samples, nullptr));
    EXPECT_EQ(samples, samplesOf({ -1, 1, 32767, -32768, 0 }));
}

TEST(WavHeader, SkipsChunksBeforeTheData)
{
    Header h;
    h.fmtSize = 18;
    h.fmtExtra = QByteArray(2, '\0');
    // An odd-sized chunk is followed by a pad byte.
    h.between = QByteArray("LIST\x03\x00\x00\x00"
                           "abc\x00",
        12);
    const QByteArray payload = samplesOf({ 1, -2, 3 });
    QByteArray samples;
    int rate = 0;
    ASSERT_TRUE(readWavPcm16(h.build(payload), &samples, &rate));
    EXPECT_EQ(samples, payload);
    EXPECT_EQ(rate, 8000);
}

TEST(WavHeader, ClaimedDataBeyondTheFileIsCut)
{
    Header h;
    h.sizeFromPayload = false;
    h.dataSize = 0xFFFFFFFFu;
    QByteArray samples;
    ASSERT_TRUE(readWavPcm16(h.build(QByteArray("\x01\x02\x03\x04\x05", 5)), &samples, nullptr));
    EXPECT_EQ(samples, QByteArray("\x01\x02\x03\x04", 4));
}

TEST(WavHeader, HostileHeadersAreRefused)
{
    const QByteArray payload = samplesOf({ 1, 2 });
    const struct
    {
        const char* what;
        std::function<void(Header&)> change;
    } cases[] = {
        { "not RIFF", [](Header& h) { h.riff = "RIFX"; } },
        { "not WAVE", [](Header& h) { h.wave = "AVI "; } },
        { "no fmt chunk first", [](Header& h) { h.fmt = "LIST"; } },
        { "format chunk too small", [](Header& h) { h.fmtSize = 14; } },
        { "format chunk beyond the file", [](Header& h) { h.fmtSize = 0xFFFFFFF0u; } },
        { "floating point", [](Header& h) { h.format = 3; } },
        { "extensible", [](Header& h) { h.format = 0xFFFE; } },
        { "8 bits", [](Header& h) { h.bits = 8; } },
        { "no channels", [](Header& h) { h.channels = 0; } },
        { "three channels", [](Header& h) { h.channels = 3; } },
        { "zero rate", [](Header& h) { h.rate = 0; } },
        { "rate beyond int", [](Header& h) { h.rate = 0x80000000u; } },
        { "skipped chunk beyond the file",
            [](Header& h) { h.between = QByteArray("LIST\xF0\xFF\xFF\xFF", 8); } },
        { "no data chunk", [](Header& h) { h.dataTag = "junk"; } },
    };
    for (const auto& c : cases) {
        Header h;
        c.change(h);
        QByteArray samples("untouched");
        int rate = -1;
        EXPECT_FALSE(readWavPcm16(h.build(payload), &samples, &rate)) << c.what;
        EXPECT_EQ(samples, QByteArray("untouched")) << c.what;
        EXPECT_EQ(rate, -1) << c.what;
    }
}

TEST(WavHeader, ShortFilesAndNullOutputAreRefused)
{
    const QByteArray file = Header().build(samplesOf({ 1, 2, 3 }));
    QByteArray samples;
    for (int n = 0; n < 44; ++n)
        EXPECT_FALSE(readWavPcm16(file.left(n), &samples, nullptr)) << n << " bytes";
    EXPECT_FALSE(readWavPcm16(file, nullptr, nullptr));
    // A header with an empty data chunk is a valid, silent file.
    ASSERT_TRUE(readWavPcm16(file.left(44), &samples, nullptr));
    EXPECT_TRUE(samples.isEmpty());
}

} // namespace
