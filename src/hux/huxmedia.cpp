#include "huxmedia.h"

#include "core_base/app/qappmakers.h"
#include "core_media/qaudiobackmixerfactory.h"
#include "core_media/qmediacodecfactory.h"
#include "core_media/qmediaframeallocator.h"
#include "core_media_ipp/qmediabackendipp.h"
#include "core_media_libav/qmediabackendlibav.h"
#include "qassert.h"

namespace {

// The codec factory in the engine root's shape: the engine root initialises and shuts it down.
class HuxCodecs final : public IfAppCodecs
{
public:
    explicit HuxCodecs(QMediaCodecFactory* factory)
        : m_factory(factory)
    {
    }
    ~HuxCodecs() override { delete m_factory; }
    HuxCodecs(const HuxCodecs&) = delete;
    HuxCodecs& operator=(const HuxCodecs&) = delete;

    IfMediaCodecFactory* factory() override { return m_factory; }
    void init() override { m_factory->init(); }
    void exit() override { m_factory->exit(); }

private:
    QMediaCodecFactory* m_factory;
};

// A back end the factory refuses is reported as an assertion warning naming the call, and deleted;
// start-up goes on without it.
#define HUX_ADD_BACKEND(factory, backend, call)                                                              \
    do {                                                                                                     \
        IfMediaBackend* added = (backend);                                                                   \
        if (!::qAssertL((factory)->addBackend(added),                                                        \
                "Q_VERIFY(" call ") failed at main:" Q_ASSERTL_STR(__LINE__), "main", __LINE__))             \
            delete added;                                                                                    \
    } while (false)

} // namespace

namespace huxmedia {

IfFrameAllocator* makeFrameAllocator() { return new QMediaFrameAllocator; }

IfAppCodecs* makeCodecs(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuPool,
    IfFrameAllocator* frameAllocator)
{
    auto* factory = new QMediaCodecFactory(log, cmdLine, coreSettings, cpuPool, frameAllocator);
    // FFmpeg first, then the second back end, in the order the registry keeps.
    HUX_ADD_BACKEND(factory, new QMediaBackendLibAV(cmdLine),
        "core->codecs()->addBackend(new QMediaBackendLibAV(core->cmdLine()))");
    HUX_ADD_BACKEND(factory, new QMediaBackendIPP(), "core->codecs()->addBackend(new QMediaBackendIPP())");
    return new HuxCodecs(factory);
}

IfAudioBackMixerFactory* makeAudioBackMixers(IfApp* app) { return new QAudioBackMixerFactory(app); }

} // namespace huxmedia
