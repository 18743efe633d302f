#include "platform/scriptcore/qscriptcore.h"
#include "quillpadtestkit.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include "platform/scriptcore/qscriptrun.h"

#include <QtCore/QTimer>
#include <QtScript/QScriptEngine>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Global settings groups in memory, shared by every object handed out, as one settings folder;
// as the real groups do, a new object takes the write lock only after setValid, and none while
// "disconnected".
struct SettingsStore
{
    QHash<QString, QHash<QString, QVariant>> groups;
    bool writable = true;
    int commits = 0;
};

class MemoryGlobalSettings : public GlobalSettingsInterface
{
public:
    MemoryGlobalSettings(std::shared_ptr<SettingsStore> store, QString group)
        : m_store(std::move(store))
        , m_group(std::move(group))
    {
    }
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_store->groups[m_group].insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) override
    {
        return m_store->groups.value(m_group).value(key, defaultValue);
    }
    void setValues(const QHash<QString, QVariant>&) override { }
    QHash<QString, QVariant> values() override { return m_store->groups.value(m_group); }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return false; }
    void load() override { }
    bool setModified() override { return false; }
    void setValid() override { m_valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = m_store->writable && m_valid; }
    bool commit() override
    {
        m_locked = false;
        ++m_store->commits;
        return true;
    }
    bool canLockForWrite() override { return m_store->writable; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_store->groups.value(m_group).keys(); }

private:
    std::shared_ptr<SettingsStore> m_store;
    QString m_group;
    bool m_locked = false;
    bool m_valid = false;
};

class MemorySettingsManager : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        return new MemoryGlobalSettings(store, group);
    }
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
};

class RecordingWindowState : public WindowStateInterface
{
public:
    QString view() override { return views.value(views.size() - 1); }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& view) override { views << view; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QStringList views;
};

class RecordingWindows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QString(); }
    QStringList windows() override { return { QStringLiteral("window.n1") }; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override
    {
        return false;
    }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString& name) override
    {
        return name == QLatin1String("window.n1") ? &state : nullptr;
    }
    RecordingWindowState state;
};

class CurrentChannel : public CurrentItemInterface
{
public:
    void setDevice(const QString&) override { }
    QString device() const override { return QString(); }
    void setVideoChannel(const QString& name) override { channel = name; }
    QString videoChannel() const override { return channel; }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return QString(); }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return QString(); }
    QString channel = QStringLiteral("camera.3..hux");
};

class ScriptCoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.settingsService = &settings;
        hux.windowService = &windows;
        hux.currentService = &current;
    }
    std::unique_ptr<QScriptCore> start()
    {
        auto core = std::make_unique<QScriptCore>();
        EXPECT_TRUE(core->initialize(QString(), &hux));
        return core;
    }
    // The write that follows the changes of one turn of the event loop.
    void settle() { QCoreApplication::processEvents(); }

    QuillpadHux hux;
    MemorySettingsManager settings;
    RecordingWindows windows;
    CurrentChannel current;
};

TEST_F(ScriptCoreFixture, AnswersAsTheScriptManagerUnderItsName)
{
    QScriptCore core;
    EXPECT_EQ(core.objectName(), QStringLiteral("ScriptCore"));
    EXPECT_NE(core.qt_metacast(HuxScriptManagerInterface_iid), nullptr);
    EXPECT_NE(core.qt_metacast(HuxPluginInterface_iid), nullptr);
}

TEST_F(ScriptCoreFixture, KeepsScriptsAndIconsAcrossARestartWithAwkwardNames)
{
    const QStringList names = { QStringLiteral("door"), QStringLiteral("a/b"), QStringLiteral("v1.2.x"),
        QStringLiteral("say \"hi\" 'there'"), QStringLiteral("two\nlines"), QStringLiteral("[General]"),
        QStringLiteral("=;#%") };
    const QString big = QString(10 * 1024 * 1024 / 16, QLatin1Char('x'))
                            .replace(QLatin1Char('x'), QStringLiteral("a = a + 1; // 16"));
    {
        auto core = start();
        QSignalSpy changes(core.get(), SIGNAL(scriptListChanged()));
        for (const QString& name : names) {
            core->setScript(name, QStringLiteral("log('%1');").arg(name));
            core->setScriptIcon(name, QStringLiteral("icon of ") + name);
        }
        core->setScript(QStringLiteral("big"), big);
        EXPECT_EQ(changes.count(), 2 * names.size() + 1);
        settle();
        EXPECT_EQ(settings.store->commits, 1);
        core->exit();
    }
    auto core = start();
    QStringList expected = names;
    expected << QStringLiteral("big");
    expected.sort();
    QStringList listed = core->scriptList();
    listed.sort();
    EXPECT_EQ(listed, expected);
    for (const QString& name : names) {
        EXPECT_EQ(core->script(name), QStringLiteral("log('%1');").arg(name)) << name.toStdString();
        EXPECT_EQ(core->scriptIcon(name), QStringLiteral("icon of ") + name);
    }
    EXPECT_EQ(core->script(QStringLiteral("big")).size(), big.size());
    EXPECT_EQ(core->script(QStringLiteral("big")), big);
}

TEST_F(ScriptCoreFixture, TenThousandScriptsCostOneWrite)
{
    {
        auto core = start();
        for (int i = 0; i < 10000; ++i)
            core->setScript(QStringLiteral("script %1").arg(i), QStringLiteral("n = %1;").arg(i));
        settle();
        EXPECT_EQ(settings.store->commits, 1);
    }
    auto core = start();
    EXPECT_EQ(core->scriptList().size(), 10000);
    EXPECT_EQ(core->script(QStringLiteral("script 9999")), QStringLiteral("n = 9999;"));
}

TEST_F(ScriptCoreFixture, DeleteAnswersFalseForAnUnknownName)
{
    auto core = start();
    core->setScript(QStringLiteral("door"), QString());
    EXPECT_FALSE(core->deleteScript(QStringLiteral("gate")));
    EXPECT_TRUE(core->deleteScript(QStringLiteral("door")));
    EXPECT_FALSE(core->deleteScript(QStringLiteral("door")));
    EXPECT_TRUE(core->scriptList().isEmpty());
}

TEST_F(ScriptCoreFixture, RefusedWritesKeepTheScriptsInMemoryAndAConnectionReloads)
{
    settings.store->writable = false;
    auto core = start();
    core->setScript(QStringLiteral("door"), QStringLiteral("x"));
    settle();
    EXPECT_EQ(core->script(QStringLiteral("door")), QStringLiteral("x"));
    EXPECT_TRUE(hux.appLog.lines.join('\n').contains(QLatin1String("Unable to store scripts")));
    // The connection's own scripts arrive with it.
    settings.store->groups[QStringLiteral("ScriptCore")].insert(QStringLiteral("scripts"),
        QVariantMap {
            { QStringLiteral("gate"), QVariantList { QStringLiteral("y"), QStringLiteral("door") } } });
    QSignalSpy changes(core.get(), SIGNAL(scriptListChanged()));
    hux.connectionService.connected = false;
    hux.connectionService.connect(QString(), QString());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(core->scriptList(), QStringList { QStringLiteral("gate") });
    EXPECT_EQ(core->scriptIcon(QStringLiteral("gate")), QStringLiteral("door"));
}

TEST_F(ScriptCoreFixture, RunScriptGivesScriptsGuiAndCore)
{
    auto core = start();
    core->setScript(QStringLiteral("blue"),
        QStringLiteral("gui.showLayout('window.n1', 'layout.blue');\n"
                       "gui.log('channel ' + gui.currentVideoChannel());\ncore.log('done');"));
    core->runScript(QStringLiteral("blue"));
    EXPECT_EQ(windows.state.views, QStringList { QStringLiteral("layout.blue") });
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("Script channel camera.3..hux")))
        << hux.appLog.lines.join('|').toStdString();
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("ScriptCore done")));
    // An unknown window shows nothing; an unknown script runs nothing.
    core->setScript(QStringLiteral("nowhere"), QStringLiteral("gui.showLayout('window.n9', 'layout.red');"));
    core->runScript(QStringLiteral("nowhere"));
    core->runScript(QStringLiteral("missing"));
    EXPECT_EQ(windows.state.views.size(), 1);
}

TEST_F(ScriptCoreFixture, AnUncaughtExceptionIsLoggedWithItsLine)
{
    auto core = start();
    core->setScript(QStringLiteral("door"), QStringLiteral("var a = 1;\na = 2;\nthrow 'x';"));
    core->runScript(QStringLiteral("door"));
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("door x in line: 3")))
        << hux.appLog.lines.join('|').toStdString();
}

TEST_F(ScriptCoreFixture, TheGlobalScriptRunsBetweenStartAndStop)
{
    auto core = start();
    QSignalSpy started(core.get(), SIGNAL(globalScriptStarted(bool)));
    core->setScript(QStringLiteral("global"), QStringLiteral("core.log('global up');"));
    EXPECT_FALSE(core->stopGlobal());
    EXPECT_TRUE(core->startGlobal());
    EXPECT_TRUE(core->isGlobalStarted());
    EXPECT_FALSE(core->startGlobal());
    EXPECT_TRUE(core->stopGlobal());
    EXPECT_FALSE(core->isGlobalStarted());
    ASSERT_EQ(started.count(), 2);
    EXPECT_TRUE(started.at(0).at(0).toBool());
    EXPECT_FALSE(started.at(1).at(0).toBool());
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("ScriptCore global up")));
    // A global script that fails at once does not count as started.
    core->setScript(QStringLiteral("global"), QStringLiteral("throw 'broken';"));
    EXPECT_FALSE(core->startGlobal());
    EXPECT_FALSE(core->isGlobalStarted());
    EXPECT_EQ(started.count(), 2);
}

// Every run processes events while it evaluates: a timer fires in the middle of an endless script,
// and the program's closing ends it (and a second one started from inside the first), after which
// no script runs.
TEST_F(ScriptCoreFixture, TheProgramsClosingAbortsEndlessRunsAndRefusesNewOnes)
{
    auto core = start();
    core->setScript(QStringLiteral("spin"), QStringLiteral("while (true) {}"));
    core->setScript(QStringLiteral("spin too"), QStringLiteral("for (;;) { var a = 1; }"));
    core->setScript(QStringLiteral("say"), QStringLiteral("core.log('said');"));
    int nested = 0;
    QTimer::singleShot(0, core.get(), [&] {
        ++nested;
        core->runScript(QStringLiteral("spin too"));
    });
    QTimer::singleShot(150, core.get(), &QScriptCore::applicationClosing);
    core->runScript(QStringLiteral("spin"));
    EXPECT_EQ(nested, 1);
    const QStringList lines = hux.appLog.lines;
    EXPECT_TRUE(lines.contains(QStringLiteral("spin Script aborted: the program is closing")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("spin too Script aborted: the program is closing")))
        << lines.join('|').toStdString();
    core->runScript(QStringLiteral("say"));
    EXPECT_FALSE(hux.appLog.lines.contains(QStringLiteral("ScriptCore said")));
    core->setScript(QStringLiteral("global"), QStringLiteral("core.log('said');"));
    EXPECT_FALSE(core->startGlobal());
    EXPECT_FALSE(hux.appLog.lines.contains(QStringLiteral("ScriptCore said")));
}

TEST_F(ScriptCoreFixture, AnEndlessGlobalScriptEndsAtTheClosingAndDoesNotCountAsStarted)
{
    auto core = start();
    QSignalSpy started(core.get(), SIGNAL(globalScriptStarted(bool)));
    core->setScript(QStringLiteral("global"), QStringLiteral("while (true) {}"));
    QTimer::singleShot(0, core.get(), &QScriptCore::applicationClosing);
    EXPECT_FALSE(core->startGlobal());
    EXPECT_FALSE(core->isGlobalStarted());
    EXPECT_EQ(started.count(), 0);
}

TEST_F(ScriptCoreFixture, PrepareEngineFillsAnyFreshEngine)
{
    auto core = start();
    QScriptEngine engine;
    core->prepareEngine(&engine);
    EXPECT_TRUE(engine.globalObject().property(QStringLiteral("gui")).isQObject());
    EXPECT_TRUE(engine.globalObject().property(QStringLiteral("core")).isQObject());
    EXPECT_TRUE(
        engine.evaluate(QStringLiteral("typeof gui.showLayout")).toString() == QLatin1String("function"));
    core->prepareEngine(nullptr);
    // The run's event processing, and the closing's abort reaches an engine the editor prepared.
    EXPECT_EQ(engine.processEventsInterval(), ScriptProcessEventsIntervalMsec);
    QTimer::singleShot(0, core.get(), &QScriptCore::applicationClosing);
    engine.evaluate(QStringLiteral("while (true) {}"));
    EXPECT_FALSE(engine.isEvaluating());
}

} // namespace
