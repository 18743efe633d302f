#include "qarchivescheduler.h"

#include "archivetesting.h"
#include "assertcapture.h"
#include "fakedevicemanager.h"
#include "fakelog.h"
#include "fakesettings.h"
#include "interfaces/ifarchiveplugin.h"
#include "qkolsutils.h"
#include "qpluginarchive.h"
#include "scheduler/qscheduleritemfactory.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTextCodec>
#include <QtXml/QDomDocument>

namespace {

const QString kPlayer1 = QStringLiteral("video..arch..1..hux..1");
const QString kPlayer2 = QStringLiteral("video..arch..1..hux..2");

// The player object's provider side: the record requests that reach it.
class PlayerObject
{
public:
    PlayerObject(ArchiveTestEngine* engine, const QString& name)
        : m_engine(engine)
        , m_name(name)
        , observer(&engine->scheduler, &engine->app, 1, QStringLiteral("hux"))
    {
        observer.registerHandler(this, &PlayerObject::recordStart);
        connect();
    }
    ~PlayerObject() { observer.disconnect(); }
    void connect()
    {
        observer.connectEx(&m_engine->registry, m_name);
        m_engine->scheduler.runPending();
    }
    void recordStart(int, IfArchiveRecordStart* cmd)
    {
        requests << cmd->req().record;
        cmd->setResult(true);
    }

    QList<QArchiveRecordInfo> requests;

private:
    ArchiveTestEngine* m_engine;
    QString m_name;

public:
    QVideoChannelObserver1 observer;
};

QString text(const QArchiveRecordInfo& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.id).arg(r.mode).arg(r.time).arg(r.ignoreLimits);
}

QStringList texts(const QList<QArchiveRecordInfo>& list)
{
    QStringList out;
    for (const auto& r : list)
        out << text(r);
    return out;
}

class RecordActionTest : public ::testing::Test
{
protected:
    std::unique_ptr<QArchiveScheduler> make(const QString& channel = QString(), int mode = 0, qint64 time = 0)
    {
        QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("action")));
        if (!channel.isEmpty()) {
            settings->setValue(QStringLiteral("channelId"), channel);
            settings->setValue(QStringLiteral("mode"), mode);
            settings->setValue(QStringLiteral("time"), time);
        }
        auto action = std::make_unique<QArchiveScheduler>(
            &engine.app, nullptr, settings.get(), &engine.scheduler, QStringLiteral("QArchiveScheduler.001"));
        engine.scheduler.runPending();
        return action;
    }
    int set(QArchiveScheduler* action, const QString& channel, int mode, qint64 time)
    {
        IfSetSchedulerArchiveRecordAction* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        const QIfPtr<IfSetSchedulerArchiveRecordAction> held
            = QIfPtr<IfSetSchedulerArchiveRecordAction>::adopt(cmd);
        cmd->req().channelId = channel;
        cmd->req().mode = mode;
        cmd->req().time = time;
        cmd->req().ignoreLimits = true;
        action->processCommand(cmd);
        engine.scheduler.runPending();
        return cmd->state();
    }

    ArchiveTestEngine engine;
};

TEST_F(RecordActionTest, AnUnconfiguredActionSendsNothing)
{
    PlayerObject player(&engine, kPlayer1);
    auto action = make();
    EXPECT_EQ(action->description(), QStringLiteral("Record (item not configured)"));
    action->start();
    action->stop();
    engine.scheduler.runPending();
    EXPECT_TRUE(player.requests.isEmpty());
}

TEST_F(RecordActionTest, StartStopAndPulsesSendTheirRequests)
{
    PlayerObject player(&engine, kPlayer1);
    auto action = make(kPlayer1, 1, 30);
    EXPECT_EQ(action->description(), QStringLiteral("Record channel ") + kPlayer1);
    struct Step
    {
        const char* name;
        std::function<void()> run;
        QStringList sent;
    };
    const Step steps[] = {
        { "start", [&] { action->start(); }, { "QArchiveScheduler.001 1 0 0" } },
        { "stop", [&] { action->stop(); }, { "QArchiveScheduler.001 2 30 0" } },
        { "pulse", [&] { action->execute(nullptr, QEventParameters(), false); },
            { "QArchiveScheduler.001 1 30 0" } },
        { "pulse while active", [&] { action->execute(nullptr, QEventParameters(), true); }, {} },
    };
    for (const Step& step : steps) {
        player.requests.clear();
        step.run();
        engine.scheduler.runPending();
        EXPECT_EQ(texts(player.requests), step.sent) << step.name;
    }
}

TEST_F(RecordActionTest, ANewChannelWhileActiveMovesTheRequest)
{
    PlayerObject one(&engine, kPlayer1);
    PlayerObject two(&engine, kPlayer2);
    auto action = make(kPlayer1, 0, 10);
    action->start();
    engine.scheduler.runPending();
    one.requests.clear();
    EXPECT_EQ(set(action.get(), kPlayer2, 1, 20), IfCmdBase::Success);
    EXPECT_EQ(texts(one.requests), QStringList({ "QArchiveScheduler.001 2 0 0" }));
    EXPECT_EQ(texts(two.requests), QStringList({ "QArchiveScheduler.001 1 0 0" }));

    IfGetSchedulerArchiveRecordAction* get = nullptr;
    ASSERT_TRUE(engine.messages.create(&get));
    const QIfPtr<IfGetSchedulerArchiveRecordAction> held
        = QIfPtr<IfGetSchedulerArchiveRecordAction>::adopt(get);
    action->processCommand(get);
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().channelId, kPlayer2);
    EXPECT_EQ(get->res().mode, 1);
    EXPECT_EQ(get->res().time, 20);
    EXPECT_FALSE(get->res().ignoreLimits);

    // A channel object that comes back hears the active request again.
    two.requests.clear();
    two.observer.disconnect();
    two.connect();
    engine.scheduler.runPending();
    ASSERT_FALSE(two.requests.isEmpty());
    for (const QString& sent : texts(two.requests))
        EXPECT_EQ(sent, QStringLiteral("QArchiveScheduler.001 1 0 0"));

    // Any other command is cancelled.
    IfArchiveCheck* other = nullptr;
    ASSERT_TRUE(engine.messages.create(&other));
    const QIfPtr<IfArchiveCheck> otherHeld = QIfPtr<IfArchiveCheck>::adopt(other);
    QAssertCapture capture;
    action->processCommand(other);
    EXPECT_EQ(other->state(), IfCmdBase::Cancelled);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(0)")));
}

TEST_F(RecordActionTest, ASetTheFileCannotTakeIsRefusedAndTheActionStaysOnItsChannel)
{
    PlayerObject one(&engine, kPlayer1);
    PlayerObject two(&engine, kPlayer2);
    QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("action")));
    settings->setValues({ { "channelId", kPlayer1 }, { "mode", 1 }, { "time", 30 } });
    QArchiveScheduler action(&engine.app, nullptr, settings.get(), &engine.scheduler, "QArchiveScheduler.001");
    action.start();
    engine.scheduler.runPending();
    one.requests.clear();
    const QVariantHash stored = settings->values();
    settings->store()->unwritable = true;
    IfSetSchedulerArchiveRecordAction* cmd = nullptr;
    ASSERT_TRUE(engine.messages.create(&cmd));
    const QIfPtr<IfSetSchedulerArchiveRecordAction> held = QIfPtr<IfSetSchedulerArchiveRecordAction>::adopt(cmd);
    cmd->req().channelId = kPlayer2;
    cmd->req().mode = 0;
    cmd->req().time = 5;
    action.processCommand(cmd);
    engine.scheduler.runPending();
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
    EXPECT_EQ(settings->values(), stored);
    // The recording goes on where it was: nothing withdrawn, nothing moved.
    EXPECT_TRUE(one.requests.isEmpty());
    EXPECT_TRUE(two.requests.isEmpty());
    EXPECT_EQ(action.description(), QStringLiteral("Record channel ") + kPlayer1);
    action.stop();
    engine.scheduler.runPending();
    EXPECT_EQ(texts(one.requests), QStringList { "QArchiveScheduler.001 2 30 0" });
}

TEST_F(RecordActionTest, NoRequestGoesToAPlayerThatIsNotThere)
{
    // At a program's start the tasks start before the players exist; at its end the players go
    // first. A request then would only fail with "Destination object does not exist!".
    FakeLog log;
    engine.app.setLog(&log);
    auto failed = [&] {
        int n = 0;
        for (const FakeLog::Command& c : log.commands())
            n += c.state == IfCmdBase::NoObject ? 1 : 0;
        return n;
    };
    auto action = make(kPlayer1, 1, 30);
    action->start();
    action->execute(nullptr, QEventParameters(), false);
    engine.scheduler.runPending();
    EXPECT_EQ(failed(), 0) << "sent before the player was made";
    {
        PlayerObject player(&engine, kPlayer1);
        engine.scheduler.runPending();
        EXPECT_EQ(texts(player.requests), QStringList({ "QArchiveScheduler.001 1 0 0" }))
            << "the player that comes hears the active request once";
        player.requests.clear();
        player.observer.disconnect();
        engine.scheduler.runPending();
        action->stop();
        engine.scheduler.runPending();
        EXPECT_EQ(failed(), 0) << "sent after the player had gone";
        // The same player back: the stop it missed reaches it.
        player.connect();
        engine.scheduler.runPending();
        EXPECT_EQ(texts(player.requests), QStringList({ "QArchiveScheduler.001 2 30 0" }));
        player.requests.clear();
        player.observer.disconnect();
        player.connect();
        engine.scheduler.runPending();
        EXPECT_TRUE(player.requests.isEmpty()) << "once";
    }
    EXPECT_EQ(failed(), 0);
    engine.app.setLog(nullptr);
}

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        engine.app.setLog(&log);
        engine.app.setDevices(&devices);
        engine.app.setSchedulerItems(&items);
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(devices.createDetachedDevice(QStringLiteral("hux"), &device));
        held = QIfPtr<IfDeviceInfo>::adopt(device);
    }

    class EventLog : public FakeLog
    {
    public:
        void systemError(const QString& source, const QString& message) override
        {
            events << source + QStringLiteral(": ") + message;
        }
        QStringList events;
    };

    ArchiveTestEngine engine;
    QTemporaryDir folder;
    EventLog log;
    FakeDeviceManager devices;
    QSchedulerItemFactory items { &engine.app };
    QIfPtr<IfDeviceInfo> held;
};

TEST_F(PluginTest, WithoutTheLibraryInitFailsOnceAndTheActionStays)
{
    auto plugin = std::make_unique<QPluginArchive>(QStringLiteral("hux"), folder.path());
    EXPECT_EQ(plugin->name(), QStringLiteral("Archive"));
    IfArchivePlugin* archive = nullptr;
    ASSERT_TRUE(plugin->queryInterface(IfArchivePlugin::IID, reinterpret_cast<void**>(&archive)));
    EXPECT_EQ(archive->storage(), nullptr);

    EXPECT_FALSE(plugin->init(&engine.app, QString()));
    EXPECT_EQ(log.events,
        QStringList(
            { QStringLiteral("Video database: Can't open database. Program installation corrupted !") }));
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("items"));
    document.appendChild(root);
    ASSERT_TRUE(items.availableItems(root, QString(), 4));
    const QDomNodeList found = document.elementsByTagName(QStringLiteral("item"));
    QDomElement item;
    for (int i = 0; i < found.size(); ++i)
        if (found.at(i).toElement().attribute(QStringLiteral("object"))
            == QStringLiteral("QArchiveScheduler"))
            item = found.at(i).toElement();
    ASSERT_FALSE(item.isNull()) << document.toString().toStdString();
    EXPECT_EQ(item.attribute(QStringLiteral("config")), QStringLiteral("ArchiveSchedulerConfig"));
    EXPECT_EQ(item.attribute(QStringLiteral("text")), QStringLiteral("Local recording"));
    EXPECT_EQ(item.parentNode().toElement().attribute(QStringLiteral("text")), QStringLiteral("Archive"));

    // Load does nothing; save and exit after it neither.
    plugin->load();
    EXPECT_FALSE(plugin->isRunning());
    plugin->save();
    plugin->exit();
    EXPECT_EQ(archive->storage(), nullptr);
    EXPECT_EQ(log.events.size(), 1);
}

TEST_F(PluginTest, TheLibrarysTextsFollowTheRecordersTextCodecOption)
{
    struct Case
    {
        const char* option; // null: not given
        const char* codec;
    } const cases[] = {
        { nullptr, "windows-1250" },
        { "ISO-8859-2", "ISO-8859-2" },
        { "UTF-8", "UTF-8" },
        { "no-such-codec", "ISO-8859-1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        if (c.option)
            engine.options.set(QStringLiteral("kols.textCodec"), QString::fromLatin1(c.option));
        else
            engine.options.remove(QStringLiteral("kols.textCodec"));
        setArchiveTextCodec(QTextCodec::codecForName("IBM 850"));
        QPluginArchive(QStringLiteral("hux"), folder.path()).init(&engine.app, QString());
        EXPECT_EQ(archiveTextCodec()->name(), QTextCodec::codecForName(c.codec)->name());
    }
    setArchiveTextCodec(nullptr);
}

TEST_F(PluginTest, AnEmptyDeviceOrAMissingDeviceFailsInit)
{
    QAssertCapture capture;
    EXPECT_FALSE(QPluginArchive(QString(), folder.path()).init(&engine.app, QString()));
    EXPECT_FALSE(QPluginArchive(QStringLiteral("hux"), folder.path()).init(nullptr, QString()));
    EXPECT_TRUE(log.events.isEmpty());
}

} // namespace
