// The alarm configuration dialog on a loaded manager and the fake alarm engine: what it loads and
// stores field by field, the new id, the expiry in whole minutes only when edited, the user and
// check-list rules, the name check, and the failures of the store and of the users query.

#include "config/qdvralarmconfigurationdialog.h"

#include "app/qhuxfiledialog.h"
#include "configkit.h"
#include "messageboxcloser.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace ConfigKit;

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class DialogTest : public ConfigFixture
{
protected:
    QDvrAlarmConfiguration full() const
    {
        QDvrAlarmConfiguration c = alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 2);
        c.users = QStringList { "anna", "piotr" };
        c.sendToNextUserAfterExpire = true;
        c.handleTime = 777;
        c.expiresAfter = 5 * 60000;
        c.data.attachPhoto = true;
        c.data.videoWall = true;
        c.data.showMesssageDialog = true;
        c.data.actions = QStringList { "Call guard", "Check door" };
        c.data.sound = QStringLiteral("C:\\sounds\\fire.wav");
        return c;
    }
};

} // namespace

TEST_F(DialogTest, TheFormLoadsEveryFieldAndOkStoresThemWithTheUntouchedOnesUnchanged)
{
    bindUsers({ "anna", "jan" });
    QDvrAlarmConfigurationDialog dialog(full(), manager.get(), &hux, nullptr, 0);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("QDvrAlarmConfigurationDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alarm Configuration"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto* tabs = child<QTabWidget>(&dialog, "tabWidget");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0) + "|" + tabs->tabText(1) + "|" + tabs->tabText(2),
        QStringLiteral("Basic configuration|Advanced configuration|Actions"));

    auto* name = child<QLineEdit>(&dialog, "descriptionEdit");
    auto* message = child<QPlainTextEdit>(&dialog, "messageTextEdit");
    auto* severity = child<QComboBox>(&dialog, "severityComboBox");
    auto* users = child<QListWidget>(&dialog, "userListWidget");
    auto* usersCombo = child<QComboBox>(&dialog, "usersComboBox");
    auto* expires = child<QSpinBox>(&dialog, "expiresAfterSpinBox");
    auto* actions = child<QListWidget>(&dialog, "actionListWidget");
    auto* sound = child<QLineEdit>(&dialog, "playSoundLineEdit");
    auto* next = child<QCheckBox>(&dialog, "sendToNextUserCheckBox");
    ASSERT_TRUE(name && message && severity && users && usersCombo && expires && actions && sound && next);
    EXPECT_EQ(name->text(), QStringLiteral("Fire"));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Fire message"));
    EXPECT_EQ(severity->currentText(), QStringLiteral("Warning"));
    EXPECT_EQ(texts(users), (QStringList { "anna", "piotr" }));
    EXPECT_EQ(usersCombo->count(), 2) << "the users with the handling right";
    EXPECT_EQ(usersCombo->itemText(1), QStringLiteral("jan"));
    EXPECT_EQ(usersObject->calls, 1);
    EXPECT_EQ(expires->value(), 5);
    EXPECT_EQ(expires->suffix(), QStringLiteral(" min"));
    EXPECT_EQ(expires->minimum(), 1);
    EXPECT_EQ(expires->maximum(), 99999);
    EXPECT_EQ(texts(actions), (QStringList { "Call guard", "Check door" }));
    EXPECT_EQ(sound->text(), QStringLiteral("C:\\sounds\\fire.wav"));
    EXPECT_TRUE(next->isHidden());

    name->setText(QStringLiteral("Big fire"));
    message->setPlainText(QStringLiteral("Run"));
    severity->setCurrentIndex(0);
    usersCombo->setCurrentIndex(1);
    child<QToolButton>(&dialog, "addUserButton")->click();
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    const QDvrAlarmConfiguration s = stored("a1");
    EXPECT_EQ(s.name, QStringLiteral("Big fire"));
    EXPECT_EQ(s.message, QStringLiteral("Run"));
    EXPECT_EQ(s.severity, 0);
    EXPECT_EQ(s.users, (QStringList { "anna", "piotr", "jan" }));
    EXPECT_FALSE(s.sendToNextUserAfterExpire) << "always false";
    EXPECT_EQ(s.expiresAfter, 5 * 60000);
    EXPECT_EQ(s.data.actions, (QStringList { "Call guard", "Check door" }));
    EXPECT_EQ(s.data.sound, QStringLiteral("C:\\sounds\\fire.wav"));
    // What the form does not show goes back as it came.
    EXPECT_EQ(s.handleTime, 777);
    EXPECT_TRUE(s.data.attachPhoto);
    EXPECT_TRUE(s.data.videoWall);
    EXPECT_TRUE(s.data.showMesssageDialog);
    EXPECT_EQ(manager->configuration("a1").name, QStringLiteral("Big fire"));
}

TEST_F(DialogTest, ANewDefinitionGetsAFreshIdAndOpensCriticalAtOneMinute)
{
    QDvrAlarmConfigurationDialog dialog(QDvrAlarmConfiguration(), manager.get(), &hux, nullptr, 0);
    const QString id = dialog.configuration().id;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DvrAlarm[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
    QDvrAlarmConfigurationDialog other(QDvrAlarmConfiguration(), manager.get(), &hux, nullptr, 0);
    EXPECT_NE(other.configuration().id, id);
    EXPECT_EQ(child<QComboBox>(&dialog, "severityComboBox")->currentText(), QStringLiteral("Critical"));
    EXPECT_EQ(child<QSpinBox>(&dialog, "expiresAfterSpinBox")->value(), 1);

    child<QLineEdit>(&dialog, "descriptionEdit")->setText(QStringLiteral("New"));
    dialog.accept();
    const QDvrAlarmConfiguration s = stored(id);
    EXPECT_EQ(s.name, QStringLiteral("New"));
    EXPECT_EQ(s.severity, 3);
    EXPECT_EQ(s.expiresAfter, 60000) << "what the box showed";
}

TEST_F(DialogTest, TheExpiryTakesWholeMinutesOnlyWhenEdited)
{
    const struct
    {
        const char* what;
        qint64 storedMs;
        int editTo; // 0: not touched
        int shown;
        qint64 savedMs;
    } cases[] = {
        { "0 ms untouched", 0, 0, 1, 0 },
        { "0 ms edited to its own minute", 0, 1, 1, 60000 },
        { "90 s untouched", 90000, 0, 1, 90000 },
        { "90 s edited", 90000, 3, 1, 180000 },
        { "whole minutes edited", 600000, 2, 10, 120000 },
        { "whole minutes untouched", 600000, 0, 10, 600000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDvrAlarmConfiguration conf = alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 3);
        conf.expiresAfter = c.storedMs;
        QDvrAlarmConfigurationDialog dialog(conf, manager.get(), &hux, nullptr, 0);
        auto* expires = child<QSpinBox>(&dialog, "expiresAfterSpinBox");
        EXPECT_EQ(expires->value(), c.shown);
        if (c.editTo) {
            // The operator's typing: a value typed over the shown one counts even when equal to it.
            expires->setValue(c.editTo + 1);
            expires->setValue(c.editTo);
        }
        dialog.accept();
        EXPECT_EQ(stored("a1").expiresAfter, c.savedMs);
    }
}

TEST_F(DialogTest, UsersAreKeptOnceActionsAsOftenAsAdded)
{
    bindUsers({ "anna" });
    QDvrAlarmConfigurationDialog dialog(
        alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1), manager.get(), &hux, nullptr, 0);
    auto* addUser = child<QToolButton>(&dialog, "addUserButton");
    auto* users = child<QListWidget>(&dialog, "userListWidget");
    addUser->click();
    addUser->click();
    EXPECT_EQ(texts(users), QStringList { "anna" });
    EXPECT_TRUE(hooks.prompts.isEmpty()) << "the combo box has users: nothing typed";

    auto* actionCombo = child<QXmlComboBox>(&dialog, "actionComboBox");
    auto* addAction = child<QPushButton>(&dialog, "addActionButton");
    ASSERT_TRUE(actionCombo->isEditable());
    addAction->click();
    EXPECT_EQ(child<QListWidget>(&dialog, "actionListWidget")->count(), 0) << "an empty action is not added";
    actionCombo->setEditText(QStringLiteral("Call guard"));
    addAction->click();
    addAction->click();
    auto* actions = child<QListWidget>(&dialog, "actionListWidget");
    EXPECT_EQ(texts(actions), (QStringList { "Call guard", "Call guard" }));

    actions->setCurrentRow(0);
    child<QPushButton>(&dialog, "delActionButton")->click();
    users->setCurrentRow(0);
    child<QToolButton>(&dialog, "delUserButton")->click();
    child<QToolButton>(&dialog, "delUserButton")->click();
    dialog.accept();
    EXPECT_TRUE(stored("a2").users.isEmpty());
    EXPECT_EQ(stored("a2").data.actions, QStringList { "Call guard" });
}

TEST_F(DialogTest, WithoutTheUsersQueryTheUserIsTyped)
{
    const struct
    {
        const char* what;
        bool bound;
        int failure;
    } cases[] = { { "refused query", true, 4 }, { "no users object", false, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoxCloser closer;
        if (c.bound)
            bindUsers({ "anna" }, c.failure);
        else
            unbindUsers();
        QDvrAlarmConfigurationDialog dialog(
            alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1), manager.get(), &hux, nullptr, 0);
        EXPECT_EQ(child<QComboBox>(&dialog, "usersComboBox")->count(), 0);
        hooks.prompts.clear();
        hooks.textAnswers = QStringList { "zofia", "zofia", "" };
        auto* addUser = child<QToolButton>(&dialog, "addUserButton");
        addUser->click();
        addUser->click();
        addUser->click();
        addUser->click(); // cancelled: no answer left
        EXPECT_EQ(hooks.prompts.size(), 4);
        EXPECT_EQ(hooks.prompts.value(0), QStringLiteral("Add user|User:|"));
        EXPECT_EQ(texts(child<QListWidget>(&dialog, "userListWidget")), QStringList { "zofia" });
        EXPECT_EQ(closer.boxes.size(), 1) << "the query's failure box";
    }
}

TEST_F(DialogTest, AnEmptyNameKeepsTheDialogOpenButBlanksAreAName)
{
    QDvrAlarmConfigurationDialog dialog(
        alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1), manager.get(), &hux, nullptr, 0);
    auto* name = child<QLineEdit>(&dialog, "descriptionEdit");
    name->clear();
    const int sets = engine->calls("DvrAlarmSet");
    dialog.setResult(-1);
    dialog.accept();
    EXPECT_EQ(hooks.boxes, QStringList { "Unfinished configuration|Alarm name cannot be empty!" });
    EXPECT_EQ(dialog.result(), -1) << "still open";
    EXPECT_EQ(engine->calls("DvrAlarmSet"), sets);

    name->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(stored("a2").name, QStringLiteral("   ")) << "not trimmed";
}

TEST_F(DialogTest, ARefusedStoreClosesTheDialogAndTheManagerKeepsTheOldDefinition)
{
    engine->setFailure("DvrAlarmSet", 4);
    BoxCloser closer;
    QDvrAlarmConfigurationDialog dialog(
        alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1), manager.get(), &hux, nullptr, 0);
    child<QLineEdit>(&dialog, "descriptionEdit")->setText(QStringLiteral("Loud"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(closer.boxes, QStringList { "DvrAlarmSet: Permission denied!" });
    EXPECT_EQ(manager->configuration("a2").name, QStringLiteral("Quiet"));
    EXPECT_EQ(stored("a2").name, QStringLiteral("Quiet"));
}

TEST_F(DialogTest, TheSoundComesFromTheFileDialogAndCancellingKeepsIt)
{
    QStringList asked;
    QString answer = QStringLiteral("/music/bell.wav");
    QHuxFileDialog::Prompts prompts;
    prompts.openFileName = [&](QWidget*, const QString& caption, const QString& dir, const QString& filter,
                               QString*, QFileDialog::Options) {
        asked << caption + "|" + filter + "|" + (dir.isEmpty() ? "" : "dir");
        return answer;
    };
    QHuxFileDialog::setPrompts(prompts);
    QDvrAlarmConfigurationDialog dialog(
        alarm(QStringLiteral("a2"), QStringLiteral("Quiet"), 1, QStringLiteral("old.wav")), manager.get(), &hux, nullptr, 0);
    auto* sound = child<QLineEdit>(&dialog, "playSoundLineEdit");
    child<QPushButton>(&dialog, "soundButton")->click();
    EXPECT_EQ(sound->text(), QStringLiteral("/music/bell.wav"));
    answer.clear();
    child<QPushButton>(&dialog, "soundButton")->click();
    EXPECT_EQ(sound->text(), QStringLiteral("/music/bell.wav"));
    QHuxFileDialog::resetPrompts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Play Sound|Sound files (*.wav)|"))) << asked[0].toStdString();
}
