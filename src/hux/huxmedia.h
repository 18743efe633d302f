#pragma once

#include <QtCore/QStringList>

class IfApp;
class IfAppCodecs;
class IfAudioBackMixerFactory;
class IfAppLog;
class IfCmdLine;
class IfFrameAllocator;
class IfTaskQueue;
class QSettings;

// The media managers hux gives its engine root: the pooled frame allocator and the codec factory with
// the FFmpeg back end registered first.
namespace huxmedia {

IfFrameAllocator* makeFrameAllocator();
// The codec factory with its back ends added, in the engine root's shape.
IfAppCodecs* makeCodecs(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuPool,
    IfFrameAllocator* frameAllocator);
// The maker of the audio back channels' mixers.
IfAudioBackMixerFactory* makeAudioBackMixers(IfApp* app);

} // namespace huxmedia
