#pragma once

#include "general/qaudiomessages.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifdeviceinfo.h"
#include "qaudiomicrophone.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class IfCmdBase;
class IfApp;
class IfFrame;
class IfTaskScheduler;
class QAudioChannelObserver;
class QCoreCallback;

// The provider of the workstation's microphone: the audio channel ("audio") of the local audio
// device. The microphone is captured exactly while that channel is listened to (or a back channel is
// talked to); each block goes to the channel's listeners, to the chosen back channel when talking, and
// otherwise, when local play is on, to the local player's back channel. Lives on "audioThread": every
// operation below is called there.
class QAudioMicrophoneObject : public QAudioMicrophoneObserver
{
public:
    // The session under which local play reaches the local player.
    static constexpr const char* LocalSession = "localMicrophone";

    QAudioMicrophoneObject(const QString& deviceId, int channelNumber, bool publishToDevice = false);
    ~QAudioMicrophoneObject() override;
    QAudioMicrophoneObject(const QAudioMicrophoneObject&) = delete;
    QAudioMicrophoneObject& operator=(const QAudioMicrophoneObject&) = delete;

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
    void SetAudioChannel(int key, IfAudioSetAudioChannel* command);
    void GetAudioChannel(int key, IfAudioGetAudioChannel* command);
    void SetMicrophoneLocalPlayEnabled(int key, IfAudioMicrophoneSetLocalPlayEnabled* command);
    void GetMicrophoneLocalPlayConfig(int key, IfAudioMicrophoneGetLocalPlayConfig* command);

    void onMicrophoneActivation(int key, IfUnknownObject* sender, int argument);
    // Mode 0 talks (captures and sends), mode 1 follows the channel's sessions; an empty channelId
    // drops the back channel. False for an unknown channel or another mode.
    bool setBackChannel(const QString& channelId, const QString& sessionId, int mode);
    void stopBackChannel();
    void onBackChannelData(IfAudioBackDataMsg* message);
    void onBackChannelState();
    void microphoneFrame(IfFrame* frame) override;
    void publishDeviceName();

    QString channelId() const { return m_channelId; }
    QString sessionId() const { return m_sessionId; }
    int mode() const { return m_mode; }
    bool isLocalPlay() const { return m_localPlay; }
    bool hasLocalPlayer() const { return bool(m_localPlayer); }
    int backChannelBufferFrames() const { return m_backChannelBufferFrames; }
    // Null before start and after stop.
    QAudioMicrophone* microphone() const { return m_microphone.get(); }

private:
    // Whether the file took the settings (nothing to write: true); one it cannot take refuses
    // command, when given, with why.
    bool store(IfCmdBase* command);
    // A back-data message carrying a copy of the frame's sound; null when none can be made.
    QIfPtr<IfAudioBackDataMsg> backData(IfFrame* frame, const QString& sessionId) const;
    void publishToDevice(bool on);
    void log(const QString& text) const;

    IfApp* m_app = nullptr;
    const QString m_deviceId;
    const int m_channelNumber;
    IfTaskScheduler* m_scheduler = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QIfPtr<IfDeviceInfo> m_device;
    std::unique_ptr<QAudioMicrophone> m_microphone;
    std::unique_ptr<QAudioChannelObserver> m_audioChannelProxy;
    QString m_channelId;
    QString m_sessionId;
    int m_mode = -1;
    QIfPtr<IfAudioBackChannel> m_localPlayer;
    QIfPtr<IfAudioBackChannel> m_backChannel;
    bool m_localPlay = true;
    const bool m_publishToDevice;
    int m_backChannelBufferFrames = 2;
};
