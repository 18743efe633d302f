// The device-settings proxy's store of outside bytes: the input is the binary body of a
// "DeviceSettingsGet" answer (byte 0 even) or of a "DeviceSettingsChangedMsg" (byte 0 odd), as a peer
// or a stored group could hand it over. Every stored entry must then read back as a message of the
// requested type; nothing may crash or leak.

#include "devicesettings/qdevicesettingsmessages.h"
#include "general/qchannelstatemessages.h"
#include "ifapp.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "qbinio.h"
#include "qdevicesettings.h"
#include "objects/qiomanager.h"

#include <cstdint>
#include <cstdlib>
#include <deque>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
void quietAssert(const char*, const char*, int) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// "mainThread" drained by hand.
class ManualScheduler : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return queue(task); }
    bool queue(IfTask* task) override
    {
        tasks.emplace_back(task);
        return true;
    }
    bool schedule(qint64, IfTask* task) override { return queue(task); }
    void drain()
    {
        while (!tasks.empty()) {
            const QIfPtr<IfTask> task = tasks.front();
            tasks.pop_front();
            task->run();
        }
    }
    std::deque<QIfPtr<IfTask>> tasks;
};

class FuzzApp : public IfApp
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    QString name() const override { return QStringLiteral("hux"); }
    IfCmdLine* cmdLine() override { return nullptr; }
    IfAppLog* log() override { return nullptr; }
    IfAppLanguage* language() override { return nullptr; }
    IfMediaCodecFactory* codecs() override { return nullptr; }
    IfPluginManager* plugins() override { return nullptr; }
    IfObjectManager* objects() override { return nullptr; }
    IfTaskQueue* cpuPool() override { return nullptr; }
    IfTaskQueue* taskPool() override { return nullptr; }
    IfTaskScheduler* mainThread() override { return &main; }
    IfTaskScheduler* audioThread() override { return nullptr; }
    IfFrameAllocator* frameAllocator() override { return nullptr; }
    IfConnectionManager* connectionManager() override { return nullptr; }
    IfSettingsManagerEx* settings() override { return nullptr; }
    IfIoManager* ioManager() override { return &registry; }
    IfDeviceManager* devices() override { return nullptr; }
    IfSchedulerItemFactory* schedulerItems() override { return nullptr; }
    IfNetworkManager* network() override { return nullptr; }
    IfArchive* archive() override { return nullptr; }
    IfNetworkCmdDispatcher* cmdDispatcher() override { return nullptr; }
    IfSystemWatchdog* watchdog() override { return nullptr; }
    QThread* mainThreadObject() override { return nullptr; }
    QThread* audioThreadObject() override { return nullptr; }
    QThread* networkThread() override { return nullptr; }

    ManualScheduler main;
    QIoManager registry;
};

class Provider : public IfObjectProxyObserver
{
public:
    void deliver(IfMsgBase* message) override { last = QIfPtr<IfMsgBase>(message); }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool disconnect() override { return false; }
    bool connect(IfObjectProxyService*) override { return false; }
    QIfPtr<IfMsgBase> last;
};

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        qSetAssertSink(quietAssert);
        app.registry.init(&app);
        registerDeviceSettingsMessages(&app.registry);
        registerChannelStateMessages(&app.registry);
    }
    FuzzApp app;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const QIfPtr<QDeviceSettings> proxy(new QDeviceSettings(&world.app, QStringLiteral("settings..hux")));
    Provider provider;
    check(proxy->connect(&provider));
    world.app.main.drain();
    const QIfPtr<IfDeviceSettingsGet> get = provider.last.query<IfDeviceSettingsGet>();
    check(bool(get));
    QStringList ids;
    if (data[0] % 2 == 0) {
        QBinIoReader reader(body);
        if (get->readResponse(reader)) {
            for (const QDeviceSettingsTypeData& entry : get->res().data)
                ids << entry.id;
        }
        get->setResult(true);
        world.app.main.drain();
    } else {
        get->setResult(false);
        world.app.main.drain();
        IfDeviceSettingsChangedMsg* changed = nullptr;
        check(world.app.registry.create(&changed) && changed);
        const QIfPtr<IfDeviceSettingsChangedMsg> held = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(changed);
        QBinIoReader reader(body);
        if (changed->readData(reader)) {
            ids << changed->data().id;
            proxy->post(changed);
        }
    }
    for (const QString& id : qAsConst(ids)) {
        IfDeviceSettingsForChannel* channel = nullptr;
        check(proxy->data(id, &channel) && channel);
        channel->release();
        IfDeviceSettingsGeneral* general = nullptr;
        check(proxy->data(id, &general) && general);
        general->release();
    }
    check(proxy->disconnect());
    world.app.main.drain();
    return 0;
}
