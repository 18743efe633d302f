#pragma once

#include <functional>

class IfApp;
class IfAppLog;
class IfAudioBackMixerFactory;
class IfCmdLine;
class IfFrameAllocator;
class IfMediaCodecFactory;
class IfNetworkCmdDispatcher;
class IfNetworkManager;
class IfTaskQueue;
class QSettings;
class QString;
class QThread;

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

// The network manager as the engine root drives it: its thread starts at "> Network start" and ends at
// "> Network exit", its plugins connect and disconnect around each connection, and the command
// dispatcher made at "> Network start" sends through it.
class IfAppNetwork
{
public:
    virtual ~IfAppNetwork() = default;
    // Null for a stand-in without a network.
    virtual IfNetworkManager* manager() = 0;
    virtual QThread* thread() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void connectPlugins() = 0;
    virtual void disconnectPlugins() = 0;
    // A new command dispatcher that the caller owns; it is destroyed before stop's thread ends.
    virtual IfNetworkCmdDispatcher* createDispatcher() = 0;
};

// The crash handling as the engine root drives it. install runs right after the start-up banner,
// uninstall at the end of the destructor; the report task is started after "> Core app started.".
class IfAppCrashHandler
{
public:
    virtual ~IfAppCrashHandler() = default;
    // Logs the start lines; when enabled installs the handlers.
    virtual void install(IfAppLog* log, IfCmdLine* cmdLine, bool enabled) = 0;
    virtual void uninstall(bool enabled) = 0;
    // The watchdog's restart of a hung program: enters the crash path, which restarts it when
    // configured. Returns only when crash handling is not installed.
    virtual void restart() = 0;
    // Sends the reports of folder after delaySeconds, on the task pool.
    virtual void startReportTask(const QString& folder, int delaySeconds) = 0;
    // Ends the start delay of the report tasks (the engine stops).
    virtual void stopReportTasks() = 0;
};

// How the engine root makes its media and network managers. The engine does not link the media library, so a
// program that does passes these in; an empty maker (or one that returns null) leaves the stand-in,
// which makes no frames and no decoders. The engine root owns what the makers return.
struct QAppMakers
{
    std::function<IfFrameAllocator*()> frameAllocator;
    // log, command line, core settings group, CPU pool, frame allocator; none of them is owned.
    std::function<IfAppCodecs*(IfAppLog*, IfCmdLine*, QSettings*, IfTaskQueue*, IfFrameAllocator*)> codecs;
    // The maker of the audio back channels' mixers, which the engine root answers through its
    // queryInterface; without it back channels cannot mix.
    std::function<IfAudioBackMixerFactory*(IfApp*)> audioBackMixers;
    // The network manager, made once the settings root is known; none leaves the stand-in, whose
    // dispatcher fails every command with status 8.
    std::function<IfAppNetwork*(IfApp*)> network;
    // The crash handler (the engine does not link it: it needs the network). Without one, crash
    // handling installs only the program's Qt message handler and assertion sink.
    std::function<IfAppCrashHandler*(IfApp*)> crashHandler;
};
