#include "qaudioplayer.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifaudiosource.h"
#include "interfaces/ifcmdline.h"
#include "qassert.h"
#include "qaudiodevicewatcher.h"
#include "qaudioplayeriodevice.h"

#include <QtMultimedia/QAudioOutput>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const char* const Source = "AudioPlayer";
const char* const Category = "Core";

} // namespace

QAudioPlayer::QAudioPlayer(IfApp* app, IfAudioSource* source, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_source(source)
    , m_watcher(new QAudioDeviceWatcher(this))
    , m_deviceName(QStringLiteral("Default"))
{
    qRegisterMetaType<QAudio::State>("QAudio::State");
    m_outputAllocator = qAudioOptionBool(app, "player.outputAllocator", false);
    m_outputFrequency = qAudioOptionInt(app, "player.outputFrequency", 0);
    m_bufferLength = qAudioOptionInt(app, "player.bufferSizeMs", 100);
    refreshDevices();
    connect(m_watcher, &QAudioDeviceWatcher::outputDeviceListChanged, this, &QAudioPlayer::onOutputDeviceListChanged);
    connect(m_watcher, &QAudioDeviceWatcher::defaultOutputDeviceChanged, this,
        &QAudioPlayer::onDefaultOutputDeviceChanged);
}

QAudioPlayer::~QAudioPlayer()
{
    if (m_audioOutput) {
        closeOutput();
        m_watcher->stop();
        outputClosed();
    }
    purgeCached(true);
}

void QAudioPlayer::start()
{
    if (m_audioOutput)
        return;
    startOutput();
}

void QAudioPlayer::stop()
{
    if (!m_audioOutput)
        return;
    closeOutput();
    m_watcher->stop();
    outputClosed();
}

void QAudioPlayer::startOutput()
{
    openOutput();
    m_audioOutput->start(m_ioDevice);
    m_watcher->start();
    outputStarted();
}

void QAudioPlayer::restart()
{
    if (!m_audioOutput)
        return;
    closeOutput();
    m_watcher->stop();
    outputClosed();
    startOutput();
}

bool QAudioPlayer::setDevice(const QString& name)
{
    if (name == m_deviceName)
        return true;
    refreshDevices();
    m_deviceName = name;
    restart();
    return true;
}

QStringList QAudioPlayer::devices() const
{
    QStringList names = m_devices.keys();
    if (!names.isEmpty())
        names.prepend(QStringLiteral("Default"));
    return names;
}

void QAudioPlayer::setVolume(int volume)
{
    if (volume == m_volume)
        return;
    m_volume = qBound(0, volume, 100);
    if (m_audioOutput)
        m_audioOutput->setVolume(m_volume / 100.0);
}

QAudioFormat QAudioPlayer::fixedFormat(int rate)
{
    QAudioFormat format;
    format.setChannelCount(1);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setSampleRate(rate);
    return format;
}

QAudioFormat QAudioPlayer::chooseFormat(const Device& device, int requestedRate, QStringList* log)
{
    QAudioFormat format = fixedFormat(requestedRate);
    if (device.isFormatSupported(format))
        return format;
    QList<int> rates = device.supportedSampleRates();
    std::sort(rates.begin(), rates.end());
    bool found = false;
    for (int rate : rates) {
        if (rate < requestedRate)
            continue;
        format.setSampleRate(rate);
        if (device.isFormatSupported(format)) {
            found = true;
            break;
        }
    }
    if (!found) {
        const QAudioFormat nearest = device.nearestFormat(format);
        if (nearest.isValid()) {
            Q_ASSERTL(nearest.channelCount() == 1);
            Q_ASSERTL(nearest.sampleSize() == 16);
            Q_ASSERTL(nearest.codec() == QLatin1String("audio/pcm"));
            Q_ASSERTL(nearest.byteOrder() == QAudioFormat::LittleEndian);
            Q_ASSERTL(nearest.sampleType() == QAudioFormat::SignedInt);
        }
        format = nearest;
    }
    if (log) {
        if (format.isValid())
            *log << QStringLiteral("Audio output %1 Hz not supported %2 will be used!")
                        .arg(requestedRate)
                        .arg(format.sampleRate());
        else
            *log << QStringLiteral("No available audio output was found!");
    }
    return format;
}

int QAudioPlayer::stateValue(QAudio::State state, QAudio::Error error, QString* logText)
{
    if (logText)
        logText->clear();
    switch (state) {
    case QAudio::ActiveState:
        return 1;
    case QAudio::IdleState:
        if (logText)
            *logText = QStringLiteral("Idle state.");
        return 3;
    case QAudio::StoppedState:
        if (error == QAudio::NoError)
            return 0;
        if (logText) {
            switch (error) {
            case QAudio::OpenError:
                *logText = QStringLiteral("Error opening the audio device!");
                break;
            case QAudio::IOError:
                *logText = QStringLiteral("Error writing the audio device!");
                break;
            case QAudio::UnderrunError:
                *logText = QStringLiteral("Audio data is not being fed to the audio device at a fast enough rate.");
                break;
            case QAudio::FatalError:
                *logText = QStringLiteral(
                    "A non-recoverable error has occurred, the audio device is not usable at this time.");
                break;
            default:
                *logText = QStringLiteral("Unknown error !");
                break;
            }
        }
        return 3;
    default:
        return 0;
    }
}

void QAudioPlayer::refreshDevices()
{
    m_devices.clear();
    const auto available = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    // A later device of the same name wins.
    for (const QAudioDeviceInfo& device : available)
        m_devices.insert(device.deviceName(), device);
}

QString QAudioPlayer::resolvedName() const
{
    if (m_deviceName.contains(QLatin1String("default"), Qt::CaseInsensitive))
        return QAudioDeviceInfo::defaultOutputDevice().deviceName();
    return m_deviceName;
}

void QAudioPlayer::openOutput()
{
    closeOutput();
    refreshDevices();
    const QString name = resolvedName();
    const auto it = m_devices.constFind(name);
    m_deviceInfo = it != m_devices.constEnd() ? it.value() : QAudioDeviceInfo::defaultOutputDevice();
    const int requested = m_outputFrequency != 0 ? m_outputFrequency : m_deviceInfo.preferredFormat().sampleRate();
    QStringList texts;
    m_format = chooseFormat(QAudioSystemDevice(m_deviceInfo), requested, &texts);
    if (m_format.isValid())
        log(QStringLiteral("Audio output codec: %1, sample size: %2bit, sample rate: %3 Hz device: %4.")
                .arg(m_format.codec())
                .arg(m_format.sampleSize())
                .arg(m_format.sampleRate())
                .arg(m_deviceInfo.deviceName()));
    for (const QString& text : texts)
        log(text);

    // Created even without a usable format: starting it then reports an open error.
    m_audioOutput = new QAudioOutput(m_deviceInfo, m_format, this);
    Q_VERIFY(connect(m_audioOutput, &QAudioOutput::stateChanged, this, &QAudioPlayer::onStateChanged));
    m_audioOutput->setVolume(m_volume / 100.0);
    const qint64 bytes = bufferBytes(m_format.sampleRate(), m_bufferLength);
    if (bytes > 0 && bytes <= std::numeric_limits<int>::max())
        m_audioOutput->setBufferSize(int(bytes));
    m_ioDevice = new QAudioPlayerIODevice(m_audioOutput, m_source);
    m_ioDevice->setSampleRate(m_format.sampleRate());
}

void QAudioPlayer::closeOutput()
{
    if (!m_audioOutput)
        return;
    if (m_outputAllocator) {
        // Let the released output play out what it holds; it is destroyed once its buffer is empty.
        disconnect(m_audioOutput, nullptr, this, nullptr);
        Q_VERIFY(connect(m_audioOutput, &QAudioOutput::stateChanged, this, &QAudioPlayer::onCachedStateChanged));
        m_cachedOutputs.append(m_audioOutput);
        m_ioDevice->close();
        m_audioOutput = nullptr;
        m_ioDevice = nullptr;
        purgeCached(false);
        return;
    }
    // Stopped while still current, so that its Stopped state reaches the source; forgotten before it
    // is destroyed, because the sound server's output runs the event loop while it goes, and queued
    // work may call back into this player then.
    m_audioOutput->stop();
    QAudioOutput* output = m_audioOutput;
    m_audioOutput = nullptr;
    m_ioDevice = nullptr;
    disconnect(output, nullptr, this, nullptr);
    delete output;
}

void QAudioPlayer::purgeCached(bool all)
{
    QList<QAudioOutput*> kept;
    // Taken first: destroying an output runs the event loop, which may come back here.
    const QList<QAudioOutput*> cached = std::exchange(m_cachedOutputs, QList<QAudioOutput*>());
    for (QAudioOutput* output : cached) {
        if (all || output->bytesFree() == output->bufferSize()) {
            if (all) {
                // Stopped first, so that the sound server's client has nothing of it in flight.
                disconnect(output, nullptr, this, nullptr);
                output->stop();
                delete output;
            } else {
                // Usually inside this output's own notification: it goes once that has returned.
                disconnect(output, nullptr, this, nullptr);
                output->deleteLater();
            }
        } else {
            kept.append(output);
        }
    }
    m_cachedOutputs = kept + m_cachedOutputs;
}

void QAudioPlayer::onStateChanged(QAudio::State state)
{
    QString text;
    const int value = stateValue(state, m_audioOutput ? m_audioOutput->error() : QAudio::NoError, &text);
    if (!text.isEmpty())
        log(text);
    if (m_source)
        m_source->setState(value);
}

void QAudioPlayer::onCachedStateChanged(QAudio::State) { purgeCached(false); }

void QAudioPlayer::onDefaultOutputDeviceChanged(const QString& name)
{
    log(QStringLiteral("Default output device changed to: ") + name);
    refreshDevices();
    restart();
}

void QAudioPlayer::onOutputDeviceListChanged(const QStringList& names)
{
    log(QStringLiteral("Output device list changed to: ") + names.join(QLatin1Char(',')));
    refreshDevices();
    restart();
}

void QAudioPlayer::log(const QString& text)
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QLatin1String(Source), QLatin1String(Category));
}
