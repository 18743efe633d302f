// The microphone manager on the engine's real microphone plugin and a private PulseAudio server,
// whose default input is the 440 Hz source "hux_sine": the level meter follows the sine.
#include "services/qaudiomicrophonemanager.h"

#include "audioroadkit.h"
#include "fakehux.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "qcorepluginaudiomicrophone.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtTest/QSignalSpy>

namespace {

} // namespace

TEST(MicrophoneManagerOnPulseAudio, TheLevelMeterFollowsTheSineSource)
{
    QString error;
    if (!QPulseAudioServer::shared(&error))
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    localaudio::LocalAudioEngine engine(true);
    engine.cmdLine().set(QStringLiteral("microphone.buffSizeMs"), 100);
    QCorePluginAudioMicrophone plugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(plugin.init(engine.app(), QString()));
    plugin.start();
    plugin.load();
    {
        EngineHux hux;
        hux.coreApp = engine.app();
        QAudioMicrophoneManager manager(&hux);
        ASSERT_TRUE(manager.isLocalMicrophoneAvailable());
        int peak = 0;
        QObject::connect(&manager, &QAudioMicrophoneManager::audioLevelChanged,
                         [&](int level) { peak = qMax(peak, level); });
        manager.setLevelMonitoring(true);
        // The deadline only catches a hang; the sine plays from the first captured buffer on.
        ASSERT_TRUE(localaudio::waitUntil([&] { return peak > 10; })) << "no level from the sine source";
        EXPECT_LE(peak, 100);
        manager.setLevelMonitoring(false);
        EXPECT_FALSE(manager.isLevelMonitoring());
        EXPECT_FALSE(manager.devices().isEmpty()) << "the server's sources";
    }
    plugin.stop();
    plugin.exit();
}
