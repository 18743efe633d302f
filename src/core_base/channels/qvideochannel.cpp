#include "channels/qvideochannel.h"

#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "interfaces/ifmediaobjectasync.h"
#include "interfaces/ifobjectmanager.h"
#include "devices/qconfigiteminfo.h"
#include "channels/qvideochanneladapter.h"

#include <QtCore/QCoreApplication>

// A verification whose logged condition is given as text, for checks that the log names by the
// expression the operators know.
#define Q_CHECK_TEXT(cond, text)                                                                             \
    ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__,   \
        __LINE__)

QVideoChannel::QVideoChannel(IfApp* app, const QString& name)
    : Base(app, name)
    , m_info(name)
{
    for (int i = 0; i < VIDEO_CHANNEL_STREAM_MAX; ++i)
        m_streams[size_t(i)].bind(&m_sizeNotify, &m_activityNotify, i);
    publishText();
}

QVideoChannel::~QVideoChannel()
{
    for (IfMediaObjectAsync*& decoder : m_decoder) {
        if (decoder)
            decoder->release();
        decoder = nullptr;
    }
    if (m_deviceSettings)
        m_deviceSettings->release();
}

bool QVideoChannel::queryInterface(const QGuid& iid, void** out)
{
    if (out && iid == IfChannelState::IID) {
        *out = static_cast<IfChannelState*>(&m_stateFace);
        addRef();
        return true;
    }
    return Base::queryInterface(iid, out);
}

bool QVideoChannel::checkStream(int stream)
{
    return Q_ASSERTL(stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX);
}

QVideoStream* QVideoChannel::videoStream(int number)
{
    return number >= 0 && number < VIDEO_CHANNEL_STREAM_MAX ? &m_streams[size_t(number)] : nullptr;
}

QString QVideoChannel::name() const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    return devices ? devices->channelName(m_objectName) : QString();
}

int QVideoChannel::streamCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_streamCount;
}

IfVideoStream* QVideoChannel::stream(int number)
{
    if (!checkStream(number))
        return nullptr;
    return &m_streams[size_t(number)];
}

int QVideoChannel::mode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_mode;
}

int QVideoChannel::secondMode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_secondMode;
}

bool QVideoChannel::hasCapability(quint32 bits) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return (m_capabilities & bits) != 0;
}

int QVideoChannel::status() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_status;
}

int QVideoChannel::motionWindowCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_motionWindowCount;
}

bool QVideoChannel::flag() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_flag;
}

QIfPtr<IfDeviceSettings> QVideoChannel::deviceSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return QIfPtr<IfDeviceSettings>(m_deviceSettings);
}

void QVideoChannel::setData(IfMsg* settings)
{
    if (const QIfPtr<IfDeviceSettings> target = deviceSettings())
        target->setChannelData(m_info.type, m_info.number, settings);
}

bool QVideoChannel::data(const QGuid& iid, void** out)
{
    const QIfPtr<IfDeviceSettings> source = deviceSettings();
    return source && source->channelData(m_info.type, m_info.number, iid, out);
}

bool QVideoChannel::setStreamCount(int count)
{
    Q_ASSERTL(!isConnected());
    Q_ASSERTL(count >= 0 && count <= VIDEO_CHANNEL_STREAM_MAX);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_observer)
        return false;
    m_streamCount = qBound(0, count, VIDEO_CHANNEL_STREAM_MAX);
    return true;
}

void QVideoChannel::setDecoding(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_decoding = on;
}

bool QVideoChannel::connect(IfObjectProxyObserver* observer)
{
    if (!Base::connect(observer))
        return false;
    IfDeviceSettings* found = nullptr;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    const QConfigItemInfo deviceSettingsInfo(QStringLiteral("settings"), m_info.device);
    Q_CHECK_TEXT(objects && objects->object(deviceSettingsInfo.name(), &found) && found,
        "Q_LOG(m_app->objects()->object(deviceSettingsInfo.name(), &m_deviceSettings))");
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_deviceSettings)
            m_deviceSettings->release();
        m_deviceSettings = found;
        if (m_decoding) {
            IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
            for (int i = 0; i < VIDEO_CHANNEL_STREAM_MAX; ++i) {
                // The adapter hands every decoded picture back to this stream's raw consumers.
                const QIfPtr<IfMediaObjectAsync> adapter(
                    new QVideoChannelAdapter(static_cast<IfVideoChannelService*>(this), i));
                IfMediaObjectAsync* decoder = nullptr;
                if (!Q_CHECK_TEXT(codecs && codecs->createDecoder(&decoder, adapter.get()) && decoder,
                        "Q_VERIFY(m_app->codecs()->createDecoder(&m_decoder[i], adapter))"))
                    decoder = nullptr;
                if (m_decoder[size_t(i)])
                    m_decoder[size_t(i)]->release();
                m_decoder[size_t(i)] = decoder;
            }
        }
    }
    publishText();
    return true;
}

bool QVideoChannel::disconnect()
{
    if (!Base::disconnect())
        return false;
    std::array<IfMediaObjectAsync*, VIDEO_CHANNEL_STREAM_MAX> decoders {};
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        decoders.swap(m_decoder);
    }
    // Closed outside the lock: a decoder finishing a picture calls back into the channel.
    for (IfMediaObjectAsync* decoder : decoders) {
        if (decoder) {
            decoder->reset();
            decoder->release();
        }
    }
    setStatus(0);
    setFlag(false);
    setMotionWindowCount(0);
    setCapabilities(0);
    publishText();
    for (QVideoStream& stream : m_streams)
        stream.setState(false);
    IfDeviceSettings* settings = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        std::swap(settings, m_deviceSettings);
    }
    if (settings)
        settings->release();
    return true;
}

// A recorded channel keeps its states for the next playback.
void QVideoChannel::onDisconnected()
{
    if (!m_info.archive)
        Base::onDisconnected();
}

bool QVideoChannel::isRawActive(int stream)
{
    return checkStream(stream) && m_streams[size_t(stream)].hasRawConsumers();
}

bool QVideoChannel::isEncActive(int stream)
{
    return checkStream(stream) && m_streams[size_t(stream)].hasEncConsumers();
}

bool QVideoChannel::isActive(int stream)
{
    return checkStream(stream) && m_streams[size_t(stream)].isActive();
}

QSize QVideoChannel::streamSize(int stream)
{
    if (!checkStream(stream))
        return QSize();
    return m_streams[size_t(stream)].prefSize();
}

void QVideoChannel::sendRawFrame(int stream, IfFrame* frame)
{
    if (!checkStream(stream) || !frame)
        return;
    m_streams[size_t(stream)].rawFrame(frame);
}

void QVideoChannel::sendFrame(int stream, IfFrame* frame, bool force)
{
    if (!checkStream(stream) || !frame)
        return;
    QVideoStream& target = m_streams[size_t(stream)];
    target.encFrame(frame);
    if (!target.hasRawConsumers() && !force)
        return;
    QIfPtr<IfMediaObjectAsync> decoder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_decoding)
            decoder.reset(m_decoder[size_t(stream)]);
    }
    if (decoder) {
        decoder->push(frame);
        return;
    }
    IfFrameMeta* meta = frame->meta();
    if (force && meta && meta->codec() == IfFrame::VideoText)
        target.rawFrame(frame);
}

QIfPtr<IfFrame> QVideoChannel::makeText(const QString& text) const
{
    IfFrameAllocator* allocator = m_app ? m_app->frameAllocator() : nullptr;
    IfFrame* frame = nullptr;
    if (!allocator || !allocator->allocateText(&frame, text) || !frame)
        return QIfPtr<IfFrame>();
    return QIfPtr<IfFrame>::adopt(frame);
}

void QVideoChannel::sendText(int stream, const QString& text)
{
    if (!checkStream(stream))
        return;
    if (const QIfPtr<IfFrame> frame = makeText(text))
        sendFrame(stream, frame.get(), true);
}

void QVideoChannel::sendTextAll(const QString& text)
{
    for (int stream = 0; stream < VIDEO_CHANNEL_STREAM_MAX; ++stream)
        sendText(stream, text);
}

// Every view shows it until real pictures arrive.
void QVideoChannel::publishText()
{
    const QString text = isConnected()
        ? QCoreApplication::translate("QVideoChannel", "Starting the camera ...")
        : QCoreApplication::translate("QVideoChannel", "Camera not available");
    const QIfPtr<IfFrame> frame = makeText(text);
    if (!frame)
        return;
    for (QVideoStream& stream : m_streams)
        stream.rawFrame(frame.get());
}

void QVideoChannel::setMode(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mode = value;
}

void QVideoChannel::setSecondMode(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_secondMode = value;
}

void QVideoChannel::setStatus(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_status == value)
            return;
        m_status = value;
    }
    m_statusNotify.notify(nullptr, 0);
}

void QVideoChannel::setMotionWindowCount(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_motionWindowCount = value;
}

void QVideoChannel::setFlag(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_flag == on)
            return;
        m_flag = on;
    }
    m_flagNotify.notify(nullptr, 0);
}

void QVideoChannel::setStreamState(int stream, bool on)
{
    if (checkStream(stream))
        m_streams[size_t(stream)].setState(on);
}

void QVideoChannel::setCapabilities(quint32 mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_capabilities = mask;
}

void QVideoChannel::displayName(QString* out) const
{
    if (!out)
        return;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    *out = devices ? devices->channelName(m_info.name()) : QString();
}

int QVideoChannel::fisheyeType() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_fisheyeType;
}

void QVideoChannel::setFisheyeType(int type)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_fisheyeType = type;
}

quint32 QVideoChannel::capabilities()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_capabilities;
}
