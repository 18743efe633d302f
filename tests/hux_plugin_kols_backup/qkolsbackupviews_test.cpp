// The backup views: the queue cells' texts, the add-task dialog's checks and destination, the queue
// view on the workstation engine with the fake backup manager (refresh, notifications as they come,
// moves, removal, the menu and the player), and the plugin's two factories.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "app/qhuxfiledialog.h"
#include "fakekolsbackupmanagerobject.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qaddbackuptaskdialog.h"
#include "qcontextdata.h"
#include "qhuxpluginkolsbackup.h"
#include "qkolsbackupconfigurationview.h"
#include "qkolsbackupscheduleractionconfigview.h"
#include "qkolsbackuptexts.h"
#include "texts/qtimestamp.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTableWidget>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

using namespace QKolsBackupTexts;

namespace {

constexpr qint64 MiB = 1048576;

QKolsBackupTaskStateData task(const QString& id, int state = 0, const QList<qint32>& channels = { 0 })
{
    QKolsBackupTaskStateData s;
    s.data.taskId = id;
    s.data.taskName = "Task " + id;
    s.data.serverId = "kols.001";
    s.data.destinationPath = "/backup/" + id;
    s.data.channels = channels;
    s.data.time1 = 1600000000000;
    s.data.time2 = 1600003600000;
    s.state = state;
    return s;
}

// One archive player with a chosen range.
class RangePlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return "player"; }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        begin = from;
        end = to;
    }
    void seek(qint64) override { }
    void addEvents(const QList<ArchivePlayerEvent>&) override { }
    void removeEvents(const void*) override { }
    qint64 begin = 0;
    qint64 end = 0;
};

class OneArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &one : nullptr; }
    RangePlayer one;
};

class BackupHux : public DvrGuiHux
{
public:
    ArchiveInterface* archive() override { return &archiveService; }
    OneArchive archiveService;
};

class BackupViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        hux.coreApp = &client.app;
        client.start();
        registerKolsBackupMessages(&client.io);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(client.app.devices()->device("kols.001", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(
            "<device name=\"North\"><types><type id=\"video\" name=\"Video\" liveMask=\"1101\">"
            "<item number=\"0\" name=\"Gate\"/><item number=\"1\" name=\"Yard\"/>"
            "<item number=\"3\" name=\"Dock\"/></type></types></device>"));
        device->setOnline(true);
        manager.reset(new FakeKolsBackupManagerObject(&client.app, client.network->scheduler()));
        QHuxFileDialog::Prompts prompts;
        prompts.existingDirectory
            = [this](QWidget*, const QString&, const QString&, QFileDialog::Options) { return chosenFolder; };
        prompts.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        QHuxFileDialog::setPrompts(prompts);
        QKolsBackupConfigurationView::setClock([this] { return now; });
        QKolsBackupConfigurationView::setPlayerStarter([this](const QString& folder) {
            played << folder;
            return playerStarts;
        });
    }
    void TearDown() override
    {
        QHuxFileDialog::resetPrompts();
        QKolsBackupConfigurationView::setClock(nullptr);
        QKolsBackupConfigurationView::setPlayerStarter(nullptr);
        manager.reset();
    }
    std::unique_ptr<QKolsBackupConfigurationView> openView()
    {
        return std::make_unique<QKolsBackupConfigurationView>(&hux,
            "KolsBackupConfig." + FakeKolsBackupManagerObject::objectName(), nullptr, nullptr,
            QContextData());
    }
    static QStringList ids(QTableWidget* table)
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, QKolsBackupConfigurationView::IdColumn)->text();
        return out;
    }
    bool waitFor(const std::function<bool()>& condition) { return waitUntil(condition, 10000); }

    QTemporaryDir dir;
    ClientEngine client;
    BackupHux hux;
    ScriptedHooks hooks;
    BoxCloser boxes;
    std::unique_ptr<FakeKolsBackupManagerObject> manager;
    QString chosenFolder;
    QStringList opened;
    QStringList played;
    bool playerStarts = false;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0));
};

} // namespace

TEST(KolsBackupTexts, SizesTimesStatesAndTheSummary)
{
    struct Size
    {
        qint64 bytes;
        const char* text;
    };
    for (const Size& s :
        { Size { 0, "0 MB" }, Size { MiB - 1, "0 MB" }, Size { MiB, "1 MB" }, Size { 1023 * MiB, "1023 MB" },
            Size { 1024 * MiB, "1.00 GB" }, Size { 1536 * MiB, "1.50 GB" }, Size { -5 * MiB, "0 MB" } })
        EXPECT_EQ(sizeText(s.bytes), s.text) << s.bytes;

    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    EXPECT_EQ(timeText(0, now), "");
    EXPECT_EQ(timeText(-10, now), "");
    const QDateTime today(QDate(2026, 12, 16), QTime(8, 30, 5));
    EXPECT_EQ(timeText(today.toMSecsSinceEpoch(), now), today.time().toString(Qt::TextDate));
    const QDateTime yesterday(QDate(2026, 12, 15), QTime(23, 59));
    EXPECT_EQ(timeText(yesterday.toMSecsSinceEpoch(), now), yesterday.toString(Qt::TextDate));

    const char* const states[] = { "Waiting ...", "Running ...", "Finished", "Error!", "Connection error!" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stateText(i), states[i]);
    EXPECT_EQ(stateText(7), "7");
    EXPECT_EQ(stateText(-1), "-1");

    EXPECT_EQ(channelsText({ 0, 1, 5000 }), "C1, C2, C5001");
    EXPECT_EQ(channelsText({}), "");
    QKolsBackupTaskData t = task("a", 0, { 0, 2 }).data;
    t.taskName = "<b>night</b>";
    t.player = true;
    const QString html = summary(t);
    EXPECT_TRUE(html.startsWith(
        "<html><table text-align=\"left\" border=0 cellspacing=2 cellpadding=5 valign=middle>"));
    EXPECT_TRUE(html.contains("<font color=white>&lt;b&gt;night&lt;/b&gt;</font>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<tr><td><p style='white-space:pre'>Backup data from :</p></td><td>"
        + QTimestamp::toString(t.time1) + "</tr>"));
    EXPECT_TRUE(html.contains("Backup data to :</p></td><td>" + QTimestamp::toString(t.time2)));
    EXPECT_TRUE(html.contains(
        "<tr><td colspan=2>C1, C3</td></tr><tr><td colspan=2>add player</td></tr></table></html>"));
    t.player = false;
    EXPECT_FALSE(summary(t).contains("add player"));
    // A task whose end lies before its begin (a manager that lies) is shown as it came.
    std::swap(t.time1, t.time2);
    const QString backwards = summary(t);
    EXPECT_LT(
        backwards.indexOf(QTimestamp::toString(t.time1)), backwards.indexOf(QTimestamp::toString(t.time2)));
    EXPECT_TRUE(backwards.contains("Backup data from :</p></td><td>" + QTimestamp::toString(t.time1)));
}

TEST_F(BackupViewsTest, TheAddDialogChecksTheTaskAndMakesTheFolder)
{
    // No player range: yesterday 00:00 to now; the server's channels, all checked.
    QAddBackupTaskDialog dialog(&hux, QContextData());
    EXPECT_TRUE(dialog.addPlayerBox()->isChecked());
    EXPECT_EQ(dialog.startTimeEdit()->dateTime(), QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    EXPECT_LE(qAbs(dialog.endTimeEdit()->dateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(dialog.serverBox()->selectedObject(), "kols.001");
    ASSERT_EQ(dialog.channelsWidget()->count(), 3);
    EXPECT_EQ(dialog.channelsWidget()->item(2)->text(), "Dock");
    EXPECT_EQ(dialog.channelsWidget()->item(2)->data(Qt::UserRole).toInt(), 3);

    // Begin = end is refused.
    dialog.endTimeEdit()->setDateTime(dialog.startTimeEdit()->dateTime());
    dialog.okClicked();
    EXPECT_EQ(hooks.boxes, QStringList { "Error|Invalid time range!" });
    dialog.endTimeEdit()->setDateTime(dialog.startTimeEdit()->dateTime().addSecs(3600));

    // A cancelled chooser empties the field, and OK asks for a destination.
    dialog.destinationEdit()->setText("/somewhere");
    chosenFolder.clear();
    dialog.chooseDirectory();
    EXPECT_EQ(dialog.destinationEdit()->text(), "");
    hooks.boxes.clear();
    dialog.okClicked();
    EXPECT_EQ(hooks.boxes, QStringList { "Error|Choose destination path!" });

    // No channel and no audio; then the audio track alone is a task.
    dialog.destinationEdit()->setText(dir.filePath("new/below/missing"));
    dialog.uncheckAllChannels();
    hooks.boxes.clear();
    dialog.okClicked();
    EXPECT_EQ(hooks.boxes, QStringList { "Error|Select channels to backup!" });
    dialog.audioCheckBox()->setChecked(true);
    dialog.okClicked();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.task().channels, QList<qint32> { 5000 });
    EXPECT_TRUE(QFileInfo(dir.filePath("new/below/missing")).isDir()) << "made with its parents";
    EXPECT_TRUE(dialog.task().taskId.startsWith("backupTask"));
    EXPECT_EQ(dialog.task().taskId.size(), 10 + 32);
    EXPECT_EQ(dialog.task().type, 0);
    EXPECT_TRUE(dialog.task().player);
    EXPECT_EQ(dialog.task().serverId, "kols.001");

    // OK again after a failed check lists each channel once, with a new id.
    const QString firstId = dialog.task().taskId;
    dialog.checkAllChannels();
    dialog.endTimeEdit()->setDateTime(dialog.startTimeEdit()->dateTime());
    dialog.okClicked();
    dialog.endTimeEdit()->setDateTime(dialog.startTimeEdit()->dateTime().addSecs(60));
    dialog.okClicked();
    EXPECT_EQ(dialog.task().channels, (QList<qint32> { 0, 1, 3, 5000 }));
    EXPECT_NE(dialog.task().taskId, firstId);
    EXPECT_EQ(dialog.task().time2 - dialog.task().time1, 60000);

    // An unknown server empties the list rather than keep the channels of the one before.
    dialog.serverChanged("kols.404");
    EXPECT_EQ(dialog.channelsWidget()->count(), 0);
    dialog.serverChanged("kols.001");
    EXPECT_EQ(dialog.channelsWidget()->count(), 3);
}

TEST_F(BackupViewsTest, TheDestinationIsARealFolderOrIsRefused)
{
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere/existing")));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("link")));
    struct Row
    {
        QString path;
        QString chosen; // picked in the directory dialog
        const char* error;
    };
    for (const Row& row : { Row { dir.filePath("a/b/c"), "", "" }, Row { dir.path(), "", "" },
             Row { "", "", "Choose destination path!" }, Row { dir.filePath("file"), "", "Choose destination path!" },
             Row { dir.filePath("file/below"), "", "Choose destination path!" },
             // A picked or typed folder that is a link to a folder is that folder; nothing is made.
             Row { dir.filePath("link"), dir.filePath("link"), "" }, Row { dir.filePath("link"), "", "" },
             Row { dir.filePath("link/existing"), "", "" },
             // Folders to be made through a link, however deep the link stands, are refused.
             Row { dir.filePath("link/below"), "", "Choose destination path!" },
             Row { dir.filePath("link/existing/new"), "", "Choose destination path!" },
             Row { dir.filePath("link/existing/new"), dir.path(), "Choose destination path!" },
             // Below a picked folder that is a link, the folders are made in the folder it resolves to.
             Row { dir.filePath("link/picked/new"), dir.filePath("link"), "" } }) {
        SCOPED_TRACE(row.path.toStdString() + " in " + row.chosen.toStdString());
        EXPECT_EQ(QAddBackupTaskDialog::prepareDestination(row.path, row.chosen), QString::fromLatin1(row.error));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere/below"))) << "nothing made through the link";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere/existing/new"))) << "nothing made through the link";
    EXPECT_TRUE(QFileInfo(dir.filePath("elsewhere/picked/new")).isDir());
    EXPECT_FALSE(QFileInfo(dir.filePath("elsewhere/picked")).isSymLink());
}

TEST_F(BackupViewsTest, ThePlayersSelectedRangePresetsTheDialog)
{
    const QDateTime begin(QDate(2026, 3, 1), QTime(10, 0));
    const QDateTime end(QDate(2026, 3, 1), QTime(11, 30));
    hux.archiveService.one.setMapRange(begin.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
    QContextData context;
    context.insert("archnum", 0);
    QAddBackupTaskDialog dialog(&hux, context);
    EXPECT_EQ(dialog.startTimeEdit()->dateTime(), begin);
    EXPECT_EQ(dialog.endTimeEdit()->dateTime(), end);
    // A view without an archive player number keeps the default range.
    QAddBackupTaskDialog plain(&hux, QContextData());
    EXPECT_EQ(plain.startTimeEdit()->dateTime().time(), QTime(0, 0));
}

TEST_F(BackupViewsTest, TheQueueFollowsTheManagerAndItsNotifications)
{
    QKolsBackupTaskStateData first = task("t1", 1, { 0, 1, 5000 });
    first.size = 1536 * MiB;
    first.files = 12;
    first.progress = 40;
    first.startTime = QDateTime(QDate(2026, 12, 16), QTime(9, 0)).toMSecsSinceEpoch();
    manager->setQueue(0, { first, task("t2"), task("t3") });
    manager->setQueue(1, { task("q1") });
    ASSERT_TRUE(manager->bind());
    auto view = openView();
    QTableWidget* table = view->table();
    EXPECT_TRUE(table->isColumnHidden(0));
    ASSERT_EQ(ids(table), (QStringList { "t1", "t2", "t3" }));
    EXPECT_EQ(table->item(0, 1)->text(), "Task t1");
    EXPECT_TRUE(table->item(0, 1)->toolTip().contains("C1, C2, C5001"));
    EXPECT_EQ(table->item(0, 2)->text(), "kols.001") << "without the server list the id is shown";
    EXPECT_EQ(table->item(0, 3)->text(), "/backup/t1");
    EXPECT_EQ(table->item(0, 4)->text(), "1.50 GB");
    EXPECT_EQ(table->item(0, 5)->text(), "12");
    EXPECT_EQ(qobject_cast<QProgressBar*>(table->cellWidget(0, 6))->value(), 40);
    EXPECT_EQ(table->item(0, 7)->text(), QTime(9, 0).toString(Qt::TextDate));
    EXPECT_EQ(table->item(0, 8)->text(), "");
    EXPECT_EQ(table->item(0, 9)->text(), "Running ...");
    EXPECT_EQ(table->item(0, 9)->data(Qt::UserRole).toInt(), 1);
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);

    // A notification of a shown task updates its row in place.
    QKolsBackupTaskStateData done = first;
    done.state = 2;
    done.progress = 100;
    done.finnishTime = QDateTime(QDate(2026, 12, 15), QTime(22, 0)).toMSecsSinceEpoch();
    done.message = "Backup finished";
    const int before = manager->requests().size();
    ASSERT_TRUE(manager->post(done));
    ASSERT_TRUE(waitFor([&] { return table->item(0, 9)->text() == "Finished"; }));
    EXPECT_EQ(table->item(0, 8)->text(), QDateTime(QDate(2026, 12, 15), QTime(22, 0)).toString(Qt::TextDate));
    EXPECT_EQ(table->item(0, 10)->text(), "Backup finished");
    EXPECT_EQ(qobject_cast<QProgressBar*>(table->cellWidget(0, 6))->value(), 100);
    EXPECT_EQ(manager->requests().size(), before) << "no refresh for a shown task";

    // State 4 of the first row moves it last, tool tip and code with it.
    QKolsBackupTaskStateData lost = task("t1", 4, { 0, 1, 5000 });
    ASSERT_TRUE(manager->post(lost));
    ASSERT_TRUE(waitFor([&] { return ids(table) == QStringList { "t2", "t3", "t1" }; }));
    EXPECT_EQ(table->item(2, 9)->text(), "Connection error!");
    EXPECT_EQ(table->item(2, 9)->data(Qt::UserRole).toInt(), 4);
    EXPECT_TRUE(table->item(2, 1)->toolTip().contains("C5001"));
    EXPECT_EQ(table->item(2, 1)->text(), "Task t1");
    ASSERT_TRUE(table->cellWidget(2, 6));

    // A task of another queue (or a new one) rebuilds the table from the manager.
    manager->setQueue(0, { task("t2"), task("t3"), task("t4") });
    ASSERT_TRUE(manager->post(task("q1", 1)));
    ASSERT_TRUE(waitFor([&] { return ids(table) == QStringList { "t2", "t3", "t4" }; }));
    EXPECT_EQ(manager->requests().last(), "KolsBackupTaskState 0");

    // The queue box shows the other queues.
    view->queueBox()->setCurrentIndex(1);
    EXPECT_EQ(ids(table), QStringList { "q1" });
    view->queueBox()->setCurrentIndex(0);

    // Moves: up on the first and down on the last send nothing; a move of a waiting task does.
    const int sent = manager->requests().size();
    table->selectRow(0);
    view->moveUp();
    table->selectRow(2);
    view->moveDown();
    EXPECT_EQ(manager->requests().size(), sent);
    table->selectRow(1);
    view->moveUp();
    EXPECT_EQ(manager->requests().at(sent), "KolsBackupTaskSetQueuePosition t3 0");
    EXPECT_EQ(ids(table), (QStringList { "t3", "t2", "t4" }));
    EXPECT_EQ(table->currentRow(), 0);

    // Removal asks first; Cancel sends nothing; OK removes the current row's task.
    hooks.boxAnswers = { QMessageBox::Cancel };
    view->delTask();
    EXPECT_EQ(manager->queue(0).size(), 3);
    EXPECT_EQ(hooks.boxes.last(),
        "Backup|Are you sure you want to remove this task from the list ? Backup files will remain on disk.");
    view->delTask();
    EXPECT_EQ(manager->requests().last(), "KolsBackupTaskState 0");
    EXPECT_TRUE(manager->requests().contains("KolsBackupTaskDel t3"));
    EXPECT_EQ(ids(table), (QStringList { "t2", "t4" }));
    // With no row selected nothing goes out after the question.
    table->setCurrentCell(-1, -1);
    const int beforeNone = manager->requests().size();
    view->delTask();
    EXPECT_EQ(manager->requests().size(), beforeNone);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("; ").toStdString();
}

TEST_F(BackupViewsTest, TheMenuPlaysOpensAndAddsTasks)
{
    manager->setQueue(0, { task("t1", 2) });
    ASSERT_TRUE(manager->bind());
    auto view = openView();
    QTableWidget* table = view->table();
    view->show();
    const QPoint onRow = table->visualItemRect(table->item(0, 1)).center();

    // "Play ..." without a player: the box.
    hooks.menuChoice = "Play ...";
    view->showContextMenu(onRow);
    EXPECT_EQ(hooks.menuOffered,
        (QStringList { "Play ...", "Open destination folder ...", "-", "Move up", "Move down" }));
    EXPECT_EQ(played, QStringList { QDir::toNativeSeparators("/backup/t1/data") });
    EXPECT_EQ(
        hooks.boxes, QStringList { "Error|Can't run player! Make sure application is installed correctly." });
    playerStarts = true;
    view->showContextMenu(onRow);
    EXPECT_EQ(hooks.boxes.size(), 1);
    hooks.menuChoice = "Open destination folder ...";
    view->showContextMenu(onRow);
    EXPECT_EQ(opened, QStringList { "file:////backup/t1" });
    // Below the last row: no menu.
    hooks.menuOffered.clear();
    view->showContextMenu(QPoint(5, table->viewport()->height() - 2));
    EXPECT_TRUE(hooks.menuOffered.isEmpty());

    // Adding: the dialog's task goes to the queue shown.
    hooks.dialogs = [this](QDialog* d) {
        auto* add = qobject_cast<QAddBackupTaskDialog*>(d);
        if (!add)
            return int(QDialog::Rejected);
        add->nameEdit()->setText("manual");
        add->destinationEdit()->setText(dir.filePath("manual"));
        add->okClicked();
        return add->result();
    };
    view->queueBox()->setCurrentIndex(2);
    view->addTask();
    ASSERT_EQ(manager->added().size(), 1);
    EXPECT_EQ(manager->added()[0].taskName, "manual");
    EXPECT_EQ(manager->added()[0].channels, (QList<qint32> { 0, 1, 3 }));
    EXPECT_TRUE(manager->requests().contains("KolsBackupTaskAdd 2"));
    EXPECT_EQ(ids(table).size(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "manual");
    // A rejected dialog sends nothing.
    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    view->addTask();
    EXPECT_EQ(manager->added().size(), 1);
}

TEST_F(BackupViewsTest, WithoutTheManagerTheTableStaysEmptyAndTheButtonsDoNothing)
{
    auto view = std::make_unique<QKolsBackupConfigurationView>(
        &hux, "KolsBackupConfig", nullptr, nullptr, QContextData());
    EXPECT_EQ(view->table()->rowCount(), 0);
    hooks.dialogs = [](QDialog*) { return int(QDialog::Accepted); };
    view->addTask();
    view->delTask();
    view->moveUp();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(manager->requests().isEmpty());
}

TEST(KolsBackupPlugin, ListsBackupUnderOtherAndMakesBothViewsByName)
{
    ClientEngine client;
    DvrGuiHux hux;
    ScriptedHooks hooks;
    BoxCloser boxes;
    hux.coreApp = &client.app;
    client.start();
    QHuxPluginKolsBackup plugin;
    EXPECT_EQ(plugin.objectName(), "KolsBackup");
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    QDomDocument doc;
    QDomElement root = doc.createElement("item");
    doc.appendChild(root);
    hux.viewManager.listViews(root, "Other", 0);
    QStringList listed;
    const QDomNodeList items = root.elementsByTagName("item");
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement e = items.at(i).toElement();
        if (e.attribute("object").startsWith("KolsBackup"))
            listed << e.attribute("object") + "|" + e.attribute("text") + "|" + e.attribute("icon") + "|"
                    + e.attribute("description");
    }
    EXPECT_EQ(listed, QStringList { "KolsBackupConfig|Backup|config|Preview of video data backup state." });
    for (unsigned mask : { 0u, 1u, 2u, 4u, 7u })
        EXPECT_TRUE(hux.viewManager.hasFlags("KolsBackupConfig", mask)) << mask;
    EXPECT_FALSE(hux.viewManager.hasFlags("KolsBackupConfig", 8));
    std::unique_ptr<QWidget> queue(hux.viewManager.createView(
        nullptr, "KolsBackupConfig.object.KolsBackupManager..hux", nullptr, nullptr, QContextData()));
    EXPECT_TRUE(qobject_cast<QKolsBackupConfigurationView*>(queue.get()));
    std::unique_ptr<QWidget> action(hux.viewManager.createView(
        nullptr, "KolsBackupSchedulerActionConfigView", nullptr, nullptr, QContextData()));
    EXPECT_TRUE(qobject_cast<QKolsBackupSchedulerActionConfigView*>(action.get()));
    plugin.exit();
}
