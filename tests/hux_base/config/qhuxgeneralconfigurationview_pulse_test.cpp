// The general page's audio rows on the engine's real player and microphone plugins, driven by the
// real GUI managers, on a private PulseAudio server: TEST's beep is recorded from the null sink's
// monitor (parec), the volume slider changes what is recorded, and the level bar follows the sine
// source only while the page exists.
#include "config/qhuxgeneralconfigurationview.h"

#include "audioroadkit.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "services/qaudiomicrophonemanager.h"
#include "services/qaudioplayermanager.h"
#include "qcorepluginaudiomicrophone.h"
#include "qcorepluginaudioplayer.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtMultimedia/QAudioDeviceInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <memory>

namespace {

class AudioEngineHux : public EngineHux
{
public:
    AudioPlayerInterface* audio() override { return player; }
    AudioMicrophoneInterface* microphone() override { return mic; }
    AudioPlayerInterface* player = nullptr;
    AudioMicrophoneInterface* mic = nullptr;
};

} // namespace

TEST(GeneralConfigOnPulseAudio, TestBeepVolumeAndLevelBarThroughTheRealPlugins)
{
    QString error;
    QPulseAudioServer* server = QPulseAudioServer::shared(&error);
    if (!server)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    localaudio::LocalAudioEngine engine(true);
    engine.cmdLine().set(QStringLiteral("microphone.buffSizeMs"), 100);
    QCorePluginAudioPlayer playerPlugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(playerPlugin.init(engine.app(), QString()));
    playerPlugin.start();
    QCorePluginAudioMicrophone micPlugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(micPlugin.init(engine.app(), QString()));
    micPlugin.start();
    micPlugin.load();
    {
        AudioEngineHux hux;
        hux.coreApp = engine.app();
        QAudioPlayerManager player(&hux);
        QAudioMicrophoneManager mic(&hux);
        hux.player = &player;
        hux.mic = &mic;
        ASSERT_TRUE(player.isLocalPlayerAvailable());
        ASSERT_TRUE(mic.isLocalMicrophoneAvailable());
        // A failed command's box would wait for the operator: it is closed and counted instead.
        QStringList boxes;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        closer.start();

        auto page = std::make_unique<QHuxGeneralConfigurationView>(
            &hux, "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
        auto* output = page->findChild<QComboBox*>("audioComboBox");
        auto* input = page->findChild<QComboBox*>("microphoneComboBox");
        ASSERT_NE(output, nullptr);
        const int sink = output->findText("hux_null");
        ASSERT_GE(sink, 0) << "the server's null sink is listed";
        EXPECT_GE(input->findText("hux_sine"), 0) << "the sine source is listed";
        // The player names no device of its own yet: the system's default is shown by name.
        if (player.device().isEmpty()) {
            EXPECT_EQ(output->currentText(), QAudioDeviceInfo::defaultOutputDevice().deviceName());
        }
        EXPECT_TRUE(page->findChild<QPushButton*>("testButton")->isEnabled());

        emit output->activated(sink);
        EXPECT_EQ(player.device(), "hux_null");

        // The loudest 200 ms of the 400 Hz beep recorded over a few rounds after each TEST.
        auto beepPower = [&]() {
            page->findChild<QPushButton*>("testButton")->click();
            double best = 0;
            for (int round = 0; round < 15; ++round) {
                QByteArray pcm;
                if (!server->record(QStringLiteral("hux_null.monitor"), 44100, 200, &pcm, &error))
                    break;
                best = qMax(best, power(pcm, 44100, 400));
            }
            return best;
        };
        auto* volume = page->findChild<QSlider*>("audioVolumeSlider");
        volume->setValue(100);
        const double loud = beepPower();
        EXPECT_GT(loud, 0) << "the beep is heard at full volume; " << error.toStdString();
        volume->setValue(10);
        EXPECT_EQ(player.volume(), 10);
        const double quiet = beepPower();
        // A tenth of the amplitude is a hundredth of the power; half that order is enough here.
        EXPECT_LT(quiet * 20, loud) << "loud " << loud << " quiet " << quiet;
        EXPECT_GT(quiet, 0) << "still heard at 10";

        // The level bar follows the sine source while the page exists.
        auto* bar = page->findChild<QProgressBar*>("microphoneLevelBar");
        EXPECT_TRUE(mic.isLevelMonitoring());
        ASSERT_TRUE(localaudio::waitUntil([&] { return bar->value() > 10; })) << "no level from the sine source";

        // Device and local play of the microphone reach the engine's microphone.
        emit input->activated(input->findText("hux_sine"));
        EXPECT_EQ(mic.device(), "hux_sine");
        auto* local = page->findChild<QCheckBox*>("microphonePlayLocalCheckBox");
        const bool wasLocal = mic.isLocalPlayEnabled();
        EXPECT_EQ(local->isChecked(), wasLocal);
        local->setChecked(!wasLocal);
        EXPECT_EQ(mic.isLocalPlayEnabled(), !wasLocal);
        local->setChecked(wasLocal);
        EXPECT_EQ(mic.isLocalPlayEnabled(), wasLocal);

        page.reset();
        EXPECT_FALSE(mic.isLevelMonitoring()) << "the microphone is released with the page";
        // Buffers captured before the release may still be on their way; after those, three buffers'
        // worth of the engine running (each is 100 ms) bring no further level.
        QByteArray ignored;
        server->record(QStringLiteral("hux_null.monitor"), 44100, 200, &ignored, &error);
        int levels = 0;
        QObject::connect(&mic, &QAudioMicrophoneManager::audioLevelChanged, [&](int) { ++levels; });
        server->record(QStringLiteral("hux_null.monitor"), 44100, 300, &ignored, &error);
        EXPECT_EQ(levels, 0);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    }
    micPlugin.stop();
    micPlugin.exit();
    playerPlugin.stop();
    playerPlugin.exit();
}
