// The archive playback actions: each drives the player its context or the current window names and
// shows on its icon whether that player is in its command's state; the player-program action starts
// the program next to the GUI by its path alone.

#include "archive/qarchiveactions.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/apploginterface.h"
#include "archiveplayertesting.h"
#include "assertcapture.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "interfaces/iconmanagerinterface.h"
#include "app/qhux.h"
#include "windows/qwindowcontexts.h"
#include "qwinhelpers.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

class StatePlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    State state() const override { return current; }
    void stepForw() override { calls << QStringLiteral("stepForw"); }
    void stepBack() override { calls << QStringLiteral("stepBack"); }
    void playForw() override { calls << QStringLiteral("playForw"); }
    void playBack() override { calls << QStringLiteral("playBack"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void tell(State s)
    {
        current = s;
        emit stateChanged();
    }

signals:
    void stateChanged();

public:
    State current = Stopped;
    QStringList calls;
};

// Two players; a number out of range logs as the real service does and answers null.
class TwoPlayers : public ArchiveInterface
{
public:
    int playerCount() const override { return 2; }
    ArchivePlayerInterface* player(int index) override { return at(index); }
    QObject* playerObject(int index) override { return at(index); }
    StatePlayer* at(int index)
    {
        if (!Q_ASSERTL(index >= 0 && index < 2))
            return nullptr;
        return index == 0 ? &first : &second;
    }
    StatePlayer first;
    StatePlayer second;
};

class Windows : public QObject, public WindowManagerInterface
{
    Q_OBJECT

public:
    void setCurrent(const QString& windowName) override
    {
        m_current = windowName;
        emit currentWindowChanged(windowName);
    }
    QString current() override { return m_current; }
    QStringList windows() override { return {}; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return {}; }
    QString text(const QString&) override { return {}; }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override
    {
        return false;
    }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString&) override { return nullptr; }

signals:
    void currentWindowChanged(const QString& windowName);

private:
    QString m_current;
};

// Icons whose names tell the mode: "", "on_" or "off_" before the name.
class ModeIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int) override
    {
        const QString key = (state == 1          ? QStringLiteral("on_")
                                    : state == 2 ? QStringLiteral("off_")
                                                 : QString())
            + name;
        auto it = made.find(key);
        if (it == made.end()) {
            QPixmap p(8, 8);
            p.fill(QColor::fromHsv((made.size() * 37) % 360, 255, 255));
            it = made.insert(key, QIcon(p));
        }
        return *it;
    }
    QPixmap pixmap(const QString& name, int state, int overlay) override
    {
        return icon(name, state, overlay).pixmap(8);
    }
    QString nameOf(const QIcon& icon) const
    {
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            if (it->cacheKey() == icon.cacheKey())
                return it.key();
        return QStringLiteral("(unknown)");
    }
    QHash<QString, QIcon> made;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << QStringLiteral("! ") + text; }
    QStringList lines;
};

class ActionHux : public FakeHux
{
public:
    IconManagerInterface* icons() override { return &iconSet; }
    WindowManagerInterface* windows() override { return &windowManager; }
    ModeIcons iconSet;
    Windows windowManager;
};

class ArchiveActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.archiveService = &players;
        hux.appLog = &log;
    }
    QString iconOf(const QAction& action) const { return hux.iconSet.nameOf(action.icon()); }
    // Gives the window the player number (none for -1) and other keys.
    void bindWindow(const QString& window, int archnum, const QString& tag = QString())
    {
        QItemContext* context = QWindowContexts::of(&hux)->context(window);
        context->setArchNumber(archnum);
        context->setValue(QStringLiteral("tag"), tag.isEmpty() ? QVariant() : QVariant(tag));
    }
    Log log;
    TwoPlayers players;
    ActionHux hux;
};

QContextData player(int n) { return QContextData { { QStringLiteral("archnum"), n } }; }

} // namespace

TEST_F(ArchiveActionTest, EachKindHasItsTextCommandAndPlayerCall)
{
    const struct
    {
        const char* kind;
        const char* text;
        ArchivePlayerInterface::State command;
        const char* call;
    } cases[] = {
        { "stop", "Stop", ArchivePlayerInterface::Stopped, "stop" },
        { "play_back", "Play Back", ArchivePlayerInterface::PlayBack, "playBack" },
        { "play_forw", "Play Forward", ArchivePlayerInterface::PlayForw, "playForw" },
        { "step_back", "Step Back", ArchivePlayerInterface::StepBack, "stepBack" },
        { "step_forward", "Step Forward", ArchivePlayerInterface::StepForw, "stepForw" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        players.first.calls.clear();
        players.second.calls.clear();
        QArchiveAction action(&hux, c.kind, player(1), nullptr);
        EXPECT_EQ(action.text(), c.text);
        EXPECT_EQ(action.command(), c.command);
        EXPECT_EQ(action.kind(), c.kind);
        action.trigger();
        EXPECT_EQ(players.second.calls, QStringList { c.call });
        EXPECT_TRUE(players.first.calls.isEmpty());
    }
}

TEST_F(ArchiveActionTest, TheIconIsOnOnlyInTheCommandsState)
{
    QArchiveAction action(&hux, QStringLiteral("play_forw"), player(1), nullptr);
    // Bound at once: player 1 is stopped.
    EXPECT_EQ(iconOf(action), "off_play_forw");
    const struct
    {
        ArchivePlayerInterface::State state;
        const char* icon;
    } cases[] = {
        { ArchivePlayerInterface::PlayForw, "on_play_forw" },
        { ArchivePlayerInterface::PlayBack, "off_play_forw" },
        { ArchivePlayerInterface::StepForw, "off_play_forw" },
        { ArchivePlayerInterface::StepBack, "off_play_forw" },
        { ArchivePlayerInterface::FastPlayForw, "off_play_forw" },
        { ArchivePlayerInterface::FastPlayBack, "off_play_forw" },
        { ArchivePlayerInterface::Stopped, "off_play_forw" },
        { ArchivePlayerInterface::Error, "off_play_forw" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        players.second.tell(c.state);
        EXPECT_EQ(iconOf(action), c.icon);
    }
    players.second.tell(ArchivePlayerInterface::PlayForw);
    // The other player's states do not reach it.
    players.first.tell(ArchivePlayerInterface::Stopped);
    EXPECT_EQ(iconOf(action), "on_play_forw");
    // A bound action does not follow windows.
    bindWindow(QStringLiteral("window.n1"), 0);
    hux.windowManager.setCurrent(QStringLiteral("window.n1"));
    EXPECT_EQ(action.archNumber(), 1);
}

TEST_F(ArchiveActionTest, AnActionWithoutPlayerFollowsTheCurrentWindow)
{
    bindWindow(QStringLiteral("window.n1"), 0, QStringLiteral("one"));
    bindWindow(QStringLiteral("window.n2"), 1, QStringLiteral("two"));
    bindWindow(QStringLiteral("window.n3"), 1, QStringLiteral("three"));
    hux.windowManager.setCurrent(QStringLiteral("window.n1"));
    QArchiveAction action(&hux, QStringLiteral("step_back"), QContextData(), nullptr);
    EXPECT_EQ(action.archNumber(), 0);
    EXPECT_EQ(iconOf(action), "off_step_back");
    players.first.tell(ArchivePlayerInterface::StepBack);
    EXPECT_EQ(iconOf(action), "on_step_back");
    action.trigger();
    EXPECT_EQ(players.first.calls, QStringList { "stepBack" });

    hux.windowManager.setCurrent(QStringLiteral("window.n2"));
    EXPECT_EQ(action.archNumber(), 1);
    EXPECT_EQ(action.contextData().value(QStringLiteral("tag")).toString(), "two")
        << "the window's whole context";
    EXPECT_EQ(iconOf(action), "off_step_back") << "player 1's state";
    players.first.tell(ArchivePlayerInterface::StepBack);
    EXPECT_EQ(iconOf(action), "off_step_back") << "player 0 is left alone";
    players.second.tell(ArchivePlayerInterface::StepBack);
    EXPECT_EQ(iconOf(action), "on_step_back");
    action.trigger();
    EXPECT_EQ(players.second.calls, QStringList { "stepBack" });
    EXPECT_EQ(players.first.calls, QStringList { "stepBack" });

    // The same player in another window: nothing changes, the context neither.
    hux.windowManager.setCurrent(QStringLiteral("window.n3"));
    EXPECT_EQ(action.contextData().value(QStringLiteral("tag")).toString(), "two");
    players.second.tell(ArchivePlayerInterface::Stopped);
    EXPECT_EQ(iconOf(action), "off_step_back") << "still connected once";
}

TEST_F(ArchiveActionTest, AMissingPlayerDoesNothing)
{
    QAssertCapture asserts;
    // A number the service does not have: the plain icon stays, a trigger calls nobody.
    QArchiveAction numbered(&hux, QStringLiteral("stop"), player(5), nullptr);
    EXPECT_EQ(iconOf(numbered), "stop");
    numbered.trigger();
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(index >= 0 && index < 2)"));
    // A window without a player (a context made empty on first request).
    hux.windowManager.setCurrent(QStringLiteral("window.n9"));
    QArchiveAction following(&hux, QStringLiteral("play_back"), QContextData(), nullptr);
    EXPECT_EQ(following.archNumber(), -1);
    following.trigger();
    EXPECT_EQ(iconOf(following), "play_back");
    EXPECT_TRUE(players.first.calls.isEmpty());
    EXPECT_TRUE(players.second.calls.isEmpty());
    EXPECT_TRUE(QWindowContexts::of(&hux)->contains(QStringLiteral("window.n9")));
    EXPECT_EQ(QWindowContexts::of(&hux), QWindowContexts::of(&hux)) << "one set per window manager";
}

TEST_F(ArchiveActionTest, ThePlayerProgramStartsByItsPathAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Blanks and a quote in the folder: the path must reach the system as one program.
    const QString folder = dir.filePath(QStringLiteral("my \"archive\" tools"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QArchiveRunPlayerAction::setProgramFolder(folder);
    {
        QArchiveRunPlayerAction missing(&hux, QStringLiteral("ArchiveRunPlayer"), QContextData(), nullptr);
        EXPECT_EQ(missing.text(), "Browse archive from disk...");
        EXPECT_EQ(iconOf(missing), "hdd");
        EXPECT_FALSE(missing.isEnabled());
        EXPECT_EQ(missing.program(), folder + "/revuon");
    }
    // A program that writes its arguments (one per line) and its folder.
    const QString out = dir.filePath(QStringLiteral("ran.txt"));
    QFile script(folder + "/revuon");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n{ echo \"args:$#\"; pwd; } > '" + out.toUtf8() + ".part' && mv '" + out.toUtf8()
        + ".part' '" + out.toUtf8() + "'\n");
    script.close();
    {
        // Not executable: the start fails and says so.
        QArchiveRunPlayerAction action(&hux, QString(), QContextData(), nullptr);
        EXPECT_TRUE(action.isEnabled());
        action.trigger();
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.first().startsWith("! Cannot start the archive player"))
            << log.lines.first().toStdString();
    }
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QArchiveRunPlayerAction action(&hux, QString(), QContextData(), nullptr);
    action.trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 20000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readLine().trimmed(), "args:0");
    EXPECT_EQ(QString::fromUtf8(result.readLine().trimmed()), QDir::currentPath())
        << "the working folder is inherited";
    EXPECT_EQ(log.lines.size(), 1);
    QArchiveRunPlayerAction::setProgramFolder(QString());
}

// The root registers both actions; the action manager hands the sub-action's last name part, and a
// bound action drives the root's real player on its engine reader.
TEST(ArchiveActionsInRootTest, TheRootMakesThemOverItsPlayers)
{
    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler mainThread;
    root.app.setMainThread(&mainThread);
    QCoreArchive engineArchive(&root.app, 2);
    root.app.setArchive(&engineArchive);
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    ASSERT_EQ(hux.archive()->playerCount(), 2);
    std::unique_ptr<QAction> made(hux.actions()->createAction(nullptr,
        QStringLiteral("ArchiveAction.more.step_back"), QContextData { { QStringLiteral("archnum"), 1 } }));
    auto* stepBack = qobject_cast<QArchiveAction*>(made.get());
    ASSERT_TRUE(stepBack);
    EXPECT_EQ(stepBack->kind(), "step_back");
    EXPECT_EQ(stepBack->text(), "Step Back");
    EXPECT_EQ(stepBack->command(), ArchivePlayerInterface::StepBack);

    // The player's command reaches its reader's stream on the archive thread (without recordings
    // the player then stops at once, so the stream's play mode is what shows it).
    std::unique_ptr<QAction> back(hux.actions()->createAction(nullptr,
        QStringLiteral("ArchiveAction.play_back"), QContextData { { QStringLiteral("archnum"), 1 } }));
    ASSERT_TRUE(qobject_cast<QArchiveAction*>(back.get()));
    back->trigger();
    EXPECT_EQ(engineArchive.reader(1)->videoStream()->mode(), 1);
    EXPECT_EQ(engineArchive.reader(0)->videoStream()->mode(), 0);
    stepBack->trigger();
    EXPECT_EQ(engineArchive.reader(1)->videoStream()->mode(), 1);
    EXPECT_EQ(engineArchive.reader(1)->videoStream()->speed(), 16);
    std::unique_ptr<QAction> forward(hux.actions()->createAction(nullptr,
        QStringLiteral("ArchiveAction.play_forw"), QContextData { { QStringLiteral("archnum"), 1 } }));
    forward->trigger();
    EXPECT_EQ(engineArchive.reader(1)->videoStream()->mode(), 0);
    EXPECT_EQ(engineArchive.reader(0)->videoStream()->mode(), 0);

    std::unique_ptr<QAction> runner(
        hux.actions()->createAction(nullptr, QStringLiteral("ArchiveRunPlayer"), QContextData()));
    ASSERT_TRUE(qobject_cast<QArchiveRunPlayerAction*>(runner.get()));
    EXPECT_EQ(qobject_cast<QArchiveRunPlayerAction*>(runner.get())->program(),
        QCoreApplication::applicationDirPath() + "/revuon");
    EXPECT_FALSE(runner->isEnabled()) << "no player program ships yet";
}

#include "qarchiveactions_test.moc"
