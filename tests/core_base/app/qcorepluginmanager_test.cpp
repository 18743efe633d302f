#include "app/qcorepluginmanager.h"

#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/ifplugin.h"
#include "../plugins/testpluginprobe.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

// What the compiled-in fake plugins did, in order, and the clock their stage calls advance.
struct Journal
{
    QStringList calls;
    qint64 now = 0;
    QHash<QString, qint64> cost; // "<plugin>:<stage>" -> ms the call takes
};

class FakePlugin : public IfPlugin, public IfTestPluginProbe
{
public:
    FakePlugin(Journal* journal, const QString& name, bool initResult = true, bool answersPlugin = true)
        : m_journal(journal)
        , m_name(name)
        , m_initResult(initResult)
        , m_answersPlugin(answersPlugin)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!m_answersPlugin)
            return qLookupInterface<IfTestPluginProbe>(this, iid, out);
        return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfTestPluginProbe>(this, iid, out);
    }
    void destroy() override
    {
        record(QStringLiteral("destroy"));
        delete this;
    }
    QString name() const override { return m_name; }
    bool init(IfApp* app, const QString& pluginPath) override
    {
        m_app = app;
        record(QStringLiteral("init"));
        m_path = pluginPath;
        return m_initResult;
    }
    void start() override { record(QStringLiteral("start")); }
    void load() override { record(QStringLiteral("load")); }
    void save() override { record(QStringLiteral("save")); }
    void stop() override { record(QStringLiteral("stop")); }
    void exit() override { record(QStringLiteral("exit")); }
    QString probeName() const override { return m_name; }

    IfApp* app() const { return m_app; }
    QString path() const { return m_path; }

private:
    void record(const QString& stage)
    {
        const QString key = m_name + QLatin1Char(':') + stage;
        m_journal->calls << key;
        m_journal->now += m_journal->cost.value(key, 0);
    }

    Journal* m_journal;
    QString m_name;
    bool m_initResult;
    bool m_answersPlugin;
    IfApp* m_app = nullptr;
    QString m_path;
};

class QCorePluginManagerTest : public ::testing::Test
{
protected:
    QCorePluginManagerTest()
        : m_manager(&m_app)
    {
        m_app.setLog(&m_log);
        m_app.setPlugins(&m_manager);
        m_manager.setClock([this] { return m_journal.now; });
    }
    ~QCorePluginManagerTest() override { m_manager.exit(); }

    FakePlugin* add(const QString& name, bool initResult = true)
    {
        auto* plugin = new FakePlugin(&m_journal, name, initResult);
        EXPECT_TRUE(m_manager.addObject(plugin));
        return plugin;
    }
    QStringList callsOf(const QString& stage) const
    {
        QStringList result;
        for (const QString& call : m_journal.calls)
            if (call.endsWith(QLatin1Char(':') + stage))
                result << call.section(QLatin1Char(':'), 0, 0);
        return result;
    }
    bool hasLine(bool warning, const QString& text, const QString& source) const
    {
        for (const FakeLog::Line& line : m_log.lines())
            if (line.warning == warning && line.text == text && line.source == source
                && line.category == QLatin1String("Core"))
                return true;
        return false;
    }
    QStringList warningTexts() const
    {
        QStringList texts;
        for (const FakeLog::Line& line : m_log.warnings())
            texts << line.source + QStringLiteral(": ") + line.text;
        return texts;
    }

    FakeLog m_log;
    FakeApp m_app;
    Journal m_journal;
    QCorePluginManager m_manager;
};

// A folder laid out like the program's: <program folder>/coreplugins with the libraries in it.
class PluginFolder
{
public:
    PluginFolder()
    {
        EXPECT_TRUE(m_root.isValid());
        m_folder = QCorePluginManager::pluginFolder(m_root.path());
        EXPECT_TRUE(QDir().mkpath(m_folder));
    }
    QString path() const { return m_folder; }
    void copy(const char* library, const QString& name)
    {
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(library), filePath(name))) << qPrintable(name);
    }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString filePath(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_root;
    QString m_folder;
};

} // namespace

TEST_F(QCorePluginManagerTest, AddObjectRefusesNullTakenNamesAndAdditionsDuringTheStages)
{
    EXPECT_FALSE(m_manager.addObject(nullptr));
    add(QStringLiteral("First"));
    FakePlugin twin(&m_journal, QStringLiteral("First"));
    EXPECT_FALSE(m_manager.addObject(&twin));

    m_manager.init(QString());
    FakePlugin late(&m_journal, QStringLiteral("Late"));
    EXPECT_FALSE(m_manager.addObject(&late));
    m_manager.exit();
    EXPECT_TRUE(m_manager.names().isEmpty());

    add(QStringLiteral("AfterExit"));
    EXPECT_EQ(m_manager.names(), QStringList { QStringLiteral("AfterExit") });
}

TEST_F(QCorePluginManagerTest, StagesRunForwardThenBackward)
{
    FakePlugin* first = add(QStringLiteral("Zeta"));
    add(QStringLiteral("Alpha"));
    add(QStringLiteral("Mid"));
    const QStringList added { QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Mid") };
    QStringList reversed = added;
    std::reverse(reversed.begin(), reversed.end());

    // An empty path loads no library but still initialises what main added.
    m_manager.init(QString());
    EXPECT_EQ(first->app(), &m_app);
    EXPECT_EQ(first->path(), QString());
    m_manager.start();
    m_manager.load();
    m_manager.save();
    m_manager.stop();
    m_manager.exit();

    EXPECT_EQ(callsOf(QStringLiteral("init")), added);
    EXPECT_EQ(callsOf(QStringLiteral("start")), added);
    EXPECT_EQ(callsOf(QStringLiteral("load")), added);
    EXPECT_EQ(callsOf(QStringLiteral("save")), reversed);
    EXPECT_EQ(callsOf(QStringLiteral("stop")), reversed);
    EXPECT_EQ(callsOf(QStringLiteral("exit")), reversed);
    EXPECT_EQ(callsOf(QStringLiteral("destroy")), reversed);
    // Every exit comes before the first destruction.
    EXPECT_LT(m_journal.calls.indexOf(QStringLiteral("Zeta:exit")),
        m_journal.calls.indexOf(QStringLiteral("Mid:destroy")));
    for (const QString& name : added) {
        EXPECT_TRUE(hasLine(false, QStringLiteral("Plugin was successfully loaded"), name));
        EXPECT_TRUE(hasLine(false, QStringLiteral("Plugin exiting"), name));
        EXPECT_TRUE(hasLine(false, QStringLiteral("Plugin exited"), name));
        EXPECT_TRUE(hasLine(false, QStringLiteral("Deleting plugin"), name));
    }
    EXPECT_FALSE(m_manager.isBusy());
}

TEST_F(QCorePluginManagerTest, SlowStageCallsAreLoggedWithTheirSeconds)
{
    struct Case
    {
        const char* stage;
        qint64 ms;
        const char* expected; // null: nothing is written
    };
    const Case cases[] = {
        { "init", 2000, nullptr },
        { "start", 2045, "Plugin start took 2.045s" },
        { "load", 2001, "Plugin load took 2.001s" },
        { "save", 12345, "Plugin save took 12.345s" },
        { "stop", 1999, nullptr },
        { "exit", 3000, "Plugin exit took 3.000s" },
    };
    add(QStringLiteral("Slow"));
    for (const Case& c : cases)
        m_journal.cost.insert(QStringLiteral("Slow:") + QLatin1String(c.stage), c.ms);
    m_manager.init(QString());
    m_manager.start();
    m_manager.load();
    m_manager.save();
    m_manager.stop();
    m_manager.exit();

    QStringList expected;
    for (const Case& c : cases)
        if (c.expected)
            expected << QStringLiteral("Slow: ") + QLatin1String(c.expected);
    EXPECT_EQ(warningTexts(), expected);
    EXPECT_FALSE(m_log.contains(QStringLiteral("initialization took")));
}

TEST_F(QCorePluginManagerTest, InitializationTimingUsesItsOwnWord)
{
    add(QStringLiteral("Slow"));
    m_journal.cost.insert(QStringLiteral("Slow:init"), 2500);
    m_manager.init(QString());
    EXPECT_TRUE(hasLine(true, QStringLiteral("Plugin initialization took 2.500s"), QStringLiteral("Slow")));
}

TEST_F(QCorePluginManagerTest, FailedInitKeepsThePluginForTheLaterStages)
{
    add(QStringLiteral("Broken"), false);
    m_manager.init(QString());
    EXPECT_TRUE(hasLine(true, QStringLiteral("Plugin could not be initialized"), QStringLiteral("Broken")));
    m_manager.start();
    EXPECT_EQ(callsOf(QStringLiteral("start")), QStringList { QStringLiteral("Broken") });
    EXPECT_NE(m_manager.plugin(QStringLiteral("Broken")), nullptr);
}

TEST_F(QCorePluginManagerTest, PluginThatDoesNotAnswerIfPluginIsSkippedAndNotDestroyed)
{
    std::unique_ptr<FakePlugin> mute(new FakePlugin(&m_journal, QStringLiteral("Mute"), true, false));
    ASSERT_TRUE(m_manager.addObject(mute.get()));
    add(QStringLiteral("Talker"));
    m_manager.init(QString());
    m_manager.start();
    m_manager.exit();
    EXPECT_TRUE(hasLine(true, QStringLiteral("IfPlugin interface not found"), QStringLiteral("Mute")));
    for (const QString& call : m_journal.calls)
        EXPECT_FALSE(call.startsWith(QStringLiteral("Mute:"))) << qPrintable(call);
    EXPECT_TRUE(m_journal.calls.contains(QStringLiteral("Talker:destroy")));
}

TEST_F(QCorePluginManagerTest, LookupsByNameAndByInterface)
{
    add(QStringLiteral("Zulu"));
    add(QStringLiteral("Bravo"));
    EXPECT_EQ(m_manager.names(), (QStringList { QStringLiteral("Bravo"), QStringLiteral("Zulu") }));

    // By interface alone: the earliest added that answers, not the first by name.
    IfTestPluginProbe* probe = nullptr;
    ASSERT_TRUE(m_manager.object(&probe));
    EXPECT_EQ(probe->probeName(), QStringLiteral("Zulu"));

    IfTestPluginProbe* bravo = nullptr;
    ASSERT_TRUE(m_manager.object(QStringLiteral("Bravo"), &bravo));
    EXPECT_EQ(bravo->probeName(), QStringLiteral("Bravo"));
    IfTestPluginProbe* missing = nullptr;
    EXPECT_FALSE(m_manager.object(QStringLiteral("Nobody"), &missing));
    EXPECT_EQ(missing, nullptr);
    IfPluginManager* asManager = nullptr;
    EXPECT_FALSE(m_manager.object(&asManager)) << "no plugin answers it";
    EXPECT_FALSE(m_manager.object(IfTestPluginProbe::IID, nullptr));

    EXPECT_EQ(m_manager.plugin(QStringLiteral("Nobody")), nullptr);
    ASSERT_NE(m_manager.plugin(QStringLiteral("Zulu")), nullptr);
    EXPECT_EQ(m_manager.plugin(QStringLiteral("Zulu"))->name(), QStringLiteral("Zulu"));

    IfPluginManager* self = nullptr;
    EXPECT_TRUE(m_manager.query(&self));
    EXPECT_EQ(self, &m_manager);
}

TEST_F(QCorePluginManagerTest, LoadsPluginLibrariesFromTheFolder)
{
    PluginFolder folder;
    folder.copy(HUX_TEST_PLUGIN_ALPHA, QStringLiteral("10_alpha_plugin.so"));
    folder.copy(HUX_TEST_PLUGIN_BETA, QStringLiteral("20_beta_plugin.so"));
    folder.copy(HUX_TEST_PLUGIN_NULL, QStringLiteral("30_null_plugin.so"));
    folder.copy(HUX_TEST_PLUGIN_NOENTRY, QStringLiteral("40_noentry_plugin.so"));
    folder.write(QStringLiteral("50_garbage_plugin.so"), "not a library");
    folder.write(QStringLiteral("readme_plugin.txt"), "not a library name");
    folder.copy(HUX_TEST_PLUGIN_BETA, QStringLiteral("libother.so"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("10_alpha_plugin.so")),
        folder.filePath(QStringLiteral("05_link_plugin.so"))));
    add(QStringLiteral("BuiltIn"));

    m_manager.init(folder.path());

    EXPECT_EQ(m_manager.names(),
        (QStringList { QStringLiteral("BuiltIn"), QStringLiteral("TestAlpha"), QStringLiteral("TestBeta") }));
    EXPECT_EQ(m_manager.order(),
        (QStringList { QStringLiteral("BuiltIn"), QStringLiteral("TestAlpha"), QStringLiteral("TestBeta") }));
    EXPECT_TRUE(hasLine(
        false, QStringLiteral("Plugin was successfully loaded"), QStringLiteral("10_alpha_plugin.so")));
    EXPECT_TRUE(hasLine(
        false, QStringLiteral("Plugin was successfully loaded"), QStringLiteral("20_beta_plugin.so")));
    EXPECT_TRUE(
        hasLine(true, QStringLiteral("IfPlugin object not found"), QStringLiteral("30_null_plugin.so")));
    EXPECT_TRUE(
        hasLine(true, QStringLiteral("Unable to load plugin"), QStringLiteral("40_noentry_plugin.so")));
    EXPECT_TRUE(
        hasLine(true, QStringLiteral("Unable to load plugin"), QStringLiteral("50_garbage_plugin.so")));
    for (const FakeLog::Line& line : m_log.lines()) {
        EXPECT_NE(line.source, QStringLiteral("05_link_plugin.so")) << "symbolic links are skipped";
        EXPECT_NE(line.source, QStringLiteral("readme_plugin.txt"));
        EXPECT_NE(line.source, QStringLiteral("libother.so"));
    }

    // The loaded plugins were initialised after the built-in one, with the folder, through the real app.
    EXPECT_TRUE(
        hasLine(false, QStringLiteral("Plugin was successfully loaded"), QStringLiteral("TestAlpha")));
    EXPECT_TRUE(hasLine(true, QStringLiteral("Plugin could not be initialized"), QStringLiteral("TestBeta")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("init ") + folder.path()));

    IfTestPluginProbe* probe = nullptr;
    ASSERT_TRUE(m_manager.object(QStringLiteral("TestAlpha"), &probe));
    EXPECT_EQ(probe->probeName(), QStringLiteral("TestAlpha"));

    m_manager.start();
    m_manager.stop();
    m_manager.exit();
    EXPECT_TRUE(hasLine(false, QStringLiteral("Unloading plugin"), QStringLiteral("10_alpha_plugin.so")));
    EXPECT_TRUE(hasLine(false, QStringLiteral("Unloading plugin"), QStringLiteral("20_beta_plugin.so")));
    EXPECT_TRUE(m_manager.names().isEmpty());

    // The libraries' stages reached them in order: start forward, stop backward.
    QStringList stages;
    for (const FakeLog::Line& line : m_log.lines())
        if (line.category == QLatin1String(TEST_PLUGIN_CATEGORY))
            stages << line.source + QLatin1Char(' ') + line.text.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(stages,
        (QStringList { "TestAlpha init", "TestBeta init", "TestAlpha start", "TestBeta start",
            "TestBeta stop", "TestAlpha stop", "TestBeta exit", "TestAlpha exit", "TestBeta destroy",
            "TestAlpha destroy" }));
}

TEST_F(QCorePluginManagerTest, SecondLibraryWithATakenNameIsRefused)
{
    PluginFolder folder;
    folder.copy(HUX_TEST_PLUGIN_ALPHA, QStringLiteral("a_plugin.so"));
    folder.copy(HUX_TEST_PLUGIN_ALPHA, QStringLiteral("b_plugin.so"));
    folder.copy(HUX_TEST_PLUGIN_BETA, QStringLiteral("c_plugin.so"));
    add(QStringLiteral("TestBeta"));

    m_manager.init(folder.path());
    EXPECT_TRUE(
        hasLine(false, QStringLiteral("Plugin was successfully loaded"), QStringLiteral("a_plugin.so")));
    EXPECT_TRUE(hasLine(true, QStringLiteral("Can't add plugin"), QStringLiteral("b_plugin.so")));
    EXPECT_TRUE(hasLine(true, QStringLiteral("Can't add plugin"), QStringLiteral("c_plugin.so")))
        << "a compiled-in plugin keeps its name";
    EXPECT_EQ(m_manager.names(), (QStringList { QStringLiteral("TestAlpha"), QStringLiteral("TestBeta") }));
    m_manager.exit();
    EXPECT_TRUE(hasLine(false, QStringLiteral("Unloading plugin"), QStringLiteral("a_plugin.so")));
    EXPECT_FALSE(hasLine(false, QStringLiteral("Unloading plugin"), QStringLiteral("b_plugin.so")));
}

TEST_F(QCorePluginManagerTest, LibrariesOthersMayRewriteAreNotLoaded)
{
    PluginFolder folder;
    folder.copy(HUX_TEST_PLUGIN_ALPHA, QStringLiteral("alpha_plugin.so"));
    QFile file(folder.filePath(QStringLiteral("alpha_plugin.so")));
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::WriteOther));
    m_manager.init(folder.path());
    EXPECT_TRUE(hasLine(true, QStringLiteral("Unable to load plugin"), QStringLiteral("alpha_plugin.so")));
    EXPECT_TRUE(m_manager.names().isEmpty());
}

TEST_F(QCorePluginManagerTest, MissingFolderLoadsNothing)
{
    add(QStringLiteral("BuiltIn"));
    QTemporaryDir root;
    m_manager.init(QCorePluginManager::pluginFolder(root.path()));
    EXPECT_EQ(m_manager.names(), QStringList { QStringLiteral("BuiltIn") });
    EXPECT_TRUE(m_log.warnings().isEmpty());
    EXPECT_EQ(
        QCorePluginManager::pluginFolder(QStringLiteral("/opt/hux")), QStringLiteral("/opt/hux/coreplugins"));
}
