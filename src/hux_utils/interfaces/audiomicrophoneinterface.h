#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

// The workstation microphone: talk-back to a camera's back channel, volume, device and level.
class AudioMicrophoneInterface
{
public:
    virtual ~AudioMicrophoneInterface() = default;
    virtual bool isLocalMicrophoneAvailable() = 0;
    virtual void setVolume(int volume) = 0;
    virtual int volume() = 0;
    // An empty id stops talking.
    virtual void setBackChannel(const QString& id) = 0;
    virtual QString backChannel() = 0;
    virtual bool isBackChannelActive() = 0;
    virtual QStringList devices() = 0;
    virtual bool setDevice(const QString& name) = 0;
    virtual QString device() = 0;
    virtual void setLevelMonitoring(bool on) = 0;
    virtual bool isLevelMonitoring() = 0;
    virtual int audioLevel() = 0;
};

#define AudioMicrophoneInterface_iid "com.vesko.Hux.AudioMicrophoneInterface/1.0"
Q_DECLARE_INTERFACE(AudioMicrophoneInterface, AudioMicrophoneInterface_iid)
