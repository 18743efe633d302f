#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// The engine root (QApp) as the rest of the engine reaches it. Accessors take no lock and add no
// reference; a manager that was not created answers null.
class IfAppLog;
class IfIoManager;
class IfCmdLine;
class IfAppLanguage;
class IfMediaCodecFactory;
class IfPluginManager;
class IfObjectManager;
class IfTaskQueue;
class IfTaskScheduler;
class IfFrameAllocator;
class IfConnectionManager;
class IfSettingsManagerEx;
class IfDeviceManager;
class IfSchedulerItemFactory;
class IfNetworkManager;
class IfArchive;
class IfNetworkCmdDispatcher;
class IfSystemWatchdog;
class QThread;

class IfApp : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{E014BFD3-8500-4693-863C-57B8C38D7543}")

    virtual QString name() const = 0;
    virtual IfCmdLine* cmdLine() = 0;
    virtual IfAppLog* log() = 0;
    virtual IfAppLanguage* language() = 0;
    virtual IfMediaCodecFactory* codecs() = 0;
    virtual IfPluginManager* plugins() = 0;
    virtual IfObjectManager* objects() = 0;
    virtual IfTaskQueue* cpuPool() = 0;
    virtual IfTaskQueue* taskPool() = 0;
    virtual IfTaskScheduler* mainThread() = 0;
    virtual IfTaskScheduler* audioThread() = 0;
    virtual IfFrameAllocator* frameAllocator() = 0;
    virtual IfConnectionManager* connectionManager() = 0;
    virtual IfSettingsManagerEx* settings() = 0;
    virtual IfIoManager* ioManager() = 0;
    virtual IfDeviceManager* devices() = 0;
    virtual IfSchedulerItemFactory* schedulerItems() = 0;
    virtual IfNetworkManager* network() = 0;
    virtual IfArchive* archive() = 0;
    virtual IfNetworkCmdDispatcher* cmdDispatcher() = 0;
    virtual IfSystemWatchdog* watchdog() = 0;
    virtual QThread* mainThreadObject() = 0;
    virtual QThread* audioThreadObject() = 0;
    virtual QThread* networkThread() = 0;
};
