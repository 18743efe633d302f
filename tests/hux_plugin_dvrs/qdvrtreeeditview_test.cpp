// The server tree edit view over a scripted server list and connection manager.
#include "qdvrtreeeditview.h"

#include "dvrguikit.h"
#include "messageboxcloser.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qviewhostdialog.h"
#include "qdvrtreecontroller.h"
#include "qhuxutils.h"
#include "qnewdvrdialog.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

class DvrTreeEditViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QNewDvrDialog::resetRecords();
        kit.list->setTree(sampleTree());
        kit.list->setList({ server("kols.a", "North", 0), server("kols.b", "South", 1) });
        kit.list->setServersToConnect({ "kols.a" });
        ASSERT_TRUE(kit.list->bind());
        ASSERT_TRUE(states.bind());
    }
    void TearDown() override
    {
        QHuxUtils::setSelectionMenuRunner(nullptr);
        QNewDvrDialog::resetRecords();
    }
    std::unique_ptr<QDvrTreeEditView> open(const QContextData& parameters = {})
    {
        auto view = std::make_unique<QDvrTreeEditView>(&kit.hux,
            QStringLiteral("DvrTreeEditView.") + QLatin1String(DvrGuiKit::Controller), nullptr, nullptr,
            parameters, nullptr);
        EXPECT_TRUE(waitUntil([&] {
            QTreeWidgetItem* a = view->treeWidget()->findItem("kols.a");
            return a && a->checkState(0) == Qt::Checked;
        }));
        return view;
    }
    QTreeWidgetItem* row(QDvrTreeEditView& view, const char* id)
    {
        return view.treeWidget()->findItem(QLatin1String(id));
    }
    bool enabled(QDvrTreeEditView& view, const char* name) { return view.button(name)->isEnabled(); }
    // The list as the scheduler's item dialogs open it: in its host dialog, checking connections.
    std::unique_ptr<QViewHostDialog> openHosted()
    {
        if (!kit.hux.viewManager.hasFactory(QStringLiteral("DvrTreeEditView")))
            kit.hux.viewManager.addFactory(QStringLiteral("DvrTreeEditView"), QString(), QString(), QString(),
                QDvrTreeEditView::factory(&kit.hux, 0));
        const QContextData check { { QStringLiteral("checkConnections"), true },
            { QStringLiteral("description"), QStringLiteral("Pick the servers.") } };
        auto host = std::make_unique<QViewHostDialog>(
            QStringLiteral("DvrTreeEditView.") + QLatin1String(DvrGuiKit::Controller),
            QStringLiteral("DVR connection list"), &kit.hux, nullptr, check);
        EXPECT_TRUE(hosted(*host));
        EXPECT_TRUE(waitUntil([&] {
            QTreeWidgetItem* a = hosted(*host) ? row(*hosted(*host), "kols.a") : nullptr;
            return a && a->checkState(0) == Qt::Checked;
        }));
        return host;
    }
    static QDvrTreeEditView* hosted(QViewHostDialog& host) { return qobject_cast<QDvrTreeEditView*>(host.view()); }
    static void pressClose(QViewHostDialog& host) { host.buttonBox()->button(QDialogButtonBox::Close)->click(); }

    ScriptedHooks hooks;
    DvrGuiKit kit;
    ScriptedStates states { &kit.client.app, kit.client.network->scheduler() };
};

} // namespace

TEST(DvrTreeEditViewIcons, StateIconTable)
{
    const std::pair<const char*, int> cases[] = { { "Connected", 1 }, { "Ready", 2 }, { "Connecting...", 2 },
        { "Logging in...", 2 }, { "Closed", 3 }, { "Verbunden", 3 }, { "", 0 },
        { "Connected / Logging in...", 2 }, { "Connected / Closed", 3 }, { "Connected / Connected", 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(QDvrTreeEditView::stateIconKind(QString::fromUtf8(c.first)), c.second) << c.first;
}

TEST_F(DvrTreeEditViewTest, TicksWithinASecondSendOneList)
{
    auto view = open();
    EXPECT_TRUE(view->descriptionLabel()->text().contains(QStringLiteral("<b>DVR list</b> module.")));
    EXPECT_EQ(row(*view, "kols.b")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row(*view, "kols.a")->toolTip(0),
        QStringLiteral("Set the box checked if you want to be connected to the DVR."));
    // Row fills and state updates alone start nothing.
    EXPECT_FALSE(view->isServersToConnectPending());

    row(*view, "kols.b")->setCheckState(0, Qt::Checked);
    row(*view, "kols.a")->setCheckState(0, Qt::Unchecked);
    row(*view, "kols.a")->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(view->isServersToConnectPending());
    EXPECT_EQ(kit.list->count("DvrSetServersToConnect"), 0);
    EXPECT_TRUE(hooks.timers.fire(QDvrTreeEditView::ServersToConnectDelay));
    ASSERT_EQ(kit.list->serversToConnectRequests().size(), 1);
    EXPECT_EQ(kit.list->serversToConnectRequests().first(), (QStringList { "kols.a", "kols.b" }));
    EXPECT_FALSE(view->isServersToConnectPending());

    // A tick still pending when the view is destroyed on its own is not sent from the destructor.
    row(*view, "kols.b")->setCheckState(0, Qt::Unchecked);
    view.reset();
    EXPECT_EQ(kit.list->serversToConnectRequests().size(), 1);
    EXPECT_EQ(hooks.steps, 0) << "no check without the parameter";
}

// In its host dialog: a tick still pending when the dialog is ended some other way than by Close
// (Escape, the closing) goes at once, without a wait.
TEST_F(DvrTreeEditViewTest, ATickPendingWhenTheHostEndsGoesWithoutAWait)
{
    auto host = openHosted();
    QDvrTreeEditView* view = hosted(*host);
    ASSERT_TRUE(view);
    row(*view, "kols.b")->setCheckState(0, Qt::Checked);
    host->reject();
    EXPECT_FALSE(view->isServersToConnectPending());
    ASSERT_TRUE(waitUntil([&] { return kit.list->serversToConnectRequests().size() == 1; }));
    EXPECT_EQ(kit.list->serversToConnectRequests().first(), (QStringList { "kols.a", "kols.b" }));
    host.reset();
    EXPECT_EQ(hooks.steps, 0);
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
}

TEST_F(DvrTreeEditViewTest, ClearSelectionSendsAnEmptyList)
{
    auto view = open();
    QHuxUtils::setSelectionMenuRunner([](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Clear selection"))
                return a;
        return nullptr;
    });
    view->showContextMenu(QPoint(2, 2));
    EXPECT_EQ(row(*view, "kols.a")->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(hooks.timers.fire(QDvrTreeEditView::ServersToConnectDelay));
    ASSERT_EQ(kit.list->serversToConnectRequests().size(), 1);
    EXPECT_TRUE(kit.list->serversToConnectRequests().first().isEmpty());
    // The controller's refreshed list brings the boxes back in line with it.
    ASSERT_TRUE(waitUntil([&] { return view->controller()->serversToConnect().isEmpty(); }));
}

TEST_F(DvrTreeEditViewTest, StatesAreFetchedOnLoadAndPolledEverySecond)
{
    states.set({ "kols.a", "kols.b" }, { "Connected / Closed", "Logging in..." });
    auto view = open();
    ASSERT_TRUE(waitUntil([&] { return !row(*view, "kols.a")->text(5).isEmpty(); }));
    EXPECT_EQ(row(*view, "kols.a")->text(5), QStringLiteral("Connected / Closed"));
    EXPECT_EQ(kit.hux.iconManager.nameOf(row(*view, "kols.a")->icon(5)), QStringLiteral("circle_red"));
    EXPECT_EQ(kit.hux.iconManager.nameOf(row(*view, "kols.b")->icon(5)), QStringLiteral("circle_yellow"));
    EXPECT_EQ(hooks.timers.running(QDvrTreeEditView::StateInterval), 1)
        << "runs from construction, shown or not";
    states.set({ "kols.a", "kols.b" }, { "Connected", "Connected / Connected" });
    const int before = states.queries();
    ASSERT_TRUE(waitUntil([&] {
        hooks.timers.fire(QDvrTreeEditView::StateInterval);
        return states.queries() > before + 1;
    }));
    ASSERT_TRUE(waitUntil([&] {
        hooks.timers.fire(QDvrTreeEditView::StateInterval);
        return row(*view, "kols.b")->text(5) == QLatin1String("Connected");
    }));
    EXPECT_EQ(kit.hux.iconManager.nameOf(row(*view, "kols.a")->icon(5)), QStringLiteral("circle_green"));
    EXPECT_FALSE(view->isServersToConnectPending()) << "state updates are no ticks";
}

TEST_F(DvrTreeEditViewTest, ButtonsFollowTheCurrentItem)
{
    auto view = open();
    view->treeWidget()->setSelectedObject("group.root");
    EXPECT_TRUE(enabled(*view, "addGroupButton"));
    EXPECT_FALSE(enabled(*view, "editGroupButton"));
    EXPECT_FALSE(enabled(*view, "delGroupButton")) << "the root has members";
    EXPECT_TRUE(enabled(*view, "addDvrButton"));
    EXPECT_FALSE(enabled(*view, "editDvrButton"));
    EXPECT_FALSE(enabled(*view, "delDvrButton"));
    view->treeWidget()->setSelectedObject("kols.b");
    EXPECT_FALSE(enabled(*view, "editGroupButton"));
    EXPECT_FALSE(enabled(*view, "delGroupButton"));
    EXPECT_TRUE(enabled(*view, "editDvrButton"));
    EXPECT_TRUE(enabled(*view, "delDvrButton"));

    // A group added while a server is current goes into that server's group.
    hooks.textAnswers = QStringList { "Yard" };
    view->addGroup();
    ASSERT_EQ(kit.list->addGroupRequests().size(), 1);
    EXPECT_EQ(kit.list->addGroupRequests().first().parentId, QStringLiteral("group.g"));
    // A double click on a group opens nothing.
    view->treeWidget()->setSelectedObject("group.g");
    int dialogs = 0;
    hooks.dialogs = [&](QDialog*) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    emit view->treeWidget()->itemDoubleClicked(row(*view, "group.g"), 0);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(DvrTreeEditViewTest, RemovingAnActiveServerWhoseUnconfigurationFailsAsksAgain)
{
    auto view = open();
    kit.list->setFailure("CsConfigureDvr", IfCmdBase::CommunicationError);
    BoxCloser closer; // the wait dialog's failure box
    view->treeWidget()->setSelectedObject("kols.a");
    hooks.boxAnswers = { QMessageBox::Yes, QMessageBox::No };
    view->delDvr();
    ASSERT_EQ(hooks.boxes.size(), 2);
    EXPECT_EQ(hooks.boxes.at(0), QStringLiteral("Remove DVR|Do you really want to remove DVR: North?"));
    EXPECT_TRUE(hooks.boxes.at(1).startsWith(QStringLiteral("Remove DVR|Can't connect to DVR.")));
    EXPECT_TRUE(kit.list->deleted().isEmpty()) << "No keeps the server";
    EXPECT_EQ(kit.list->configureRequests().size(), 0) << "the failed command was refused, not kept";

    hooks.boxAnswers = { QMessageBox::Yes, QMessageBox::Yes };
    view->delDvr();
    EXPECT_EQ(kit.list->deleted(), QStringList { "kols.a" });
    ASSERT_FALSE(kit.list->serversToConnectRequests().isEmpty());
    EXPECT_TRUE(kit.list->serversToConnectRequests().last().isEmpty()) << "kols.a left the list";

    // A passive server is asked about once.
    hooks.boxes.clear();
    view->treeWidget()->setSelectedObject("kols.b");
    hooks.boxAnswers = { QMessageBox::Yes };
    view->delDvr();
    EXPECT_EQ(hooks.boxes.size(), 1);
    EXPECT_EQ(kit.list->deleted(), (QStringList { "kols.a", "kols.b" }));
}

TEST_F(DvrTreeEditViewTest, AddingRunsTheWizardThenConfiguresAndAdds)
{
    kit.hux.connectionManager.serverManager = true;
    kit.list->setConfigured("reported-by-server", "<device/>");
    auto view = open();
    view->treeWidget()->setSelectedObject("kols.b");
    hooks.dialogs = [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("addressLineEdit"))->setText(QStringLiteral("10.9.9.9"));
        dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Harbour"));
        dialog->accept();
        return dialog->result();
    };
    BoxCloser closer; // the receiver query fails: there is no event receiver object here
    view->addDvr();
    ASSERT_EQ(kit.list->configureRequests().size(), 1) << "an active server is configured first";
    ASSERT_EQ(kit.list->addRequests().size(), 1);
    EXPECT_EQ(kit.list->addRequests().first().groupId, QStringLiteral("group.g"));
    EXPECT_EQ(kit.list->addRequests().first().dvr.dvrId, QStringLiteral("reported-by-server"));
    EXPECT_EQ(kit.list->addRequests().first().dvr.name, QStringLiteral("Harbour"));
    EXPECT_TRUE(hooks.boxes.last().startsWith(QStringLiteral("Information|New DVR was added.")));

    // A failed configuration adds nothing.
    kit.list->setFailure("CsConfigureDvr", IfCmdBase::CommunicationError);
    view->addDvr();
    EXPECT_EQ(kit.list->addRequests().size(), 1);
}

TEST_F(DvrTreeEditViewTest, CloseChecksTheConnectionsOfAChangedChoice)
{
    {
        // Unchanged: no wait.
        auto host = openHosted();
        EXPECT_EQ(hosted(*host)->descriptionLabel()->text(), QStringLiteral("Pick the servers."));
        pressClose(*host);
        EXPECT_EQ(host->result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(hooks.steps, 0);

    // A server that comes up during the wait: five seconds of steps and no warning. The tick still
    // pending is sent before the check.
    states.set({ "kols.a", "kols.b" }, { "Connected", "Connecting..." });
    {
        auto host = openHosted();
        row(*hosted(*host), "kols.b")->setCheckState(0, Qt::Checked);
        hooks.onStep = [&] {
            if (hooks.steps == 3)
                states.set({ "kols.a", "kols.b" }, { "Connected", "Connected" });
        };
        hooks.boxes.clear();
        pressClose(*host);
        EXPECT_EQ(kit.list->serversToConnectRequests().size(), 1);
    }
    EXPECT_EQ(hooks.steps, QDvrTreeEditView::CheckSteps);
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();

    // One left "Connected / Closed": the warning.
    hooks.steps = 0;
    hooks.onStep = nullptr;
    states.set({ "kols.a", "kols.b" }, { "Connected", "Connected / Closed" });
    {
        auto host = openHosted();
        row(*hosted(*host), "kols.b")->setCheckState(0, Qt::Unchecked);
        pressClose(*host);
    }
    EXPECT_EQ(hooks.steps, QDvrTreeEditView::CheckSteps);
    EXPECT_EQ(hooks.boxes,
        QStringList {
            "Warning!|Not all DVRs are connected! Elements from these DVRs will be inaccessible." });
}

// Ended any other way than by Close (the program's closing rejects it), or destroyed, the list
// checks nothing: no wait, no box, no state query.
TEST_F(DvrTreeEditViewTest, AChangedChoiceIsNotCheckedWhenTheHostEndsOtherwise)
{
    states.set({ "kols.a", "kols.b" }, { "Connected", "Closed" });
    for (const bool rejected : { true, false }) {
        auto host = openHosted();
        row(*hosted(*host), "kols.b")->setCheckState(0, Qt::Checked);
        const int polled = states.queries();
        EXPECT_TRUE(hooks.timers.fire(QDvrTreeEditView::ServersToConnectDelay));
        // The state poll has the same interval and fired too; its query is answered on the
        // network's thread, so it is counted before the baseline of what the host's end asks.
        ASSERT_TRUE(waitUntil([&] { return states.queries() > polled; }));
        const int queries = states.queries();
        if (rejected)
            host->reject();
        host.reset();
        EXPECT_EQ(states.queries(), queries) << rejected;
    }
    EXPECT_EQ(hooks.steps, 0);
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
}

// The check's real wait, in which its host dialog is deleted (as the program's closing did, under
// the check the destructor ran): the check stops there, touches nothing of the view and shows
// nothing.
TEST_F(DvrTreeEditViewTest, AViewDeletedWhileItsOwnWaitRuns)
{
    states.set({ "kols.a", "kols.b" }, { "Connected", "Closed" });
    std::unique_ptr<QViewHostDialog> host = openHosted();
    QPointer<QDvrTreeEditView> view = hosted(*host);
    row(*view, "kols.b")->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(hooks.timers.fire(QDvrTreeEditView::ServersToConnectDelay));
    const int queries = states.queries();
    hooks.stepWait = [&](QObject* owner, int ms) {
        QTimer::singleShot(0, [&] { host.reset(); });
        return QModalLoops::wait(owner, ms);
    };
    QViewHostDialog* dialog = host.get();
    dialog->clicked(dialog->buttonBox()->button(QDialogButtonBox::Close));
    EXPECT_FALSE(view);
    EXPECT_FALSE(host);
    EXPECT_EQ(hooks.steps, 1);
    EXPECT_EQ(states.queries(), queries);
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
    EXPECT_FALSE(QModalLoops::running());
}

// The program's closing (QModalLoops::endAll) during the check's real wait: the wait ends at once,
// the check asks and shows nothing, the dialog is not accepted, and the closing goes on only after
// the wait has returned.
TEST_F(DvrTreeEditViewTest, TheClosingEndsTheChecksWait)
{
    states.set({ "kols.a", "kols.b" }, { "Connected", "Closed" });
    auto host = openHosted();
    row(*hosted(*host), "kols.b")->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(hooks.timers.fire(QDvrTreeEditView::ServersToConnectDelay));
    const int queries = states.queries();
    QObject context;
    bool waitReturned = false;
    bool wentAfterReturn = false;
    bool went = false;
    hooks.stepWait = [&](QObject* owner, int ms) {
        QTimer::singleShot(0, &context, [&] {
            QModalLoops::endAll(&context, 5, [&] {
                went = true;
                wentAfterReturn = waitReturned;
            });
        });
        const bool waited = QModalLoops::wait(owner, ms);
        waitReturned = true;
        return waited;
    };
    host->clicked(host->buttonBox()->button(QDialogButtonBox::Close));
    ASSERT_TRUE(waitUntil([&] { return went; }));
    EXPECT_TRUE(wentAfterReturn);
    EXPECT_EQ(hooks.steps, 1);
    EXPECT_EQ(states.queries(), queries);
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
    EXPECT_NE(host->result(), int(QDialog::Accepted));
}

TEST_F(DvrTreeEditViewTest, WithoutAControllerNameEveryOperationFails)
{
    BoxCloser closer;
    QDvrTreeEditView view(&kit.hux, QStringLiteral("DvrTreeEditView"), nullptr, nullptr, {}, nullptr);
    EXPECT_FALSE(view.controller()->hasObject());
    EXPECT_EQ(view.treeWidget()->topLevelItemCount(), 0);
    hooks.textAnswers = QStringList { "Yard" };
    view.addGroup();
    view.delDvr();
    EXPECT_TRUE(kit.list->addGroupRequests().isEmpty());
    EXPECT_TRUE(closer.boxes.isEmpty());
}
