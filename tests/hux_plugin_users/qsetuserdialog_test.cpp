// The user dialog against the fake users object: a new user stored with its digest, an edited one
// keeping its digest, the week as received, and the mends: a failed load saves nothing, a taken
// login is refused, an address that is no IPv4 address is not added.

#include "qsetuserdialog.h"

#include "assertcapture.h"
#include "userstestkit.h"

#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "widgets/qtimetablewidget.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

class SetUserDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUserGroupData g;
        g.id = 3;
        g.name = "Operators";
        engine.users.setGroup(g);
        ASSERT_TRUE(engine.bind());
        ASSERT_TRUE(engine.registry.object(UsersObject, &proxy));
    }
    void TearDown() override
    {
        if (proxy)
            proxy->release();
    }
    std::unique_ptr<QSetUserDialog> open(const QString& login = QString(), const QSet<QString>& logins = {})
    {
        return std::make_unique<QSetUserDialog>(
            proxy, &engine.messages, nullptr, login, logins, QHash<qint64, QString> { { 3, "Operators" } }, nullptr);
    }
    template <class W> W* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<W*>(QLatin1String(name));
    }

    UsersEngine engine;
    IfObjectProxy* proxy = nullptr;
};

} // namespace

TEST_F(SetUserDialogTest, ANewUserIsStoredWithTheDigestOfItsPassword)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "User Configuration");
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "loginLineEdit")->isReadOnly());
    EXPECT_EQ(child<QComboBox>(dialog.get(), "groupComboBox")->currentText(), "Operators");
    EXPECT_EQ(child<QTimeTableWidget>(dialog.get(), "timeTableWidget")->timeTable().count(true), 672);
    child<QLineEdit>(dialog.get(), "loginLineEdit")->setText("anna");
    child<QLineEdit>(dialog.get(), "passwordLineEdit")->setText("s3cret pass");
    child<QLineEdit>(dialog.get(), "confirmPasswordLineEdit")->setText("s3cret pass");
    child<QLineEdit>(dialog.get(), "emailLineEdit")->setText("anna@example.org");
    ModalScript script;
    dialog->accept();
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('\n').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QUserData stored = engine.users.users().value("anna");
    EXPECT_EQ(stored.passwordMd5, QUserViewLogic::hashPassword("s3cret pass"));
    EXPECT_EQ(stored.groupId, 3);
    EXPECT_EQ(stored.timeAccess.size(), 672);
    ASSERT_EQ(stored.data.size(), 1);
    EXPECT_EQ(stored.data[0].id, "email");
}

TEST_F(SetUserDialogTest, AnEditedUserKeepsItsDigestAndItsWeekAsReceived)
{
    QUserData anna;
    anna.login = "anna";
    anna.groupId = 3;
    anna.passwordMd5 = "00112233445566778899aabbccddeeff";
    anna.timeAccess = { true, false, true };
    anna.data = { { "email", "a@b" }, { "phone", "1" } };
    anna.ipList = { qint32(0xC0A8010Au) };
    engine.users.setUser(anna);
    QAssertCapture asserts;
    auto dialog = open("anna", { "anna" });
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(week.size() == timeAccess.size())"));
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "loginLineEdit")->isReadOnly());
    EXPECT_FALSE(child<QPushButton>(dialog.get(), "domainUserPushButton")->isEnabled());
    EXPECT_EQ(child<QTimeTableWidget>(dialog.get(), "timeTableWidget")->timeTable().count(true), 2);
    EXPECT_EQ(child<QTreeWidget>(dialog.get(), "ipAddressesWidget")->topLevelItem(0)->text(0), "192.168.1.10");
    EXPECT_EQ(dialog->storedDigest(), anna.passwordMd5);
    child<QLineEdit>(dialog.get(), "emailLineEdit")->clear();
    ModalScript script;
    dialog->accept();
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('\n').toStdString();
    const QUserData stored = engine.users.users().value("anna");
    EXPECT_EQ(stored.passwordMd5, anna.passwordMd5) << "no password typed: the digest stays";
    EXPECT_EQ(stored.timeAccess.size(), 672) << "672 flags always sent";
    EXPECT_EQ(stored.timeAccess.count(true), 2);
    ASSERT_EQ(stored.data.size(), 1) << "the cleared e-mail is not sent";
    EXPECT_EQ(stored.data[0].id, "phone");
}

TEST_F(SetUserDialogTest, MendsAFailedLoadATakenLoginAndABadAddress)
{
    // The user cannot be read: OK warns and closes without sending the blank form.
    engine.users.setUser(QUserData { "bob", "digest", "", 3, {}, {}, {}, 0, "", "" });
    engine.users.failCommand("UserGetUser", 4);
    {
        ModalScript script;
        auto dialog = open("bob", { "bob" });
        ASSERT_EQ(script.boxes.size(), 1) << "the failed load's own box";
        dialog->accept();
        ASSERT_EQ(script.boxes.size(), 2);
        EXPECT_EQ(script.boxes[1], "Warning!: The user `bob` could not be read, so nothing was saved.");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(engine.users.received().contains("UserSetUser"));
        EXPECT_EQ(engine.users.users().value("bob").passwordMd5, "digest");
    }
    // A new user with the login of an existing one is refused and the dialog stays open.
    {
        auto dialog = open(QString(), { "bob" });
        child<QLineEdit>(dialog.get(), "loginLineEdit")->setText("bob");
        child<QLineEdit>(dialog.get(), "passwordLineEdit")->setText("x");
        child<QLineEdit>(dialog.get(), "confirmPasswordLineEdit")->setText("x");
        ModalScript script;
        dialog->accept();
        EXPECT_EQ(script.boxes, QStringList { "Warning!: A user with the login `bob` already exists!" });
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(engine.users.received().contains("UserSetUser"));
    }
    // "Add" refuses a text that is no IPv4 address and takes a good one as typed.
    {
        auto dialog = open();
        ModalScript script;
        auto type = [](const char* text) {
            return [text](QWidget* m) {
                auto* input = qobject_cast<QInputDialog*>(m);
                ASSERT_NE(input, nullptr);
                EXPECT_EQ(input->windowTitle(), "Add IP Address");
                input->setTextValue(text);
                input->accept();
            };
        };
        script.then(type("10.0.0.300"));
        dialog->addIpAddress();
        EXPECT_TRUE(waitFor([&] { return script.boxes.size() == 1; }));
        EXPECT_EQ(script.boxes[0], "Warning!: `10.0.0.300` is not an IPv4 address.");
        auto* list = child<QTreeWidget>(dialog.get(), "ipAddressesWidget");
        EXPECT_EQ(list->topLevelItemCount(), 0);
        script.then(type("10.0.0.30"));
        dialog->addIpAddress();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "10.0.0.30");
    }
}

TEST_F(SetUserDialogTest, TypeSwitchesTheFields)
{
    auto dialog = open();
    dialog->show();
    auto* type = child<QComboBox>(dialog.get(), "typeComboBox");
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "loginLineEdit")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "sidLineEdit")->isVisible());
    type->setCurrentIndex(1);
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "loginLineEdit")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "sidLineEdit")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "passwordLineEdit")->isVisible());
    type->setCurrentIndex(2);
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "passwordLineEdit")->isVisible());
    // Without a picked domain user: the ActiveDirectory warning; with no login the login warning.
    ModalScript script;
    dialog->accept();
    EXPECT_EQ(script.boxes, QStringList { "Warning!: User name cannot be empty!" });
}
