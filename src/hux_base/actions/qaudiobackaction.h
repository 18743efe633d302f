#pragma once

#include "qcontextdata.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAction>

#include <functional>
#include <memory>

class HuxInterface;
class IfAudioBackChannel;
class IfAudioBackGetSounds;
class QCoreCallback;
class QMenu;

// One audio back channel (a camera's or a device's loudspeaker): triggering starts or stops talking
// on it with the workstation's microphone, its menu plays the clips stored on the channel, and its
// icon shows the session state, other users and, while talking, voice activity.
// Named "audioback" (or with an empty name) it follows the current back channel.
class QAudioBackAction : public QAction
{
    Q_OBJECT

public:
    static constexpr int TalkInterval = 100;
    // A level above this counts as voice.
    static constexpr int VoiceLevel = 10;
    // After this much silence the talk blink runs four times slower.
    static constexpr qint64 SilenceMsec = 1000;
    static constexpr const char* ClipSessionId = "PlayingSoundClip";

    QAudioBackAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAudioBackAction() override;

    QString boundName() const { return m_name; }
    bool isTalking() const { return m_timer.isActive(); }
    bool isAutoHide() const { return m_autoHide; }
    // Monotonic milliseconds for the voice time; tests give their own clock.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

public slots:
    void onTriggered();
    void currentChannelChanged();
    // One talk-blink step; the timer calls it, tests call it in its place.
    void onTimer();
    void playSound();

private:
    void bind(const QString& name);
    void unbind();
    // Cancels the clip list still asked for, if any.
    void dropSoundRequest();
    void requestSounds();
    void onConnectionChanged();
    void onSessionChanged();
    void onSounds();
    void refreshIcon();
    void refreshText();
    int badge() const;
    bool isChannelConnected() const;
    QString currentBackChannel() const;
    void setCurrentBackChannel(const QString& name);
    bool isMicrophoneSessionOpen() const;

    HuxInterface* m_app;
    QString m_name;
    IfAudioBackChannel* m_channel = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    IfAudioBackGetSounds* m_soundRequest = nullptr;
    QTimer m_timer;
    QMenu* m_menu = nullptr;
    int m_ticks = 0;
    bool m_phase = false;
    bool m_autoHide = false;
    bool m_followCurrent = false;
    // The clips were last asked while the channel was served.
    bool m_soundsAskedServed = false;
    qint64 m_lastVoice = 0;
    std::function<qint64()> m_clock;
};
