#pragma once

// The engine's makers with FFmpeg codecs, as the program's own start-up makes them, so that a test
// engine decodes pictures. Header-only: only tests that link core_media_libav include it.

#include "app/qappmakers.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"

namespace hux_test {

class LibavCodecs final : public IfAppCodecs
{
public:
    explicit LibavCodecs(QMediaCodecFactory* factory)
        : m_factory(factory)
    {
    }
    ~LibavCodecs() override { delete m_factory; }
    IfMediaCodecFactory* factory() override { return m_factory; }
    void init() override { m_factory->init(); }
    void exit() override { m_factory->exit(); }

private:
    QMediaCodecFactory* m_factory;
};

inline QAppMakers libavAppMakers()
{
    QAppMakers m;
    m.frameAllocator = [] { return static_cast<IfFrameAllocator*>(new QMediaFrameAllocator); };
    m.codecs = [](IfAppLog* log, IfCmdLine* cmdLine, QSettings* core, IfTaskQueue* pool,
                   IfFrameAllocator* frames) -> IfAppCodecs* {
        auto* factory = new QMediaCodecFactory(log, cmdLine, core, pool, frames);
        factory->addBackend(new QMediaBackendLibAV(cmdLine));
        return new LibavCodecs(factory);
    };
    return m;
}

} // namespace hux_test
