#pragma once

#include "ifapp.h"

// An engine root whose accessors answer what the test set; every accessor answers null (the name
// empty) until set. Setters take no ownership.
class FakeApp : public IfApp
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfApp, IfUnknownInterface>(this, iid, out);
    }

    QString name() const override { return m_name; }
    IfCmdLine* cmdLine() override { return m_cmdLine; }
    IfAppLog* log() override { return m_log; }
    IfAppLanguage* language() override { return m_language; }
    IfMediaCodecFactory* codecs() override { return m_codecs; }
    IfPluginManager* plugins() override { return m_plugins; }
    IfObjectManager* objects() override { return m_objects; }
    IfTaskQueue* cpuPool() override { return m_cpuPool; }
    IfTaskQueue* taskPool() override { return m_taskPool; }
    IfTaskScheduler* mainThread() override { return m_mainThread; }
    IfTaskScheduler* audioThread() override { return m_audioThread; }
    IfFrameAllocator* frameAllocator() override { return m_frameAllocator; }
    IfConnectionManager* connectionManager() override { return m_connectionManager; }
    IfSettingsManagerEx* settings() override { return m_settings; }
    IfIoManager* ioManager() override { return m_ioManager; }
    IfDeviceManager* devices() override { return m_devices; }
    IfSchedulerItemFactory* schedulerItems() override { return m_schedulerItems; }
    IfNetworkManager* network() override { return m_network; }
    IfArchive* archive() override { return m_archive; }
    IfNetworkCmdDispatcher* cmdDispatcher() override { return m_cmdDispatcher; }
    IfSystemWatchdog* watchdog() override { return m_watchdog; }
    QThread* mainThreadObject() override { return m_mainThreadObject; }
    QThread* audioThreadObject() override { return m_audioThreadObject; }
    QThread* networkThread() override { return m_networkThread; }

    void setName(const QString& name) { m_name = name; }
    void setCmdLine(IfCmdLine* value) { m_cmdLine = value; }
    void setLog(IfAppLog* value) { m_log = value; }
    void setLanguage(IfAppLanguage* value) { m_language = value; }
    void setCodecs(IfMediaCodecFactory* value) { m_codecs = value; }
    void setPlugins(IfPluginManager* value) { m_plugins = value; }
    void setObjects(IfObjectManager* value) { m_objects = value; }
    void setCpuPool(IfTaskQueue* value) { m_cpuPool = value; }
    void setTaskPool(IfTaskQueue* value) { m_taskPool = value; }
    void setMainThread(IfTaskScheduler* value) { m_mainThread = value; }
    void setAudioThread(IfTaskScheduler* value) { m_audioThread = value; }
    void setFrameAllocator(IfFrameAllocator* value) { m_frameAllocator = value; }
    void setConnectionManager(IfConnectionManager* value) { m_connectionManager = value; }
    void setSettings(IfSettingsManagerEx* value) { m_settings = value; }
    void setIoManager(IfIoManager* value) { m_ioManager = value; }
    void setDevices(IfDeviceManager* value) { m_devices = value; }
    void setSchedulerItems(IfSchedulerItemFactory* value) { m_schedulerItems = value; }
    void setNetwork(IfNetworkManager* value) { m_network = value; }
    void setArchive(IfArchive* value) { m_archive = value; }
    void setCmdDispatcher(IfNetworkCmdDispatcher* value) { m_cmdDispatcher = value; }
    void setWatchdog(IfSystemWatchdog* value) { m_watchdog = value; }
    void setMainThreadObject(QThread* value) { m_mainThreadObject = value; }
    void setAudioThreadObject(QThread* value) { m_audioThreadObject = value; }
    void setNetworkThread(QThread* value) { m_networkThread = value; }

private:
    QString m_name;
    IfCmdLine* m_cmdLine = nullptr;
    IfAppLog* m_log = nullptr;
    IfAppLanguage* m_language = nullptr;
    IfMediaCodecFactory* m_codecs = nullptr;
    IfPluginManager* m_plugins = nullptr;
    IfObjectManager* m_objects = nullptr;
    IfTaskQueue* m_cpuPool = nullptr;
    IfTaskQueue* m_taskPool = nullptr;
    IfTaskScheduler* m_mainThread = nullptr;
    IfTaskScheduler* m_audioThread = nullptr;
    IfFrameAllocator* m_frameAllocator = nullptr;
    IfConnectionManager* m_connectionManager = nullptr;
    IfSettingsManagerEx* m_settings = nullptr;
    IfIoManager* m_ioManager = nullptr;
    IfDeviceManager* m_devices = nullptr;
    IfSchedulerItemFactory* m_schedulerItems = nullptr;
    IfNetworkManager* m_network = nullptr;
    IfArchive* m_archive = nullptr;
    IfNetworkCmdDispatcher* m_cmdDispatcher = nullptr;
    IfSystemWatchdog* m_watchdog = nullptr;
    QThread* m_mainThreadObject = nullptr;
    QThread* m_audioThreadObject = nullptr;
    QThread* m_networkThread = nullptr;
};
