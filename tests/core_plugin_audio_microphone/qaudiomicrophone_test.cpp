#include "assertcapture.h"
#include "core_media/qmediaframeallocator.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "interfaces/ifframe.h"
#include "pulseaudioserver.h"
#include "qaudiomicrophone.h"
#include "requiretool.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class TableDevice : public QAudioMicrophone::Device
{
public:
    TableDevice(QList<int> rates, QAudioFormat nearest = QAudioFormat())
        : m_rates(std::move(rates))
        , m_nearest(nearest)
    {
    }
    bool isFormatSupported(const QAudioFormat& format) const override
    {
        return format.channelCount() == 1 && format.sampleSize() == 16 && m_rates.contains(format.sampleRate());
    }
    QList<int> supportedSampleRates() const override { return m_rates; }
    QAudioFormat nearestFormat(const QAudioFormat&) const override { return m_nearest; }

private:
    QList<int> m_rates;
    QAudioFormat m_nearest;
};

TEST(AudioMicrophoneFormat, RateSearchAndBlockSize)
{
    QAudioFormat nearest;
    nearest.setChannelCount(2);
    nearest.setSampleSize(16);
    nearest.setSampleType(QAudioFormat::SignedInt);
    nearest.setByteOrder(QAudioFormat::LittleEndian);
    nearest.setCodec(QStringLiteral("audio/pcm"));
    nearest.setSampleRate(16000);
    struct Case
    {
        const char* name;
        QList<int> rates;
        int requested;
        int chosen;
        int warnings;
    } cases[] = {
        { "next rate up", { 8000, 16000, 48000 }, 44100, 48000, 0 },
        { "all below: the nearest format decides", { 8000, 16000 }, 44100, 16000, 1 },
        { "exact", { 8000, 44100 }, 44100, 44100, 0 },
    };
    for (const Case& c : cases) {
        QAssertCapture capture;
        const QAudioFormat format = QAudioMicrophone::chooseFormat(TableDevice(c.rates, nearest), c.requested);
        EXPECT_EQ(format.sampleRate(), c.chosen) << c.name;
        EXPECT_EQ(capture.texts().size(), c.warnings) << c.name;
    }
    QAudioFormat format;
    format.setSampleSize(16);
    format.setSampleRate(44100);
    EXPECT_EQ(QAudioMicrophone::blockBytes(format, 200), 17640);
    format.setSampleRate(0);
    EXPECT_EQ(QAudioMicrophone::blockBytes(format, 200), 0);
}

// Frames as the observer sees them.
class FrameCollector : public QAudioMicrophoneObserver
{
public:
    void microphoneFrame(IfFrame* frame) override
    {
        sizes << frame->size();
        rates << frame->meta()->sampleRate();
        pcm.append(reinterpret_cast<const char*>(frame->data()), frame->size());
    }
    QList<int> sizes;
    QList<int> rates;
    QByteArray pcm;
};

class AudioMicrophonePulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        m_server = QPulseAudioServer::shared(&error);
        if (!m_server)
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        m_app.setCmdLine(&m_cmdLine);
        m_app.setLog(&m_log);
        m_app.setFrameAllocator(&m_allocator);
    }
    static bool waitFor(const std::function<bool()>& condition, int msec = 10000)
    {
        QDeadlineTimer deadline(msec);
        while (!condition() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return condition();
    }

    QPulseAudioServer* m_server = nullptr;
    FakeCmdLine m_cmdLine;
    FakeLog m_log;
    QMediaFrameAllocator m_allocator;
    FakeApp m_app;
    FrameCollector m_frames;
};

TEST_F(AudioMicrophonePulse, CapturesTheSourceInBlocksWhileActive)
{
    m_cmdLine.set(QStringLiteral("microphone.sampleRate"), 48000);
    m_cmdLine.set(QStringLiteral("microphone.buffSizeMs"), 100);
    QAudioMicrophone microphone(&m_app, &m_frames);
    // The construction's format line is not logged.
    EXPECT_FALSE(m_log.contains(QStringLiteral("Microphone codec")));
    EXPECT_EQ(microphone.audioDevice(), QStringLiteral("hux_sine"));
    EXPECT_TRUE(microphone.devices().contains(QStringLiteral("hux_sine")));
    EXPECT_EQ(microphone.bufferBytes(), 9600);
    EXPECT_FALSE(microphone.isActive());

    QList<QAudio::State> states;
    QObject::connect(&microphone, &QAudioMicrophone::stateChanged, [&](QAudio::State s) { states << s; });
    microphone.activate();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Microphone activated")));
    // The sine source hands its sound over in large chunks (seconds), so only two blocks are awaited.
    ASSERT_TRUE(waitFor([&] { return m_frames.sizes.size() >= 2; })) << "no frames captured";
    for (int i = 0; i < m_frames.sizes.size(); ++i) {
        EXPECT_GE(m_frames.sizes[i], 9600) << i;
        EXPECT_EQ(m_frames.rates[i], 48000) << i;
    }
    EXPECT_TRUE(states.contains(QAudio::ActiveState));

    // What was captured is the server's 440 Hz tone.
    const int n = m_frames.pcm.size() / 2;
    const auto* s = reinterpret_cast<const qint16*>(m_frames.pcm.constData());
    auto power = [&](double hz) {
        double re = 0;
        double im = 0;
        for (int i = 0; i < n; ++i) {
            re += s[i] * std::cos(2 * M_PI * hz * i / 48000);
            im += s[i] * std::sin(2 * M_PI * hz * i / 48000);
        }
        return (re * re + im * im) / n;
    };
    EXPECT_GT(power(440), 100 * power(1500));

    microphone.deactivate();
    EXPECT_FALSE(microphone.isActive());
    EXPECT_EQ(states.last(), QAudio::StoppedState);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Microphone deactivated")));
    const int delivered = m_frames.sizes.size();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(m_frames.sizes.size(), delivered) << "frames after deactivate";
}

TEST_F(AudioMicrophonePulse, DeviceSelectionAndVolume)
{
    QAudioMicrophone microphone(&m_app, &m_frames);
    EXPECT_FALSE(microphone.setAudioDevice(QStringLiteral("no such microphone")));
    EXPECT_EQ(microphone.audioDevice(), QStringLiteral("hux_sine"));
    microphone.setVolume(150);
    EXPECT_EQ(microphone.volume(), 100);
    microphone.setVolume(0);
    microphone.activate();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Volume is set to 0 !")));
    ASSERT_TRUE(microphone.isActive());
    // A listed device while capturing stops the capture until the next activate.
    ASSERT_TRUE(microphone.setAudioDevice(QStringLiteral("hux_null.monitor")));
    EXPECT_FALSE(microphone.isActive());
    EXPECT_EQ(microphone.audioDevice(), QStringLiteral("hux_null.monitor"));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Microphone codec: audio/pcm, sample size: 16bit")));
}

} // namespace
