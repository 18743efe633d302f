#pragma once

#include <functional>

class IfApp;
class IfAppLog;
class IfAudioBackMixerFactory;
class IfCmdLine;
class IfFrameAllocator;
class IfMediaCodecFactory;
class IfTaskQueue;
class QSettings;

// The codec factory as the engine root drives it: what codecs() hands out, and the two calls made at
// "> Codecs init" and "> Codecs exit".
class IfAppCodecs
{
public:
    virtual ~IfAppCodecs() = default;
    virtual IfMediaCodecFactory* factory() = 0;
    virtual void init() = 0;
    virtual void exit() = 0;
};

// How the engine root makes its media managers. The engine does not link the media library, so a
// program that does passes these in; an empty maker (or one that returns null) leaves the stand-in,
// which makes no frames and no decoders. The engine root owns what the makers return.
struct QAppMediaMakers
{
    std::function<IfFrameAllocator*()> frameAllocator;
    // log, command line, core settings group, CPU pool, frame allocator; none of them is owned.
    std::function<IfAppCodecs*(IfAppLog*, IfCmdLine*, QSettings*, IfTaskQueue*, IfFrameAllocator*)> codecs;
    // The maker of the audio back channels' mixers, which the engine root answers through its
    // queryInterface; without it back channels cannot mix.
    std::function<IfAudioBackMixerFactory*(IfApp*)> audioBackMixers;
};
