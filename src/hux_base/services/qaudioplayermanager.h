#pragma once

#include "interfaces/audioplayerinterface.h"

#include <QtCore/QObject>

#include <memory>

class HuxInterface;
class IfAudioBackChannel;
class IfAudioPlayedChannelsNotify;
class LocalSettingsInterface;
class QCoreCallback;

// The GUI's remote control of the engine's local audio player. With automatic playback the
// played audio follows the selected tile, from live or from the archive the tile plays.
class QAudioPlayerManager : public QObject, public AudioPlayerInterface
{
    Q_OBJECT
    Q_INTERFACES(AudioPlayerInterface)

public:
    // connectionManager: the object whose "connectionStateChanged(bool)" resets the state (may be null).
    explicit QAudioPlayerManager(HuxInterface* app, QObject* connectionManager = nullptr);
    ~QAudioPlayerManager() override;

    void setVolume(int volume) override;
    int volume() override;
    void play(const QString& channel) override;
    void setChannels(const QStringList& channels) override;
    QStringList channels() override { return m_channels; }
    void enableChannel(const QString& channel, bool enable) override;
    bool isPlaying(const QString& channel) override { return m_channels.contains(channel); }
    bool isArchiveMode() override { return m_archiveMode; }
    int archiveNumber() override { return m_archiveNumber; }
    QStringList devices() override;
    bool setDevice(const QString& name) override;
    QString device() override;
    bool isLocalPlayerAvailable() override;
    bool sendAudio(int codec, int frequency, const char* data, int size) override;
    bool sendAudio(int codec, int frequency, const QByteArray& data) override;
    bool sendAudio(int frequency, const char* data, int size) override;
    bool sendAudio(int frequency, const QByteArray& data) override;
    bool sendAudio(IfFrame* frame) override;
    void setMuted(bool muted) override;
    bool isMuted() override { return m_muted; }
    void setAutoPlayback(bool on) override;
    bool autoPlayback() override { return m_autoPlayback; }

    void playBeep();
    // The audio channels a video channel plays: its "AudioPlaybackSettings".
    QStringList audioChannelsOf(const QString& videoChannel);

signals:
    void audioChannelsChanged();
    void archiveModeChanged();

public slots:
    void onCurrentVideoChannelChanged();
    void onConnectionStateChanged(bool connected);

private:
    // Runs the command on the player behind the wait dialog; read sees the response on success.
    template <class Cmd, class Fill, class Read> bool run(Fill fill, Read read, bool needConnected);
    void refresh();
    void apply(const QStringList& engineNames, bool muted);
    void onNotify(IfAudioPlayedChannelsNotify* notify);
    QStringList toEngine(const QStringList& names) const;
    QStringList fromEngine(const QStringList& names) const;
    // Stores the tile's archive flag and index; true when they changed.
    bool followArchive(const QString& videoChannel);

    HuxInterface* m_app;
    QStringList m_channels;
    std::unique_ptr<QCoreCallback> m_callback;
    IfAudioBackChannel* m_audioPlayer = nullptr;
    bool m_archiveMode = false;
    int m_archiveNumber = 0;
    bool m_muted = false;
    bool m_autoPlayback = true;
    std::unique_ptr<LocalSettingsInterface> m_settings;
};
