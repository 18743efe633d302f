#include "assertcapture.h"
#include "fakelog.h"
#include "filesizelimit.h"
#include "messagecapture.h"
#include "guitestkit.h"
#include "services/qapplog.h"
#include "services/settings/qnotifyobject.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsgroup.h"
#include "services/settings/qsettingsmanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace {

// A view's state as the settings protocol sees it: one number, saved and loaded on demand.
class Persistent : public PersistentObjectInterface
{
public:
    bool save(GlobalSettingsInterface* settings) override
    {
        ++saves;
        settings->setValue("number", number);
        const bool committed = settings->commit();
        if (onSaved)
            onSaved();
        return committed;
    }
    void load(GlobalSettingsInterface* settings) override
    {
        ++loads;
        number = settings->value("number", 0).toInt();
        settings->setValid();
        if (onLoaded)
            onLoaded();
    }

    int number = 0;
    int saves = 0;
    int loads = 0;
    std::function<void()> onSaved;
    std::function<void()> onLoaded;
};

// Runs the event loop until done() holds; a generous bound stops a broken test instead of hanging.
bool spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    bound.start(10000);
    if (!done())
        loop.exec();
    return done();
}

void processPosted() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

class GlobalSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(20);
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
    }
    void TearDown() override
    {
        manager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    // A settings object on a root group with its persistent object attached and loaded.
    std::unique_ptr<GlobalSettingsInterface> open(const QString& root, Persistent* object)
    {
        std::unique_ptr<GlobalSettingsInterface> settings(manager->globalSettings(root));
        settings->setObject(object);
        settings->load();
        return settings;
    }
    bool logged(const QString& text) const
    {
        for (const auto& line : log.lines())
            if (line.text == text)
                return true;
        return false;
    }
    int loggedCount(const QString& text) const
    {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.text == text;
        return n;
    }
    QString iniOf(const QString& root) const { return home.settingsPath() + "/site/" + root + ".ini"; }

    GuiTestHome home;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
};

TEST_F(GlobalSettingsTest, SubgroupsAreSectionsOfTheRootGroupsFile)
{
    Persistent object;
    auto root = open("R", &object);
    std::unique_ptr<GlobalSettingsInterface> s(root->subgroup("S"));
    std::unique_ptr<GlobalSettingsInterface> t(s->subgroup("T"));
    for (GlobalSettingsInterface* g : { root.get(), s.get(), t.get() }) {
        g->setValid();
        ASSERT_TRUE(g->lockForWrite());
        g->setValue("k", 1);
        EXPECT_TRUE(g->commit());
    }
    t.reset();
    s.reset();
    root.reset();
    manager.reset();
    QSettings file(iniOf("R"), QSettings::IniFormat);
    EXPECT_EQ(file.childGroups(), (QStringList { "R", "R.S", "R.S.T" }));
    EXPECT_EQ(file.value("R.S.T/k").toInt(), 1);
}

TEST_F(GlobalSettingsTest, OneWriterAtATimeAndACommitReloadsTheOthersOnce)
{
    Persistent first, second;
    auto a = open("Layouts", &first);
    auto b = open("Layouts", &second);
    ASSERT_EQ(first.loads, 1);
    ASSERT_EQ(second.loads, 1);

    first.number = 7;
    EXPECT_TRUE(a->setModified());
    EXPECT_TRUE(a->hasPendingChanges());
    EXPECT_FALSE(b->setModified());
    EXPECT_TRUE(logged(" settings: group modification 'Layouts' failed !"));
    EXPECT_FALSE(b->lockForWrite());
    EXPECT_TRUE(logged(" settings: write lock refused for group Layouts: another object holds it "));
    EXPECT_FALSE(b->canLockForWrite());
    b->setValue("number", 99);
    EXPECT_TRUE(logged(" settings: Trying to write to group Layouts without write lock"));
    EXPECT_EQ(b->value("number", 0).toInt(), 0);

    ASSERT_TRUE(spinUntil([&] { return first.saves == 1; }));
    EXPECT_FALSE(a->isLockedForWrite());
    // The reload arrives on the next pass of the event loop: once, and only for the other reader.
    ASSERT_TRUE(spinUntil([&] { return second.loads == 2; }));
    processPosted();
    processPosted();
    EXPECT_EQ(second.loads, 2);
    EXPECT_EQ(second.number, 7);
    EXPECT_EQ(first.loads, 1);
    EXPECT_TRUE(b->setModified());
    b->commit();
}

TEST_F(GlobalSettingsTest, ModificationsWithinTheDelayGiveOneSave)
{
    Persistent object;
    auto settings = open("Views", &object);
    for (int i = 0; i < 10; ++i) {
        object.number = i;
        EXPECT_TRUE(settings->setModified());
    }
    ASSERT_TRUE(spinUntil([&] { return object.saves >= 1; }));
    // A further pass of the timer's interval brings no second save.
    QEventLoop loop;
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(object.saves, 1);
    EXPECT_EQ(settings->value("number").toInt(), 9);
}

TEST_F(GlobalSettingsTest, WritesNeedALoadedObjectTheLockAndALiveConnection)
{
    {
        std::unique_ptr<GlobalSettingsInterface> fresh(manager->globalSettings("Fresh"));
        fresh->setValue("x", 1);
        EXPECT_TRUE(logged(" settings: Trying to write to invalid group Fresh "));
        // A group never read refuses the lock, and says so: a caller without setValid lost its
        // writes in silence.
        EXPECT_FALSE(fresh->lockForWrite());
        EXPECT_TRUE(logged(" settings: write lock refused for invalid group Fresh "));
        EXPECT_FALSE(fresh->commit());
        fresh->setValid();
        EXPECT_TRUE(fresh->lockForWrite());
        fresh->setValue("x", 1);
        EXPECT_TRUE(fresh->commit());
        EXPECT_EQ(fresh->value("x").toInt(), 1);
    }
    Persistent object;
    auto live = open("Panel", &object);
    ASSERT_TRUE(live->lockForWrite());
    live->setValue("kept", 5);
    live->commit();

    manager->disconnect();
    QAssertCapture asserts;
    std::unique_ptr<GlobalSettingsInterface> late(manager->globalSettings("Panel"));
    EXPECT_TRUE(late->isDeleted());
    EXPECT_TRUE(logged(" settings: deleted object created: Panel "));
    late->setValue("x", 1);
    EXPECT_TRUE(logged(" settings: Trying to write to deleted group Panel "));
    EXPECT_FALSE(late->setModified());
    EXPECT_TRUE(live->isDeleted());
    EXPECT_FALSE(live->lockForWrite());
    EXPECT_TRUE(logged(" settings: write lock refused for deleted group Panel "));
    // Reads still work.
    EXPECT_EQ(live->value("kept").toInt(), 5);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(!m_connection.isEmpty())"));
}

// A save that cannot reach the disk (full) is told with one warning naming the group's file.
TEST_F(GlobalSettingsTest, AFailedSaveLogsOneWarningNamingTheFile)
{
    Persistent object;
    auto settings = open("Layouts", &object);
    object.number = 7;
    ASSERT_TRUE(settings->setModified());
    ASSERT_TRUE(spinUntil([&] { return object.saves == 1; }));
    QtMessageCapture messages;
    {
        FileSizeLimit full(1);
        ASSERT_TRUE(full.ok());
        object.number = 1234567890;
        ASSERT_TRUE(settings->setModified());
        ASSERT_TRUE(spinUntil([&] { return object.saves == 2; }));
    }
    EXPECT_EQ(messages.texts(),
        QStringList { QStringLiteral("Settings not written: \"%1\" cannot be saved: writing it failed")
                          .arg(iniOf("Layouts")) });
    // The file on the disk (Qt's readers would share the unwritten values held in memory).
    QFile file(iniOf("Layouts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("number=7")) << bytes.toStdString();
}

TEST_F(GlobalSettingsTest, DisconnectSavesTheLockHoldersFirst)
{
    Persistent object;
    auto settings = open("Grid", &object);
    std::unique_ptr<GlobalSettingsInterface> sub(settings->subgroup("cells"));
    Persistent cells;
    sub->setObject(&cells);
    sub->load();
    object.number = 3;
    cells.number = 4;
    ASSERT_TRUE(settings->setModified());
    ASSERT_TRUE(sub->setModified());
    bool deletedWhenSaved = true;
    object.onSaved = [&] { deletedWhenSaved = settings->isDeleted(); };

    manager->disconnect();
    EXPECT_EQ(object.saves, 1);
    EXPECT_EQ(cells.saves, 1);
    EXPECT_FALSE(deletedWhenSaved);
    EXPECT_TRUE(settings->isDeleted());
    EXPECT_TRUE(sub->isDeleted());
    EXPECT_FALSE(manager->isConnected());
    const QStringList order { " settings manager: setDelete() to all groups ", " settings manager: disconnected  " };
    for (const QString& line : order)
        EXPECT_TRUE(logged(line)) << line.toStdString();
    // Nothing of what was saved is left behind.
    sub.reset();
    settings.reset();
    manager.reset();
    QSettings file(iniOf("Grid"), QSettings::IniFormat);
    EXPECT_EQ(file.value("Grid/number").toInt(), 3);
    EXPECT_EQ(file.value("Grid.cells/number").toInt(), 4);
}

TEST_F(GlobalSettingsTest, NamesDecideTheGroup)
{
    for (const char* name : { "a", "{x}", "b-c_1", "{a-b_1}", "Zz9" })
        EXPECT_TRUE(QSettingsManager::isNameValid(name)) << name;
    for (const char* name : { "", "1a", "a.b", "a b", "_a", "-a", "a/b", "a\n" })
        EXPECT_FALSE(QSettingsManager::isNameValid(name)) << name;

    Persistent object;
    auto root = open("Root", &object);
    QAssertCapture asserts;
    for (const char* bad : { "1st", "a.b", "" }) {
        std::unique_ptr<GlobalSettingsInterface> sub(root->subgroup(bad));
        sub->setValid();
        EXPECT_FALSE(sub->lockForWrite()) << bad;
        EXPECT_FALSE(sub->setModified()) << bad;
    }
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(isNameValid(subgroup))") || asserts.contains("Q_ASSERTL(isNameValid(name))"));
    std::unique_ptr<GlobalSettingsInterface> good(root->subgroup("{a-b_1}"));
    good->setValid();
    EXPECT_TRUE(good->lockForWrite());
    good->commit();

    std::unique_ptr<GlobalSettingsInterface> badRoot(manager->globalSettings("9lives"));
    EXPECT_TRUE(badRoot->isDeleted());
}

TEST_F(GlobalSettingsTest, RemoveGroupTakesTheBranchOnly)
{
    Persistent object;
    auto root = open("R", &object);
    {
        std::unique_ptr<GlobalSettingsInterface> s(root->subgroup("S"));
        std::unique_ptr<GlobalSettingsInterface> t(s->subgroup("T"));
        std::unique_ptr<GlobalSettingsInterface> sx(root->subgroup("Sx"));
        for (GlobalSettingsInterface* g : { root.get(), s.get(), t.get(), sx.get() }) {
            g->setValid();
            ASSERT_TRUE(g->lockForWrite());
            g->setValue("k", 1);
            g->commit();
        }
        std::unique_ptr<GlobalSettingsInterface> openT(s->subgroup("T"));
        root->removeGroup("S");
        EXPECT_TRUE(t->isDeleted());
        EXPECT_TRUE(openT->isDeleted());
        EXPECT_TRUE(s->isDeleted());
        EXPECT_FALSE(sx->isDeleted());
        EXPECT_FALSE(root->isDeleted());
    }
    QSettings file(iniOf("R"), QSettings::IniFormat);
    EXPECT_EQ(file.childGroups(), (QStringList { "R", "R.Sx" }));
}

TEST_F(GlobalSettingsTest, DroppingAnObjectThatHoldsTheLockIsReported)
{
    Persistent object;
    {
        auto settings = open("Tabs", &object);
        ASSERT_TRUE(settings->setModified());
        QAssertCapture asserts;
        settings.reset();
        EXPECT_TRUE(asserts.contains("Q_ASSERTL(!isLockedForWrite())"));
    }
    EXPECT_TRUE(logged(" settings: deleting object with unsaved settings: Tabs "));
    // The group is free again for the next reader.
    auto again = open("Tabs", &object);
    EXPECT_TRUE(again->lockForWrite());
    again->commit();
}

TEST_F(GlobalSettingsTest, ExportSkipsEmptyFilesAndImportReplacesTheFolder)
{
    Persistent object;
    {
        auto a = open("Alpha", &object);
        ASSERT_TRUE(a->lockForWrite());
        a->setValue("v", "one");
        a->commit();
    }
    {
        QDir().mkpath(home.settingsPath() + "/site");
        QFile empty(iniOf("Empty"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    QList<SettingsFileItem> items { { "stale", "x" } };
    ASSERT_TRUE(manager->exportAll(items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Alpha.ini");
    EXPECT_TRUE(qUncompress(items[0].data).contains("v=one"));

    QList<SettingsFileItem> incoming { { "Beta.ini", qCompress("[Beta]\nw=2\n") }, { "Skipped.ini", QByteArray() } };
    ASSERT_TRUE(manager->importAll(incoming));
    QDir folder(home.settingsPath() + "/site");
    EXPECT_EQ(folder.entryList(QDir::Files), (QStringList { "Beta.ini" }));
    EXPECT_EQ(QDir(home.settingsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList { "site" }));

    manager->disconnect();
    items.clear();
    QAssertCapture asserts;
    EXPECT_FALSE(manager->exportAll(items));
    EXPECT_FALSE(manager->importAll(incoming));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(isConnected())"));
}

TEST_F(GlobalSettingsTest, ABadImportItemLeavesTheOldFilesWhole)
{
    {
        QDir().mkpath(home.settingsPath() + "/site");
        QFile old(iniOf("Keep"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Keep]\na=1\n");
    }
    const QByteArray good = qCompress("[Good]\nb=2\n");
    QByteArray lying = qCompress(QByteArray(1000, 'x'));
    lying[0] = char(0x7f); // declares about 2 GiB
    QByteArray oversize = qCompress(QByteArray(QSettingsManager::MaxImportedFileSize + 1, 'y'));
    const QList<QList<SettingsFileItem>> hostile {
        { { "Good.ini", good }, { "../escape.ini", good } },
        { { "Good.ini", good }, { "a.b.ini", good } },
        { { "Good.ini", good }, { "Good.txt", good } },
        { { "Good.ini", good }, { "sub/Deep.ini", good } },
        { { "Good.ini", good }, { "Trunc.ini", good.left(good.size() - 3) } },
        { { "Good.ini", good }, { "Liar.ini", lying } },
        { { "Good.ini", good }, { "Huge.ini", oversize } },
        { { "Good.ini", good }, { "Zero.ini", qCompress(QByteArray()) } },
    };
    for (const auto& items : hostile) {
        EXPECT_FALSE(manager->importAll(items)) << items[1].name.toStdString();
        EXPECT_EQ(QDir(home.settingsPath() + "/site").entryList(QDir::Files), (QStringList { "Keep.ini" }));
        EXPECT_FALSE(QFileInfo::exists(home.settingsPath() + "/escape.ini"));
    }
    EXPECT_EQ(QDir(home.settingsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList { "site" }));
}

// python's zlib reads what we export and packs what we import (a 4-byte big-endian length first).
TEST_F(GlobalSettingsTest, PythonZlibSpeaksTheItemFormat)
{
    if (!QFileInfo::exists("/usr/bin/python3"))
        HUX_SKIP_WITHOUT_TOOL() << "no /usr/bin/python3";
    Persistent object;
    {
        auto a = open("Alpha", &object);
        ASSERT_TRUE(a->lockForWrite());
        a->setValue("text", QString::fromUtf8("Zürich"));
        a->commit();
    }
    QList<SettingsFileItem> items;
    ASSERT_TRUE(manager->exportAll(items));
    ASSERT_EQ(items.size(), 1);

    QProcess unpack;
    unpack.start("/usr/bin/python3", { "-c",
        "import sys,zlib\nd=sys.stdin.buffer.read()\nn=int.from_bytes(d[:4],'big')\nr=zlib.decompress(d[4:])\n"
        "assert len(r)==n\nsys.stdout.buffer.write(r)" });
    ASSERT_TRUE(unpack.waitForStarted());
    unpack.write(items[0].data);
    unpack.closeWriteChannel();
    ASSERT_TRUE(unpack.waitForFinished());
    EXPECT_EQ(unpack.exitCode(), 0) << unpack.readAllStandardError().toStdString();
    EXPECT_TRUE(unpack.readAllStandardOutput().contains("[Alpha]"));

    QProcess pack;
    pack.start("/usr/bin/python3", { "-c",
        "import sys,zlib\nr=b'[Beta]\\nw=42\\n'\nsys.stdout.buffer.write(len(r).to_bytes(4,'big')+zlib.compress(r))" });
    ASSERT_TRUE(pack.waitForFinished());
    const QByteArray packed = pack.readAllStandardOutput();
    ASSERT_TRUE(manager->importAll({ { "Beta.ini", packed } }));
    Persistent beta;
    auto b = open("Beta", &beta);
    EXPECT_EQ(b->value("w").toInt(), 42);
}

TEST(QNotifyObject, DeliversATimerEventOfIdZeroToItsParentUnlessCancelled)
{
    struct Target : QObject
    {
        int ids = 0;
        int zero = 0;
        void timerEvent(QTimerEvent* e) override
        {
            ++ids;
            zero += e->timerId() == 0;
        }
    } target;
    auto* notifier = new QNotifyObject(&target);
    notifier->post();
    notifier->cancel();
    processPosted();
    EXPECT_EQ(target.ids, 0);
    notifier->post();
    processPosted();
    EXPECT_EQ(target.ids, 1);
    EXPECT_EQ(target.zero, 1);
}

// The stored event is the one delivered, once per post, and stays the notify object's; without a
// parent or without an event the trigger is swallowed; a trigger queued at destruction goes with it.
TEST(QNotifyObject, DeliversItsOwnStoredEventOncePerPost)
{
    struct Target : QObject
    {
        QList<QEvent*> seen;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User + 7)
                seen << e;
            return QObject::event(e);
        }
    } target;
    auto* stored = new QEvent(static_cast<QEvent::Type>(QEvent::User + 7));
    auto* notifier = new QNotifyObject(&target, stored);
    EXPECT_EQ(notifier->storedEvent(), stored);
    notifier->post();
    notifier->post();
    processPosted();
    EXPECT_EQ(target.seen, (QList<QEvent*> { stored, stored }));

    QNotifyObject orphan(nullptr, new QEvent(static_cast<QEvent::Type>(QEvent::User + 7)));
    QEvent trigger(static_cast<QEvent::Type>(QNotifyObject::EventType));
    EXPECT_TRUE(QCoreApplication::sendEvent(&orphan, &trigger));
    EXPECT_FALSE(trigger.isAccepted());

    auto* empty = new QNotifyObject(&target, nullptr);
    empty->post();
    processPosted();
    EXPECT_EQ(target.seen.size(), 2);

    notifier->post();
    delete notifier;
    processPosted();
    EXPECT_EQ(target.seen.size(), 2);
}

} // namespace
