// The alarm manager against the fake alarm engine in a running engine: its state, the configuration,
// status-name and unhandled lists, alarm and history events, the current alarm shown on the
// workstation, pending requests across a disconnect, and the alarm sounds.

#include "qdvralarmmanager.h"

#include "alarmstestkit.h"
#include "devices/qconfigiteminfo.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "fakedevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "messageboxcloser.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

using namespace AlarmsTestKit;

namespace {

class ManagerTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        manager.reset(new QDvrAlarmManager(&hux, objectName()));
        manager->setSoundPlayer([this](const QString& path) {
            played << path;
            return true;
        });
    }
    void TearDown() override
    {
        manager.reset();
        Fixture::TearDown();
    }
    // Binds the engine and waits for the first load's unhandled list.
    void connectEngine()
    {
        QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
        ASSERT_TRUE(engine->bind());
        ASSERT_TRUE(waitFor([&] { return listed.count() > 0; }));
    }
    QDvrEvent occurrence(qint64 id, const QString& alarmId, qint64 value = 0)
    {
        QDvrEvent e;
        e.id = id;
        e.type = 100;
        e.time1 = 1700000000000 + id;
        e.dvrId = QStringLiteral("s1");
        e.sourceType = QStringLiteral("video");
        e.source = 3;
        e.message = QStringLiteral("m%1").arg(id);
        e.value = value;
        e.data = alarmId;
        return e;
    }

    std::unique_ptr<QDvrAlarmManager> manager;
    QStringList played;
};

} // namespace

TEST_F(ManagerTest, StateMovesFromNotConnectedToLoadedToFailureAndBackSignallingOnlyChanges)
{
    EXPECT_EQ(manager->state(), 9);
    EXPECT_TRUE(manager->configurations().isEmpty());
    EXPECT_TRUE(manager->unhandledAlarms().isEmpty());
    EXPECT_FALSE(manager->hasCurrentAlarm());
    EXPECT_EQ(manager->objectName(), objectName());
    QSignalSpy state(manager.get(), &QDvrAlarmManager::stateChanged);
    engine->setConfigurations({ alarm("a1", "Fire", 3) });

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int state;
        int emitted;
    };
    const Step steps[] = {
        { "connect", [&] { connectEngine(); }, 0, 1 },
        { "reload while loaded", [&] { manager->reload(); }, 0, 1 },
        { "refused load",
            [&] {
                engine->setFailure("DvrAlarmGetConfigList", 4);
                manager->reload();
            },
            4, 2 },
        { "refused again", [&] { manager->reload(); }, 4, 2 },
        { "timeout",
            [&] {
                engine->setFailure("DvrAlarmGetConfigList", 6);
                manager->reload();
            },
            6, 3 },
        { "disconnect",
            [&] {
                engine->unbind();
                ASSERT_TRUE(waitFor([&] { return manager->state() == 9; }));
            },
            9, 4 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(manager->state(), step.state);
        EXPECT_EQ(state.count(), step.emitted);
    }
    EXPECT_TRUE(manager->configurations().isEmpty()) << "a disconnect drops the configurations";
    EXPECT_TRUE(QDir(manager->soundDir()).exists()) << "made at the first connection";
    EXPECT_EQ(manager->soundDir(), app->settings()->corePath() + QStringLiteral("/AlarmSounds"));
}

TEST_F(ManagerTest, ConfigurationsAndStatusNames)
{
    QDvrAlarmConfiguration later = alarm("a1", "Later", 2);
    engine->setConfigurations({ alarm("a1", "Earlier", 3), alarm("a2", "Door", 1), later });
    engine->setStatusNames(
        { { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" }, { 9, "Done" } });
    QSignalSpy names(manager.get(), &QDvrAlarmManager::statusNamesChanged);
    connectEngine();
    ASSERT_EQ(manager->configurations().size(), 2);
    EXPECT_EQ(manager->configuration("a1").name, QStringLiteral("Later")) << "the later duplicate is kept";
    EXPECT_EQ(manager->configuration("nope").severity, 3) << "a cleared configuration";
    EXPECT_TRUE(manager->configuration("nope").id.isEmpty());
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(manager->statusName(3), QStringLiteral("False alarm"));
    EXPECT_EQ(manager->statusName(4), QStringLiteral("Unknown"));
    EXPECT_EQ(manager->closableStatusNames().keys(), (QList<int> { 3, 9 }));

    // A status the server stops returning keeps its name; a refused status load changes nothing.
    engine->setStatusNames({ { 3, "Fake" } });
    manager->reload();
    EXPECT_EQ(manager->statusName(9), QStringLiteral("Done"));
    EXPECT_EQ(manager->statusName(3), QStringLiteral("Fake"));
    EXPECT_EQ(names.count(), 2);
    engine->setFailure("DvrAlarmGetStatusNames", 8);
    manager->reload();
    EXPECT_EQ(names.count(), 2);

    // Set and remove change the local copy once the server confirmed; a refusal keeps it.
    QDvrAlarmConfiguration added = alarm("a9", "New one", 0);
    manager->setConfiguration(added, nullptr);
    EXPECT_EQ(manager->configuration("a9").name, QStringLiteral("New one"));
    engine->setFailure("DvrAlarmRemove", 4);
    BoxCloser closer;
    manager->removeConfiguration("a2", nullptr);
    EXPECT_EQ(manager->configuration("a2").name, QStringLiteral("Door"));
    EXPECT_EQ(closer.boxes, (QStringList { "DvrAlarmRemove: Permission denied!" }));
    manager->removeConfiguration("a9", nullptr);
    EXPECT_EQ(manager->configuration("a9").name, QStringLiteral("New one"));
    engine->setFailure("DvrAlarmRemove", 0);
    manager->removeConfiguration("a9", nullptr);
    EXPECT_TRUE(manager->configuration("a9").id.isEmpty());
}

TEST_F(ManagerTest, AlarmEventsPlayTheSoundOfNewKnownAlarmsAndRefreshTheList)
{
    engine->setConfigurations({ alarm("a1", "Fire", 3, "C:\\sounds\\fire.wav") });
    engine->setSound("C:\\sounds\\fire.wav", QByteArray("RIFF-fire"));
    connectEngine();
    const QString local = QDir(manager->soundDir()).filePath("fire.wav");
    QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);

    struct Row
    {
        const char* what;
        QString alarmId;
        qint64 value;
        bool sound;
    };
    const Row rows[] = {
        { "new alarm", "a1", 0, true },
        { "taken alarm", "a1", 1, false },
        { "unknown configuration", "zz", 0, false },
    };
    int expectedLists = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        played.clear();
        QDvrEvent e = occurrence(10 + expectedLists, row.alarmId, row.value);
        engine->addUnhandled(e);
        engine->postDvrEvent(e);
        ++expectedLists;
        ASSERT_TRUE(waitFor([&] { return listed.count() == expectedLists; }));
        EXPECT_EQ(played, row.sound ? QStringList { local } : QStringList());
        EXPECT_EQ(manager->unhandledAlarms().size(), expectedLists) << "the list is refreshed in every case";
    }
    // Other types are ignored.
    QDvrEvent other = occurrence(99, "a1");
    other.type = 7;
    engine->postDvrEvent(other);
    engine->postUnhandledListChanged();
    ASSERT_TRUE(waitFor([&] { return listed.count() == expectedLists + 1; }));
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(ManagerTest, TheCurrentAlarmIsShownHandledAndFollowsItsHistory)
{
    // The alarm's channel has settings with a layout for monitor 1 only.
    const QIfPtr<FakeDeviceSettings> settings = FakeDeviceSettings::create(app->ioManager());
    ASSERT_TRUE(app->objects()->registerObject(QConfigItemInfo("settings", "s1").name(), settings->proxy()));
    IfDeviceSettingsForChannel* channel = nullptr;
    ASSERT_TRUE(app->ioManager()->create(&channel));
    channel->data().layoutsForMontior = QStringList { QString(), QStringLiteral("Alarm layout") };
    settings->setChannelData(QStringLiteral("video"), 3, channel);
    channel->release();

    engine->setConfigurations({ alarm("a1", "Fire", 3) });
    connectEngine();
    const qint64 id = engine->raise("a1", "s1", "video", 3, 1700000000123);
    ASSERT_TRUE(waitFor([&] { return manager->unhandledAlarms().size() == 1; }));
    const QDvrEvent raised = manager->unhandledAlarm(id);
    ASSERT_EQ(raised.type, 100);

    // Refused: neither an alarm nor cleared. Unchanged: the cleared one again.
    QSignalSpy current(manager.get(), &QDvrAlarmManager::currentAlarmChanged);
    QSignalSpy history(manager.get(), &QDvrAlarmManager::currentAlarmHistoryChanged);
    QDvrEvent notAnAlarm = raised;
    notAnAlarm.type = 101;
    EXPECT_FALSE(manager->setCurrentAlarm(notAnAlarm));
    EXPECT_FALSE(manager->setCurrentAlarm(QDvrEvent()));
    manager->clearCurrentAlarm();
    EXPECT_EQ(current.count(), 0);

    engine->hold("DvrAlarmModifiedBrowse", false);
    ASSERT_TRUE(manager->setCurrentAlarm(raised));
    EXPECT_EQ(current.count(), 1);
    EXPECT_FALSE(manager->setCurrentAlarm(raised)) << "the same alarm again changes nothing";
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(engine->startedHandles(), (QList<qint64> { id }));
    const Player& player = hux.archiveImpl.player0;
    ASSERT_EQ(player.marks.size(), 1);
    EXPECT_EQ(player.marks[0].owner, manager.get());
    EXPECT_EQ(player.marks[0].startTime, 1700000000123);
    EXPECT_EQ(player.marks[0].endTime, 1700000000123);
    EXPECT_EQ(player.marks[0].text, QStringLiteral("Fire message"));
    EXPECT_EQ(player.marks[0].channel, QStringLiteral("video..live..0..s1..3"));
    EXPECT_EQ(player.seeks, (QList<qint64> { 1700000000123 }));
    EXPECT_EQ(hux.currentItem.videoChannel(), QStringLiteral("video..live..0..s1..3"));
    EXPECT_EQ(hux.windowManager.states.count(QStringLiteral("window.n0")), 0u);
    ASSERT_EQ(hux.windowManager.states.count(QStringLiteral("window.n1")), 1u);
    EXPECT_EQ(hux.windowManager.states[QStringLiteral("window.n1")]->views, QStringList { "Alarm layout" });

    // History: the answer, then entries of this alarm first; another alarm's are ignored.
    ASSERT_TRUE(manager->commentAlarm(id, "seen", nullptr));
    ASSERT_TRUE(waitFor([&] { return manager->currentAlarmHistory().size() == 1; }));
    ASSERT_TRUE(manager->checkAlarmAction(id, "call", true, nullptr));
    ASSERT_TRUE(waitFor([&] { return manager->currentAlarmHistory().size() == 2; }));
    EXPECT_EQ(manager->currentAlarmHistory()[0].value, 4);
    EXPECT_EQ(manager->currentAlarmHistory()[0].data, QStringLiteral("call"));
    const int before = history.count();
    QDvrEvent foreign;
    foreign.type = 101;
    foreign.flags = id + 100;
    engine->postDvrEvent(foreign);
    engine->postUnhandledListChanged();
    QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
    ASSERT_TRUE(waitFor([&] { return listed.count() == 1; }));
    EXPECT_EQ(history.count(), before);
    EXPECT_EQ(manager->currentAlarmHistory().size(), 2);

    // A taken alarm sends no start of handling when it becomes current.
    manager->clearCurrentAlarm();
    EXPECT_TRUE(player.marks.isEmpty());
    EXPECT_EQ(hux.currentItem.alarmChannel(), QString());
    EXPECT_TRUE(manager->currentAlarmHistory().isEmpty());
    ASSERT_TRUE(manager->setCurrentAlarm(manager->unhandledAlarm(id)));
    EXPECT_EQ(manager->currentAlarm().value, 1);
    EXPECT_EQ(engine->startedHandles().size(), 1);

    ASSERT_TRUE(manager->handleAlarm(id, 3, "done", nullptr));
    ASSERT_EQ(engine->handles().size(), 1);
    EXPECT_EQ(engine->handles()[0].alarmStatus, 3);
    ASSERT_TRUE(waitFor([&] { return manager->unhandledAlarms().isEmpty(); }));
    EXPECT_TRUE(manager->hasCurrentAlarm()) << "the manager never drops the current alarm by itself";
    EXPECT_TRUE(manager->alarmHandlingUsers(nullptr).isEmpty()) << "no user family in this program";
}

TEST_F(ManagerTest, ADisconnectCancelsPendingRequestsAndTheirLateRepliesChangeNothing)
{
    engine->setConfigurations({ alarm("a1", "Fire", 3) });
    connectEngine();
    engine->raise("a1", "s1", "video", 3, 5);
    ASSERT_TRUE(waitFor([&] { return manager->unhandledAlarms().size() == 1; }));
    ASSERT_TRUE(manager->setCurrentAlarm(manager->unhandledAlarms()[0]));
    ASSERT_TRUE(waitFor([&] { return engine->calls("DvrAlarmModifiedBrowse") == 1; }));

    // Both requests wait in the engine when the connection drops.
    engine->hold("DvrAlarmModifiedBrowse");
    engine->hold("DvrAlarmsGetUnhandledList");
    manager->clearCurrentAlarm();
    ASSERT_TRUE(manager->setCurrentAlarm(manager->unhandledAlarms()[0]));
    engine->postUnhandledListChanged();
    ASSERT_TRUE(waitFor([&] {
        return engine->calls("DvrAlarmModifiedBrowse") == 2
            && engine->calls("DvrAlarmsGetUnhandledList") == 3;
    }));
    QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
    QSignalSpy history(manager.get(), &QDvrAlarmManager::currentAlarmHistoryChanged);
    engine->unbind();
    ASSERT_TRUE(waitFor([&] { return manager->state() == 9; }));
    EXPECT_FALSE(manager->hasCurrentAlarm());
    EXPECT_TRUE(manager->unhandledAlarms().isEmpty());
    EXPECT_EQ(listed.count(), 0) << "a disconnect empties the list without the signal";
    const int historySignals = history.count();
    EXPECT_EQ(engine->completeHeld(), 2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed.count(), 0);
    EXPECT_EQ(history.count(), historySignals);
    EXPECT_TRUE(manager->unhandledAlarms().isEmpty());
    EXPECT_TRUE(manager->currentAlarmHistory().isEmpty());
}

TEST_F(ManagerTest, AListChangeDuringALoadRunsOneMoreLoadAfterIt)
{
    QCmdDialog::setDelays(0, 10);
    engine->setConfigurations({ alarm("a1", "Old", 3) });
    connectEngine();
    // The next load's answer is made from the old list and held; while the manager waits for it,
    // the list changes and is announced.
    engine->hold("DvrAlarmGetConfigList");
    QTimer::singleShot(50, [this] {
        engine->hold("DvrAlarmGetConfigList", false);
        engine->setConfigurations({ alarm("a1", "New", 3) });
        QTimer::singleShot(50, [this] { engine->completeHeld(); });
    });
    manager->reload();
    EXPECT_EQ(engine->calls("DvrAlarmGetConfigList"), 3);
    EXPECT_EQ(manager->configuration("a1").name, QStringLiteral("New"));
}

TEST_F(ManagerTest, SoundsAreDownloadedUnderTheirPlainFileNameOnly)
{
    struct NameRow
    {
        QString path;
        QString name;
    };
    const NameRow names[] = {
        { "C:\\sounds\\fire.wav", "fire.wav" },
        { "/srv/sounds/door.wav", "door.wav" },
        { "mixed/dir\\bell.wav", "bell.wav" },
        { "plain.wav", "plain.wav" },
        { "C:\\sounds\\", "" },
        { "..", "" },
        { "/srv/..", "" },
        { "a\\.", "" },
        { QStringLiteral("bad") + QChar(0) + "x.wav", "" },
    };
    for (const NameRow& row : names)
        EXPECT_EQ(QDvrAlarmManager::soundFileName(row.path), row.name) << qPrintable(row.path);

    // An existing file at its own place is not fetched; an empty path never; a refused name is not
    // written; a missing one is fetched once and then found in the folder.
    const QString own = dir.filePath("own.wav");
    QFile ownFile(own);
    ASSERT_TRUE(ownFile.open(QIODevice::WriteOnly));
    ownFile.write("own");
    ownFile.close();
    engine->setConfigurations({ alarm("a1", "Fire", 3, "C:\\sounds\\fire.wav"), alarm("a2", "Own", 3, own),
        alarm("a3", "Silent", 3), alarm("a4", "Odd", 3, "C:\\sounds\\..") });
    engine->setSound("C:\\sounds\\fire.wav", QByteArray("RIFF-fire"));
    engine->setSound(own, QByteArray("never"));
    engine->setSound("C:\\sounds\\..", QByteArray("never"));
    connectEngine();
    EXPECT_EQ(engine->calls("DvrAlarmGetSound"), 1);
    QFile fetched(QDir(manager->soundDir()).filePath("fire.wav"));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), QByteArray("RIFF-fire"));
    EXPECT_EQ(QDir(manager->soundDir()).entryList(QDir::Files), QStringList { "fire.wav" });
    QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
    manager->reload();
    ASSERT_TRUE(waitFor([&] { return listed.count() == 1; }));
    EXPECT_EQ(engine->calls("DvrAlarmGetSound"), 1) << "found in the folder";
    EXPECT_TRUE(manager->hasSoundFile(""));
    EXPECT_TRUE(manager->hasSoundFile(own));
    EXPECT_FALSE(manager->hasSoundFile("C:\\sounds\\gone.wav"));

    // A path found nowhere still plays the folder's name; the download waits for the next load.
    BoxCloser closer;
    engine->setConfigurations({ alarm("a5", "Gone", 3, "C:\\sounds\\gone.wav") });
    ASSERT_TRUE(waitFor([&] { return manager->configuration("a5").id == QStringLiteral("a5"); }));
    EXPECT_EQ(engine->calls("DvrAlarmGetSound"), 2) << "asked, and refused by the engine";
    EXPECT_EQ(closer.boxes, QStringList { "DvrAlarmGetSound: Invalid argument provided!" });
    engine->raise("a5", "s1", "video", 1, 7);
    ASSERT_TRUE(waitFor([&] { return listed.count() == 2; }));
    EXPECT_EQ(played, QStringList { QDir(manager->soundDir()).filePath("gone.wav") });
    played.clear();
    engine->setConfigurations({ alarm("a2", "Own", 3, own) });
    ASSERT_TRUE(waitFor([&] { return !manager->configuration("a2").id.isEmpty(); }));
    engine->raise("a2", "s1", "video", 1, 8);
    ASSERT_TRUE(waitFor([&] { return listed.count() == 3; }));
    EXPECT_EQ(played, QStringList { own });
}
