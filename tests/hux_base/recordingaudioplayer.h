#pragma once

// The audio player service as a page sees it, recorded: the mode flag and the played channels.

#include "interfaces/audioplayerinterface.h"

#include <QtCore/QStringList>

class RecordingAudioPlayer : public AudioPlayerInterface
{
public:
    void setVolume(int) override { }
    int volume() override { return 0; }
    void play(const QString&) override { }
    void setChannels(const QStringList& list) override
    {
        played = list;
        ++sets;
    }
    QStringList channels() override { return played; }
    void enableChannel(const QString&, bool) override { }
    bool isPlaying(const QString& c) override { return played.contains(c); }
    bool isArchiveMode() override { return false; }
    int archiveNumber() override { return 0; }
    QStringList devices() override { return {}; }
    bool setDevice(const QString&) override { return false; }
    QString device() override { return {}; }
    bool isLocalPlayerAvailable() override { return true; }
    bool sendAudio(int, int, const char*, int) override { return false; }
    bool sendAudio(int, int, const QByteArray&) override { return false; }
    bool sendAudio(int, const char*, int) override { return false; }
    bool sendAudio(int, const QByteArray&) override { return false; }
    bool sendAudio(IfFrame*) override { return false; }
    void setMuted(bool) override { }
    bool isMuted() override { return false; }
    void setAutoPlayback(bool on) override { automatic = on; }
    bool autoPlayback() override { return automatic; }

    bool automatic = true;
    QStringList played;
    int sets = 0;
};
