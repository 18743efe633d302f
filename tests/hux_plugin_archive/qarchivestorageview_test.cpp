#include "app/qhuxfiledialog.h"
#include "archiveguikit.h"
#include "assertcapture.h"
#include "fakeioprovider.h"
#include "ifapplog.h"
#include "ifnotify.h"
#include "qarchivestoragecontroller.h"
#include "qarchivestorageview.h"
#include "qhuxutils.h"
#include "smallvolume.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QThread>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace archivegui;

namespace {

// The texts of the tree, depth first, indented by level.
QStringList treeTexts(QTreeWidget* tree)
{
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// Right-clicks the item as the operator does.
void rightClick(QXmlTreeWidget* tree, QTreeWidgetItem* item)
{
    // A mouse's context-menu event reaches a scroll area through its viewport.
    const QPoint at = tree->visualItemRect(item).center();
    ASSERT_EQ(tree->itemAt(at), item);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
}


// Holds the engine's archive thread inside the log line of the builder's first progress report, so
// that a cancel reaches a rebuild that really runs. A helper thread lets it go as soon as the
// controller has taken the cancel request (or after a deadline, so that a fault fails rather than
// hangs): while the thread is held, every other log writer waits in the log's notifier, the status
// object's answer to the cancel among them.
class ProgressHold : public IfCallback
{
public:
    ProgressHold(IfAppLog* log, const QString& pattern)
        : m_log(log)
        , m_pattern(pattern)
    {
        QStringList none;
        m_next = m_log->lastEntries(&none, 1 << 30);
        m_log->notifier()->connect(this, nullptr);
    }
    ~ProgressHold() override
    {
        letGo();
        if (m_helper.joinable())
            m_helper.join();
        m_log->notifier()->disconnect(this, nullptr);
    }
    bool queryInterface(const QGuid&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool addRef() override { return true; }
    int release() override { return 1; }
    int refCount() const override { return 1; }

    bool call(void*, IfUnknownObject*, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        QStringList lines;
        m_next = m_log->lastEntries(&lines, m_next);
        for (const QString& line : qAsConst(lines)) {
            if (line.contains(m_pattern))
                m_matched = true;
            // The engine's own lines, in order (the polls' lines would push them out of the log's
            // kept lines).
            if (line.contains(QStringLiteral("| Archive ")))
                m_seen << line.section(QStringLiteral(" | "), 3).trimmed();
        }
        if (!m_matched || m_done || QThread::currentThread()->objectName() != QLatin1String("coreArchiveThread"))
            return false;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_held = false;
        m_done = true;
        return false;
    }
    QStringList seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    bool held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    // Lets the thread go once until() holds, checked from a thread of its own.
    void releaseWhen(std::function<bool()> until)
    {
        m_helper = std::thread([this, until] {
            QDeadlineTimer deadline(30000);
            while (!until() && !deadline.hasExpired())
                std::this_thread::yield();
            timedOut = deadline.hasExpired();
            letGo();
        });
    }
    std::atomic<bool> timedOut { false };

private:
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    IfAppLog* m_log;
    const QString m_pattern;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_helper;
    QStringList m_seen;
    int m_next = 0;
    bool m_matched = false;
    bool m_held = false;
    bool m_released = false;
    bool m_done = false;
};

class StorageViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(1000, 1);
        QHuxFileDialog::Prompts prompts;
        prompts.existingDirectory = [this](QWidget*, const QString&, const QString&, QFileDialog::Options) {
            asked << QStringLiteral("folder");
            return nextFolder;
        };
        QHuxFileDialog::setPrompts(prompts);
        QHuxUtils::setSelectionMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->text();
            menus << texts.join(QLatin1Char(','));
            return chooseFirst && !menu->actions().isEmpty() ? menu->actions().first() : nullptr;
        });
    }
    void TearDown() override
    {
        view.reset();
        QHuxFileDialog::resetPrompts();
        QHuxUtils::setSelectionMenuRunner(nullptr);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        QArchiveViewSupport::setStatusWaitMsec(60000);
    }
    void open(Engine& engine, const QString& object = Storage)
    {
        view.reset(new QArchiveStorageView(
            &engine.hux, QStringLiteral("ArchiveStorageView.") + object, nullptr, nullptr, QContextData()));
        view->resize(967, 853);
        view->show();
    }
    bool waitIdle(int ms = 60000)
    {
        return waitFor([this] { return !view->isBusy() && !view->masterPath().isEmpty(); }, ms);
    }

    Engine& start(bool withArchive = true)
    {
        engineHolder.reset(new Engine(withArchive));
        return *engineHolder;
    }

    BoxCloser closer;
    // Before the view: it goes after the view.
    std::unique_ptr<Engine> engineHolder;
    std::unique_ptr<QArchiveStorageView> view;
    QString nextFolder;
    QStringList asked;
    QStringList menus;
    bool chooseFirst = false;
};

TEST_F(StorageViewTest, APathIsAddedAndSizedWhileTheViewWaitsForTheRebuild)
{
    Engine& engine = start();
    open(engine);
    // A fresh engine has no archive: the first poll ends the first busy state with the engine's text.
    ASSERT_TRUE(waitFor([this] { return !view->isBusy(); }));
    EXPECT_EQ(view->statusLabel()->text(),
        QStringLiteral("Archive not created. Add a new path to create local archive."));
    EXPECT_TRUE(engine.hux.presence.calls.isEmpty());
    EXPECT_EQ(view->tableWidget()->rowCount(), 0);
    const QString data = engine.dir.path() + QStringLiteral("/rec");
    ASSERT_TRUE(QDir().mkpath(data));
    nextFolder = data;
    ASSERT_FALSE(view->masterPath().isEmpty()); // the engine's default master path
    view->addPathButton()->click();
    EXPECT_EQ(asked, QStringList({ QStringLiteral("folder") }));

    // Busy at once: the wait texts, the controls off, the cancel button and the endless bar.
    EXPECT_TRUE(view->isBusy());
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("Please wait ..."));
    EXPECT_EQ(view->durationLabel()->text(), QStringLiteral("Rebuilding archive data"));
    for (QWidget* w : { static_cast<QWidget*>(view->tableWidget()), static_cast<QWidget*>(view->treeWidget()),
             static_cast<QWidget*>(view->addPathButton()), static_cast<QWidget*>(view->delPathButton()),
             static_cast<QWidget*>(view->changeSizeButton()) })
        EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    EXPECT_TRUE(view->cancelButton()->isVisible());
    EXPECT_EQ(view->usedProgress()->maximum(), 0);
    EXPECT_EQ(engine.hux.presence.calls, QStringList({ QStringLiteral("block Archive rebuilding ...") }));

    // The polls follow the rebuild; leaving the busy state reloads table and tree.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(engine.hux.presence.calls,
        QStringList({ QStringLiteral("block Archive rebuilding ..."), QStringLiteral("release") }));
    ASSERT_EQ(view->tableWidget()->rowCount(), 1);
    EXPECT_EQ(QDir::cleanPath(view->pathAt(0)), QDir::cleanPath(data));
    EXPECT_EQ(view->tableWidget()->item(0, 1)->text(), QStringLiteral("Disk space not allocated"));
    // The path has the table's room, a long one cut in its middle; the size only what its text needs.
    {
        QTableWidget* table = view->tableWidget();
        view->resize(1600, 900);
        QApplication::processEvents();
        EXPECT_EQ(table->textElideMode(), Qt::ElideMiddle);
        EXPECT_GT(table->columnWidth(0), 3 * table->columnWidth(1));
        EXPECT_LE(table->columnWidth(1),
            table->fontMetrics().horizontalAdvance(QStringLiteral("Disk space not allocated")) + 40);
    }
    EXPECT_EQ(view->sizeMbAt(0), 0);
    EXPECT_EQ(view->sizeMbAt(1), -1);
    EXPECT_EQ(view->pathAt(-1), QString());
    EXPECT_FALSE(view->cancelButton()->isVisible());
    EXPECT_EQ(view->usedProgress()->maximum(), 100);
    EXPECT_EQ(treeTexts(view->treeWidget()), QStringList({ QStringLiteral("Video") }));
    ASSERT_TRUE(waitFor([this] { return view->sizeLabel()->text().startsWith(QStringLiteral("Size: ")); }));
    EXPECT_TRUE(view->addPathButton()->isEnabled());

    // No row chosen: neither delete nor resize sends anything.
    view->tableWidget()->setCurrentCell(-1, -1);
    engine.hux.log.take();
    view->delPathButton()->click();
    view->changeSizeButton()->click();
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(closer.prompts.isEmpty());

    // The size question starts at the allotted size (0) and sends GB × 1024.
    view->tableWidget()->setCurrentCell(0, 0);
    closer.nextInt = 1;
    view->changeSizeButton()->click();
    ASSERT_EQ(closer.prompts.size(), 1);
    EXPECT_TRUE(closer.prompts.first().startsWith(
        QStringLiteral("Enter new path size:: Enter new size [GB] \r\nFree space on ")))
        << qPrintable(closer.prompts.first());
    EXPECT_EQ(closer.startValues, QList<int>({ 0 }));
    EXPECT_TRUE(view->isBusy());
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(view->tableWidget()->rowCount(), 1);
    EXPECT_EQ(view->tableWidget()->item(0, 1)->text(), QStringLiteral("1 GB"));
    EXPECT_EQ(view->sizeMbAt(0), 1024);
    EXPECT_EQ(engine.config().pathSizesMb, QList<qint64>({ 1024 }));

    // A cancelled question sends nothing; the next one starts at the allotted GB.
    closer.nextInt = -1;
    view->tableWidget()->setCurrentCell(0, 0);
    view->changeSizeButton()->click();
    EXPECT_EQ(closer.startValues, QList<int>({ 0, 1 }));
    EXPECT_FALSE(view->isBusy());
    EXPECT_FALSE(engine.hux.presence.blocked());
}

// A size past the volume's free space and the path's own: the view says so and sends nothing; the
// engine asked all the same fails and keeps the path's size and files as they were.
TEST_F(StorageViewTest, ASizeTheVolumeCannotHoldIsSaidAndTheEngineKeepsTheOldSize)
{
    Engine& engine = start();
    SmallVolume volume(engine.dir.path() + QStringLiteral("/data"), "size=200m");
    if (!volume.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString data = engine.createArchive(64);
    auto files = [&data] {
        QStringList names;
        for (QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            names << it.next();
        names.sort();
        return names;
    };
    const QStringList before = files();
    ASSERT_FALSE(before.isEmpty());
    open(engine);
    ASSERT_TRUE(waitIdle());
    view->tableWidget()->setCurrentCell(0, 0);
    closer.nextInt = 1;
    view->changeSizeButton()->click();
    EXPECT_FALSE(view->isBusy());
    EXPECT_EQ(closer.boxes,
        QStringList({ "Change allocated disk space: Not enough disk space! At most 0 GB fit on "
            + volume.path() + "." }));
    EXPECT_EQ(engine.config().pathSizesMb, QList<qint64>({ 64 }));

    auto size = engine.make<IfArchiveSetPathSize>();
    size->req().path = data;
    size->req().sizeMb = 2048;
    EXPECT_NE(engine.send(Storage, size.get()), IfCmdBase::Success);
    EXPECT_EQ(engine.config().pathSizesMb, QList<qint64>({ 64 }));
    EXPECT_EQ(files(), before) << "the files made for the 2 GB are gone again";
}

TEST_F(StorageViewTest, TheChannelTreeFollowsTheEnginesNotificationAndARightClickDisablesAChannel)
{
    Engine& engine = start();
    engine.createArchive();
    open(engine);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(treeTexts(view->treeWidget()), QStringList({ QStringLiteral("Video") }));

    auto add = engine.make<IfArchiveAddChannel>();
    add->req().info.id = QStringLiteral("video..live..0..hux..1");
    add->req().info.name = QStringLiteral("Gate");
    add->req().info.recMode = 2;
    ASSERT_EQ(engine.send(Storage, add.get()), IfCmdBase::Success);
    // No click: the list-changed notification reloads the tree.
    ASSERT_TRUE(waitFor([this] { return treeTexts(view->treeWidget()).size() == 3; }))
        << qPrintable(treeTexts(view->treeWidget()).join('|'));
    const QStringList texts = treeTexts(view->treeWidget());
    EXPECT_EQ(texts.first(), QStringLiteral("Video"));
    QTreeWidgetItem* device = view->treeWidget()->topLevelItem(0)->child(0);
    ASSERT_NE(device, nullptr);
    QTreeWidgetItem* channel = device->child(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->isExpanded() || channel->childCount() == 0);
    EXPECT_TRUE(device->isExpanded());

    // Device and root carry no object: no menu.
    ASSERT_NO_FATAL_FAILURE(rightClick(view->treeWidget(), device));
    ASSERT_NO_FATAL_FAILURE(rightClick(view->treeWidget(), view->treeWidget()->topLevelItem(0)));
    EXPECT_TRUE(menus.isEmpty());

    // The channel's menu; not chosen: nothing sent.
    engine.hux.log.take();
    ASSERT_NO_FATAL_FAILURE(rightClick(view->treeWidget(), channel));
    EXPECT_EQ(menus, QStringList({ QStringLiteral("Disable recording") }));
    EXPECT_TRUE(engine.hux.log.take().isEmpty());
    chooseFirst = true;
    ASSERT_NO_FATAL_FAILURE(rightClick(view->treeWidget(), device->child(0)));
    EXPECT_EQ(engine.hux.log.take().mid(0, 2),
        QStringList({ QStringLiteral("ArchiveDelChannel"), QStringLiteral("ArchiveGetChannelList") }));
    EXPECT_EQ(treeTexts(view->treeWidget()), QStringList({ QStringLiteral("Video") }));
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(StorageViewTest, CancelGoesToTheStatusObjectAndThePollThatFollowsEndsTheBusyState)
{
    // A status object that reports a running operation until it is cancelled.
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    std::atomic<bool> cancelled { false };
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        IfArchiveCancelOperation* cancel = nullptr;
        if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
            poll->res().isBusy = !cancelled;
            poll->res().status
                = cancelled ? QStringLiteral("Operation cancelled !") : QStringLiteral("Progress 10%");
            poll->setResult(true);
            poll->release();
        } else if (message->queryInterface(IfArchiveCancelOperation::IID, reinterpret_cast<void**>(&cancel))
            && cancel) {
            cancelled = true;
            cancel->setResult(true);
            cancel->release();
        }
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open(engine);
    view->timer()->stop();
    ASSERT_TRUE(view->isBusy());
    EXPECT_TRUE(view->cancelButton()->isVisible());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Progress 10%"));
    status.clear();
    view->cancelButton()->click();
    EXPECT_EQ(status.received(),
        QStringList({ QStringLiteral("ArchiveCancelOperation"), QStringLiteral("ArchiveGetStatus") }));
    EXPECT_EQ(engine.hux.log.commands.value(0), QStringLiteral("ArchiveCancelOperation"));
    EXPECT_FALSE(view->isBusy());
    EXPECT_FALSE(view->cancelButton()->isVisible());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Operation cancelled !"));
    EXPECT_FALSE(engine.hux.presence.blocked());
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
    view.reset();
}

TEST_F(StorageViewTest, CancelDuringARealRebuildStopsItAtTheEnginesNextReport)
{
    Engine& engine = start();
    const QString data = engine.createArchive(0);
    open(engine);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(view->tableWidget()->rowCount(), 1);
    // Polls by hand from here: a poll while the archive thread is held would wait with it.
    view->timer()->stop();
    engine.hux.presence.calls.clear();

    ProgressHold hold(engine.app->log(), QStringLiteral("Archive build progress:"));
    view->tableWidget()->setCurrentCell(0, 0);
    closer.nextInt = 1;
    view->changeSizeButton()->click();
    ASSERT_TRUE(view->isBusy());
    EXPECT_TRUE(view->cancelButton()->isVisible());
    ASSERT_TRUE(waitFor([&] { return hold.held(); })) << "no progress report";

    // The operator's Cancel while the builder is inside its report.
    QArchiveStorageController* controller = engine.archive->controller();
    hold.releaseWhen([controller] { return controller->state().isCancelRequested(); });
    engine.hux.log.take();
    view->cancelButton()->click();
    EXPECT_EQ(engine.hux.log.take().value(0), QStringLiteral("ArchiveCancelOperation"));
    EXPECT_FALSE(hold.timedOut);

    // The report that follows the cancel stops the rebuild; the engine logs the cancel and, having
    // abandoned the change, answers with its error text and the archive reopened as it was.
    ASSERT_TRUE(waitFor([&] {
        view->refreshStatus();
        return !view->isBusy();
    }));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Allocate disk space error !"));
    const QStringList seen = hold.seen();
    const int cancelled = seen.indexOf(QStringLiteral("Operation cancelled !"));
    ASSERT_GE(cancelled, 1) << qPrintable(seen.join('\n'));
    EXPECT_TRUE(seen.at(cancelled - 1).startsWith(QStringLiteral("Archive build progress:")));
    // The reopen, then the refusal with its reason.
    EXPECT_EQ(seen.indexOf(QStringLiteral("Archive open"), cancelled), seen.size() - 2) << qPrintable(seen.join('\n'));
    EXPECT_EQ(seen.last(), QStringLiteral("ArchiveSetPathSize refused: Allocate disk space error ! Operation canceled."));
    EXPECT_TRUE(engine.status().isOpen);
    EXPECT_FALSE(engine.status().isBusy);
    // The block was held for the rebuild and lifted with it; the table is back.
    EXPECT_EQ(engine.hux.presence.calls,
        QStringList({ QStringLiteral("block Archive rebuilding ..."), QStringLiteral("release") }));
    ASSERT_EQ(view->tableWidget()->rowCount(), 1);
    EXPECT_EQ(QDir::cleanPath(view->pathAt(0)), QDir::cleanPath(data));
    EXPECT_FALSE(view->cancelButton()->isVisible());
    EXPECT_TRUE(view->addPathButton()->isEnabled());
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(StorageViewTest, TheInactivityBlockIsHeldExactlyWhileAStorageOperationMayRun)
{
    // A status object that says busy, then idle; no storage object provider.
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    std::atomic<bool> busy { true };
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
            poll->res().isBusy = busy;
            poll->res().status = busy ? QStringLiteral("Rebuilding") : QStringLiteral("Ready");
            poll->setResult(true);
            poll->release();
        }
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open(engine);
    // The status says busy: a storage operation runs, so the block is taken.
    EXPECT_TRUE(view->isBusy());
    EXPECT_EQ(engine.hux.presence.calls, QStringList({ QStringLiteral("block Archive rebuilding ...") }));
    busy = false;
    view->refreshStatus();
    EXPECT_FALSE(view->isBusy());
    EXPECT_FALSE(engine.hux.presence.blocked());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Ready"));
    // Idle polls take no block.
    view->refreshStatus();
    EXPECT_EQ(engine.hux.presence.calls.size(), 2);

    // The status object loses its provider: error texts, controls off, and no block.
    status.unbind();
    view->refreshStatus();
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("Please wait ..."));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Not ready!"));
    EXPECT_EQ(view->durationLabel()->text(), QStringLiteral("Rebuilding archive data"));
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_EQ(view->usedProgress()->maximum(), 100);
    EXPECT_EQ(view->usedProgress()->value(), 0);
    EXPECT_FALSE(engine.hux.presence.blocked());
    EXPECT_EQ(engine.hux.presence.calls.size(), 2);

    // Busy again through the status: blocked, and the view's end lifts it.
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    busy = true;
    view->refreshStatus();
    EXPECT_TRUE(engine.hux.presence.blocked());
    view.reset();
    EXPECT_FALSE(engine.hux.presence.blocked());
    EXPECT_EQ(engine.hux.presence.calls.last(), QStringLiteral("release"));
}

TEST_F(StorageViewTest, AStatusPollThatAnswersLateIsShownAndOneThatNeverAnswersChangesNothing)
{
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    std::mutex mutex;
    std::condition_variable late;
    bool silent = false;
    std::vector<std::thread> answerers;
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        if (!message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) || !poll)
            return;
        const QIfPtr<IfArchiveGetStatus> held = QIfPtr<IfArchiveGetStatus>::adopt(poll);
        std::lock_guard<std::mutex> lock(mutex);
        if (silent)
            return; // kept open: the poll gives up
        // Answered from another thread a while after the poll began to wait.
        answerers.emplace_back([held, &mutex, &late] {
            std::unique_lock<std::mutex> wait(mutex);
            late.wait_for(wait, std::chrono::milliseconds(150));
            held->res().status = QStringLiteral("Late answer");
            held->res().isOpen = true;
            held->res().archiveSize = qint64(3) << 30;
            held->setResult(true);
        });
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open(engine);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Late answer"));
    ASSERT_TRUE(waitFor([this] { return view->sizeLabel()->text() != QStringLiteral("Please wait ..."); }));
    view->refreshStatus();
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("Size: 3GB"));

    {
        std::lock_guard<std::mutex> lock(mutex);
        silent = true;
    }
    QArchiveViewSupport::setStatusWaitMsec(300);
    view->timer()->stop();
    QElapsedTimer blocked;
    blocked.start();
    view->refreshStatus();
    EXPECT_GE(blocked.elapsed(), 300);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Late answer"));
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("Size: 3GB"));
    EXPECT_FALSE(view->isBusy());
    view.reset();
    status.unbind();
    for (std::thread& t : answerers)
        t.join();
}

TEST_F(StorageViewTest, BadAnswersLeaveAClearResultAndTheRestOfTheView)
{
    Engine& engine = start(false);
    open(engine);
    view->fillChannels(QStringLiteral(
        "<item text=\"Video\"><item text=\"dvr\"><item text=\"cam\" object=\"c1\"/></item></item>"));
    const QStringList good = treeTexts(view->treeWidget());
    EXPECT_EQ(good.size(), 3);

    // Not XML, a DTD, 64 levels: an empty tree each time, the table untouched.
    view->fillPaths({ QStringLiteral("/a"), QStringLiteral("/b") }, { 1536, -7 });
    QString deep;
    for (int i = 0; i < 64; ++i)
        deep += QStringLiteral("<item text=\"l%1\">").arg(i);
    for (int i = 0; i < 64; ++i)
        deep += QStringLiteral("</item>");
    for (const QString& text :
        { QStringLiteral("not xml"), QStringLiteral("<!DOCTYPE x [<!ENTITY a \"b\">]><item/>"), deep }) {
        view->fillChannels(QStringLiteral("<item text=\"Video\"/>"));
        view->fillChannels(text);
        EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 0) << qPrintable(text.left(40));
        EXPECT_EQ(view->tableWidget()->rowCount(), 2);
    }
    EXPECT_EQ(view->tableWidget()->item(0, 1)->text(), QStringLiteral("1.5 GB"));
    // A negative size reads as unallotted and is kept as given; the size question refuses it.
    EXPECT_EQ(view->tableWidget()->item(1, 1)->text(), QStringLiteral("Disk space not allocated"));
    EXPECT_EQ(view->sizeMbAt(1), -7);

    // Paths and sizes of different lengths: the assertion, an empty table.
    QAssertCapture asserts;
    view->fillPaths({ QStringLiteral("/a"), QStringLiteral("/b") }, { 1 });
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(view->tableWidget()->rowCount(), 0);

    // 100000 recorded channels: all shown, and the GUI thread is free again right after.
    QString many = QStringLiteral("<item text=\"Video\">");
    for (int d = 0; d < 100; ++d) {
        many += QStringLiteral("<item text=\"dvr%1\">").arg(d);
        for (int c = 0; c < 1000; ++c)
            many += QStringLiteral("<item text=\"c%1\" object=\"video..arch..0..d%2..%1\"/>").arg(c).arg(d);
        many += QStringLiteral("</item>");
    }
    many += QStringLiteral("</item>");
    QElapsedTimer fill;
    fill.start();
    view->fillChannels(many);
    EXPECT_LT(fill.elapsed(), 30000);
    EXPECT_EQ(view->treeWidget()->topLevelItem(0)->childCount(), 100);
    EXPECT_EQ(view->treeWidget()->topLevelItem(0)->child(99)->childCount(), 1000);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(waitFor([&] { return ran; }, 5000));
}

} // namespace
