// The server tree as the central server sends it, through the layout catalogue: parsing, the
// device layouts' walk (prefixes, generated pages, "All cameras", restores) and the tree queries.
#include "interfaces/gridlayoutmanagerinterface.h"
#include "fakehux.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "devices/qdevicemanager.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "qnotify.h"
#include "interfaces/settingsinterface.h"

#include <QtGui/QGuiApplication>
#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Settings held in memory: every group starts empty and writes always succeed.
class MemoryGlobal : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { m_values.clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    QVariant value(const QString& key, const QVariant& def) override { return m_values.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { m_values = values; }
    QHash<QString, QVariant> values() override { return m_values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return new MemoryGlobal; }
    bool save() override { return true; }
    void load() override { }
    bool setModified() override { return true; }
    void setValid() override { }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return true; }
    bool commit() override { return true; }
    bool canLockForWrite() override { return true; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
};

class MemoryLocal : public LocalSettingsInterface
{
public:
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { }
    void setValue(const QString&, const QVariant&) override { }
    QVariant value(const QString&, const QVariant& def) override { return def; }
    void setValues(const QHash<QString, QVariant>&) override { }
    QHash<QString, QVariant> values() override { return {}; }
    LocalSettingsInterface* subgroup(const QString&) override { return new MemoryLocal; }
};

class MemorySettings : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString&) override { return new MemoryLocal; }
    GlobalSettingsInterface* globalSettings(const QString&) override { return new MemoryGlobal; }
};

// A server controller whose tree is the fuzzer's input.
class TreeController : public IfPluginManager, public IfDvrController
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    QStringList names() const override { return { QStringLiteral("DvrController") }; }
    bool object(const QGuid&, void**) override { return false; }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (name != QLatin1String("DvrController") || iid != IfDvrController::IID || !out)
            return false;
        *out = static_cast<IfDvrController*>(this);
        return true;
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }
    void connectToLocal() override { }
    void connectToSource(const QString&) override { }
    void connectToSource(const QString&, const QString&, const QString&, const QString&, int) override { }
    bool isLocalSource() override { return true; }
    void disconnectSource() override { }
    bool isConnected() override { return true; }
    QString sourceId() override { return QString(); }
    QString tree(int) override { return text; }
    QStringList serverIds() override { return {}; }
    bool hasServer(const QString&) override { return false; }
    QDvrInfo server(const QString&) override { return QDvrInfo(); }
    QString schema(const QString&) override { return QString(); }
    QKolsServerAddress connectionInfo(const QString&, int) override { return QKolsServerAddress(); }
    QDvrLastAlarm alarm(qint64) override { return QDvrLastAlarm(); }
    IfNotify* serverNotifier() override { return &notify; }
    IfNotify* listNotifier() override { return &notify; }
    bool sendCmd(IfCmdBase*) override { return false; }

    QString text;
    QNotify notify;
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
    IfPluginManager* plugins() override { return &controller; }
    IfObjectManager* objects() override { return nullptr; }
    IfTaskQueue* cpuPool() override { return nullptr; }
    IfTaskQueue* taskPool() override { return nullptr; }
    IfTaskScheduler* mainThread() override { return nullptr; }
    IfTaskScheduler* audioThread() override { return nullptr; }
    IfFrameAllocator* frameAllocator() override { return nullptr; }
    IfConnectionManager* connectionManager() override { return nullptr; }
    IfSettingsManagerEx* settings() override { return nullptr; }
    IfIoManager* ioManager() override { return nullptr; }
    IfDeviceManager* devices() override { return &deviceManager; }
    IfSchedulerItemFactory* schedulerItems() override { return nullptr; }
    IfNetworkManager* network() override { return nullptr; }
    IfArchive* archive() override { return nullptr; }
    IfNetworkCmdDispatcher* cmdDispatcher() override { return nullptr; }
    IfSystemWatchdog* watchdog() override { return nullptr; }
    QThread* mainThreadObject() override { return nullptr; }
    QThread* audioThreadObject() override { return nullptr; }
    QThread* networkThread() override { return nullptr; }

    TreeController controller;
    QDeviceManager deviceManager { nullptr, nullptr, nullptr };
};

class FuzzHux : public FakeHux
{
public:
    IfApp* core() override { return &engine; }
    SettingsManagerInterface* settings() override { return &memory; }

    FuzzApp engine;
    MemorySettings memory;
};

FuzzHux* hux = nullptr;
QDvrGridLayoutManager* catalogue = nullptr;

void addServer(const QString& id, int cameras)
{
    IfDeviceInfo* device = nullptr;
    if (!hux->engine.deviceManager.device(id, &device) || !device)
        return;
    device->setMask(QStringLiteral("video"), QBitArray(cameras, true), 1, -1);
    device->setOnline(true);
    device->release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void) app;
    hux = new FuzzHux;
    // Servers a tree may name: one of each page pattern.
    addServer(QStringLiteral("kols.1"), 2);
    addServer(QStringLiteral("kols.2"), 5);
    addServer(QStringLiteral("kols.3"), 20);
    catalogue = new QDvrGridLayoutManager(hux);
    catalogue->init(QStringLiteral("/nonexistent"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hux->engine.controller.text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    catalogue->onLoadSettings();
    QDomElement* root = catalogue->layoutTree();
    if (root && !root->isNull()) {
        const QString rootId = root->attribute(QStringLiteral("object"));
        catalogue->groupLayouts(rootId);
        catalogue->groupLayoutTexts(rootId);
        QDomDocument copy;
        QDomNode node = copy.appendChild(copy.createElement(QStringLiteral("copy")));
        catalogue->appendLayoutTree(node);
        // An operator layout into the first group, then moved behind the first layout found.
        const QDomElement first = root->firstChildElement();
        const QString group = first.attribute(QStringLiteral("object"));
        const QString added = catalogue->addLayout(QStringLiteral("fuzz"), QStringLiteral("layout.grid2x2c4"),
            QStringLiteral("x"), 3, group);
        const QDomElement any = root->elementsByTagName(QStringLiteral("item")).item(1).toElement();
        catalogue->moveElement(added, any.attribute(QStringLiteral("object")));
        catalogue->removeElement(added);
    }
    catalogue->onSaveSettings();
    return 0;
}
