// The audio output and microphone rows of the general page on recording services: which device is
// preselected, what each control sends, and the microphone captured only while the page exists.
#include "config/qhuxgeneralconfigurationview.h"

#include "interfaces/audiomicrophoneinterface.h"
#include "interfaces/audioplayerinterface.h"
#include "fakehux.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <memory>

namespace {

class RecordingPlayer : public AudioPlayerInterface
{
public:
    void setVolume(int v) override { volumes << v; }
    int volume() override { return currentVolume; }
    void play(const QString&) override { }
    void setChannels(const QStringList&) override { }
    QStringList channels() override { return {}; }
    void enableChannel(const QString&, bool) override { }
    bool isPlaying(const QString&) override { return false; }
    bool isArchiveMode() override { return false; }
    int archiveNumber() override { return 0; }
    QStringList devices() override { return list; }
    bool setDevice(const QString& name) override
    {
        set << name;
        return true;
    }
    QString device() override { return current; }
    bool isLocalPlayerAvailable() override { return true; }
    bool sendAudio(int, int, const char*, int) override { return false; }
    bool sendAudio(int, int, const QByteArray&) override { return false; }
    bool sendAudio(int, const char*, int) override { return false; }
    bool sendAudio(int, const QByteArray&) override { return false; }
    bool sendAudio(IfFrame*) override { return false; }
    void setMuted(bool) override { }
    bool isMuted() override { return false; }
    void setAutoPlayback(bool) override { }
    bool autoPlayback() override { return true; }

    QStringList list;
    QString current;
    int currentVolume = 0;
    QStringList set;
    QList<int> volumes;
};

class RecordingMicrophone : public QObject, public AudioMicrophoneInterface
{
    Q_OBJECT
    Q_INTERFACES(AudioMicrophoneInterface)
public:
    bool isLocalMicrophoneAvailable() override { return true; }
    void setVolume(int v) override { volumes << v; }
    int volume() override { return currentVolume; }
    void setBackChannel(const QString&) override { }
    QString backChannel() override { return {}; }
    bool isBackChannelActive() override { return false; }
    QStringList devices() override { return list; }
    bool setDevice(const QString& name) override
    {
        set << name;
        return true;
    }
    QString device() override { return current; }
    void setLevelMonitoring(bool on) override { monitoring = on; }
    bool isLevelMonitoring() override { return monitoring; }
    int audioLevel() override { return 0; }

    QStringList list;
    QString current;
    int currentVolume = 0;
    QStringList set;
    QList<int> volumes;
    bool monitoring = false;

signals:
    void audioLevelChanged(int level);
};

class AudioHux : public FakeHux
{
public:
    AudioPlayerInterface* audio() override { return &player; }
    AudioMicrophoneInterface* microphone() override { return &mic; }
    RecordingPlayer player;
    RecordingMicrophone mic;
};

class GeneralAudioRows : public ::testing::Test
{
protected:
    GeneralAudioRows()
    {
        QHuxGeneralConfigurationView::setDefaultDevice(
            [this](bool input) { return input ? defaultInput : defaultOutput; });
    }
    ~GeneralAudioRows() override { QHuxGeneralConfigurationView::setDefaultDevice({}); }
    std::unique_ptr<QHuxGeneralConfigurationView> makePage()
    {
        return std::make_unique<QHuxGeneralConfigurationView>(
            &hux, "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
    }
    template <class T> T* child(QWidget* page, const char* name) { return page->findChild<T*>(name); }

    AudioHux hux;
    QString defaultOutput;
    QString defaultInput;
};

// The current device is selected by name; an empty one falls back to the system's default device
// (output for the player, input for the microphone); a name nobody lists selects nothing.
TEST_F(GeneralAudioRows, PreselectsTheCurrentOrTheDefaultDeviceByName)
{
    const struct
    {
        const char* what;
        QString current;
        QString defaultName;
        QString selected;
    } cases[] = {
        { "current device", "b", "a", "b" },
        { "empty current: the default", "", "c", "c" },
        { "default not listed", "", "z", "" },
        { "current not listed", "gone", "a", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hux.player.list = QStringList { "a", "b", "c" };
        hux.player.current = c.current;
        hux.mic.list = QStringList { "a", "b", "c" };
        hux.mic.current = c.current;
        // The output default must not leak into the microphone row, nor the other way round.
        defaultOutput = c.defaultName;
        defaultInput = "other";
        auto page = makePage();
        EXPECT_EQ(child<QComboBox>(page.get(), "audioComboBox")->currentText(), c.selected);
        EXPECT_EQ(child<QComboBox>(page.get(), "microphoneComboBox")->currentText(),
            c.current.isEmpty() ? QString() : c.selected);
        defaultOutput = "other";
        defaultInput = c.defaultName;
        page = makePage();
        EXPECT_EQ(child<QComboBox>(page.get(), "microphoneComboBox")->currentText(), c.selected);
        EXPECT_TRUE(hux.player.set.isEmpty()) << "opening sets no device";
        EXPECT_TRUE(hux.mic.set.isEmpty());
    }
}

// Choosing an entry sets that device, the sliders start at the services' volumes and send each
// move; the level signal drives the bar.
TEST_F(GeneralAudioRows, ControlsReachTheirService)
{
    hux.player.list = QStringList { "speakers", "headset" };
    hux.player.current = "speakers";
    hux.player.currentVolume = 70;
    hux.mic.list = QStringList { "mic1", "mic2" };
    hux.mic.current = "mic1";
    hux.mic.currentVolume = 20;
    auto page = makePage();
    auto* audioSlider = child<QSlider>(page.get(), "audioVolumeSlider");
    auto* micSlider = child<QSlider>(page.get(), "microphoneVolumeSlider");
    ASSERT_NE(audioSlider, nullptr);
    EXPECT_EQ(audioSlider->value(), 70);
    EXPECT_EQ(micSlider->value(), 20);
    EXPECT_EQ(audioSlider->maximum(), 100);
    EXPECT_TRUE(child<QPushButton>(page.get(), "testButton")->isEnabled());

    hux.player.volumes.clear();
    hux.mic.volumes.clear();
    emit child<QComboBox>(page.get(), "audioComboBox")->activated(1);
    EXPECT_EQ(hux.player.set, QStringList { "headset" });
    emit child<QComboBox>(page.get(), "microphoneComboBox")->activated(1);
    EXPECT_EQ(hux.mic.set, QStringList { "mic2" });
    EXPECT_TRUE(hux.player.set.size() == 1) << "the microphone row does not touch the player";

    audioSlider->setValue(33);
    micSlider->setValue(44);
    EXPECT_EQ(hux.player.volumes, QList<int> { 33 });
    EXPECT_EQ(hux.mic.volumes, QList<int> { 44 });

    emit hux.mic.audioLevelChanged(57);
    EXPECT_EQ(child<QProgressBar>(page.get(), "microphoneLevelBar")->value(), 57);
}

// No output device: TEST and the volume are disabled and send nothing; no microphone: its slider
// is disabled and the level signal is not followed.
TEST_F(GeneralAudioRows, NoDevicesDisableTheirRows)
{
    auto page = makePage();
    EXPECT_FALSE(child<QPushButton>(page.get(), "testButton")->isEnabled());
    auto* audioSlider = child<QSlider>(page.get(), "audioVolumeSlider");
    EXPECT_FALSE(audioSlider->isEnabled());
    EXPECT_EQ(audioSlider->value(), 50);
    audioSlider->setValue(10);
    EXPECT_TRUE(hux.player.volumes.isEmpty());
    auto* micSlider = child<QSlider>(page.get(), "microphoneVolumeSlider");
    EXPECT_FALSE(micSlider->isEnabled());
    micSlider->setValue(10);
    EXPECT_TRUE(hux.mic.volumes.isEmpty());
    emit hux.mic.audioLevelChanged(80);
    EXPECT_EQ(child<QProgressBar>(page.get(), "microphoneLevelBar")->value(), 0);
}

// The microphone is captured for the level bar from the page's opening to its end.
TEST_F(GeneralAudioRows, MicrophoneIsActiveOnlyWhileThePageExists)
{
    hux.mic.list = QStringList { "mic1" };
    EXPECT_FALSE(hux.mic.monitoring);
    auto page = makePage();
    EXPECT_TRUE(hux.mic.monitoring);
    page.reset();
    EXPECT_FALSE(hux.mic.monitoring);
}

} // namespace

#include "qhuxgeneralconfigurationview_audio_test.moc"
