// The settings store's plugin against the fake store: the download and upload passes with their
// signals, the settings files through both real settings managers, the refusals, and the plugin's
// shape (name, interfaces, registrations).

#include "qsystemsettingstransfer.h"
#include "systemsettingstestkit.h"

#include <gtest/gtest.h>

namespace {

const QString Id = QStringLiteral("site1");

QSettingsFile settingsFile(const QString& name, const QByteArray& plain) { return QSettingsFile { name, qCompress(plain) }; }

} // namespace

TEST(HuxPluginSystemSettings, ShapeAndRegistrations)
{
    SettingsEngine engine;
    QHuxPluginSystemSettings* plugin = engine.start();
    EXPECT_EQ(plugin->objectName(), "SystemSettings");
    auto* asPlugin = static_cast<HuxPluginInterface*>(plugin);
    EXPECT_EQ(plugin->qt_metacast("HuxPluginInterface"), asPlugin);
    EXPECT_EQ(plugin->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), asPlugin);
    auto* asSettings = static_cast<SystemSettingsInterface*>(plugin);
    EXPECT_EQ(plugin->qt_metacast("SystemSettingsInterface"), asSettings);
    EXPECT_EQ(plugin->qt_metacast("com.vesko.Hux.SystemSettingsInterface/1.0"), asSettings);
    EXPECT_EQ(plugin->qt_metacast("NoSuchInterface"), nullptr);
    EXPECT_EQ(engine.messages.names().size(), 6);
}

TEST(HuxPluginSystemSettings, DownloadWritesTheSettingsAndTransfersOnlyDifferingDataFiles)
{
    SettingsEngine engine;
    QSystemSettingsData central;
    central.coreSettings = { settingsFile("Grid.ini", "[Grid]\nsize=4\n") };
    central.guiSettings = { settingsFile("layouts.ini", "[layouts]\ncurrent=1\n") };
    engine.store.setSettings(central);
    engine.store.setDataFile("a.bin", "alpha");
    engine.store.setDataFile("b.bin", "bravo");
    engine.store.setDataFile("map_1_background.jpg", QByteArray(5000, 'm'));
    // A stale local copy of one file and a file the central server no longer has.
    SettingsEngine::writeFile(engine.coreDataFolder(Id) + "/a.bin", "old alpha");
    SettingsEngine::writeFile(engine.coreDataFolder(Id) + "/gone.bin", "gone");
    QHuxPluginSystemSettings* plugin = engine.start();
    SignalTrace trace(plugin);

    ASSERT_TRUE(plugin->load(Id, nullptr));
    EXPECT_EQ(trace.percentages(), (QList<int> { 0, 33, 66, 100, 100 }));
    for (const QList<QVariant>& args : trace.progress)
        EXPECT_EQ(args.at(1).toInt(), 0);
    EXPECT_EQ(trace.fileNames().size(), 3);
    EXPECT_FALSE(trace.fileNames().contains("gone.bin/2")) << "local deletions are not announced";
    EXPECT_EQ(SettingsEngine::files(engine.coreDataFolder(Id)),
        (QStringList { "a.bin", "b.bin", "map_1_background.jpg" }));
    EXPECT_EQ(SettingsEngine::readFile(engine.coreDataFolder(Id) + "/a.bin"), "alpha");
    EXPECT_EQ(SettingsEngine::readFile(engine.coreDataFolder(Id) + "/map_1_background.jpg"), QByteArray(5000, 'm'));
    EXPECT_EQ(SettingsEngine::readFile(engine.coreGlobalFolder(Id) + "/Grid.ini"), "[Grid]\nsize=4\n");
    EXPECT_EQ(SettingsEngine::readFile(engine.guiFolder(Id) + "/layouts.ini"), "[layouts]\ncurrent=1\n");
    EXPECT_FALSE(engine.core.isConnected());
    EXPECT_FALSE(engine.gui.isConnected());
    EXPECT_TRUE(engine.log.lines.contains("Loading data file a.bin"));

    // A second load finds every file equal: nothing moves, the progress is still reported.
    SignalTrace again(plugin);
    const int before = engine.store.received().size();
    ASSERT_TRUE(plugin->load(Id, nullptr));
    EXPECT_EQ(again.percentages(), (QList<int> { 0, 33, 66, 100, 100 }));
    EXPECT_TRUE(again.fileNames().isEmpty());
    EXPECT_EQ(engine.store.received().mid(before),
        (QStringList { "SystemSettingsLoad", "SystemSettingsGetDataFileList" }));
}

TEST(HuxPluginSystemSettings, NoRemoteFilesDeletesLocalOnesAndEmptyListsTouchNoSettingsFile)
{
    SettingsEngine engine;
    SettingsEngine::writeFile(engine.coreDataFolder(Id) + "/one.bin", "1");
    SettingsEngine::writeFile(engine.coreDataFolder(Id) + "/two.bin", "2");
    SettingsEngine::writeFile(engine.coreGlobalFolder(Id) + "/Grid.ini", "[Grid]\nkeep=1\n");
    SettingsEngine::writeFile(engine.guiFolder(Id) + "/layouts.ini", "[layouts]\nkeep=1\n");
    QHuxPluginSystemSettings* plugin = engine.start();
    SignalTrace trace(plugin);
    ASSERT_TRUE(plugin->load(Id, nullptr));
    EXPECT_TRUE(SettingsEngine::files(engine.coreDataFolder(Id)).isEmpty());
    EXPECT_EQ(trace.files.size(), 0);
    EXPECT_EQ(trace.percentages(), (QList<int> { 0, 100 }));
    EXPECT_EQ(SettingsEngine::readFile(engine.coreGlobalFolder(Id) + "/Grid.ini"), "[Grid]\nkeep=1\n");
    EXPECT_EQ(SettingsEngine::readFile(engine.guiFolder(Id) + "/layouts.ini"), "[layouts]\nkeep=1\n");
}

TEST(HuxPluginSystemSettings, LocalChecksumUnknownCountsAsDifferent)
{
    SettingsEngine engine;
    engine.store.setDataFile("a.bin", "alpha");
    // Same size and bytes, but written behind the engine's back: its checksum is not stored.
    SettingsEngine::writeFile(engine.coreDataFolder(Id) + "/a.bin", "alpha");
    engine.core.connect(Id);
    const QList<QGlobalDataFileInfo> listed = engine.core.globalDataFiles();
    engine.core.disconnect();
    ASSERT_EQ(listed.size(), 1);
    QDataFileInfo local { "a.bin", 5, 0, listed[0].checksum };
    QDataFileInfo remote = systemSettingsFileInfo("a.bin", "alpha");
    EXPECT_EQ(QSystemSettingsTransfer::sameFile(local, remote), listed[0].checksum == remote.checksum);
    local.checksum = -1;
    EXPECT_FALSE(QSystemSettingsTransfer::sameFile(local, remote));
    remote.checksum = -1;
    EXPECT_FALSE(QSystemSettingsTransfer::sameFile(local, remote));
}

TEST(HuxPluginSystemSettings, FailuresStopTheDownloadAndHostileNamesWriteNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeSystemSettingsObject&)> arrange;
        QStringList written; // data files present afterwards
    };
    const Case cases[] = {
        { "load refused", [](FakeSystemSettingsObject& s) { s.failCommand("SystemSettingsLoad", 4); }, {} },
        { "list refused", [](FakeSystemSettingsObject& s) { s.failCommand("SystemSettingsGetDataFileList", 2); },
            {} },
        { "second file refused", [](FakeSystemSettingsObject& s) { s.failFile("b.bin", 2); }, { "a.bin" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsEngine engine;
        engine.store.setDataFile("a.bin", "alpha");
        engine.store.setDataFile("b.bin", "bravo");
        engine.store.setDataFile("c.bin", "charlie");
        c.arrange(engine.store);
        QHuxPluginSystemSettings* plugin = engine.start();
        ModalScript script;
        EXPECT_FALSE(plugin->load(Id, nullptr));
        EXPECT_EQ(SettingsEngine::files(engine.coreDataFolder(Id)), c.written);
        EXPECT_FALSE(engine.core.isConnected());
        EXPECT_FALSE(engine.gui.isConnected());
    }
}

// A store that lists names no file may have: each fails like any failed file and nothing lands.
class HostileListStore
{
public:
    explicit HostileListStore(IfTaskQueue* queue)
        : m_observer(queue, QStringLiteral("centralServer"))
    {
        m_observer.registerHandler<IfSystemSettingsLoad>(this, &HostileListStore::onLoad);
        m_observer.registerHandler<IfSystemSettingsGetDataFileList>(this, &HostileListStore::onList);
        m_observer.registerHandler<IfSystemSettingsLoadDataFile>(this, &HostileListStore::onLoadFile);
    }
    ~HostileListStore() { m_observer.disconnect(); }
    void onLoad(int, IfSystemSettingsLoad* cmd) { cmd->setResult(true); }
    void onList(int, IfSystemSettingsGetDataFileList* cmd)
    {
        cmd->res().files = { systemSettingsFileInfo(name, "x") };
        cmd->setResult(true);
    }
    void onLoadFile(int, IfSystemSettingsLoadDataFile* cmd)
    {
        ++asked;
        cmd->res().data = "x";
        cmd->setResult(true);
    }
    QString name;
    std::atomic<int> asked { 0 };
    QObjectProxyObserver m_observer;
};

TEST(HuxPluginSystemSettings, DataFileNamesFromTheServerMustBePlain)
{
    for (const char* name : { "../escape.bin", "..", "sub/file.bin", "spa ce.bin", "" }) {
        SCOPED_TRACE(name);
        SettingsEngine engine;
        HostileListStore hostile(&engine.queue);
        hostile.name = QString::fromUtf8(name);
        ASSERT_TRUE(hostile.m_observer.connectEx(&engine.registry, "object.systemSettings..centralServer"));
        ASSERT_TRUE(engine.plugin.initialize(QString(), &engine.hux));
        EXPECT_FALSE(engine.plugin.load(Id, nullptr));
        EXPECT_EQ(hostile.asked.load(), 0);
        EXPECT_TRUE(SettingsEngine::files(engine.coreDataFolder(Id)).isEmpty());
        EXPECT_FALSE(QFile::exists(engine.root.path() + "/globalData/escape.bin"));
        hostile.m_observer.disconnect();
        engine.queue.waitIdle();
    }
}

TEST(HuxPluginSystemSettings, UploadStoresSettingsAndFilesAndDeletesRemoteExtrasAlsoAfterAFailure)
{
    SettingsEngine engine;
    engine.store.setDataFile("extra.bin", "only central");
    engine.store.setDataFile("same.bin", "same");
    QHuxPluginSystemSettings* plugin = engine.start();
    engine.core.connect(Id);
    engine.gui.connect(Id);
    ASSERT_TRUE(engine.core.saveGlobalDataFile("same.bin", "same"));
    ASSERT_TRUE(engine.core.saveGlobalDataFile("new.bin", "new bytes"));
    SettingsEngine::writeFile(engine.coreGlobalFolder(Id) + "/Grid.ini", "[Grid]\nsize=9\n");
    SettingsEngine::writeFile(engine.guiFolder(Id) + "/layouts.ini", "[layouts]\nx=1\n");

    SignalTrace trace(plugin);
    ASSERT_TRUE(plugin->save(nullptr));
    EXPECT_EQ(engine.store.dataFiles().keys(), (QStringList { "new.bin", "same.bin" }));
    EXPECT_EQ(engine.store.dataFiles().value("new.bin"), "new bytes");
    EXPECT_EQ(trace.fileNames(), (QStringList { "new.bin/1", "extra.bin/2" }));
    EXPECT_EQ(trace.progress.first().at(1).toInt(), 1);
    EXPECT_EQ(trace.percentages().last(), 100);
    const QSystemSettingsData stored = engine.store.settings();
    ASSERT_EQ(stored.coreSettings.size(), 1);
    EXPECT_EQ(stored.coreSettings[0].name, "Grid.ini");
    EXPECT_EQ(qUncompress(stored.coreSettings[0].data), "[Grid]\nsize=9\n");
    ASSERT_EQ(stored.guiSettings.size(), 1);
    EXPECT_EQ(qUncompress(stored.guiSettings[0].data), "[layouts]\nx=1\n");
    EXPECT_TRUE(engine.core.isConnected()) << "save leaves both managers connected";

    // A local file that cannot be read stops the pass; the central extras still go.
    ASSERT_TRUE(engine.core.saveGlobalDataFile("changed.bin", "v2"));
    engine.store.setDataFile("extra2.bin", "x");
    engine.core.unreadable.insert("changed.bin");
    ASSERT_TRUE(engine.core.saveGlobalDataFile("new.bin", "newer"));
    EXPECT_FALSE(plugin->save(nullptr));
    EXPECT_FALSE(engine.store.dataFiles().contains("extra2.bin"));
    EXPECT_FALSE(engine.store.dataFiles().contains("changed.bin"));
    engine.gui.disconnect();
    engine.core.disconnect();
}

TEST(HuxPluginSystemSettings, LoadWhileConnectedAndSaveWhileNotRefuseAndTouchNothing)
{
    SettingsEngine engine;
    engine.store.setDataFile("a.bin", "alpha");
    QHuxPluginSystemSettings* plugin = engine.start();
    engine.gui.connect(Id);
    EXPECT_FALSE(plugin->load(Id, nullptr));
    EXPECT_TRUE(engine.gui.isConnected()) << "an already connected manager stays connected";
    engine.gui.disconnect();
    EXPECT_FALSE(plugin->save(nullptr));
    EXPECT_TRUE(engine.store.received().isEmpty());
    EXPECT_FALSE(QDir(engine.coreDataFolder(Id)).exists());
}
