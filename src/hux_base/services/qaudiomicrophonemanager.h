#pragma once

#include "interfaces/audiomicrophoneinterface.h"

#include <QtCore/QObject>

#include <memory>

class HuxInterface;
class IfAudioBackChannel;
class IfAudioChannel;
class IfCmdBase;
class IfFrame;
class QCoreCallback;

// The GUI's control of the engine's local microphone: talk-back to the current item's back
// channel under a session of its own, the level meter, volume, device and local monitoring.
class QAudioMicrophoneManager : public QObject, public AudioMicrophoneInterface
{
    Q_OBJECT
    Q_INTERFACES(AudioMicrophoneInterface)

public:
    // connectionManager: the object whose "connectionStateChanged(bool)" stops talk-back when the
    // connection goes down (may be null).
    explicit QAudioMicrophoneManager(HuxInterface* app, QObject* connectionManager = nullptr);
    // Sends nothing: talk-back is stopped by closing() or when the connection goes down.
    ~QAudioMicrophoneManager() override;

    bool isLocalMicrophoneAvailable() override;
    void setVolume(int volume) override;
    int volume() override;
    void setBackChannel(const QString& id) override;
    QString backChannel() override { return m_backChannelId; }
    bool isBackChannelActive() override;
    QStringList devices() override;
    bool setDevice(const QString& name) override;
    QString device() override;
    void setLevelMonitoring(bool on) override;
    bool isLevelMonitoring() override { return m_levelMonitoring; }
    int audioLevel() override { return m_audioLevel; }

    bool setLocalPlayEnabled(bool enabled);
    bool isLocalPlayEnabled();
    // A new reference to the microphone, or false and null.
    bool microphoneObject(IfAudioChannel** out);
    QString sessionId() const { return m_sessionId; }

    // 0 to 100 from signed 16-bit samples; -32768 does not count.
    static int levelOf(const unsigned char* data, int size);

public slots:
    void currentBackChannelChanged();
    void onConnectionStateChanged(bool connected);
    // The GUI closes: talk-back stops, so that the microphone does not go on sending to the camera.
    void closing();

signals:
    void audioLevelChanged(int level);
    void backChannelChanged();

private:
    void onFrame(IfFrame* frame);
    template <class Cmd, class Fill, class Read> bool run(Fill fill, Read read);
    void stopTalking(const QString& reason);

    HuxInterface* m_app;
    IfAudioBackChannel* m_backChannel = nullptr;
    QString m_backChannelId;
    IfAudioChannel* m_microphone = nullptr;
    QString m_sessionId;
    std::unique_ptr<QCoreCallback> m_callback;
    bool m_levelMonitoring = false;
    int m_audioLevel = 0;
};
