// The server tree view over a scripted server list and connection manager on the engine's thread.
#include "qdvrtreeview.h"

#include "dvrguikit.h"
#include "qdvrlistcolumndialog.h"
#include "qdvrtreecontroller.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>
#include <limits>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

QDvrInfo active(const QString& id, const QString& name, const QString& report, int interval)
{
    QDvrInfo info = server(id, name, 0);
    info.lastReportData = report;
    info.reportInterval = interval;
    return info;
}

// The tree of the sample plus a server the list does not know.
QString treeWithGhost()
{
    return QStringLiteral(
        "<item object='group.root' text='All' group='1'>"
        "<item object='kols.a' text='North'/>"
        "<item object='group.g' text='Depot' group='1'><item object='kols.b' text='South'/></item>"
        "<item object='kols.ghost' text='Ghost'/>"
        "</item>");
}

class DvrTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.list->setTree(treeWithGhost());
        QDvrInfo passive = server("kols.a", "North", 1);
        passive.description = QStringLiteral("<b>bold</b> desk");
        passive.lastAlarmId = 77; // its alarm is not in the list
        kit.list->setList({ passive,
            active("kols.b", "South",
                "<report appUptime='2881' sysUptime='59' recordTime='1440' recordUsed='42' "
                "recordSize='1536'/>",
                5) });
        kit.list->setServersToConnect({ "kols.a" });
        ASSERT_TRUE(kit.list->bind());
        ASSERT_TRUE(states.bind());
    }
    std::unique_ptr<QDvrTreeView> open(LocalSettingsInterface* local = nullptr)
    {
        auto view = std::make_unique<QDvrTreeView>(
            &kit.hux, QStringLiteral("DvrTreeView"), local, nullptr, QContextData(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return view->treeWidget()->findItem("kols.b") != nullptr; }));
        return view;
    }
    QTreeWidgetItem* row(QDvrTreeView& view, const char* id)
    {
        return view.treeWidget()->findItem(QLatin1String(id));
    }
    // Waits for the poll's answer and applies it with one tick.
    void tick(QDvrTreeView& view, int queriesBefore)
    {
        ASSERT_TRUE(waitUntil([&] { return states.queries() > queriesBefore; }));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        hooks.timers.fire(QDvrTreeView::PollInterval);
    }
    QString iconOf(QTreeWidgetItem* item, int column)
    {
        return kit.hux.iconManager.nameOf(item->icon(column));
    }

    ScriptedHooks hooks;
    DvrGuiKit kit;
    ScriptedStates states { &kit.client.app, kit.client.network->scheduler() };
};

} // namespace

TEST(DvrTreeViewTexts, DurationsAndSizes)
{
    // Singular forms for one, and the sign on the whole value (-90 read "-30 mins").
    const std::pair<int, const char*> durations[] = { { 0, "0 mins" }, { 1, "1 min" }, { 59, "59 mins" },
        { 60, "1 hour 0 mins" }, { 61, "1 hour 1 min" }, { 90, "1 hour 30 mins" }, { 121, "2 hours 1 min" },
        { 1439, "23 hours 59 mins" }, { 1440, "1 day 0 hours" }, { 1500, "1 day 1 hour" },
        { 2881, "2 days 0 hours" }, { -1, "-1 min" }, { -59, "-59 mins" }, { -90, "-1 hour 30 mins" },
        { -1500, "-1 day 1 hour" }, { std::numeric_limits<int>::min(), "-1491308 days 2 hours" } };
    for (const auto& d : durations)
        EXPECT_EQ(QDvrTreeView::durationText(d.first), QLatin1String(d.second)) << d.first;
    EXPECT_EQ(QDvrTreeView::recordSizeText(1536), QStringLiteral("1.500 GB"));
    EXPECT_EQ(QDvrTreeView::recordSizeText(0), QStringLiteral("0.000 GB"));
}

TEST_F(DvrTreeViewTest, RowsShowTheRecordsAndTheirReports)
{
    kit.hux.connectionManager.serverManager = true;
    auto view = open();
    EXPECT_EQ(view->comboBox()->selectedObject(), QStringLiteral("group.root"));
    QTreeWidgetItem* south = row(*view, "kols.b");
    const QStringList expected { "South", "", "10.0.0.1", "9000", "4000", "", "Active", "5 min", "",
        "2 days 0 hours", "59 mins", "1 day 0 hours", "1.500 GB", "42%" };
    for (int c = 0; c < QDvrTreeView::ColumnCount; ++c)
        EXPECT_EQ(south->text(c), expected.at(c)) << c;
    EXPECT_EQ(south->data(QDvrTreeView::AppUptimeColumn, Qt::UserRole).toInt(), 2881);

    QTreeWidgetItem* north = row(*view, "kols.a");
    EXPECT_EQ(north->text(QDvrTreeView::TypeColumn), QStringLiteral("Passive"));
    EXPECT_TRUE(north->text(QDvrTreeView::ReportIntervalColumn).isEmpty());
    EXPECT_TRUE(north->text(QDvrTreeView::AppUptimeColumn).isEmpty()) << "reports only for active servers";
    EXPECT_TRUE(north->text(QDvrTreeView::LastAlarmColumn).isEmpty()) << "its alarm is missing";
    EXPECT_NE(north->foreground(0), QBrush(Qt::red, Qt::SolidPattern));

    // An item the list does not know is filled from the empty record.
    QTreeWidgetItem* ghost = row(*view, "kols.ghost");
    EXPECT_EQ(ghost->text(QDvrTreeView::PortColumn), QStringLiteral("0"));
    EXPECT_EQ(ghost->text(QDvrTreeView::BackupPortColumn), QStringLiteral("0"));
    EXPECT_EQ(ghost->text(QDvrTreeView::TypeColumn), QStringLiteral("Active"));
    EXPECT_EQ(ghost->text(QDvrTreeView::AppUptimeColumn), QStringLiteral("0 mins"));
    EXPECT_EQ(ghost->text(QDvrTreeView::RecordSizeColumn), QStringLiteral("0.000 GB"));
    EXPECT_EQ(ghost->text(QDvrTreeView::RecordUsedColumn), QStringLiteral("0%"));

    // A server with an alarm that is listed is red, and back to normal once the alarm is gone.
    QDvrInfo alarmed = server("kols.a", "North", 1);
    alarmed.lastAlarmId = 5;
    QDvrLastAlarm alarm;
    alarm.alarmId = 5;
    alarm.message = QStringLiteral("Disk failure");
    kit.list->setList({ alarmed, active("kols.b", "South", QString(), 0) }, { alarm });
    ASSERT_TRUE(kit.list->postListChanged());
    ASSERT_TRUE(waitUntil([&] { return row(*view, "kols.a") && !row(*view, "kols.a")->text(8).isEmpty(); }));
    north = row(*view, "kols.a");
    EXPECT_EQ(north->text(QDvrTreeView::LastAlarmColumn), QStringLiteral("Disk failure"));
    EXPECT_EQ(north->foreground(3), QBrush(Qt::red, Qt::SolidPattern));
    kit.list->setServer(server("kols.a", "North", 1));
    ASSERT_TRUE(kit.list->postChanged("kols.a"));
    ASSERT_TRUE(waitUntil([&] { return row(*view, "kols.a")->text(8).isEmpty(); }));
    EXPECT_NE(row(*view, "kols.a")->foreground(0), QBrush(Qt::red, Qt::SolidPattern));
}

TEST_F(DvrTreeViewTest, ColumnsBeyondStateAreForServerManagerConnectionsOnly)
{
    QHash<QString, QVariant> store;
    store.insert(QStringLiteral("visibleColumns"), QBitArray(13, true));
    auto view = open(new MemoryLocalSettings(&store));
    for (int c = 1; c < QDvrTreeView::ColumnCount; ++c)
        EXPECT_EQ(view->treeWidget()->isColumnHidden(c), c >= QDvrTreeView::TypeColumn) << c;

    // The dialog lists the five columns; "Port" goes; the bits of columns 6 to 13 stay stored.
    QStringList listed;
    hooks.dialogs = [&](QDialog* dialog) {
        auto* columns = qobject_cast<QDvrListColumnDialog*>(dialog);
        if (!columns)
            return int(QDialog::Rejected);
        for (int i = 0; i < columns->listWidget()->count(); ++i)
            listed << columns->listWidget()->item(i)->text();
        columns->listWidget()->item(2)->setCheckState(Qt::Unchecked);
        columns->accept();
        return int(QDialog::Accepted);
    };
    view->chooseColumns();
    EXPECT_EQ(listed, (QStringList { "Description", "Address", "Port", "Backup port", "State" }));
    EXPECT_TRUE(view->treeWidget()->isColumnHidden(QDvrTreeView::PortColumn));
    const QBitArray saved = store.value(QStringLiteral("visibleColumns")).toBitArray();
    ASSERT_EQ(saved.size(), 13);
    EXPECT_FALSE(saved.testBit(2));
    for (int i = 5; i < 13; ++i)
        EXPECT_TRUE(saved.testBit(i)) << i;

    // A shorter stored mask on a server-manager connection changes only the columns it covers.
    kit.hux.connectionManager.serverManager = true;
    store.insert(QStringLiteral("visibleColumns"), QBitArray(3, false));
    auto manager = open(new MemoryLocalSettings(&store));
    for (int c = 1; c < QDvrTreeView::ColumnCount; ++c)
        EXPECT_EQ(manager->treeWidget()->isColumnHidden(c), c <= 3) << c;
}

TEST_F(DvrTreeViewTest, PollsStatesWhileShownWithTheStateColumn)
{
    states.set({ "kols.a", "kols.b", "kols.b", "kols.x" }, { "Connecting...", "Closed", "Connected" });
    auto view = open();
    EXPECT_EQ(states.queries(), 0) << "nothing while hidden";
    view->show();
    EXPECT_TRUE(view->isPolling());
    EXPECT_TRUE(view->hasPendingStateRequest()) << "one request at once on showing";
    tick(*view, 0);
    QTreeWidgetItem* north = row(*view, "kols.a");
    QTreeWidgetItem* south = row(*view, "kols.b");
    EXPECT_EQ(north->text(QDvrTreeView::StateColumn), QStringLiteral("Connecting..."));
    EXPECT_EQ(iconOf(north, QDvrTreeView::StateColumn), QStringLiteral("circle_yellow"));
    EXPECT_EQ(south->text(QDvrTreeView::StateColumn), QStringLiteral("Connected"))
        << "the later text of an id";
    EXPECT_EQ(iconOf(south, QDvrTreeView::StateColumn), QStringLiteral("circle_green"));
    EXPECT_TRUE(row(*view, "kols.ghost")->text(QDvrTreeView::StateColumn).isEmpty());
    EXPECT_TRUE(view->hasPendingStateRequest()) << "the next request went with the tick";

    // The same texts again leave the rows alone.
    int changes = 0;
    QObject::connect(view->treeWidget(), &QTreeWidget::itemChanged, [&] { ++changes; });
    tick(*view, 1);
    EXPECT_EQ(changes, 0);
    // New texts arrive with a later answer: the ticks go on until they are shown.
    const auto until = [&](const std::function<bool()>& shown) {
        return waitUntil([&] {
            hooks.timers.fire(QDvrTreeView::PollInterval);
            return shown();
        });
    };
    states.set({ "kols.a", "kols.b" }, { "Connected / Closed", "Connected" });
    ASSERT_TRUE(
        until([&] { return north->text(QDvrTreeView::StateColumn) == QLatin1String("Connected / Closed"); }));
    EXPECT_EQ(iconOf(north, QDvrTreeView::StateColumn), QStringLiteral("circle_red"));
    EXPECT_EQ(iconOf(south, QDvrTreeView::StateColumn), QStringLiteral("circle_green"));
    // A server that leaves the answer loses its text and icon.
    states.set({ "kols.b" }, { "Connected" });
    ASSERT_TRUE(until([&] { return north->text(QDvrTreeView::StateColumn).isEmpty(); }));
    EXPECT_TRUE(north->icon(QDvrTreeView::StateColumn).isNull());

    // Hiding the state column stops at once; showing it sends at once.
    hooks.dialogs = [](QDialog* dialog) {
        auto* columns = qobject_cast<QDvrListColumnDialog*>(dialog);
        columns->listWidget()->item(4)->setCheckState(Qt::Unchecked);
        columns->accept();
        return int(QDialog::Accepted);
    };
    view->chooseColumns();
    EXPECT_FALSE(view->isPolling());
    EXPECT_FALSE(view->hasPendingStateRequest());
    hooks.dialogs = [](QDialog* dialog) {
        auto* columns = qobject_cast<QDvrListColumnDialog*>(dialog);
        columns->listWidget()->item(4)->setCheckState(Qt::Checked);
        columns->accept();
        return int(QDialog::Accepted);
    };
    view->chooseColumns();
    EXPECT_TRUE(view->isPolling());
    EXPECT_TRUE(view->hasPendingStateRequest());

    // A failed poll shows nothing and is replaced on the next tick.
    states.setFailure(IfCmdBase::PermissionDenied);
    const int before = states.queries();
    ASSERT_TRUE(waitUntil([&] {
        hooks.timers.fire(QDvrTreeView::PollInterval);
        return states.queries() > before + 2;
    }));
    EXPECT_EQ(south->text(QDvrTreeView::StateColumn), QStringLiteral("Connected"));

    view->hide();
    EXPECT_FALSE(view->isPolling());
    EXPECT_FALSE(view->hasPendingStateRequest());
}

TEST_F(DvrTreeViewTest, NoPollForAnEmptyList)
{
    kit.list->setList({});
    auto view = std::make_unique<QDvrTreeView>(
        &kit.hux, QStringLiteral("DvrListView"), nullptr, nullptr, QContextData(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->treeWidget()->findItem("group.root") != nullptr; }));
    EXPECT_EQ(kit.hux.settingsManager.groups, QStringList { "DvrTreeView" })
        << "the shared group without a store";
    view->show();
    EXPECT_TRUE(view->isPolling());
    EXPECT_FALSE(view->hasPendingStateRequest());
    hooks.timers.fire(QDvrTreeView::PollInterval);
    EXPECT_FALSE(view->hasPendingStateRequest());
    EXPECT_EQ(states.queries(), 0);
}

TEST_F(DvrTreeViewTest, MenusFollowTheAdministratorMode)
{
    auto view = open();
    EXPECT_TRUE(view->editButton()->isHidden());
    // Not an administrator: a group gives nothing, a server only its alarm's confirmation.
    hooks.menuOffered = QStringList { "untouched" };
    view->contextMenuForItem("group.root");
    EXPECT_EQ(hooks.menuOffered, QStringList { "untouched" }) << "no menu shown";
    view->contextMenuForItem("kols.b");
    EXPECT_EQ(hooks.menuOffered, QStringList { "untouched" });
    hooks.menuChoice = QStringLiteral("Confirm alarm");
    view->contextMenuForItem("kols.a");
    EXPECT_EQ(hooks.menuOffered, QStringList { "Confirm alarm" }) << "offered although its alarm is missing";
    ASSERT_TRUE(waitUntil([&] { return kit.list->confirmed() == QStringList { "kols.a" }; }));

    ASSERT_TRUE(kit.hux.adminManager.logIn(QString()));
    EXPECT_FALSE(view->editButton()->isHidden());
    hooks.menuChoice.clear();
    view->contextMenuForItem("group.root");
    EXPECT_EQ(hooks.menuOffered, QStringList { "Add group ..." });
    view->contextMenuForItem("group.g");
    EXPECT_EQ(hooks.menuOffered, (QStringList { "Add group ...", "Edit group ..." }))
        << "a group with members";
    view->contextMenuForItem("kols.a");
    EXPECT_EQ(hooks.menuOffered, (QStringList { "Edit DVR ...", "-", "Confirm alarm" }));

    // The entries' prompts and what they send.
    hooks.menuChoice = QStringLiteral("Add group ...");
    hooks.textAnswers = QStringList { "Yard" };
    view->contextMenuForItem("group.g");
    ASSERT_EQ(kit.list->addGroupRequests().size(), 1);
    EXPECT_EQ(kit.list->addGroupRequests().first().parentId, QStringLiteral("group.g"));
    hooks.menuChoice = QStringLiteral("Edit group ...");
    view->contextMenuForItem("group.g");
    EXPECT_EQ(hooks.prompts.last(), QStringLiteral("Edit group|Group name:|Depot"))
        << "cancelled: nothing sent";
    EXPECT_EQ(kit.list->count("DvrSetGroupName"), 0);
    hooks.menuChoice = QStringLiteral("Edit DVR ...");
    hooks.dialogs = [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("North 2"));
        dialog->accept();
        return int(QDialog::Accepted);
    };
    view->contextMenuForItem("kols.a");
    ASSERT_EQ(kit.list->setRequests().size(), 1);
    EXPECT_EQ(kit.list->setRequests().first().data.name, QStringLiteral("North 2"));
    EXPECT_EQ(kit.list->setRequests().first().data.dvrId, QStringLiteral("kols.a"));

    // Logging out hides the button again.
    kit.hux.adminManager.logOut();
    EXPECT_TRUE(view->editButton()->isHidden());
}

TEST_F(DvrTreeViewTest, AnUnreadableTreeEmptiesTheTreeAndTheGroups)
{
    const QString deep = QString(QStringLiteral("<item object='group.x' group='1'>")).repeated(65)
        + QString(QStringLiteral("</item>")).repeated(65);
    const QString doctype = QStringLiteral("<!DOCTYPE item [<!ENTITY e 'x'>]>") + treeWithGhost();
    for (const QString& text : { doctype, deep }) {
        kit.list->setTree(treeWithGhost());
        auto view = open();
        kit.list->setTree(text);
        ASSERT_TRUE(kit.list->postListChanged());
        ASSERT_TRUE(waitUntil([&] { return view->treeWidget()->topLevelItemCount() == 0; }));
        EXPECT_TRUE(view->comboBox()->objectAt(0).isEmpty());
        EXPECT_EQ(view->controller()->dvrIds().size(), 2) << "the list itself is unchanged";
    }
}
