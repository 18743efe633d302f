// The audio pop-up action over an audio player that keeps mute and volume as the real one does:
// the switch and the slider reach the player, and the face follows the player's state.
#include "interfaces/audioplayerinterface.h"
#include "fakehux.h"
#include "actions/qaudioactions.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

namespace {

// Mute and volume as the player keeps them; a player without its local output takes no switch.
class Player : public QObject, public AudioPlayerInterface
{
    Q_OBJECT
public:
    void setVolume(int v) override
    {
        if (available)
            m_volume = v, log << QStringLiteral("volume %1").arg(v);
    }
    int volume() override { return m_volume; }
    void play(const QString&) override { }
    void setChannels(const QStringList&) override { }
    QStringList channels() override { return {}; }
    void enableChannel(const QString&, bool) override { }
    bool isPlaying(const QString&) override { return false; }
    bool isArchiveMode() override { return false; }
    int archiveNumber() override { return 0; }
    QStringList devices() override { return {}; }
    bool setDevice(const QString&) override { return false; }
    QString device() override { return {}; }
    bool isLocalPlayerAvailable() override { return available; }
    bool sendAudio(int, int, const char*, int) override { return false; }
    bool sendAudio(int, int, const QByteArray&) override { return false; }
    bool sendAudio(int, const char*, int) override { return false; }
    bool sendAudio(int, const QByteArray&) override { return false; }
    bool sendAudio(IfFrame*) override { return false; }
    void setMuted(bool on) override
    {
        if (!available || on == m_muted)
            return;
        m_muted = on;
        log << QStringLiteral("mute %1").arg(on);
        emit audioChannelsChanged();
    }
    bool isMuted() override { return m_muted; }
    void setAutoPlayback(bool) override { }
    bool autoPlayback() override { return true; }

    // Muted elsewhere (another window, a restart of the player).
    void setMutedElsewhere(bool on)
    {
        m_muted = on;
        emit audioChannelsChanged();
    }

    bool available = true;
    QStringList log;

signals:
    void audioChannelsChanged();

private:
    bool m_muted = false;
    int m_volume = 40;
};

class AudioHux : public FakeHux
{
public:
    AudioPlayerInterface* audio() override { return player; }
    AudioPlayerInterface* player = nullptr;
};

} // namespace

TEST(AudioMainToolbarAction, MuteAndVolumeReachThePlayerAndTheFaceFollowsIt)
{
    Player player;
    AudioHux hux;
    hux.player = &player;
    QAudioMainToolbarAction action(&hux, QStringLiteral("AudioMain"), {}, nullptr);
    EXPECT_EQ(action.text(), "Audio");
    ASSERT_TRUE(action.muteButton() && action.volumeSlider() && action.configButton());
    EXPECT_EQ(action.volumeSlider()->minimum(), 0);
    EXPECT_EQ(action.volumeSlider()->maximum(), 100);
    EXPECT_EQ(action.configButton()->toolTip(), "Playback configuration");

    // Opening shows the player's volume without sending it back.
    action.trigger();
    EXPECT_EQ(action.volumeSlider()->value(), 40);
    EXPECT_TRUE(player.log.isEmpty());
    action.volumeSlider()->setValue(75);
    EXPECT_EQ(player.log, QStringList({ "volume 75" }));
    EXPECT_EQ(player.volume(), 75);
    action.menu()->hide();

    struct Step {
        const char* name;
        std::function<void()> act;
        bool muted;
        const char* tip;
        QStringList log;
    };
    const Step steps[] = {
        { "the button mutes", [&] { action.muteButton()->click(); }, true, "Unmute sound", { "mute 1" } },
        { "and unmutes", [&] { action.muteButton()->click(); }, false, "Mute sound", { "mute 0" } },
        { "muted elsewhere", [&] { player.setMutedElsewhere(true); }, true, "Unmute sound", {} },
        { "unmuted elsewhere", [&] { player.setMutedElsewhere(false); }, false, "Mute sound", {} },
        // Without its local output the player takes no switch; the button must not claim it did.
        { "player unavailable", [&] { player.available = false; action.muteButton()->click(); }, false, "Mute sound", {} },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        player.log.clear();
        s.act();
        EXPECT_EQ(player.log, s.log);
        EXPECT_EQ(player.isMuted(), s.muted);
        EXPECT_EQ(action.muteButton()->isChecked(), s.muted);
        EXPECT_EQ(action.muteButton()->toolTip(), s.tip);
    }
}

TEST(AudioMainToolbarAction, WithoutAnAudioPlayerItShowsUnmutedAndSendsNothing)
{
    AudioHux hux;
    QAudioMainToolbarAction action(&hux, QStringLiteral("AudioMain"), {}, nullptr);
    action.trigger();
    action.menu()->hide();
    action.volumeSlider()->setValue(10);
    action.muteButton()->click();
    EXPECT_FALSE(action.muteButton()->isChecked());
    EXPECT_EQ(action.muteButton()->toolTip(), "Mute sound");
}

#include "qaudioactions_test.moc"
