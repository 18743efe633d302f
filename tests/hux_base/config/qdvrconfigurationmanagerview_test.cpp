#include "config/qdvrconfigurationmanagerview.h"

#include "fakeapp.h"
#include "fakedvrconfigobject.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "config/qdvrconfigmessages.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace {

const QString kObject = QStringLiteral("object.dvrConfig");
const QString kView = QStringLiteral("DvrConfigurationManagerView.") + kObject;

class PageHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

QDvrConfigStatus row(const QString& id, const QString& name, int status, qint64 lastTry = 0, qint64 lastSuccess = 0,
                     const QString& message = QString())
{
    QDvrConfigStatus s;
    s.dvrId = id;
    s.dvrName = name;
    s.status = status;
    s.lastTry = lastTry;
    s.lastSuccess = lastSuccess;
    s.message = message;
    return s;
}

// Closes the failure boxes of executeCmd as they appear and remembers their texts.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

class DvrConfigurationManagerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        registerDvrConfigMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        hux.coreApp = &app;
        ASSERT_TRUE(server.bind());
        QDvrConfigurationManagerView::setTimerStarter([this](QObject*, int ms, std::function<void()> fire) {
            intervals << ms;
            timers.push_back(std::move(fire));
        });
    }
    void TearDown() override
    {
        QDvrConfigurationManagerView::setTimerStarter(nullptr);
        QDvrConfigurationManagerView::setMenuRunner(nullptr);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        server.releaseStatus();
        server.observer.disconnect();
        queue.waitIdle();
        messages.exit();
    }
    std::unique_ptr<QDvrConfigurationManagerView> open(const QString& name = kView)
    {
        return std::make_unique<QDvrConfigurationManagerView>(&hux, name, nullptr, nullptr, QContextData(), nullptr);
    }
    // Runs the GUI queue until pred holds; false when it does not within a generous bound.
    static bool until(const std::function<bool()>& pred)
    {
        QElapsedTimer clock;
        clock.start();
        while (!pred()) {
            if (clock.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Fires the one scheduled status query.
    void fireTimer()
    {
        ASSERT_EQ(timers.size(), 1u);
        auto fire = std::move(timers.front());
        timers.clear();
        fire();
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(c);
        return out;
    }
    static QTreeWidgetItem* byName(QTreeWidget* tree, const QString& name)
    {
        const auto found = tree->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeDvrConfigObject server { &app, &queue, kObject };
    PageHux hux;
    std::vector<std::function<void()>> timers;
    QList<int> intervals;
};

} // namespace

TEST_F(DvrConfigurationManagerViewTest, HourIsReadAndAppliedBack)
{
    struct Case
    {
        qint32 hour, minute;
        bool checked;
        QTime shown;
    };
    const Case cases[] = {
        { -1, -1, false, QTime(0, 0) },
        { 7, 30, true, QTime(7, 30) },
        { 0, 0, true, QTime(0, 0) },
        // Only the pair -1, -1 means off.
        { -1, 0, true, QTime() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1:%2").arg(c.hour).arg(c.minute).toStdString());
        server.setHour(c.hour, c.minute);
        auto page = open();
        EXPECT_EQ(page->syncCheckBox()->isChecked(), c.checked);
        EXPECT_EQ(page->syncTimeEdit()->isEnabled(), c.checked);
        if (c.shown.isValid()) {
            EXPECT_EQ(page->syncTimeEdit()->time(), c.shown);
        }
    }
    const int before = server.setRequests().size();

    // Off from the server: applied as it is, then switched on at 23:45.
    server.setHour(-1, -1);
    auto page = open();
    page->applyButton()->click();
    page->syncCheckBox()->setChecked(true);
    EXPECT_TRUE(page->syncTimeEdit()->isEnabled());
    page->syncTimeEdit()->setTime(QTime(23, 45));
    page->applyButton()->click();
    page->syncCheckBox()->setChecked(false);
    EXPECT_FALSE(page->syncTimeEdit()->isEnabled());
    page->applyButton()->click();
    const auto sets = server.setRequests().mid(before);
    EXPECT_EQ(sets, (QList<QPair<qint32, qint32>> { { -1, -1 }, { 23, 45 }, { -1, -1 } }));
    // Apply does not read the hour again.
    EXPECT_EQ(page->syncCheckBox()->isChecked(), false);
}

TEST_F(DvrConfigurationManagerViewTest, FailedCommandsShowTheirBoxAndKeepTheForm)
{
    BoxCloser boxes;
    server.setHour(5, 6);
    server.setFailure("DvrConfigGetUpdateHour", 4);
    auto page = open();
    EXPECT_TRUE(page->syncCheckBox()->isChecked()) << "the first state stays";
    EXPECT_EQ(page->syncTimeEdit()->time(), QTime(0, 0));
    ASSERT_EQ(boxes.texts.size(), 1);

    server.setFailure("DvrConfigSetUpdateHour", 4);
    page->syncTimeEdit()->setTime(QTime(1, 2));
    page->applyButton()->click();
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(page->syncTimeEdit()->time(), QTime(1, 2)) << "the operator's entry stays";
    EXPECT_EQ(server.setRequests().last(), qMakePair(1, 2));
}

TEST_F(DvrConfigurationManagerViewTest, WithoutItsObjectThePageSendsNothing)
{
    for (const QString& name : { QStringLiteral("DvrConfigurationManagerView"), QStringLiteral("DvrConfigurationManagerView.") }) {
        SCOPED_TRACE(name.toStdString());
        auto page = open(name);
        EXPECT_TRUE(page->objectNameOfPage().isEmpty());
        page->show();
        page->applyButton()->click();
        page->updateAllNowButton()->click();
        EXPECT_FALSE(page->hasPendingStatus());
    }
    EXPECT_EQ(server.hourRequests(), 0);
    EXPECT_EQ(server.statusRequests(), 0);
    EXPECT_TRUE(server.setRequests().isEmpty());
    EXPECT_TRUE(server.updateRequests().isEmpty());
    EXPECT_TRUE(timers.empty());
}

TEST_F(DvrConfigurationManagerViewTest, StatusIsAskedOneAtATimeWhileVisible)
{
    server.holdStatus(true);
    server.setStatus({ row("kols.a", "A", 0) });
    auto page = open();
    EXPECT_EQ(server.statusRequests(), 0) << "nothing before the page is shown";
    page->show();
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(page->hasPendingStatus());
    QCoreApplication::processEvents();
    EXPECT_TRUE(timers.empty()) << "the next query waits for the answer";

    ASSERT_EQ(server.releaseStatus(), 1);
    ASSERT_TRUE(until([&] { return !page->hasPendingStatus(); }));
    EXPECT_EQ(column(page->syncStatusWidget(), 0), QStringList { "A" });
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(intervals, QList<int> { 1500 });
    EXPECT_EQ(server.statusRequests(), 1);

    fireTimer();
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(server.statusRequests(), 2);
    // Each query is marked as repeated, so that the log keeps it out.
    EXPECT_EQ(server.repeatedStatusRequests(), 2);

    // Hidden while a query is pending: its answer still lands, but no further query follows.
    page->hide();
    server.setStatus({ row("kols.a", "A2", 0) });
    server.releaseStatus();
    ASSERT_TRUE(until([&] { return !page->hasPendingStatus(); }));
    EXPECT_EQ(column(page->syncStatusWidget(), 0), QStringList { "A2" });
    EXPECT_TRUE(timers.empty());

    // Shown again: a query at once.
    page->show();
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(server.statusRequests(), 3);

    // A timer that fires after the page was hidden asks nothing.
    server.releaseStatus();
    ASSERT_TRUE(until([&] { return !timers.empty(); }));
    page->hide();
    fireTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.statusRequests(), 3);
}

TEST_F(DvrConfigurationManagerViewTest, FailedQueryKeepsTheRowsAndTheChain)
{
    server.setStatus({ row("kols.a", "A", 0), row("kols.b", "B", 1) });
    auto page = open();
    page->show();
    ASSERT_TRUE(until([&] { return !timers.empty(); }));
    ASSERT_EQ(page->syncStatusWidget()->topLevelItemCount(), 2);

    server.setFailure("DvrConfigGetUpdateStatus", 5);
    fireTimer();
    ASSERT_TRUE(until([&] { return !timers.empty(); })) << "the chain goes on after a failure";
    EXPECT_EQ(page->syncStatusWidget()->topLevelItemCount(), 2);
    EXPECT_EQ(server.statusRequests(), 2);
}

TEST_F(DvrConfigurationManagerViewTest, RowsAreMergedByServerId)
{
    const qint64 when = QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toMSecsSinceEpoch();
    auto page = open();
    QTreeWidget* tree = page->syncStatusWidget();
    page->mergeStatus({ row("kols.a", "Alpha", 0, when, when, ""), row("kols.b", "Beta", 7, 0, -3, "disk full") });
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* alpha = byName(tree, "Alpha");
    QTreeWidgetItem* beta = byName(tree, "Beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(alpha->data(0, Qt::UserRole).toString(), "kols.a");
    EXPECT_EQ(alpha->text(1), "Updated");
    const QDateTime shown = QLocale::system().toDateTime(alpha->text(2), QLocale::ShortFormat);
    ASSERT_TRUE(shown.isValid()) << alpha->text(2).toStdString();
    EXPECT_EQ(shown.time(), QTime(5, 6));
    EXPECT_EQ(alpha->text(3), alpha->text(2));
    EXPECT_TRUE(beta->text(1).isEmpty()) << "an unknown code has no text";
    EXPECT_TRUE(beta->icon(1).isNull());
    EXPECT_TRUE(beta->text(2).isEmpty()) << "0 is no time";
    EXPECT_TRUE(beta->text(3).isEmpty()) << "nor is a negative one";
    EXPECT_EQ(beta->text(4), "disk full");

    // The same ids update their rows in place; a server no longer listed keeps its row.
    page->mergeStatus({ row("kols.b", "Beta 2", 2), row("kols.c", "Gamma", 5) });
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(byName(tree, "Beta 2"), beta);
    EXPECT_EQ(beta->text(1), "Running...");
    EXPECT_TRUE(beta->text(4).isEmpty());
    EXPECT_EQ(byName(tree, "Alpha"), alpha);
    EXPECT_EQ(byName(tree, "Gamma")->text(1), "Waiting in queue ...");

    // A later try of Alpha shows its own time, in the same row.
    const qint64 later = QDateTime(QDate(2026, 3, 4), QTime(17, 42)).toMSecsSinceEpoch();
    page->mergeStatus({ row("kols.a", "Alpha", 1, later, when, "") });
    EXPECT_EQ(QLocale::system().toDateTime(alpha->text(2), QLocale::ShortFormat).time(), QTime(17, 42));
    EXPECT_EQ(QLocale::system().toDateTime(alpha->text(3), QLocale::ShortFormat).time(), QTime(5, 6));
    EXPECT_EQ(alpha->text(1), "Error");

    // Two servers of one name stay two rows.
    page->mergeStatus({ row("kols.d", "Gamma", 3) });
    EXPECT_EQ(tree->findItems("Gamma", Qt::MatchExactly, 0).size(), 2);

    // "Refresh DVR list" empties the list; the next reply makes the rows again.
    page->refreshButton()->click();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    page->mergeStatus({ row("kols.a", "Alpha", 4) });
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "New");
}

TEST_F(DvrConfigurationManagerViewTest, UpdatesOfAllAndOfTheSelection)
{
    auto page = open();
    QTreeWidget* tree = page->syncStatusWidget();
    page->mergeStatus({ row("kols.a", "A", 0), row("kols.b", "B", 0), row("kols.c", "C", 0) });

    int menus = 0;
    QString choose;
    QStringList entries;
    QDvrConfigurationManagerView::setMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
        ++menus;
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            if (a->text() == choose)
                chosen = a;
        }
        return chosen;
    });

    // Without a selection: no menu.
    emit tree->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(menus, 0);

    page->updateAllNowButton()->click();
    byName(tree, "C")->setSelected(true);
    byName(tree, "A")->setSelected(true);
    choose = "Update selected DVRs";
    emit tree->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(entries, (QStringList { "Update selected DVRs", "Full update selected DVRs" }));
    choose = "Full update selected DVRs";
    emit tree->customContextMenuRequested(QPoint(1, 1));
    choose.clear(); // dismissed: nothing is sent
    emit tree->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(menus, 3);

    const auto updates = server.updateRequests();
    ASSERT_EQ(updates.size(), 3);
    EXPECT_TRUE(updates[0].ids.isEmpty());
    EXPECT_FALSE(updates[0].full);
    QStringList selected;
    for (QTreeWidgetItem* item : tree->selectedItems())
        selected << item->data(0, Qt::UserRole).toString();
    EXPECT_EQ(updates[1].ids, selected) << "in the order the list reports its selection";
    EXPECT_EQ(QSet<QString>(updates[1].ids.begin(), updates[1].ids.end()), (QSet<QString> { "kols.a", "kols.c" }));
    EXPECT_FALSE(updates[1].full);
    EXPECT_EQ(updates[2].ids, selected);
    EXPECT_TRUE(updates[2].full);
}

TEST_F(DvrConfigurationManagerViewTest, ALateAnswerAfterThePageIsGoneReachesNothing)
{
    server.holdStatus(true);
    {
        auto page = open();
        page->show();
        ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    }
    EXPECT_EQ(server.releaseStatus(), 1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(timers.empty());
}
