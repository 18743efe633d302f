#include "qmediacodecfactory.h"

#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "ifmediabackend.h"
#include "ifmediaobject.h"
#include "qassert.h"
#include "qasyncdecoder.h"
#include "qasyncencoder.h"
#include "qdecoder.h"
#include "qencoder.h"
#include "qmediaffmpeglog.h"
#include "interfaces/ifmediaobjectasync.h"
#include "ifnotify.h"

#include <QtCore/QSettings>

namespace {
const QString hardwareKey = QStringLiteral("hardwareAcceleration");
}

QMediaCodecFactory::QMediaCodecFactory(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings,
                                       IfTaskQueue* cpuThreadPool, IfFrameAllocator* frameAllocator)
    : m_hardwareName(QStringLiteral("dxva20"))
    , m_softwareName(QStringLiteral("libav"))
    , m_log(log)
    , m_cmdLine(cmdLine)
    , m_settings(coreSettings)
    , m_cpuThreadPool(cpuThreadPool)
    , m_frameAllocator(frameAllocator)
{
    if (m_cmdLine) {
        m_debugLog = m_cmdLine->value(QStringLiteral("media.debugLog"), true).toBool();
        m_softwareName = m_cmdLine->value(QStringLiteral("media.softwareBackend"), m_softwareName).toString();
        m_hardwareName = m_cmdLine->value(QStringLiteral("media.hardwareBackend"), m_hardwareName).toString();
    }
    QMediaFfmpegLog::install(m_debugLog);
}

QMediaCodecFactory::~QMediaCodecFactory()
{
    Q_ASSERTL(!m_initialised);
    QMediaFfmpegLog::remove();
}

void QMediaCodecFactory::info(const QString& text)
{
    if (m_log)
        m_log->info(text, QString(), QStringLiteral("Core"));
}

bool QMediaCodecFactory::addBackend(IfMediaBackend* newBackend)
{
    if (m_initialised || !newBackend || backend(newBackend->id()))
        return false;
    m_backends.push_back(newBackend);
    return true;
}

IfMediaBackend* QMediaCodecFactory::backend(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    for (IfMediaBackend* b : m_backends)
        if (b->id() == id)
            return b;
    return nullptr;
}

void QMediaCodecFactory::init()
{
    m_initialised = true;
    if (m_settings)
        m_hardwareAcceleration = m_settings->value(hardwareKey, false).toBool();
    if (m_backends.empty()) {
        if (m_log)
            m_log->warning(QStringLiteral("No media backends found!"), QString(), QStringLiteral("Core"));
        return;
    }
    info(QStringLiteral("Available media backends :"));
    for (IfMediaBackend* b : m_backends)
        info(QStringLiteral(" - %1 (%2) %3")
                 .arg(b->title(), b->id(), b->isHardware() ? QStringLiteral("hw") : QString()));
    info(QStringLiteral("Default media backend sw : (%1)").arg(m_softwareName));
    if (m_hardwareAcceleration)
        info(QStringLiteral("Default media backend hw : (%1)").arg(m_hardwareName));
    if (backend(m_softwareName))
        return;
    info(QStringLiteral("Error: Default media backend (%1) not available !").arg(m_softwareName));
    m_softwareName.clear();
    for (IfMediaBackend* b : m_backends) {
        if (!b->isHardware()) {
            m_softwareName = b->id();
            info(QStringLiteral("Error: Media backend (%1) will be used !").arg(m_softwareName));
            break;
        }
    }
}

void QMediaCodecFactory::exit()
{
    for (IfMediaBackend* b : m_backends)
        b->destroy();
    m_backends.clear();
    m_initialised = false;
}

IfFrameAllocator* QMediaCodecFactory::allocatorOr(IfFrameAllocator* allocator) const
{
    return allocator ? allocator : m_frameAllocator;
}

IfMediaObject* QMediaCodecFactory::createDecoder(IfFrameMeta* meta, IfFrameAllocator* allocator)
{
    QMediaCodecInfo info;
    if (meta) {
        info.codec = meta->codec();
        info.cx = meta->cx();
        info.cy = meta->cy();
        info.sampleRate = meta->sampleRate();
    }
    return createDecoder(info, allocator);
}

IfMediaObject* QMediaCodecFactory::createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    allocator = allocatorOr(allocator);
    if (m_hardwareAcceleration) {
        if (IfMediaBackend* hardware = backend(m_hardwareName))
            if (IfMediaObject* decoder = hardware->createDecoder(info, allocator))
                return decoder;
    }
    IfMediaBackend* software = backend(m_softwareName);
    return software ? software->createDecoder(info, allocator) : nullptr;
}

IfMediaObject* QMediaCodecFactory::createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    allocator = allocatorOr(allocator);
    IfMediaBackend* hardware = m_hardwareAcceleration ? backend(m_hardwareName) : nullptr;
    if (hardware)
        if (IfMediaObject* encoder = hardware->createEncoder(info, allocator))
            return encoder;
    IfMediaBackend* software = backend(m_softwareName);
    if (software)
        if (IfMediaObject* encoder = software->createEncoder(info, allocator))
            return encoder;
    for (IfMediaBackend* b : m_backends) {
        if (b == software || b->id() == m_hardwareName)
            continue;
        if (IfMediaObject* encoder = b->createEncoder(info, allocator))
            return encoder;
    }
    return nullptr;
}

void QMediaCodecFactory::setHardwareAcceleration(bool on)
{
    if (m_hardwareAcceleration.exchange(on) == on)
        return;
    if (m_settings) {
        m_settings->setValue(hardwareKey, on);
        m_settings->sync();
    }
    info(QStringLiteral("Hardware acceleration set to %1").arg(on ? 1 : 0));
}

bool QMediaCodecFactory::createDecoder(IfMediaObjectAsync** out, IfCallback* callback, IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    if (!out)
        return false;
    allocator = allocatorOr(allocator);
    auto* decoder = new QAsyncDecoder(new QDecoder(this, allocator), m_cpuThreadPool, callback);
    decoder->addRef();
    *out = decoder;
    return true;
}

namespace {

// Hands each decoded picture of an asynchronous decoder to the output object; an empty result (more
// input needed, or a frame that could not be decoded) is not passed on.
class QDecoderOutput final : public QRefCounted<IfCallback>
{
public:
    explicit QDecoderOutput(IfMediaObjectAsync* output)
        : m_output(output)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void* context, IfUnknownObject* sender, int argument) override
    {
        Q_UNUSED(context)
        Q_UNUSED(argument)
        IfFrame* frame = static_cast<IfFrame*>(sender);
        return frame && m_output && m_output->process(frame);
    }

private:
    QIfPtr<IfMediaObjectAsync> m_output;
};

} // namespace

bool QMediaCodecFactory::createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!output)
        return false;
    QIfPtr<QDecoderOutput> callback(new QDecoderOutput(output));
    return createDecoder(out, callback.get(), nullptr) && *out;
}

IfMediaObject* QMediaCodecFactory::createDecoder(IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    return new QDecoder(this, allocatorOr(allocator));
}

bool QMediaCodecFactory::createEncoder(IfMediaObjectAsync** out, IfCallback* callback, int codec,
                                       IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    if (!out)
        return false;
    auto* encoder = new QAsyncEncoder(new QEncoder(this, allocatorOr(allocator), codec), m_cpuThreadPool,
                                      callback, codec);
    encoder->addRef();
    *out = encoder;
    return true;
}

IfMediaObject* QMediaCodecFactory::createEncoder(int codec, IfFrameAllocator* allocator)
{
    Q_ASSERTL(m_initialised);
    return new QEncoder(this, allocatorOr(allocator), codec);
}
