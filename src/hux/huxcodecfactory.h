#pragma once

class IfAppLog;
class IfCmdLine;
class IfFrameAllocator;
class IfMediaObjectAsync;
class IfTaskQueue;
class QMediaCodecFactory;
class QSettings;

// The media library's codec factory seen through plain functions, so that the engine-side wrapper
// never includes the media library's factory interface next to the engine's one of the same name.
namespace huxcodecfactory {

QMediaCodecFactory* make(IfAppLog* log, IfCmdLine* cmdLine, QSettings* coreSettings, IfTaskQueue* cpuPool,
    IfFrameAllocator* frameAllocator);
// Adds the back ends in the order the factory's registry keeps: FFmpeg first, Intel IPP second.
void addBackends(QMediaCodecFactory* factory, IfCmdLine* cmdLine);
void init(QMediaCodecFactory* factory);
void exit(QMediaCodecFactory* factory);
void destroy(QMediaCodecFactory* factory);
// An asynchronous decoder on the CPU pool that hands every decoded picture to output's process.
bool createDecoder(QMediaCodecFactory* factory, IfMediaObjectAsync** out, IfMediaObjectAsync* output);

} // namespace huxcodecfactory
