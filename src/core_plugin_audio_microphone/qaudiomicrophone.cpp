#include "qaudiomicrophone.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"

#include <QtCore/QDateTime>
#include <QtMultimedia/QAudioInput>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const char* const Source = "AudioMicrophone";
const char* const Category = "Core";

} // namespace

QAudioMicrophone::QAudioMicrophone(IfApp* app, QAudioMicrophoneObserver* observer, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_observer(observer)
{
    qRegisterMetaType<QAudio::State>("QAudio::State");
    refreshDevices();
    m_deviceInfo = QAudioDeviceInfo::defaultInputDevice();
    m_bufferLength = qAudioOptionInt(app, "microphone.buffSizeMs", 200);
    m_sampleRate = qAudioOptionInt(app, "microphone.sampleRate", 44100);
    setupFormat();
    m_logging = true;
}

QAudioMicrophone::~QAudioMicrophone()
{
    // Inputs still waiting for their queued deletion go now; the list is emptied first, since
    // destroying an input runs the thread's events.
    const QList<QAudioInput*> retired = std::exchange(m_retired, {});
    qDeleteAll(retired);
    if (m_audioInput) {
        QAudioInput* input = m_audioInput;
        m_audioInput = nullptr;
        m_microphone = nullptr;
        disconnect(input, nullptr, this, nullptr);
        input->stop();
        delete input;
    }
}

void QAudioMicrophone::refreshDevices()
{
    m_devices.clear();
    const auto available = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo& device : available)
        m_devices.insert(device.deviceName(), device);
}

QAudioFormat QAudioMicrophone::chooseFormat(const Device& device, int requestedRate)
{
    QAudioFormat format;
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    // The rates are searched as the device lists them, unsorted.
    const QList<int> rates = device.supportedSampleRates();
    const auto it = std::lower_bound(rates.begin(), rates.end(), requestedRate);
    format.setSampleRate(it != rates.end() ? *it : requestedRate);
    if (device.isFormatSupported(format))
        return format;
    const QAudioFormat nearest = device.nearestFormat(format);
    Q_ASSERTL(nearest.sampleSize() == 16);
    Q_ASSERTL(nearest.byteOrder() == QAudioFormat::LittleEndian);
    Q_ASSERTL(nearest.sampleType() == QAudioFormat::SignedInt);
    Q_ASSERTL(nearest.channelCount() == 1);
    return nearest;
}

int QAudioMicrophone::blockBytes(const QAudioFormat& format, int msec)
{
    const double bytes = double(format.sampleSize() / 8) * format.sampleRate() * msec / 1000.0;
    return bytes > 0 && bytes < double(std::numeric_limits<int>::max()) ? int(bytes) : 0;
}

void QAudioMicrophone::setupFormat()
{
    if (m_deviceInfo.isNull()) {
        log(QStringLiteral("No microphone device found !"));
        return;
    }
    m_format = chooseFormat(QAudioSystemDevice(m_deviceInfo), m_sampleRate);
    m_bufferBytes = blockBytes(m_format, m_bufferLength);
    log(QStringLiteral("Microphone codec: %1, sample size: %2bit, sample rate: %3 Hz device: %4.")
            .arg(m_format.codec())
            .arg(m_format.sampleSize())
            .arg(m_format.sampleRate())
            .arg(m_deviceInfo.deviceName()));
}

void QAudioMicrophone::activate()
{
    deactivate();
    Q_ASSERTL(!m_audioInput);
    m_audioInput = new QAudioInput(m_deviceInfo, m_format, this);
    if (m_bufferBytes > 0)
        m_audioInput->setBufferSize(m_bufferBytes);
    m_audioInput->setVolume(m_volume / 100.0);
    connect(m_audioInput, &QAudioInput::stateChanged, this, &QAudioMicrophone::onAudioStateChanged);
    m_microphone = m_audioInput->start();
    if (m_microphone)
        connect(m_microphone, &QIODevice::readyRead, this, &QAudioMicrophone::microphoneDataReady);
    if (m_volume == 0)
        log(QStringLiteral("Volume is set to 0 !"));
    log(QStringLiteral("Microphone activated"));
}

void QAudioMicrophone::deactivate()
{
    if (!m_audioInput)
        return;
    log(QStringLiteral("Microphone deactivated"));
    m_buffer.clear();
    // Stopping reports the Stopped state at once, which deactivates again: forget the input first, and
    // let it go only after its own calls have returned.
    QAudioInput* input = m_audioInput;
    m_audioInput = nullptr;
    // A block the old device still announces must not reach the next capture.
    if (m_microphone)
        disconnect(m_microphone, nullptr, this, nullptr);
    m_microphone = nullptr;
    input->stop();
    disconnect(input, nullptr, this, nullptr);
    m_state = QAudio::StoppedState;
    // Qt's sound input runs the thread's pending events while it is destroyed, so a queued task (the
    // plugin's stop, which destroys this microphone) could run inside this call, and the input would be
    // destroyed twice. It goes from the event loop instead, or with this microphone, whichever is first.
    input->setParent(nullptr);
    m_retired.append(input);
    QMetaObject::invokeMethod(
        this,
        [this, input] {
            if (m_retired.removeOne(input))
                delete input;
        },
        Qt::QueuedConnection);
}

bool QAudioMicrophone::setAudioDevice(const QString& name)
{
    const auto it = m_devices.constFind(name);
    if (it == m_devices.constEnd())
        return false;
    deactivate();
    m_deviceInfo = it.value();
    setupFormat();
    return true;
}

void QAudioMicrophone::setVolume(int volume)
{
    if (volume == m_volume)
        return;
    m_volume = qBound(0, volume, 100);
    if (m_audioInput)
        m_audioInput->setVolume(m_volume / 100.0);
}

void QAudioMicrophone::microphoneDataReady()
{
    if (!Q_ASSERTL(m_microphone))
        return;
    m_buffer += m_microphone->readAll();
    if (m_buffer.size() >= m_bufferBytes && !m_buffer.isEmpty()) {
        deliver();
        m_buffer.clear();
    }
}

void QAudioMicrophone::deliver()
{
    if (!m_observer)
        return;
    IfFrameAllocator* allocator = m_app ? m_app->frameAllocator() : nullptr;
    const int n = m_buffer.size();
    IfFrame* frame = nullptr;
    if (!allocator || !allocator->allocateAudio(&frame, n / 2, m_format.sampleRate()) || !frame)
        return;
    if (n > 1 && frame->data()) {
        std::memcpy(frame->data(), m_buffer.constData(), size_t(n & ~1));
        if (IfFrameMeta* meta = frame->meta())
            meta->setTime(QDateTime::currentMSecsSinceEpoch());
        m_observer->microphoneFrame(frame);
    }
    frame->release();
}

void QAudioMicrophone::onAudioStateChanged(QAudio::State state)
{
    handleAudioState(state);
    emit stateChanged(m_state);
}

void QAudioMicrophone::handleAudioState(QAudio::State state)
{
    switch (state) {
    case QAudio::ActiveState:
    case QAudio::SuspendedState:
    case QAudio::IdleState:
        m_state = state;
        break;
    case QAudio::StoppedState: {
        m_state = QAudio::StoppedState;
        auto* input = qobject_cast<QAudioInput*>(sender());
        const QAudio::Error error = input ? input->error() : (Q_ASSERTL(m_audioInput), QAudio::NoError);
        switch (error) {
        case QAudio::OpenError:
            log(QStringLiteral("Error opening the audio device!"));
            break;
        case QAudio::IOError:
            log(QStringLiteral("Error reading the audio device!"));
            break;
        case QAudio::UnderrunError:
            log(QStringLiteral("Audio data is not being fed to the audio device at a fast enough rate."));
            break;
        case QAudio::FatalError:
            log(QStringLiteral("A non-recoverable error has occurred, the audio device is not usable at this time."));
            break;
        default:
            break;
        }
        deactivate();
        break;
    }
    default:
        break;
    }
}

void QAudioMicrophone::log(const QString& text)
{
    if (!m_logging)
        return;
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QLatin1String(Source), QLatin1String(Category));
}
