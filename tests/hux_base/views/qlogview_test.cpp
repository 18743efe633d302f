// The log view over the real engine log: the newest lines, the case-blind filter, following only
// while visible and only from the bottom, and the action that brings the stand-alone window up.
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qcorelog.h"
#include "app/qhux.h"
#include "views/qlogview.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QTextBlock>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <memory>
#include <thread>
#include <vector>

namespace {

class LogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setLog(&log);
        app.setConnectionManager(&root.engineConnection);
        makeRoot({});
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
    }
    void makeRoot(const QStringList& more)
    {
        view.reset();
        hux.reset();
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &app, root.arguments(home, more), home.path());
    }
    void makeView(const QString& localGroup = QString())
    {
        view.reset(new QLogView(hux.get(), "LogView", localGroup.isEmpty() ? nullptr : hux->settings()->localSettings(localGroup),
            nullptr, QContextData(), nullptr));
    }
    void write(const QString& prefix, int count)
    {
        for (int i = 0; i < count; ++i)
            log.info(QString("%1 %2").arg(prefix).arg(i), "LogTest", "test");
    }
    // The queued callbacks run from posted events.
    void settle() { QCoreApplication::sendPostedEvents(); }
    QStringList paneTexts() const
    {
        QStringList result;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            result << b.text().section(" | ", 3);
        if (result == QStringList { QString() })
            result.clear();
        return result;
    }

    GuiTestHome home;
    GuiTestRoot root;
    QCoreLog log;
    FakeApp app;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QLogView> view;
};

TEST_F(LogViewTest, ARefreshShowsTheNewestLinesTheLogKeeps)
{
    const struct {
        QStringList options;
        int lines;
    } cases[] = { { {}, 500 }, { { "-logMaxLines", "40" }, 40 } };
    for (const auto& c : cases) {
        makeRoot(c.options);
        makeView();
        write("line", 700);
        view->refresh();
        const QStringList texts = paneTexts();
        ASSERT_EQ(texts.size(), c.lines) << c.lines;
        EXPECT_EQ(texts.first(), QString("line %1").arg(700 - c.lines));
        EXPECT_EQ(texts.last(), "line 699");
        EXPECT_EQ(view->maximumBlockCount(), c.lines);
        // The pane keeps its limit as more lines come.
        write("more", 3);
        view->show();
        EXPECT_EQ(view->document()->blockCount(), c.lines);
        EXPECT_EQ(paneTexts().last(), "more 2");
    }
}

TEST_F(LogViewTest, ItFollowsOnlyWhileShownAndCatchesUpWhenShownAgain)
{
    makeView();
    view->show();
    const int before = paneTexts().size();
    write("shown", 2);
    settle();
    EXPECT_EQ(paneTexts().mid(before), (QStringList { "shown 0", "shown 1" }));

    view->hide();
    write("hidden", 3);
    settle();
    EXPECT_EQ(paneTexts().size(), before + 2);
    // No queued fetch waits: the lines appear with the show itself.
    view->show();
    EXPECT_EQ(paneTexts().mid(before + 2), (QStringList { "hidden 0", "hidden 1", "hidden 2" }));
    settle();
    EXPECT_EQ(paneTexts().size(), before + 5);
}

TEST_F(LogViewTest, TheFilterIsCaseBlindAndKeepsWhatIsShown)
{
    makeView();
    write("old", 1);
    view->show();
    view->applyFilter("error");
    EXPECT_EQ(view->menuButton()->text(), "Filter: error");
    log.warning("an ERROR here", "LogTest", "test");
    log.info("all fine", "LogTest", "test");
    log.info("errors again", "LogTest", "test");
    settle();
    const QStringList texts = paneTexts();
    EXPECT_TRUE(texts.contains("old 0"));
    EXPECT_TRUE(texts.contains("an ERROR here"));
    EXPECT_TRUE(texts.contains("errors again"));
    EXPECT_FALSE(texts.contains("all fine"));

    // "Refresh log" from the menu drops the filter and re-reads.
    view->showMenu();
    QMenu* menu = view->openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* refresh = nullptr;
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
        if (action->text() == "Refresh log")
            refresh = action;
    }
    EXPECT_TRUE(entries.contains("Filter text"));
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    menu->close();
    EXPECT_EQ(view->filter(), "");
    EXPECT_EQ(view->menuButton()->text(), "Menu");
    EXPECT_TRUE(paneTexts().contains("all fine"));
}

TEST_F(LogViewTest, NewLinesMoveTheViewOnlyFromTheBottom)
{
    makeView();
    view->resize(400, 120);
    view->show();
    write("fill", 100);
    settle();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    write("next", 5);
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    write("later", 5);
    settle();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(paneTexts().last(), "later 4");
}

TEST_F(LogViewTest, LinesFromEngineThreadsArriveOnceAndInOrder)
{
    makeView();
    view->show();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 300; ++i)
                log.info(QString("thread %1 line %2").arg(t).arg(i), "LogTest", "test");
        });
    }
    // Fetches interleave with the writers.
    for (int i = 0; i < 20; ++i)
        settle();
    for (std::thread& writer : writers)
        writer.join();
    settle();
    QStringList kept;
    log.lastEntries(&kept, 0);
    QStringList expected;
    for (QString line : kept)
        expected << line.section(" | ", 3).trimmed();
    const QStringList texts = paneTexts();
    ASSERT_EQ(texts.size(), 500);
    EXPECT_EQ(texts, expected.mid(expected.size() - 500));
    EXPECT_EQ(view->readPosition(), log.lastEntries(&kept, 1 << 30));
}

TEST_F(LogViewTest, WithoutLineAccessTheViewStaysEmpty)
{
    root.app.setLog(&root.log);
    hux.reset();
    hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    makeView();
    view->show();
    root.log.info("never shown", "LogTest", "test");
    settle();
    view->refresh();
    EXPECT_TRUE(paneTexts().isEmpty());
    EXPECT_EQ(view->readPosition(), 0);
}

TEST_F(LogViewTest, TheGeometryIsKeptInTheLocalGroup)
{
    makeView("logViewTest");
    EXPECT_EQ(view->size(), QSize(680, 300));
    view->resize(520, 260);
    view.reset();
    makeView("logViewTest");
    EXPECT_EQ(view->size(), QSize(520, 260));
    // The terminal look.
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_EQ(view->palette().color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(view->isReadOnly());
}

TEST_F(LogViewTest, TheActionRaisesTheLogWindowWithTheMainWindowsStayOnTop)
{
    QWindowSettingsList list;
    QWindowSettings w;
    w.enabled = true;
    list.append(w);
    ASSERT_TRUE(hux->windowManager()->setStartupWindows(list));
    hux->windowManager()->openStartupWindows();
    hux->windowManager()->setCurrent("window.n0");
    MainApplicationWindowInterface* window = hux->windowManager()->window("window.n0");
    ASSERT_NE(window, nullptr);
    QLogView* logWindow = hux->logWindow();
    ASSERT_NE(logWindow, nullptr);
    EXPECT_TRUE(logWindow->isWindow());
    EXPECT_FALSE(logWindow->isVisible());

    std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, "logViewAction", QContextData()));
    ASSERT_NE(qobject_cast<QLogViewAction*>(action.get()), nullptr);
    EXPECT_EQ(action->text(), "Application logs");
    EXPECT_TRUE(action->isEnabled());
    for (bool onTop : { true, false, true }) {
        window->setStaysOnTop(onTop);
        action->trigger();
        EXPECT_TRUE(logWindow->isVisible()) << onTop;
        EXPECT_EQ(bool(logWindow->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    }
}

TEST_F(LogViewTest, TheViewManagerMakesItByName)
{
    std::unique_ptr<QWidget> made(hux->viewManager()->createView(nullptr, "LogView", nullptr, nullptr, QContextData()));
    EXPECT_NE(qobject_cast<QLogView*>(made.get()), nullptr);
    EXPECT_EQ(hux->viewManager()->viewText("LogView"), "Logs");
    std::unique_ptr<QWidget> tabs(hux->viewManager()->createView(nullptr, "TabView.1.LogView.x", nullptr, nullptr, QContextData()));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->metaObject()->className(), QByteArray("QTabView"));
}

} // namespace
