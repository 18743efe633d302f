// The domain pickers against the fake users object: the shared list, the filter in any case, the
// "Searching ..." row, existing accounts greyed out, the not-found row asking for the exact name,
// and the engine's resultMessage.

#include "qdomainlistdialog.h"

#include "quserviewlogic.h"
#include "userstestkit.h"

#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtTest/QTest>

#include <memory>

namespace {

QDomainUserData domainUser(const QString& login, const QString& fullName, const QString& sid)
{
    QDomainUserData u;
    u.login = login;
    u.fullName = fullName;
    u.sid = sid;
    u.domain = "CORP";
    u.description = login + " desk";
    return u;
}

class DomainListDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDomainUserListDialog::domainUsers().clear();
        QDomainGroupListDialog::domainGroups().clear();
        QDomainGroupData admins;
        admins.name = "Domain Admins";
        admins.sid = "S-G1";
        QDomainGroupData guards;
        guards.name = "Night guards";
        guards.sid = "S-G2";
        engine.users.setDomain({ domainUser("anna", "Anna Smith", "S-1"), domainUser("bob", "Annette Bobson", "S-2"),
                                   domainUser("carl", "Carl Anders", "S-3"), domainUser("dora", "Dora Ban", "S-4"),
                                   domainUser("Zed", "Zed", "S-5"), domainUser("nosid", "", "") },
            { admins, guards });
        ASSERT_TRUE(engine.bind());
        ASSERT_TRUE(engine.registry.object(UsersObject, &proxy));
    }
    void TearDown() override
    {
        proxy->release();
        QDomainUserListDialog::domainUsers().clear();
        QDomainGroupListDialog::domainGroups().clear();
    }
    QStringList rows(QTreeWidget* table, int column = 1)
    {
        QStringList texts;
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            texts << table->topLevelItem(i)->text(column);
        texts.sort();
        return texts;
    }
    int count(const char* name) { return engine.users.received().count(QString::fromLatin1(name)); }

    UsersEngine engine;
    IfObjectProxy* proxy = nullptr;
};

} // namespace

TEST(DomainFilter, LoginFullNameAndLaterWordsInAnyCase)
{
    using QUserViewLogic::domainUserMatches;
    EXPECT_TRUE(domainUserMatches("", QDomainUserData()));
    EXPECT_TRUE(domainUserMatches("AN", domainUser("anna", "", "")));
    EXPECT_TRUE(domainUserMatches(" an ", domainUser("x", "Annette", "")));
    EXPECT_TRUE(domainUserMatches("an", domainUser("x", "Carl Anders", "")));
    EXPECT_FALSE(domainUserMatches("an", domainUser("dora", "Dora Ban", "")));
    QDomainGroupData g;
    g.name = "Night Guards";
    EXPECT_TRUE(QUserViewLogic::domainGroupMatches("gua", g));
    EXPECT_TRUE(QUserViewLogic::domainGroupMatches("NIGHT", g));
    EXPECT_FALSE(QUserViewLogic::domainGroupMatches("ight", g));
}

TEST_F(DomainListDialogTest, TheSharedListTheFilterAndTheExistingAccounts)
{
    auto first = std::make_unique<QDomainUserListDialog>(QSet<QString> { "carl" }, proxy, &engine.messages, nullptr, nullptr);
    EXPECT_EQ(count("UserGetDomainUserList"), 1);
    EXPECT_EQ(first->table()->topLevelItemCount(), 6);
    first.reset();
    QDomainUserListDialog picker(QSet<QString> { "carl" }, proxy, &engine.messages, nullptr, nullptr);
    EXPECT_EQ(count("UserGetDomainUserList"), 1) << "the second picker reuses the list";

    QTest::keyClicks(picker.filterEdit(), "AN");
    ASSERT_EQ(picker.table()->topLevelItemCount(), 1);
    EXPECT_EQ(picker.table()->topLevelItem(0)->text(0), "Searching ...");
    EXPECT_TRUE(picker.table()->topLevelItem(0)->isDisabled());
    EXPECT_TRUE(picker.filterTimer()->isActive());
    EXPECT_EQ(picker.filterTimer()->interval(), 500);
    QMetaObject::invokeMethod(picker.filterTimer(), "timeout");
    EXPECT_EQ(rows(picker.table()), (QStringList { "anna", "bob", "carl" }));

    // The existing account is marked, greyed and cannot be picked.
    QTreeWidgetItem* carl = nullptr;
    for (int i = 0; i < picker.table()->topLevelItemCount(); ++i)
        if (picker.table()->topLevelItem(i)->text(1) == "carl")
            carl = picker.table()->topLevelItem(i);
    ASSERT_NE(carl, nullptr);
    EXPECT_EQ(carl->checkState(0), Qt::Checked);
    EXPECT_TRUE(carl->isDisabled());
    picker.userSelected(carl);
    EXPECT_NE(picker.result(), QDialog::Accepted);
    EXPECT_TRUE(picker.selected().login.isEmpty());

    // A listed account with a SID closes the picker at once.
    QTreeWidgetItem* anna = nullptr;
    for (int i = 0; i < picker.table()->topLevelItemCount(); ++i)
        if (picker.table()->topLevelItem(i)->text(1) == "anna")
            anna = picker.table()->topLevelItem(i);
    picker.userSelected(anna);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.selected().sid, "S-1");
    EXPECT_EQ(picker.selected().fullName, "Anna Smith");
    EXPECT_EQ(picker.selected().domain, "CORP");
    EXPECT_EQ(count("UserGetDomainUser"), 0);
}

TEST_F(DomainListDialogTest, TheNotFoundRowAsksForTheExactName)
{
    QDomainUserListDialog picker({}, proxy, &engine.messages, nullptr, nullptr);
    picker.filterEdit()->setText(" zed ");
    picker.filterUsers();
    // "Zed" is listed: found by the filter in any case.
    EXPECT_EQ(rows(picker.table()), QStringList { "Zed" });
    picker.filterEdit()->setText("Quentin");
    picker.filterUsers();
    ASSERT_EQ(picker.table()->topLevelItemCount(), 1);
    QTreeWidgetItem* missing = picker.table()->topLevelItem(0);
    EXPECT_EQ(missing->text(0), "Can't find user `Quentin`. Double click on this item to add this account manually ...");
    ModalScript script;
    picker.userSelected(missing);
    EXPECT_EQ(count("UserGetDomainUser"), 1);
    EXPECT_TRUE(waitFor([&] { return script.boxes.size() == 1; }));
    EXPECT_TRUE(script.boxes[0].startsWith(
        "UserGetDomainUser: Can't find Active Directory user `Quentin`. Make sure that this user exists!"))
        << script.boxes[0].toStdString();
    EXPECT_NE(picker.result(), QDialog::Accepted);

    // A listed entry without a SID is asked for by name too; the engine's record comes back whole.
    engine.users.setDomain({ domainUser("nosid", "No Sid", "S-9") }, {});
    picker.filterEdit()->clear();
    picker.filterUsers();
    QTreeWidgetItem* nosid = nullptr;
    for (int i = 0; i < picker.table()->topLevelItemCount(); ++i)
        if (picker.table()->topLevelItem(i)->text(1) == "nosid")
            nosid = picker.table()->topLevelItem(i);
    ASSERT_NE(nosid, nullptr);
    picker.userSelected(nosid);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.selected().sid, "S-9");
    EXPECT_EQ(picker.selected().fullName, "No Sid");
}

TEST_F(DomainListDialogTest, AResultMessageIsWarnedAndTheListStillShown)
{
    QDomainGroupData guards;
    guards.name = "Night guards";
    guards.sid = "S-G2";
    engine.users.setDomain({ domainUser("anna", "Anna", "S-1") }, { guards }, "Domain controller slow");
    ModalScript script;
    QDomainUserListDialog picker({}, proxy, &engine.messages, nullptr, nullptr);
    EXPECT_EQ(script.boxes, QStringList { "ActiveDirectory user list: Domain controller slow" });
    EXPECT_EQ(rows(picker.table()), QStringList { "anna" });
    picker.reloadButton()->click();
    EXPECT_EQ(count("UserGetDomainUserList"), 2);

    // The group picker: its columns, its filter on the name, its not-found row.
    QDomainGroupListDialog groups(QSet<QString> { "Domain Admins" }, proxy, &engine.messages, nullptr, nullptr);
    EXPECT_EQ(script.boxes.last(), "ActiveDirectory group list: Domain controller slow");
    EXPECT_EQ(groups.table()->columnCount(), 4);
    groups.filterEdit()->setText("GUA");
    groups.filterGroups();
    EXPECT_EQ(rows(groups.table()), QStringList { "Night guards" });
    groups.groupSelected(groups.table()->topLevelItem(0));
    EXPECT_EQ(groups.result(), QDialog::Accepted);
    EXPECT_EQ(groups.selected().sid, "S-G2");
}

#include "qusermanagerview.h"

TEST_F(DomainListDialogTest, TheManagerViewEmptiesTheUserListWhenItGoes)
{
    { QDomainUserListDialog picker({}, proxy, &engine.messages, nullptr, nullptr); }
    QDomainGroupListDialog groups({}, proxy, &engine.messages, nullptr, nullptr);
    ASSERT_FALSE(QDomainUserListDialog::domainUsers().isEmpty());
    {
        QUserManagerView view(&engine.hux, QStringLiteral("UserManagerView.") + UsersObject, nullptr, nullptr,
            QContextData(), nullptr);
    }
    EXPECT_TRUE(QDomainUserListDialog::domainUsers().isEmpty());
    EXPECT_FALSE(QDomainGroupListDialog::domainGroups().isEmpty()) << "the group list is kept";
    QDomainUserListDialog again({}, proxy, &engine.messages, nullptr, nullptr);
    EXPECT_EQ(count("UserGetDomainUserList"), 2);
}
