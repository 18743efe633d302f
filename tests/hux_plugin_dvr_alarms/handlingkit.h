#pragma once

// The handling views' fixture: the alarms fixture with a loaded manager, an archive player that
// records what it is told and signals its state, application options, icons told apart by name, and
// the view hooks answering boxes, menus, prompts and dialogs by script.

#include "alarmstestkit.h"
#include "fakedvrcontroller.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/ifplugin.h"
#include "interfaces/settingsinterface.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

namespace HandlingKit {

using namespace AlarmsTestKit;

class PlayerObject : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("0"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        if (from >= to)
            return;
        begin = from;
        end = to;
        emit mapRangeChanged(from, to);
    }
    State state() const override { return current; }
    void seek(qint64 time) override { log << QStringLiteral("seek %1").arg(time); }
    void playForw() override
    {
        log << QStringLiteral("play");
        setState(PlayForw);
    }
    void stop() override
    {
        log << QStringLiteral("stop");
        setState(Stopped);
    }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks += events; }
    void removeEvents(const void* owner) override
    {
        for (int i = marks.size() - 1; i >= 0; --i)
            if (marks[i].owner == owner)
                marks.removeAt(i);
    }
    void setState(State s)
    {
        current = s;
        emit stateChanged();
    }
    State current = Stopped;
    qint64 begin = 0;
    qint64 end = 0;
    QStringList log;
    QList<ArchivePlayerEvent> marks;

signals:
    void stateChanged();
    void mapRangeChanged(qint64, qint64);
};

// One player unless told two.
class PlayerArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return players; }
    ArchivePlayerInterface* player(int index) override { return object(index); }
    QObject* playerObject(int index) override { return object(index); }
    PlayerObject* object(int index)
    {
        return index == 0 ? &player0 : index == 1 && players > 1 ? &player1 : nullptr;
    }
    PlayerObject player0;
    PlayerObject player1;
    int players = 1;
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& d) const override { return values.value(name, d); }
    QHash<QString, QVariant> values;
};

// Each name draws its own colour, so a test reads back which icon a button shows.
class NamedIcons : public Icons
{
public:
    QPixmap pixmap(const QString& name, int = 0, int = 0) override
    {
        asked << name;
        QPixmap p(8, 8);
        p.fill(colour(name));
        return p;
    }
    static QColor colour(const QString& name) { return QColor::fromRgb(qHash(name) | 0xff000000u); }
    static QString nameOf(const QIcon& icon, const QStringList& names)
    {
        const QRgb shown = icon.pixmap(8, 8).toImage().pixel(0, 0);
        for (const QString& name : names)
            if (colour(name).rgb() == shown)
                return name;
        return QStringLiteral("?");
    }
};

// A global group over a store the test keeps: writes need the write lock, which the test may refuse,
// and the lock is granted only once the group was read (setValid), as the real group does.
class MemoryGlobalGroup : public QObject, public GlobalSettingsInterface
{
public:
    struct Store
    {
        QHash<QString, QVariant> values;
        bool refuseLock = false;
        int commits = 0;
    };
    explicit MemoryGlobalGroup(Store* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { m_store->values.clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_store->values.insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->values.value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { m_store->values = values; }
    QHash<QString, QVariant> values() override { return m_store->values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override { }
    bool setModified() override { return lockForWrite(); }
    void setValid() override { m_read = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = m_read && !m_store->refuseLock; }
    bool commit() override
    {
        if (m_locked)
            ++m_store->commits;
        m_locked = false;
        return true;
    }
    bool canLockForWrite() override { return m_read && !m_store->refuseLock; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_store->values.keys(); }

private:
    Store* m_store;
    bool m_read = false;
    bool m_locked = false;
};

class MemorySettings : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        groups << group;
        return new MemoryGlobalGroup(&stores[group]);
    }
    QHash<QString, MemoryGlobalGroup::Store> stores;
    QStringList groups;
};

// The server controller as the engine plugin "DvrController"; the plugin manager owns it.
class ControllerPlugin : public IfPlugin, public FakeDvrController
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (iid == IfDvrController::IID) {
            *out = static_cast<IfDvrController*>(this);
            return true;
        }
        return qLookupInterface<IfPlugin, IfUnknownInterface>(static_cast<IfPlugin*>(this), iid, out);
    }
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("DvrController"); }
    bool init(IfApp*, const QString&) override { return true; }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }
};

class HandlingHux : public AlarmHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    IconManagerInterface* icons() override { return &named; }
    SettingsManagerInterface* settings() override { return &memorySettings; }
    Options options;
    NamedIcons named;
    PlayerArchive playerArchive;
    MemorySettings memorySettings;
};

// What the views ask: boxes answered from a queue (Ok/Yes when empty) and recorded, menus by entry
// text, prompts from a queue, dialogs by a handler.
struct Hooks
{
    QList<QMessageBox::StandardButton> boxAnswers;
    QStringList boxes;
    QString menuChoice;
    QStringList menuOffered;
    QStringList textAnswers;
    QStringList prompts;
    std::function<int(QDialog*)> dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    int dialogCount = 0;

    Hooks()
    {
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons) {
            boxes << title + QLatin1Char('|') + text;
            if (!boxAnswers.isEmpty())
                return boxAnswers.takeFirst();
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QViewHooks::setMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            menuOffered.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                menuOffered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->text() == menuChoice)
                    chosen = a;
            }
            return chosen;
        });
        QViewHooks::setTextPrompt(
            [this](QWidget*, const QString& title, const QString& label, QString& text) {
                prompts << title + QLatin1Char('|') + label + QLatin1Char('|') + text;
                if (textAnswers.isEmpty())
                    return false;
                text = textAnswers.takeFirst();
                return true;
            });
        QViewHooks::setDialogRunner([this](QDialog* dialog) {
            ++dialogCount;
            return dialogs(dialog);
        });
    }
    ~Hooks()
    {
        QViewHooks::setMessageBox(nullptr);
        QViewHooks::setMenuRunner(nullptr);
        QViewHooks::setTextPrompt(nullptr);
        QViewHooks::setDialogRunner(nullptr);
    }
};

class HandlingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QCmdDialog::setDelays(30000, 100);
        app.reset(new QApp(dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerDvrAlarmMessages(app->ioManager());
        registerDvrEventsMessages(app->ioManager());
        registerDeviceSettingsMessages(app->ioManager());
        beforeInit();
        app->init();
        hux.coreApp = app.get();
        hux.archiveService = &hux.playerArchive;
        engine.reset(new FakeAlarmObject(app.get(), app->mainThread(), QStringLiteral("centralServer")));
        QDvrAlarmConfiguration fire = alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 3);
        fire.data.actions = QStringList { QStringLiteral("Call guard"), QStringLiteral("Check door") };
        engine->setConfigurations({ fire, alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1) });
        engine->setStatusNames({ { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" },
            { 5, "Real alarm" }, { 9, "Test" } });
        manager.reset(new QDvrAlarmManager(&hux, QStringLiteral("object.alarms..centralServer")));
        manager->setSoundPlayer([](const QString&) { return true; });
        QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
        ASSERT_TRUE(engine->bind());
        ASSERT_TRUE(waitFor([&] { return listed.count() > 0 && manager->state() == 0; }));
    }
    virtual void beforeInit() { }
    void TearDown() override
    {
        manager.reset();
        engine.reset();
        if (app)
            app->exit();
        app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // Raises the alarm, waits for it in the unhandled list and makes it current.
    qint64 makeCurrent(const QString& alarmId = QStringLiteral("a1"), qint64 time = 1700000000000)
    {
        const qint64 id = engine->raise(alarmId, QStringLiteral("s1"), QStringLiteral("video"), 3, time);
        EXPECT_TRUE(waitFor([&] { return manager->unhandledAlarm(id).id == id; }));
        EXPECT_TRUE(manager->setCurrentAlarm(manager->unhandledAlarm(id)));
        return id;
    }
    // A history entry of the current alarm as the server announces it.
    void answer(const QString& action, bool yes)
    {
        QDvrEvent entry;
        entry.type = 101;
        entry.flags = manager->currentAlarm().id;
        entry.value = yes ? 4 : 5;
        entry.data = action;
        manager->handleDvrEvent(entry);
    }

    QTemporaryDir dir;
    std::unique_ptr<QApp> app;
    HandlingHux hux;
    std::unique_ptr<FakeAlarmObject> engine;
    std::unique_ptr<QDvrAlarmManager> manager;
    Hooks hooks;
};

} // namespace HandlingKit
