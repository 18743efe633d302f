#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "interfaces/ifaudiosource.h"
#include "interfaces/ifframe.h"
#include "pulseaudioserver.h"
#include "qaudiodevicewatcher.h"
#include "qaudioplayer.h"
#include "qaudioplayeriodevice.h"
#include "requiretool.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtMultimedia/QAudioOutput>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace {

// A source of a 1 kHz tone at whatever rate is asked, with the states it was told.
class ToneSource : public IfAudioSource
{
public:
    void setState(int state) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states << state;
    }
    bool read(int codec, int sampleRate, int samples, QByteArray* output) override
    {
        ++m_reads;
        if (m_failing || codec != IfFrame::RawAudio || sampleRate < 4000 || samples < 1 || !output)
            return false;
        output->resize(samples * 2);
        auto* out = reinterpret_cast<uchar*>(output->data());
        for (int i = 0; i < samples; ++i, ++m_position)
            qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 1000.0 * double(m_position) / sampleRate)),
                out + 2 * i);
        m_lastRate = sampleRate;
        return true;
    }
    QList<int> states() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }

    std::atomic<int> m_reads { 0 };
    std::atomic<int> m_lastRate { 0 };
    std::atomic<bool> m_failing { false };

private:
    mutable std::mutex m_mutex;
    QList<int> m_states;
    qint64 m_position = 0;
};

// A device that supports exactly the formats of a table.
class TableDevice : public QAudioPlayer::Device
{
public:
    TableDevice(QList<int> rates, QAudioFormat nearest = QAudioFormat())
        : m_rates(std::move(rates))
        , m_nearest(nearest)
    {
    }
    bool isFormatSupported(const QAudioFormat& format) const override
    {
        return format == QAudioPlayer::fixedFormat(format.sampleRate()) && m_rates.contains(format.sampleRate());
    }
    QList<int> supportedSampleRates() const override { return m_rates; }
    QAudioFormat nearestFormat(const QAudioFormat&) const override { return m_nearest; }

private:
    QList<int> m_rates;
    QAudioFormat m_nearest;
};

TEST(AudioPlayerFormat, ChoosesTheRequestedRateOrTheNextSupportedOne)
{
    QAudioFormat stereo = QAudioPlayer::fixedFormat(22050);
    stereo.setChannelCount(2);
    struct Case
    {
        const char* name;
        QList<int> rates;
        QAudioFormat nearest;
        int requested;
        int chosen; // 0: no valid format
        QString logged;
        int warnings;
    } cases[] = {
        { "supported as asked", { 8000, 44100 }, {}, 44100, 44100, {}, 0 },
        { "next rate up", { 96000, 44100 }, {}, 48000, 96000, "Audio output 48000 Hz not supported 96000 will be used!", 0 },
        { "nearest of another shape", { 8000 }, stereo, 48000, 22050,
            "Audio output 48000 Hz not supported 22050 will be used!", 1 },
        { "nothing at all", {}, {}, 48000, 0, "No available audio output was found!", 0 },
    };
    for (const Case& c : cases) {
        QAssertCapture capture;
        QStringList log;
        const QAudioFormat format = QAudioPlayer::chooseFormat(TableDevice(c.rates, c.nearest), c.requested, &log);
        EXPECT_EQ(format.isValid() ? format.sampleRate() : 0, c.chosen) << c.name;
        EXPECT_EQ(log, c.logged.isEmpty() ? QStringList() : QStringList { c.logged }) << c.name;
        EXPECT_EQ(capture.texts().size(), c.warnings) << c.name;
    }
    EXPECT_EQ(QAudioPlayer::bufferBytes(44100, 100), 8820);
    EXPECT_EQ(QAudioPlayer::bufferBytes(0, 100), 0);
}

TEST(AudioPlayerFormat, OutputStatesGoToTheSourceWithTheirTexts)
{
    struct Case
    {
        QAudio::State state;
        QAudio::Error error;
        int value;
        const char* text;
    } cases[] = {
        { QAudio::ActiveState, QAudio::NoError, 1, "" },
        { QAudio::IdleState, QAudio::NoError, 3, "Idle state." },
        { QAudio::StoppedState, QAudio::NoError, 0, "" },
        { QAudio::StoppedState, QAudio::OpenError, 3, "Error opening the audio device!" },
        { QAudio::StoppedState, QAudio::IOError, 3, "Error writing the audio device!" },
        { QAudio::StoppedState, QAudio::UnderrunError, 3,
            "Audio data is not being fed to the audio device at a fast enough rate." },
        { QAudio::StoppedState, QAudio::FatalError, 3,
            "A non-recoverable error has occurred, the audio device is not usable at this time." },
        { QAudio::StoppedState, QAudio::Error(5), 3, "Unknown error !" },
        { QAudio::SuspendedState, QAudio::NoError, 0, "" },
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_EQ(QAudioPlayer::stateValue(c.state, c.error, &text), c.value) << c.text;
        EXPECT_EQ(text, QLatin1String(c.text));
    }
}

TEST(AudioPlayerIODevice, StartsWithSilenceThenReadsTheSourceAndNothingAfterClose)
{
    ToneSource source;
    QAudioPlayerIODevice device(nullptr, &source);
    device.setSampleRate(8000);
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(device.isSequential());
    char buffer[64];
    std::memset(buffer, 1, sizeof buffer);
    EXPECT_EQ(device.read(buffer, 64), 64);
    EXPECT_EQ(QByteArray(buffer, 64), QByteArray(64, '\0'));
    EXPECT_EQ(source.m_reads.load(), 0);

    // An odd length asks for whole samples only.
    EXPECT_EQ(device.read(buffer, 63), 62);
    EXPECT_EQ(source.m_reads.load(), 1);
    EXPECT_EQ(source.m_lastRate.load(), 8000);
    EXPECT_NE(QByteArray(buffer, 62), QByteArray(62, '\0'));

    source.m_failing = true;
    EXPECT_EQ(device.read(buffer, 64), 0);
    source.m_failing = false;
    EXPECT_EQ(device.write("xx", 2), -1);
    device.close();
    EXPECT_EQ(device.read(buffer, 64), -1); // closed: QIODevice refuses
    EXPECT_EQ(source.m_reads.load(), 2);
}

// The player against a private PulseAudio server with a null sink.
class AudioPlayerPulse : public ::testing::Test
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
    }
    // Runs the event loop until the condition holds (or 10 s pass).
    static bool waitFor(const std::function<bool()>& condition, int msec = 10000)
    {
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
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
    FakeApp m_app;
    ToneSource m_source;
};

TEST_F(AudioPlayerPulse, DevicesVolumeAndSelection)
{
    QAudioPlayer player(&m_app, &m_source);
    EXPECT_EQ(player.deviceName(), QStringLiteral("Default"));
    const QStringList devices = player.devices();
    ASSERT_FALSE(devices.isEmpty());
    EXPECT_EQ(devices.first(), QStringLiteral("Default"));
    EXPECT_TRUE(devices.contains(QStringLiteral("hux_null")));
    EXPECT_EQ(player.bufferLengthMsec(), 100);

    player.setVolume(150);
    EXPECT_EQ(player.volume(), 100);
    player.setVolume(-5);
    EXPECT_EQ(player.volume(), 0);
    player.setVolume(40);

    // Selecting while stopped only stores the name; the same name again changes nothing.
    EXPECT_TRUE(player.setDevice(QStringLiteral("hux_null")));
    EXPECT_FALSE(player.isRunning());
    player.start();
    ASSERT_TRUE(player.isRunning());
    QAudioOutput* first = player.output();
    EXPECT_DOUBLE_EQ(first->volume(), 0.4);
    EXPECT_TRUE(player.setDevice(QStringLiteral("hux_null")));
    EXPECT_EQ(player.output(), first);
    // Another name restarts on a new output; an unknown name falls back to the default device.
    EXPECT_TRUE(player.setDevice(QStringLiteral("no such device")));
    EXPECT_TRUE(player.isRunning());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Audio output codec: audio/pcm, sample size: 16bit")));
    player.stop();
    EXPECT_FALSE(player.isRunning());
}

TEST_F(AudioPlayerPulse, PlaysTheSourceIntoTheSink)
{
    m_cmdLine.set(QStringLiteral("player.outputFrequency"), 48000);
    QAudioPlayer player(&m_app, &m_source);
    player.setDevice(QStringLiteral("hux_null"));
    player.start();
    ASSERT_TRUE(waitFor([&] { return m_source.states().contains(1); })) << "the output never became active";
    EXPECT_EQ(player.format().sampleRate(), 48000);
    EXPECT_EQ(player.output()->bufferSize(), 9600);

    // What reaches the sink is the source's 1 kHz tone: strong at 1 kHz, against a quiet 3 kHz.
    QByteArray pcm;
    QString error;
    ASSERT_TRUE(m_server->record(QStringLiteral("hux_null.monitor"), 48000, 400, &pcm, &error))
        << error.toStdString();
    const int n = pcm.size() / 2;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    auto power = [&](double hz) {
        double re = 0;
        double im = 0;
        for (int i = 0; i < n; ++i) {
            re += s[i] * std::cos(2 * M_PI * hz * i / 48000);
            im += s[i] * std::sin(2 * M_PI * hz * i / 48000);
        }
        return (re * re + im * im) / n;
    };
    EXPECT_GT(power(1000), 100 * power(3000));
    EXPECT_GT(m_source.m_reads.load(), 0);
    player.stop();
    EXPECT_EQ(m_source.states().last(), 0);
}

TEST_F(AudioPlayerPulse, ReleasedOutputPlaysOutWithTheAllocatorOption)
{
    m_cmdLine.set(QStringLiteral("player.outputAllocator"), true);
    auto player = std::make_unique<QAudioPlayer>(&m_app, &m_source);
    player->setDevice(QStringLiteral("hux_null"));
    player->start();
    ASSERT_TRUE(waitFor([&] { return m_source.states().contains(1); }));
    QPointer<QAudioOutput> released(player->output());
    player->stop();
    EXPECT_FALSE(player->isRunning());
    // Kept until its buffer has played out, then gone.
    EXPECT_TRUE(released);
    EXPECT_TRUE(waitFor([&] { return released.isNull(); })) << "the released output was never destroyed";
    EXPECT_EQ(player->cachedOutputCount(), 0);

    // Destroying the player takes a released output with it at once.
    player->start();
    ASSERT_TRUE(waitFor([&] { return player->output()->state() == QAudio::ActiveState; }));
    released = player->output();
    player->stop();
    player.reset();
    EXPECT_TRUE(released.isNull());
}

TEST_F(AudioPlayerPulse, WorkQueuedBeforeAStopMayCallBackWhileTheOutputGoes)
{
    QAudioPlayer player(&m_app, &m_source);
    player.setDevice(QStringLiteral("hux_null"));
    player.start();
    ASSERT_TRUE(player.isRunning());
    // The sound server's output runs the event loop while it is destroyed: queued work that stops the
    // player again must find it stopped already.
    int calls = 0;
    QMetaObject::invokeMethod(
        &player,
        [&] {
            ++calls;
            player.stop();
        },
        Qt::QueuedConnection);
    player.stop();
    EXPECT_FALSE(player.isRunning());
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    EXPECT_FALSE(player.isRunning());
    EXPECT_EQ(m_source.states().last(), 0);
}

TEST_F(AudioPlayerPulse, WatcherSeesTheSinkGoAndCome)
{
    QAudioDeviceWatcher watcher;
    QStringList lists;
    QObject::connect(&watcher, &QAudioDeviceWatcher::outputDeviceListChanged,
        [&](const QStringList& names) { lists << names.join(QLatin1Char(',')); });
    watcher.start();
    EXPECT_TRUE(watcher.isActive());
    QProcess load;
    load.start(QStringLiteral("pactl"),
        { QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=hux_extra") });
    ASSERT_TRUE(load.waitForFinished(10000));
    const QString module = QString::fromLatin1(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    // Qt's sound client learns of the new sink from the server's events, on its own thread: the
    // watcher's ticks go on until it has.
    ASSERT_TRUE(waitFor([&] {
        watcher.onTimer();
        return !lists.isEmpty();
    }));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.last().contains(QStringLiteral("hux_extra")));
    watcher.onTimer();
    EXPECT_EQ(lists.size(), 1); // nothing changed
    QProcess::execute(QStringLiteral("pactl"), { QStringLiteral("unload-module"), module });
    ASSERT_TRUE(waitFor([&] {
        watcher.onTimer();
        return lists.size() > 1;
    }));
    ASSERT_EQ(lists.size(), 2);
    EXPECT_FALSE(lists.last().contains(QStringLiteral("hux_extra")));
    watcher.stop();
    EXPECT_FALSE(watcher.isActive());
}

} // namespace
