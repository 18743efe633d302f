// The backup view against the fake database service: the default range in local time (across a DST
// change too), the destination sent back with its hidden port, the start's order and its stops, the
// state polls, cancel, and the plugin list's selection menu.

#include "qdatabasebackupconfigview.h"

#include "databasetestkit.h"
#include "qhuxutils.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace {

template <class W> W* find(QDatabaseBackupConfigView& view, const char* name)
{
    return qobject_cast<W*>(view.control(QString::fromLatin1(name)));
}

QString status(QDatabaseBackupConfigView& view)
{
    return find<QPlainTextEdit>(view, "backupStatusEdit")->toPlainText();
}

std::unique_ptr<QDatabaseBackupConfigView> open(DatabaseEngine& engine, const QString& name = QString())
{
    return std::make_unique<QDatabaseBackupConfigView>(&engine.hux,
        name.isNull() ? "DatabaseBackupConfigView." + DatabaseObject : name, nullptr, nullptr, QContextData(),
        nullptr);
}

const auto yes = [](QWidget* modal) { answerBox(modal, QMessageBox::Yes); };

// A zone for one test; the previous one comes back at the end.
class Zone
{
public:
    explicit Zone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(DatabaseBackupConfigView, DefaultRangeIsLocalMidnightsAlsoAcrossDaylightSaving)
{
    Zone zone("Europe/Warsaw");
    // 2026-03-29 is the spring change there: 30 days back is in winter time, tomorrow in summer time.
    const struct
    {
        QDate today;
    } rows[] = { { QDate(2026, 3, 28) }, { QDate(2026, 10, 24) }, { QDate(2026, 7, 1) } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.today.toString(Qt::ISODate).toStdString());
        DatabaseEngine engine;
        engine.service.setPlugins({ { "DvrStorageDatabase", "DVR Database" } });
        engine.service.setBackupDatabase(QDatabaseConfig { engine.dir.path(), "", "", "", 0, "" }, 1);
        ASSERT_TRUE(engine.bind());
        QDatabaseBackupConfigView::setToday([&row] { return row.today; });
        ModalScript script;
        auto view = open(engine);
        QDatabaseBackupConfigView::setToday(nullptr);
        EXPECT_EQ(find<QDateEdit>(*view, "startDateEdit")->date(), row.today.addDays(-30));
        EXPECT_EQ(find<QDateEdit>(*view, "endDateEdit")->date(), row.today.addDays(1));
        script.then(yes);
        view->startBackup();
        ASSERT_EQ(engine.service.backups().size(), 1);
        const QStartBackupRequest sent = engine.service.backups()[0];
        EXPECT_EQ(sent.from, QDateTime(row.today.addDays(-30), QTime(0, 0)).toMSecsSinceEpoch());
        EXPECT_EQ(sent.to, QDateTime(row.today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
        // Midnight where the zone says: the UTC hour of "from" is 23 or 22 the day before.
        const QDateTime fromUtc = QDateTime::fromMSecsSinceEpoch(sent.from, Qt::UTC);
        EXPECT_TRUE(fromUtc.time().hour() == 23 || fromUtc.time().hour() == 22)
            << fromUtc.toString().toStdString();
        EXPECT_EQ(sent.pluginList, QStringList { "DvrStorageDatabase" });
        EXPECT_FALSE(sent.cleanup);
    }
}

TEST(DatabaseBackupConfigView, DestinationWithItsHiddenPortIsSentBackFirst)
{
    DatabaseEngine engine;
    engine.service.setPlugins({ { "DvrStorageDatabase", "DVR Database" }, { "Events", "Events" } });
    engine.service.setBackupDatabase(QDatabaseConfig { "archive", "sql", "sa", "pw-backup", 1433, "" }, 0);
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    auto view = open(engine);
    EXPECT_EQ(engine.service.received(), (QStringList { "DbGetPluginList", "DbGetBackupDatabase" }));
    QListWidget* list = find<QListWidget>(*view, "pluginsListWidget");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "DVR Database");
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), "DvrStorageDatabase");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(find<QLineEdit>(*view, "backupHostEdit")->isHidden());
    EXPECT_TRUE(find<QLineEdit>(*view, "backupPortEdit")->isHidden());
    EXPECT_EQ(find<QLineEdit>(*view, "backupPortEdit")->text(), "1433");
    EXPECT_TRUE(find<QPushButton>(*view, "browseButton")->isHidden());
    EXPECT_TRUE(view->isPolling());

    // Everything unchecked: the destination goes, then the status asks for a selection.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    find<QLineEdit>(*view, "backupHostEdit")->setText("sql2");
    script.then(yes);
    find<QPushButton>(*view, "startBackupButton")->click();
    EXPECT_EQ(engine.service.received().mid(2), QStringList { "DbSetBackupDatabase" });
    EXPECT_EQ(status(*view), "Select data which you want to backup.");
    EXPECT_EQ(engine.service.backupDatabase().port, 1433);
    EXPECT_EQ(engine.service.backupDatabase().host, "sql2");
    EXPECT_EQ(engine.service.backupDatabase().password, "pw-backup");
    for (const QString& line : engine.log.lines)
        EXPECT_FALSE(line.contains("pw-backup")) << line.toStdString();

    // A destination that cannot be set stops before the start.
    list->item(1)->setCheckState(Qt::Checked);
    engine.service.failCommand("DbSetBackupDatabase", IfCmdBase::Failed);
    script.then(yes);
    view->startBackup();
    EXPECT_EQ(status(*view), "Unable to set backup database.");
    EXPECT_FALSE(engine.service.received().contains("DbStartBackup"));
    EXPECT_TRUE(script.boxes.last().startsWith("DbSetBackupDatabase: ")) << script.boxes.last().toStdString();

    // No: nothing at all.
    const int before = engine.service.received().size();
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::No); });
    view->startBackup();
    EXPECT_EQ(engine.service.received().size(), before);
}

TEST(DatabaseBackupConfigView, PollsShowTheStateAndOneFailureEndsThem)
{
    DatabaseEngine engine;
    engine.service.setPlugins({ { "DvrStorageDatabase", "DVR Database" } });
    engine.service.setBackupDatabase(QDatabaseConfig { engine.dir.path(), "", "", "", 0, "" }, 1);
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    auto view = open(engine);
    QProgressBar* bar = find<QProgressBar>(*view, "progressBar");
    QPushButton* start = find<QPushButton>(*view, "startBackupButton");
    QPushButton* cancel = find<QPushButton>(*view, "cancelBackupButton");
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());

    // 100 % without canceled is still in progress.
    engine.service.setBackupState(QGetBackupStateResponse { false, "Copying", 100 });
    view->checkBackupState();
    // The timer's request is marked as repeated, so that the log keeps it out.
    EXPECT_TRUE(engine.service.receivedRepeated().contains("DbGetBackupState"));
    EXPECT_EQ(engine.service.receivedRepeated().count(), engine.service.received().count("DbGetBackupState"));
    EXPECT_TRUE(view->inProgress());
    EXPECT_EQ(status(*view), "Copying");
    EXPECT_EQ(bar->value(), 100);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // A start while in progress does nothing, not even its question.
    view->startBackup();
    EXPECT_TRUE(script.boxes.isEmpty());

    // Cancel: the question, then "Backup canceled." idle.
    script.then(yes);
    cancel->click();
    EXPECT_EQ(status(*view), "Backup canceled.");
    EXPECT_FALSE(view->inProgress());
    EXPECT_EQ(script.boxes.last(), "Database backup: Are you sure you want to cancel backup ?");

    engine.service.setBackupState(QGetBackupStateResponse { true, "Done", 100 });
    view->checkBackupState();
    EXPECT_EQ(status(*view), "Done");
    EXPECT_TRUE(bar->isHidden());

    // One failed poll: polling ends for good, idle, no box.
    const int boxes = script.boxes.size();
    engine.service.setBackupState(QGetBackupStateResponse { false, "Copying", 10 });
    view->checkBackupState();
    ASSERT_TRUE(view->inProgress());
    engine.service.failCommand("DbGetBackupState", IfCmdBase::Failed);
    view->checkBackupState();
    EXPECT_FALSE(view->isPolling());
    EXPECT_FALSE(view->inProgress());
    EXPECT_EQ(status(*view), "Error reading backup state.");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(script.boxes.size(), boxes);
}

TEST(DatabaseBackupConfigView, FailedStartShowsTheServiceReason)
{
    DatabaseEngine engine;
    engine.service.setPlugins({ { "DvrStorageDatabase", "DVR Database" } });
    // A server destination: the fake refuses it with its reason.
    engine.service.setBackupDatabase(QDatabaseConfig { "archive", "sql", "sa", "pw", 0, "" }, 0);
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    auto view = open(engine);
    script.then(yes);
    view->startBackup();
    EXPECT_EQ(status(*view), "The backup database is not a local folder.");
    EXPECT_FALSE(view->inProgress());
    EXPECT_TRUE(script.boxes.last().startsWith("DbStartBackup: ")) << script.boxes.last().toStdString();
}

TEST(DatabaseBackupConfigView, BackupCopiesTheRangeIntoTheDestination)
{
    DatabaseEngine engine;
    const qint64 day = 86400000;
    const QDate today(2026, 12, 29);
    const qint64 from = QDateTime(today.addDays(-30), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    engine.addEvents({ from - day, from, from + day, to - 1, to });
    engine.service.setPlugins({ { "DvrStorageDatabase", "DVR Database" } });
    QTemporaryDir target;
    engine.service.setBackupDatabase(QDatabaseConfig { target.path(), "", "", "", 0, "" }, 1);
    ASSERT_TRUE(engine.bind());
    QDatabaseBackupConfigView::setToday([today] { return today; });
    ModalScript script;
    auto view = open(engine);
    QDatabaseBackupConfigView::setToday(nullptr);
    find<QCheckBox>(*view, "cleanupCheckBox")->setChecked(true);
    script.then(yes);
    view->startBackup();
    view->checkBackupState();
    EXPECT_EQ(status(*view), "Backup finished: 3 entries.");
    EXPECT_EQ(engine.eventIds(target.filePath("backup.db")), (QList<qint64> { from, from + day, to - 1 }));
    EXPECT_EQ(engine.eventIds(engine.file()), QList<qint64> { to })
        << "cleanup removes what is older than to";
}

TEST(DatabaseBackupConfigView, MissingOrUnconnectedServiceShowsDefaults)
{
    for (const QString& name : { QStringLiteral("DatabaseBackupConfigView"),
             QStringLiteral("DatabaseBackupConfigView.") + DatabaseObject }) {
        SCOPED_TRACE(name.toStdString());
        DatabaseEngine engine; // nothing bound: the proxy, when made, is not connected
        ModalScript script;
        auto view = open(engine, name);
        EXPECT_FALSE(view->isPolling());
        EXPECT_EQ(find<QListWidget>(*view, "pluginsListWidget")->count(), 0);
        EXPECT_EQ(find<QComboBox>(*view, "typeComboBox")->currentText(), "Local database");
        script.then(yes);
        view->startBackup();
        EXPECT_EQ(
            script.boxes, QStringList { "Database configuration: Are you sure you want to start backup ?" });
        EXPECT_TRUE(engine.service.received().isEmpty());
    }
}

TEST(DatabaseBackupConfigView, SelectionMenuChecksAndClearsAll)
{
    DatabaseEngine engine;
    engine.service.setPlugins({ { "a", "A" }, { "b", "B" }, { "c", "C" } });
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    auto view = open(engine);
    QListWidget* list = find<QListWidget>(*view, "pluginsListWidget");
    list->item(1)->setCheckState(Qt::Unchecked);
    QString choose;
    QHuxUtils::setSelectionMenuRunner([&choose](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == choose)
                return action;
        return nullptr;
    });
    const auto states = [list] {
        QList<Qt::CheckState> s;
        for (int i = 0; i < list->count(); ++i)
            s << list->item(i)->checkState();
        return s;
    };
    choose = "Clear selection";
    view->showPluginsContextMenu(QPoint(5, 5));
    EXPECT_EQ(states(), (QList<Qt::CheckState> { Qt::Unchecked, Qt::Unchecked, Qt::Unchecked }));
    choose = "Select all";
    emit list->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(states(), (QList<Qt::CheckState> { Qt::Checked, Qt::Checked, Qt::Checked }));
    choose = QString(); // dismissed
    list->item(0)->setCheckState(Qt::Unchecked);
    view->showPluginsContextMenu(QPoint(5, 5));
    EXPECT_EQ(states().first(), Qt::Unchecked);
    QHuxUtils::setSelectionMenuRunner(nullptr);
}
