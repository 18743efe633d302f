#pragma once

#include "general/qaudiomessages.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifdeviceinfo.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class IfApp;
class IfCmdBase;
class IfAudioBackChannel;
class IfAudioBackChannelService;
class IfFrame;
class IfFrameAllocator;
class IfTaskScheduler;
class QAudioBackChannelObserver;
class QAudioPlayer;
class QCoreCallback;

// The provider of the workstation's loudspeaker: the back audio channel ("audioback") of the local
// audio device. Everything the workstation plays — the raw audio of the chosen camera channels, the
// test beep, whatever others post to the channel — is mixed by that channel and pulled by the
// QAudioPlayer, which runs while there is something to play. Lives on "audioThread": every operation
// below is called there.
class QAudioPlayerObject
{
public:
    QAudioPlayerObject(const QString& deviceId, int channelNumber, bool publishToDevice = false);
    virtual ~QAudioPlayerObject();
    QAudioPlayerObject(const QAudioPlayerObject&) = delete;
    QAudioPlayerObject& operator=(const QAudioPlayerObject&) = delete;

    bool init(IfApp* app, IfTaskScheduler* scheduler);
    bool start();
    bool load();
    bool save() { return store(nullptr); }
    bool stop();
    bool exit();

    void GetDevices(int key, IfAudioGetDevices* command);
    void SetDevice(int key, IfAudioSetDevice* command);
    void GetDevice(int key, IfAudioGetDevice* command);
    void GetVolume(int key, IfAudioGetVolume* command);
    void SetVolume(int key, IfAudioSetVolume* command);
    void GetMuted(int key, IfAudioGetMuted* command);
    void SetMuted(int key, IfAudioSetMuted* command);
    void SetPlayedAudioChannels(int key, IfAudioSetPlayedChannels* command);
    void GetPlayedAudioChannels(int key, IfAudioGetPlayedChannels* command);
    void EnablePlayedAudioChannels(int key, IfAudioEnablePlayedChannels* command);
    void PlayBeep(int key, IfAudioBackPlayBeep* command);

    bool startAudioChannel(const QString& name);
    bool stopAudioChannel(const QString& name);
    void stopAllAudioChannels();
    void applyPlayedChannels(const QStringList& channels);
    void updatePlayback();
    void onChannelFrame(IfFrame* frame, QString name);
    void publishDeviceName();

    // One second of a full-scale 400 Hz sine at 44100 Hz, 16-bit mono; false when no frame is had.
    static bool makeBeep(IfFrameAllocator* allocator, IfFrame** out);

    QString deviceId() const { return m_deviceId; }
    int channelNumber() const { return m_channelNumber; }
    bool isMuted() const { return m_muted; }
    QStringList playedChannels() const { return m_playedChannels; }
    QStringList playingChannels() const { return m_playingChannels.keys(); }
    // Null before start and after stop.
    QAudioPlayer* player() const { return m_player.get(); }

private:
    // Writes the choice and whether the file took it (nothing to write: true); one it cannot take
    // refuses command, when given, with why.
    bool store(IfCmdBase* command);
    void applyMuted(bool muted);
    // The played list changed by a command: store it, follow it, publish, persist; false when the
    // file cannot take it (it is set back and command refused).
    bool changePlayedChannels(const QStringList& sorted, IfCmdBase* command);
    void publishToDevice(bool on);
    IfAudioBackChannel* backChannel() const;
    IfAudioBackChannelService* backChannelService() const;

    IfApp* m_app = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
    QIfPtr<IfDeviceInfo> m_device;
    const QString m_deviceId;
    const int m_channelNumber;
    std::unique_ptr<QAudioPlayer> m_player;
    std::unique_ptr<QAudioBackChannelObserver> m_observer;
    std::unique_ptr<QCoreCallback> m_frameCallbacks;
    std::unique_ptr<QCoreCallback> m_stateCallbacks;
    bool m_muted = false;
    const bool m_publishToDevice;
    QStringList m_playedChannels;
    QMap<QString, QIfPtr<IfAudioChannel>> m_playingChannels;
};
