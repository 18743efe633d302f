// The talk-back road through the real parts: a talker's PCM goes into the engine's back channel
// object and its mixer, the real codec factory with both back ends encodes the mix into the codec
// the camera asks for, and the RTSP back-channel sender plays it to GStreamer's ONVIF server, which
// records it. sox then compares what the server heard with what was played.
#include "fakecmdline.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifframe.h"
#include "channels/qaudiobackchannel.h"
#include "objects/qiomanager.h"
#include "qmediabackendipp.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "objects/qobjectfactory.h"
#include "requiretool.h"
#include "rtspengine.h"
#include "soundstats.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <cstring>

namespace {

using soundtest::run;
using soundtest::soundStats;
using soundtest::SoundStats;

class BackChannelRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!RtspTestServer::available())
            HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer's RTSP server and plugins is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "sox and ffmpeg are needed to compare the sound";
    }
};

} // namespace

TEST_F(BackChannelRoadTest, PlayedSoundReachesTheCameraInEveryBackChannelCodec)
{
    const struct
    {
        const char* codecName;
        int codec;
    } cases[] = { { "PCMU", IfFrame::AudioG711U }, { "G726-32", IfFrame::AudioG726_32 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codecName);
        QTemporaryDir dir;
        // Three seconds of a 440 Hz tone at half scale, made by sox.
        const QString played = dir.filePath(QStringLiteral("played.wav"));
        ASSERT_TRUE(run(QStringLiteral("sox"),
            { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                QStringLiteral("signed-integer"), played, QStringLiteral("synth"), QStringLiteral("3"),
                QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5") }));
        const QString playedRaw = dir.filePath(QStringLiteral("played.raw"));
        ASSERT_TRUE(run(QStringLiteral("sox"), { played, QStringLiteral("-t"), QStringLiteral("raw"), playedRaw }));
        QFile rawFile(playedRaw);
        ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly));
        const QByteArray pcm = rawFile.readAll();
        ASSERT_EQ(pcm.size(), 3 * 8000 * 2);

        const QString record = dir.filePath(QStringLiteral("heard.bin"));
        RtspTestServer server({ QStringLiteral("--record=") + record,
            QStringLiteral("--record-codec=") + QString::fromLatin1(c.codecName) });
        ASSERT_TRUE(server.start());

        RtspEngine e;
        QIoManager messages;
        registerGeneralMessages(&messages);
        messages.init(&e.app);
        e.app.setIoManager(&messages);
        FakeCmdLine options { { "media.multithreadedCodec", false } };
        e.app.setCmdLine(&options);
        QMediaCodecFactory codecs(&e.log, &options, nullptr, nullptr, &e.allocator);
        ASSERT_TRUE(codecs.addBackend(new QMediaBackendLibAV(&options)));
        ASSERT_TRUE(codecs.addBackend(new QMediaBackendIPP));
        codecs.init();
        e.app.setCodecs(&codecs);

        QIfPtr<QAudioBackChannel> channel;
        {
            QIfPtr<IfObjectFactory> maker(new QObjectFactory<QAudioBackChannel>(&e.app));
            IfUnknownObject* made = nullptr;
            ASSERT_TRUE(maker->create(QStringLiteral("audioback..live..0..cam1..0"), &made));
            channel = QIfPtr<QAudioBackChannel>::adopt(
                static_cast<QAudioBackChannel*>(static_cast<IfAudioBackChannel*>(made)));
        }
        channel->setMixing(true);
        channel->setReturnData(false);
        e.objects.add(QStringLiteral("talk"), static_cast<IfAudioBackChannel*>(channel.get()));

        // The talker's whole sound at once; the buffer may hold all of it.
        IfFrame* frame = nullptr;
        ASSERT_TRUE(e.allocator.allocateAudio(&frame, pcm.size() / 2, 8000));
        const QIfPtr<IfFrame> talk = QIfPtr<IfFrame>::adopt(frame);
        ASSERT_EQ(talk->size(), pcm.size());
        std::memcpy(talk->data(), pcm.constData(), size_t(pcm.size()));
        channel->pushFrame(QStringLiteral("talker"), talk.get(), pcm.size());
        ASSERT_TRUE(channel->hasSession(QStringLiteral("talker")));

        QRtspSessionOptions o;
        o.address = QStringLiteral("127.0.0.1");
        o.port = server.port();
        o.uri = QStringLiteral("/backchannel");
        o.transport = 1;
        o.audioBackChannel = QStringLiteral("talk");
        ASSERT_EQ(e.plugin.createSession(o), 0);
        // The tone and half a second of the silence after it (8 or 4 bits a sample).
        const qint64 bytesPerSecond = c.codec == IfFrame::AudioG711U ? 8000 : 4000;
        ASSERT_TRUE(e.pump([&] { return QFileInfo(record).size() >= bytesPerSecond * 7 / 2; }, 30000))
            << QFileInfo(record).size();
        EXPECT_TRUE(e.plugin.closeSession(0));
        ASSERT_TRUE(e.pump([&] { return e.plugin.sessionState(0) == 0; }, 10000));

        const QString heard = dir.filePath(QStringLiteral("heard.wav"));
        if (c.codec == IfFrame::AudioG711U)
            ASSERT_TRUE(run(QStringLiteral("sox"),
                { QStringLiteral("-t"), QStringLiteral("ul"), QStringLiteral("-r"), QStringLiteral("8000"),
                    QStringLiteral("-c"), QStringLiteral("1"), record, QStringLiteral("-b"), QStringLiteral("16"),
                    heard }));
        else
            ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("g726le"), QStringLiteral("-code_size"),
                    QStringLiteral("4"), QStringLiteral("-sample_rate"), QStringLiteral("8000"), QStringLiteral("-i"),
                    record, QStringLiteral("-y"), heard }));

        const SoundStats want = soundStats(played, dir.path());
        const SoundStats got = soundStats(heard, dir.path());
        ASSERT_GT(want.seconds, 2.9);
        EXPECT_NEAR(got.seconds, want.seconds, 0.15) << "the whole tone, once, and nothing else";
        EXPECT_NEAR(got.rms, want.rms, want.rms * 0.1);
        EXPECT_NEAR(got.frequency, want.frequency, want.frequency * 0.05);

        e.objects.remove(QStringLiteral("talk"));
        channel->setMixing(false);
        channel.reset();
        e.app.setCodecs(nullptr);
        codecs.exit();
        messages.exit();
    }
}
