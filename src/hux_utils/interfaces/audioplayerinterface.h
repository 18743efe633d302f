#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class IfFrame;

// The engine's local audio player as the GUI drives it: the played channels (live names), mute,
// volume, output device, and audio buffers to play.
class AudioPlayerInterface
{
public:
    virtual ~AudioPlayerInterface() = default;
    virtual void setVolume(int volume) = 0;
    virtual int volume() = 0;
    // Exactly this channel; an empty name stops playback.
    virtual void play(const QString& channel) = 0;
    virtual void setChannels(const QStringList& channels) = 0;
    virtual QStringList channels() = 0;
    virtual void enableChannel(const QString& channel, bool enable) = 0;
    virtual bool isPlaying(const QString& channel) = 0;
    virtual bool isArchiveMode() = 0;
    virtual int archiveNumber() = 0;
    virtual QStringList devices() = 0;
    virtual bool setDevice(const QString& name) = 0;
    virtual QString device() = 0;
    virtual bool isLocalPlayerAvailable() = 0;
    virtual bool sendAudio(int codec, int frequency, const char* data, int size) = 0;
    virtual bool sendAudio(int codec, int frequency, const QByteArray& data) = 0;
    // Raw 16-bit PCM.
    virtual bool sendAudio(int frequency, const char* data, int size) = 0;
    virtual bool sendAudio(int frequency, const QByteArray& data) = 0;
    virtual bool sendAudio(IfFrame* frame) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() = 0;
    virtual void setAutoPlayback(bool on) = 0;
    virtual bool autoPlayback() = 0;
};

#define AudioPlayerInterface_iid "com.vesko.Hux.AudioPlayerInterface/1.0"
Q_DECLARE_INTERFACE(AudioPlayerInterface, AudioPlayerInterface_iid)
