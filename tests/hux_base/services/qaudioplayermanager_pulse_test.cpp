// The audio player manager on the engine's real player plugin and a private PulseAudio server: what
// it plays is recorded from the null sink's monitor.
#include "services/qaudioplayermanager.h"

#include "audioroadkit.h"
#include "fakehux.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "qcorepluginaudioplayer.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

} // namespace

TEST(AudioPlayerManagerOnPulseAudio, TheBeepAndASentSineAreHeard)
{
    QString error;
    QPulseAudioServer* server = QPulseAudioServer::shared(&error);
    if (!server)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    localaudio::LocalAudioEngine engine(true);
    QCorePluginAudioPlayer plugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(plugin.init(engine.app(), QString()));
    plugin.start();
    {
        EngineHux hux;
        hux.coreApp = engine.app();
        QAudioPlayerManager audio(&hux);
        ASSERT_TRUE(audio.isLocalPlayerAvailable());
        EXPECT_TRUE(audio.devices().contains(QStringLiteral("hux_null")));
        ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
        EXPECT_EQ(audio.device(), QStringLiteral("hux_null"));

        // Records 200 ms at a time until the tone is heard over the other frequency; the round limit
        // only catches a hang (under ThreadSanitizer the sound stack takes seconds to start).
        auto hear = [&](double hz, double other) {
            for (int round = 0; round < 100; ++round) {
                QByteArray pcm;
                if (!server->record(QStringLiteral("hux_null.monitor"), 44100, 200, &pcm, &error))
                    return false;
                const double p = power(pcm, 44100, hz);
                if (p > 0 && p > 100 * power(pcm, 44100, other))
                    return true;
            }
            return false;
        };
        audio.playBeep();
        EXPECT_TRUE(hear(400, 1000)) << "the beep is a 400 Hz tone; " << error.toStdString();

        QByteArray sine(2 * 16000 * 3, '\0');
        auto* s = reinterpret_cast<qint16*>(sine.data());
        for (int i = 0; i < 16000 * 3; ++i)
            s[i] = qint16(16000 * std::sin(2 * M_PI * 1000.0 * i / 16000));
        ASSERT_TRUE(audio.sendAudio(16000, sine));
        EXPECT_TRUE(hear(1000, 400)) << "the sent sine at 1 kHz; " << error.toStdString();

        // Exactly the channels set, as the player reports them back ("AudioGetPlayedChannels").
        const QStringList two { QStringLiteral("audio..live..0..cam1..2"), QStringLiteral("audio..live..0..cam1..3") };
        audio.setChannels(two);
        EXPECT_EQ(audio.channels(), two);
        audio.play(QString());
        EXPECT_TRUE(audio.channels().isEmpty());
    }
    plugin.stop();
    plugin.exit();
}
