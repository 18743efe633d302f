#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtMultimedia/QAudio>
#include <QtMultimedia/QAudioDeviceInfo>
#include <QtMultimedia/QAudioFormat>

#include "core_plugin_audio_player/qaudioformatdevice.h"

class IfApp;
class IfFrame;
class QAudioInput;
class QIODevice;

// Receives every captured block. The frame is lent for the call; an observer that keeps it adds a
// reference.
class QAudioMicrophoneObserver
{
public:
    virtual ~QAudioMicrophoneObserver() = default;
    virtual void microphoneFrame(IfFrame* frame) = 0;
};

// The workstation's microphone on Qt Multimedia: captures 16-bit mono PCM between activate and
// deactivate and hands it to the observer in blocks of "microphone.buffSizeMs" as raw audio frames
// of the engine's allocator. Lives on the thread that creates it ("audioThread").
class QAudioMicrophone : public QObject
{
    Q_OBJECT

public:
    // What the format choice asks of an input device.
    using Device = QAudioFormatDevice;

    // observer is not owned and must outlive the microphone.
    QAudioMicrophone(IfApp* app, QAudioMicrophoneObserver* observer, QObject* parent = nullptr);
    ~QAudioMicrophone() override;

    void activate();
    void deactivate();
    bool isActive() const { return m_audioInput != nullptr; }

    // False, changing nothing, for a name the device table does not hold.
    bool setAudioDevice(const QString& name);
    QString audioDevice() const { return m_deviceInfo.deviceName(); }
    void refreshDevices();
    QStringList devices() const { return m_devices.keys(); }
    int volume() const { return m_volume; }
    void setVolume(int volume);

    QAudioFormat format() const { return m_format; }
    int bufferBytes() const { return m_bufferBytes; }
    QAudio::State state() const { return m_state; }

    // The capture format for a requested rate: the first rate not below it by a binary search over the
    // device's rates as the device lists them (the requested rate when there is none), the device's
    // nearest format when that is not supported.
    static QAudioFormat chooseFormat(const Device& device, int requestedRate);
    static int blockBytes(const QAudioFormat& format, int msec);

signals:
    void stateChanged(QAudio::State state);

public slots:
    void microphoneDataReady();
    void onAudioStateChanged(QAudio::State state);

private:
    void handleAudioState(QAudio::State state);
    void setupFormat();
    void deliver();
    void log(const QString& text);

    IfApp* m_app;
    QAudioDeviceInfo m_deviceInfo;
    QAudioFormat m_format;
    QAudioInput* m_audioInput = nullptr;
    QIODevice* m_microphone = nullptr;
    QHash<QString, QAudioDeviceInfo> m_devices;
    QAudioMicrophoneObserver* m_observer;
    int m_bufferLength = 200;
    int m_bufferBytes = 0;
    int m_sampleRate = 44100;
    QAudio::State m_state = QAudio::StoppedState;
    int m_volume = 100;
    bool m_logging = false;
    // Stopped inputs waiting for their queued deletion.
    QList<QAudioInput*> m_retired;
    QByteArray m_buffer;
};
