// The event database's configuration view against the fake database service: the loads, what Apply
// sends and when, the status label, the cleanup now on an injected clock, the wizard form, a missing
// service and the conversion's file check.

#include "qdatabasemanagerconfigview.h"
#include "qhuxplugindatabasemanager.h"

#include "databasetestkit.h"

#include "qbinio.h"

#include <QtCore/QFile>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace {

template <class W> W* find(QDatabaseManagerConfigView& view, const char* name)
{
    return qobject_cast<W*>(view.control(QString::fromLatin1(name)));
}

QDatabaseConfig server() { return QDatabaseConfig { "events", "sql.example.org", "sa", "s3cret-db", 0, "" }; }

struct View
{
    explicit View(DatabaseEngine& engine, const QString& name = "DatabaseManagerConfigView." + DatabaseObject,
        bool prompt = false)
        : plugin(nullptr, prompt, QStringLiteral("/nonexistent-folder"))
        , view(&plugin, &engine.hux, name, nullptr, nullptr, QContextData(), nullptr)
    {
    }
    QHuxPluginDatabaseManager plugin;
    QDatabaseManagerConfigView view;
};

} // namespace

TEST(DatabaseManagerConfigView, LoadsTheServiceAndSendsOnlyWhatChanged)
{
    DatabaseEngine engine;
    engine.service.setDatabase(server(), 0);
    engine.service.setSchedule(QScheduleCleanRequest { 400, 3, 4 });
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    View v(engine);
    QDatabaseManagerConfigView& view = v.view;
    EXPECT_EQ(
        engine.service.received(), (QStringList { "DbGetDatabase", "DbGetCleanupConfig", "DbGetStatus" }));
    EXPECT_EQ(find<QComboBox>(view, "typeComboBox")->currentIndex(), 0);
    EXPECT_EQ(find<QLineEdit>(view, "hostEdit")->text(), "sql.example.org");
    EXPECT_EQ(find<QLineEdit>(view, "passwordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(find<QLineEdit>(view, "portEdit")->text().isEmpty()) << "port 0 shows empty";
    EXPECT_TRUE(find<QLineEdit>(view, "portEdit")->isHidden());
    EXPECT_EQ(find<QLabel>(view, "dbnameLabel")->text(), "Database name:");
    EXPECT_TRUE(find<QCheckBox>(view, "automaticCleanCheckBox")->isChecked());
    EXPECT_EQ(find<QSpinBox>(view, "automaticCleanDaysBox")->value(), 365);
    EXPECT_EQ(find<QLabel>(view, "statusLabel")->text(), "Database open.");
    EXPECT_TRUE(find<QPushButton>(view, "browseButton")->isHidden());

    // Unchanged: only the schedule.
    find<QPushButton>(view, "applyButton")->click();
    EXPECT_EQ(engine.service.received().mid(3), QStringList { "DbScheduleClean" });
    ASSERT_EQ(engine.service.schedules().size(), 1);
    EXPECT_EQ(engine.service.schedules()[0].days, 365);
    EXPECT_EQ(engine.service.schedules()[0].hour, 23);
    EXPECT_EQ(engine.service.schedules()[0].minute, 50);

    // A changed field sends the whole configuration, the empty port as 0; equal again sends nothing.
    find<QLineEdit>(view, "userEdit")->setText("operator");
    view.applyChanges();
    ASSERT_EQ(engine.service.setRequests().size(), 1);
    QDatabaseConfig expected = server();
    expected.user = "operator";
    EXPECT_EQ(toJson(engine.service.setRequests()[0].info), toJson(expected));
    EXPECT_EQ(engine.service.setRequests()[0].type, 0);
    view.applyChanges();
    EXPECT_EQ(engine.service.setRequests().size(), 1);
    // The type alone differs.
    find<QComboBox>(view, "typeComboBox")->setCurrentIndex(1);
    EXPECT_FALSE(find<QPushButton>(view, "browseButton")->isHidden()) << "switching back shows it";
    EXPECT_EQ(find<QLabel>(view, "dbnameLabel")->text(), "Database directory:");
    view.applyChanges();
    ASSERT_EQ(engine.service.setRequests().size(), 2);
    EXPECT_EQ(engine.service.setRequests()[1].type, 1);
    EXPECT_EQ(engine.service.databaseType(), 1);

    // Unchecking sends 0, 0, 0; 7 days sends 7, 23, 50.
    find<QCheckBox>(view, "automaticCleanCheckBox")->setChecked(false);
    view.applyChanges();
    find<QCheckBox>(view, "automaticCleanCheckBox")->setChecked(true);
    find<QSpinBox>(view, "automaticCleanDaysBox")->setValue(7);
    view.applyChanges();
    const QList<QScheduleCleanRequest> schedules = engine.service.schedules();
    ASSERT_GE(schedules.size(), 2);
    EXPECT_EQ(QBinIoWriter::toBytes(schedules[schedules.size() - 2]), QByteArray(12, '\0'));
    EXPECT_EQ(QBinIoWriter::toBytes(schedules.last()).toHex(' '), "07 00 00 00 17 00 00 00 32 00 00 00");
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join(" | ").toStdString();
    for (const QString& line : engine.log.lines)
        EXPECT_FALSE(line.contains("s3cret-db")) << line.toStdString();
}

TEST(DatabaseManagerConfigView, CleanupConfigurationsShownAsTheyMayBe)
{
    const struct
    {
        int days;
        bool checked;
        int shown;
    } rows[] = { { 0, false, 30 }, { -3, false, 30 }, { 1, true, 1 }, { 400, true, 365 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.days);
        DatabaseEngine engine;
        engine.service.setSchedule(QScheduleCleanRequest { row.days, 1, 2 });
        ASSERT_TRUE(engine.bind());
        View v(engine);
        EXPECT_EQ(find<QCheckBox>(v.view, "automaticCleanCheckBox")->isChecked(), row.checked);
        EXPECT_EQ(find<QSpinBox>(v.view, "automaticCleanDaysBox")->value(), row.shown);
    }
}

TEST(DatabaseManagerConfigView, RefusalShowsTheReasonAndApplyResends)
{
    DatabaseEngine engine;
    engine.service.setDatabase(server(), 0);
    engine.service.refuseDatabase("Login failed for user 'sa'.");
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    View v(engine, "DatabaseManagerConfigView." + DatabaseObject, true);
    find<QLineEdit>(v.view, "hostEdit")->setText("other");
    v.view.applyChanges();
    QLabel* status = find<QLabel>(v.view, "statusLabel");
    EXPECT_EQ(status->text(), "Login failed for user 'sa'. ");
    EXPECT_EQ(status->palette().color(QPalette::Inactive, status->foregroundRole()), QColor(Qt::white));
    EXPECT_EQ(status->palette().color(QPalette::Disabled, status->backgroundRole()), QColor(Qt::darkRed));
    EXPECT_TRUE(status->autoFillBackground());
    v.view.applyChanges();
    EXPECT_EQ(engine.service.setRequests().size(), 2) << "the configuration kept the old values";
    EXPECT_EQ(engine.connections.disconnects, 0);

    // Accepted: "Database open.", and the reconnect question's Yes disconnects once.
    engine.service.refuseDatabase(QString());
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::Yes); });
    v.view.applyChanges();
    EXPECT_EQ(status->text(), "Database open.");
    EXPECT_FALSE(status->autoFillBackground());
    EXPECT_EQ(engine.connections.disconnects, 1);
    EXPECT_EQ(script.boxes.last(),
        "Question: You have to reconnect after modyfing database configuration.Do you want to disconnect "
        "now?");

    // A failed command: "Unknown error !" after the command's own box.
    engine.service.failCommand("DbSetDatabase", IfCmdBase::PermissionDenied);
    find<QLineEdit>(v.view, "hostEdit")->setText("third");
    v.view.applyChanges();
    EXPECT_EQ(status->text(), "Unknown error !");
    EXPECT_TRUE(script.boxes.last().startsWith("DbSetDatabase: ")) << script.boxes.last().toStdString();
}

TEST(DatabaseManagerConfigView, CleanupNowSendsExactlyDaysBeforeNow)
{
    DatabaseEngine engine;
    ASSERT_TRUE(engine.bind());
    constexpr qint64 now = 1767000000123;
    QDatabaseManagerConfigView::setClock([] { return now; });
    ModalScript script;
    View v(engine);
    const auto days = [](int value) {
        return [value](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            ASSERT_TRUE(input);
            EXPECT_EQ(input->windowTitle(), "Cleanup database");
            EXPECT_EQ(input->intMinimum(), 1);
            EXPECT_EQ(input->intMaximum(), 99999);
            input->setIntValue(value);
            input->accept();
        };
    };
    script.then(days(1));
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::Yes); });
    find<QPushButton>(v.view, "cleanButton")->click();
    // No: nothing is sent.
    script.then(days(5));
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::No); });
    v.view.cleanDatabase();
    QDatabaseManagerConfigView::setClock(nullptr);
    ASSERT_EQ(engine.service.cleans().size(), 1);
    EXPECT_EQ(engine.service.cleans()[0].to, now - 86400000);
    EXPECT_EQ(
        script.boxes.first(), "Cleanup: Are you sure you want to cleanup database including report data?");
}

TEST(DatabaseManagerConfigView, WizardFormHidesTheServerControlsAndNeverAsks)
{
    DatabaseEngine engine;
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    View v(engine, "DatabaseManagerConfigViewWizard." + DatabaseObject, true);
    v.view.show();
    EXPECT_TRUE(v.view.isWizard());
    for (const char* hidden :
        { "typeComboBox", "typeLabel", "cleanButton", "convertButton", "configLabel_4" })
        EXPECT_TRUE(v.view.control(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(find<QPushButton>(v.view, "browseButton")->isHidden()) << "it follows the local type";
    find<QLineEdit>(v.view, "dbnameEdit")->setText("/data/events");
    v.view.applyChanges();
    EXPECT_EQ(engine.service.database().name, "/data/events");
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join(" | ").toStdString();
    EXPECT_EQ(engine.connections.disconnects, 0);
}

TEST(DatabaseManagerConfigView, MissingServiceLoadsNothingAndSendsNothing)
{
    for (const QString& name : { QStringLiteral("DatabaseManagerConfigView"),
             QStringLiteral("DatabaseManagerConfigView.nothing.here") }) {
        SCOPED_TRACE(name.toStdString());
        DatabaseEngine engine;
        ASSERT_TRUE(engine.bind());
        ModalScript script;
        View v(engine, name);
        EXPECT_FALSE(v.view.proxy());
        EXPECT_EQ(find<QComboBox>(v.view, "typeComboBox")->currentText(), "Local database");
        EXPECT_FALSE(find<QCheckBox>(v.view, "automaticCleanCheckBox")->isChecked());
        EXPECT_EQ(find<QSpinBox>(v.view, "automaticCleanDaysBox")->value(), 30);
        EXPECT_TRUE(find<QLabel>(v.view, "statusLabel")->text().isEmpty());
        find<QLineEdit>(v.view, "dbnameEdit")->setText("x");
        v.view.applyChanges();
        v.view.convertDatabase();
        // Both cleanup dialogs still come, then nothing is sent.
        script.then([](QWidget* modal) {
            qobject_cast<QInputDialog*>(modal)->setIntValue(2);
            qobject_cast<QInputDialog*>(modal)->accept();
        });
        script.then([](QWidget* modal) { answerBox(modal, QMessageBox::Yes); });
        v.view.cleanDatabase();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(engine.service.received().isEmpty());
    }
}

TEST(DatabaseManagerConfigView, ConversionChecksTheFileFirst)
{
    DatabaseEngine engine;
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    View v(engine);
    const auto path = [](const QString& folder) {
        return [folder](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            ASSERT_TRUE(input);
            EXPECT_EQ(input->textValue(), "/nonexistent-folder");
            input->setTextValue(folder);
            input->accept();
        };
    };
    script.then(path(engine.dir.path()));
    v.view.convertDatabase();
    EXPECT_EQ(script.boxes, QStringList { "Database: File does not exists!" });
    EXPECT_FALSE(engine.service.received().contains("DbConvertAccessDatabase"));

    QFile old(engine.dir.filePath("svr_event_database.mdb"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("a\nb\nc\n");
    old.close();
    script.then(path(engine.dir.path() + "//"));
    v.view.convertDatabase();
    EXPECT_EQ(script.boxes.last(), "Database: Succesfully converted 3 item(s)");
}
