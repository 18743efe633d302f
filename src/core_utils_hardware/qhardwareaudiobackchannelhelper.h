#pragma once

#include "general/qaudiomessages.h"
#include "interfaces/ifaudiobackchannel.h"
#include "callbacks/qcorecallback.h"
#include "qhardwarechannelhelper.h"
#include "qhardwarecmdwait.h"
#include "qnotify.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>

#include <vector>

// One predefined sound of a back channel: bytes in the form the back channel takes for codec 0.
struct QAudioBackSound
{
    int frequency = 0;
    QByteArray data;
};

// A plugin's audio back channel ("audioback"): turns the channel object's mixer on, keeps the
// channel's predefined sounds ("predefinedSounds" in the channel settings), plays them to the channel
// and tells the plugin when the channel becomes active or idle (someone talks or a sound plays).
class QHardwareAudioBackChannelHelper : public QHardwareChannelHelper
{
public:
    QHardwareAudioBackChannelHelper(const QString& hardwareId, int hardwareChannel, IfApp* app,
        IfTaskQueue* queue, IfHardwareManager* hardwareManager);
    ~QHardwareAudioBackChannelHelper() override;

    void loadSettings() override;
    void registerHandlers() override;
    void releaseServices() override;

    bool isActive() const { return m_active; }
    // Fired (no argument) when isActive changes.
    IfNotify* stateNotifier() { return &m_stateNotify; }
    QStringList soundNames() const { return m_sounds.keys(); }

    // How long a sound may take to reach the back channel before "AudioBackPlaySound" fails with 6.
    static constexpr qint64 PlayTimeoutMsec = 60000;
    static constexpr const char* PlaySessionId = "PlayingSoundClip";

    void audioBackGetSounds(int, IfAudioBackGetSounds* cmd);
    void audioBackAddSound(int, IfAudioBackAddSound* cmd);
    void audioBackGetSound(int, IfAudioBackGetSound* cmd);
    void audioBackRemoveSound(int, IfAudioBackRemoveSound* cmd);
    void audioBackPlaySound(int, IfAudioBackPlaySound* cmd);

private:
    // Hands the sound to the back channel as the given command's user; cmd completes with the data
    // command's status once that completes, or with 6 after PlayTimeoutMsec. Never blocks the queue.
    void play(const QAudioBackSound& sound, IfCmdBase* cmd);
    void saveSounds();
    void onChannelStateChanged();
    void abandonPlays();

    QIfPtr<IfAudioBackChannelService> m_audioBackService;
    QIfPtr<IfAudioBackChannel> m_audioBackChannel;
    QCoreCallback m_callbacks;
    QNotify m_stateNotify;
    bool m_active = false;
    QMap<QString, QAudioBackSound> m_sounds;
    IfTaskScheduler* const m_scheduler; // where the play time-outs run
    std::vector<QIfPtr<QHardwareCmdWait>> m_plays;
};
