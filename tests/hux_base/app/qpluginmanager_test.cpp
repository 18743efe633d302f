#include "interfaces/apploginterface.h"
#include "assertcapture.h"
#include "interfaces/huxplugininterface.h"
#include "app/qpluginmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace {

class RecordingLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& argument) override { lines << text + " " + argument; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& argument) override { lines << "! " + text + " " + argument; }
    QStringList lines;
};

// A built-in plugin that records its calls.
class BuiltinPlugin : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    BuiltinPlugin(const QString& name, QStringList* calls, bool succeeds = true)
        : m_calls(calls)
        , m_succeeds(succeeds)
    {
        setObjectName(name);
    }
    bool initialize(const QString& folder, HuxInterface*) override
    {
        *m_calls << "init " + objectName() + " " + folder;
        return m_succeeds;
    }
    void exit() override { *m_calls << "exit " + objectName(); }

private:
    QStringList* m_calls;
    bool m_succeeds;
};

TEST(QPluginManager, RegistrationRefusesNullEmptyAndTakenNames)
{
    QAssertCapture asserts;
    QPluginManager manager;
    QStringList calls;
    EXPECT_FALSE(manager.add(nullptr));
    auto* unnamed = new QObject;
    EXPECT_FALSE(manager.add(unnamed));
    delete unnamed;
    auto* first = new BuiltinPlugin("One", &calls);
    EXPECT_TRUE(manager.add(first));
    EXPECT_EQ(first->parent(), &manager);
    BuiltinPlugin second("One", &calls);
    EXPECT_FALSE(manager.add(&second));
    EXPECT_EQ(second.parent(), nullptr);
    EXPECT_EQ(asserts.count(), 3);
    EXPECT_EQ(manager.object("One"), first);
    EXPECT_TRUE(manager.isRegistered("One"));
    EXPECT_FALSE(manager.isRegistered("Two"));
    EXPECT_EQ(manager.object("Two"), nullptr);
    // Also through the meta-object.
    bool registered = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&manager, "isRegistered", Q_RETURN_ARG(bool, registered), Q_ARG(QString, "One")));
    EXPECT_TRUE(registered);

    QPointer<QObject> watch(first);
    EXPECT_FALSE(manager.remove("Two"));
    EXPECT_TRUE(manager.remove("One"));
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(manager.names().isEmpty());
}

TEST(QPluginManager, BuiltinPluginsInitialiseAndExitInOrderAFailureStaysRegistered)
{
    RecordingLog log;
    QStringList calls;
    QPluginManager manager;
    manager.setLog(&log);
    manager.add(new BuiltinPlugin("A", &calls));
    manager.add(new BuiltinPlugin("B", &calls, false));
    manager.add("Service", new QObject);
    manager.add(new BuiltinPlugin("C", &calls));
    manager.load(QString(), nullptr);
    EXPECT_EQ(calls, (QStringList { "init A ", "init B ", "init C " }));
    EXPECT_TRUE(manager.isRegistered("B"));
    EXPECT_EQ(log.lines, (QStringList { "Plugin was successfully loaded A", "! Unable to initialize plugin B",
                             "Plugin was successfully loaded Service", "Plugin was successfully loaded C" }));
    calls.clear();
    log.lines.clear();
    manager.exitAll();
    EXPECT_EQ(calls, (QStringList { "exit C", "exit B", "exit A" }));
    EXPECT_EQ(log.lines, (QStringList { "Plugin exited C", "Plugin exited B", "Plugin exited A" }));
    EXPECT_TRUE(manager.names().isEmpty());
}

// A plugin folder laid out like the program's, with the fixture libraries copied in under chosen names.
class PluginFolder
{
public:
    PluginFolder() { QDir().mkpath(path()); }
    QString path() const { return m_dir.path() + "/huxplugins"; }
    void copy(const char* from, const QString& name) { ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), path() + "/" + name)); }

private:
    QTemporaryDir m_dir;
};

TEST(QPluginManager, LibrariesOfTheFolder)
{
    PluginFolder folder;
    folder.copy(HUX_GUI_PLUGIN_BETA, "libbetaplugin.so");
    folder.copy(HUX_GUI_PLUGIN_ALPHA, "libAlphaPlugin.so");
    folder.copy(HUX_GUI_PLUGIN_FAILING, "libfailingplugin.so");
    folder.copy(HUX_GUI_PLUGIN_TAKEN, "libtakenplugin.so");
    // Never tried: no "plugin" in the name, not a library by name, a link, a folder.
    folder.copy(HUX_GUI_PLUGIN_ALPHA, "libalpha.so");
    folder.copy(HUX_GUI_PLUGIN_ALPHA, "plugin.txt");
    ASSERT_TRUE(QFile::link(folder.path() + "/libbetaplugin.so", folder.path() + "/liblinkplugin.so"));
    QDir().mkpath(folder.path() + "/dirplugin.so");
    QFile broken(folder.path() + "/libbrokenplugin.so");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();

    RecordingLog log;
    QStringList calls;
    QPluginManager manager;
    manager.setLog(&log);
    auto* builtin = new BuiltinPlugin("Builtin", &calls);
    manager.add(builtin);
    manager.load(folder.path(), nullptr);

    EXPECT_EQ(log.lines,
        (QStringList { "Plugin was successfully loaded Builtin", "Plugin was successfully loaded Alpha",
            "Plugin was successfully loaded Beta", "! Unable to load plugin libbrokenplugin.so",
            "! Unable to initialize plugin Failing", "! Unable to add plugin Builtin" }));
    EXPECT_EQ(manager.names(), (QStringList { "Builtin", "Alpha", "Beta" }));
    EXPECT_EQ(manager.object("Builtin"), builtin);
    EXPECT_FALSE(manager.isRegistered("Failing"));

    log.lines.clear();
    manager.exitAll();
    EXPECT_EQ(log.lines, (QStringList { "Plugin exited Beta", "Plugin exited Alpha", "Plugin exited Builtin" }));
}

TEST(QPluginManager, RemovedLibraryPluginIsNotExitedAgain)
{
    PluginFolder folder;
    folder.copy(HUX_GUI_PLUGIN_ALPHA, "libalphaplugin.so");
    folder.copy(HUX_GUI_PLUGIN_BETA, "libbetaplugin.so");
    RecordingLog log;
    QPluginManager manager;
    manager.setLog(&log);
    manager.load(folder.path(), nullptr);
    ASSERT_TRUE(manager.remove("Alpha"));
    log.lines.clear();
    manager.exitAll();
    EXPECT_EQ(log.lines, (QStringList { "Plugin exited Beta" }));
}

TEST(QPluginManager, FolderOrLibraryWritableByOthersIsRefused)
{
    PluginFolder folder;
    folder.copy(HUX_GUI_PLUGIN_ALPHA, "libalphaplugin.so");
    folder.copy(HUX_GUI_PLUGIN_BETA, "libbetaplugin.so");
    ::chmod(QFile::encodeName(folder.path() + "/libbetaplugin.so").constData(), 0666);
    {
        RecordingLog log;
        QPluginManager manager;
        manager.setLog(&log);
        manager.load(folder.path(), nullptr);
        EXPECT_EQ(log.lines,
            (QStringList { "Plugin was successfully loaded Alpha", "! Unable to load plugin libbetaplugin.so" }));
        manager.exitAll();
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    RecordingLog log;
    QPluginManager manager;
    manager.setLog(&log);
    manager.load(folder.path(), nullptr);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().startsWith("! Unable to load plugin ")) << log.lines.first().toStdString();
    EXPECT_TRUE(manager.names().isEmpty());
}

TEST(QPluginManager, MissingFolderLoadsNothingAndLogsNothing)
{
    RecordingLog log;
    QPluginManager manager;
    manager.setLog(&log);
    manager.load("/nonexistent/huxplugins", nullptr);
    EXPECT_TRUE(log.lines.isEmpty());
}

} // namespace

#include "qpluginmanager_test.moc"
