#include "huxcodecfactory.h"

#include "core_media/qmediacodecfactory.h"
#include "core_media_libav/qmediabackendlibav.h"
#include "ifframe.h"
#include "ifmediaobjectasync.h"
#include "ifnotify.h"

namespace {

// Hands each decoded picture of an asynchronous decoder to the output object; an empty result (more
// input needed, or a frame that could not be decoded) is not passed on.
class HuxDecoderOutput final : public QRefCounted<IfCallback>
{
public:
    explicit HuxDecoderOutput(IfMediaObjectAsync* output)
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
        IfFrame* frame = static_cast<IfFrame*>(sender);
        return frame && m_output && m_output->process(frame);
    }

private:
    QIfPtr<IfMediaObjectAsync> m_output;
};

} // namespace

namespace huxcodecfactory {

QMediaCodecFactory* make(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuPool,
    IfFrameAllocator* frameAllocator)
{
    return new QMediaCodecFactory(log, cmdLine, coreSettings, cpuPool, frameAllocator);
}

void addBackends(QMediaCodecFactory* factory, IfCmdLine* cmdLine)
{
    factory->addBackend(new QMediaBackendLibAV(cmdLine));
    // The Intel IPP back end is added here, second, once hux links it.
}

void init(QMediaCodecFactory* factory) { factory->init(); }

void exit(QMediaCodecFactory* factory) { factory->exit(); }

void destroy(QMediaCodecFactory* factory) { delete factory; }

bool createDecoder(QMediaCodecFactory* factory, IfMediaObjectAsync** out, IfMediaObjectAsync* output)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!output)
        return false;
    QIfPtr<HuxDecoderOutput> callback(new HuxDecoderOutput(output));
    return factory->createDecoder(out, callback.get(), nullptr) && *out;
}

} // namespace huxcodecfactory
