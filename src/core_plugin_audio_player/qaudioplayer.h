#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtMultimedia/QAudio>
#include <QtMultimedia/QAudioDeviceInfo>
#include <QtMultimedia/QAudioFormat>

#include "qaudioformatdevice.h"

class IfApp;
class IfAudioSource;
class QAudioDeviceWatcher;
class QAudioOutput;
class QAudioPlayerIODevice;

// The workstation's sound output: pulls ready 16-bit mono PCM from an audio source (the local back
// channel's mix) through a QAudioPlayerIODevice into a QAudioOutput on the device chosen by name, and
// restarts on device changes. Lives on the thread that creates it ("audioThread").
class QAudioPlayer : public QObject
{
    Q_OBJECT

public:
    // What the format choice asks of an output device.
    using Device = QAudioFormatDevice;

    // source is not owned and must outlive the player.
    QAudioPlayer(IfApp* app, IfAudioSource* source, QObject* parent = nullptr);
    ~QAudioPlayer() override;

    void start();
    void stop();
    bool isRunning() const { return m_audioOutput != nullptr; }

    // Always true; a name the system does not list falls back to the default device when opening.
    bool setDevice(const QString& name);
    QString deviceName() const { return m_deviceName; }
    // "Default" followed by the device names (in no set order); empty without devices.
    QStringList devices() const;
    int volume() const { return m_volume; }
    void setVolume(int volume);

    QAudioFormat format() const { return m_format; }
    QAudioOutput* output() const { return m_audioOutput; }
    int cachedOutputCount() const { return m_cachedOutputs.size(); }
    int bufferLengthMsec() const { return m_bufferLength; }

    // The fixed output format at a rate: mono, "audio/pcm", little-endian signed 16-bit.
    static QAudioFormat fixedFormat(int rate);
    // The format for a requested rate: the fixed one if supported, else the lowest supported rate at or
    // above it, else the device's nearest format. Warnings and log texts are appended to log.
    static QAudioFormat chooseFormat(const Device& device, int requestedRate, QStringList* log);
    // Output buffer bytes for a rate and a length in ms (16-bit mono).
    static qint64 bufferBytes(int rate, int msec) { return qint64(rate) * msec * 2 / 1000; }
    // The state value the source is told for an output state and error, and the text to log (or empty).
    static int stateValue(QAudio::State state, QAudio::Error error, QString* logText);

protected:
    // After the output has been started, and after it has been closed and the watcher stopped.
    virtual void outputStarted() {}
    virtual void outputClosed() {}

public slots:
    void onStateChanged(QAudio::State state);
    void onCachedStateChanged(QAudio::State state);
    void onDefaultOutputDeviceChanged(const QString& name);
    void onOutputDeviceListChanged(const QStringList& names);

private:
    void refreshDevices();
    QString resolvedName() const;
    void openOutput();
    void closeOutput();
    void startOutput();
    void restart();
    void purgeCached(bool all);
    void log(const QString& text);

    IfApp* m_app;
    QAudioOutput* m_audioOutput = nullptr;
    QAudioFormat m_format;
    QAudioDeviceInfo m_deviceInfo;
    IfAudioSource* m_source;
    QAudioPlayerIODevice* m_ioDevice = nullptr;
    QAudioDeviceWatcher* m_watcher;
    QHash<QString, QAudioDeviceInfo> m_devices;
    QString m_deviceName;
    int m_outputFrequency = 0;
    int m_volume = 100;
    int m_bufferLength = 100;
    bool m_outputAllocator = false;
    QList<QAudioOutput*> m_cachedOutputs;
};
