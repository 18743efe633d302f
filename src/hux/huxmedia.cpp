#include "huxmedia.h"

#include "core_base/qappmedia.h"
#include "core_media/qmediaframeallocator.h"
#include "core_utils/ifmediacodecfactory.h"
#include "huxcodecfactory.h"

namespace {

// The codec factory in the engine root's shape: channels ask it for decoders that deliver into their
// adapters, and the engine root initialises and shuts it down.
class HuxCodecs final : public IfAppCodecs, public IfMediaCodecFactory
{
public:
    explicit HuxCodecs(QMediaCodecFactory* factory)
        : m_factory(factory)
    {
    }
    ~HuxCodecs() override { huxcodecfactory::destroy(m_factory); }
    HuxCodecs(const HuxCodecs&) = delete;
    HuxCodecs& operator=(const HuxCodecs&) = delete;

    IfMediaCodecFactory* factory() override { return this; }
    void init() override { huxcodecfactory::init(m_factory); }
    void exit() override { huxcodecfactory::exit(m_factory); }
    bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) override
    {
        return huxcodecfactory::createDecoder(m_factory, out, output);
    }

private:
    QMediaCodecFactory* m_factory;
};

} // namespace

namespace huxmedia {

IfFrameAllocator* makeFrameAllocator() { return new QMediaFrameAllocator; }

IfAppCodecs* makeCodecs(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuPool,
    IfFrameAllocator* frameAllocator)
{
    QMediaCodecFactory* factory = huxcodecfactory::make(log, cmdLine, coreSettings, cpuPool, frameAllocator);
    huxcodecfactory::addBackends(factory, cmdLine);
    return new HuxCodecs(factory);
}

} // namespace huxmedia
