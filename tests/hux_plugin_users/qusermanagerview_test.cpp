// The user manager view against the fake users object: the tabs it opens on, the tables it fills,
// the filters, the removals and the failure paths.

#include "qusermanagerview.h"

#include "assertcapture.h"
#include "userstestkit.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

QUserGroupData group(qint64 id, const QString& name, bool domainAuth = false)
{
    QUserGroupData g;
    g.id = id;
    g.name = name;
    g.domainAuth = domainAuth;
    g.description = name + QStringLiteral(" group");
    return g;
}

QUserData user(const QString& login, qint64 groupId, int authType = 0, const QString& description = QString())
{
    QUserData u;
    u.login = login;
    u.groupId = groupId;
    u.authType = authType;
    u.description = description;
    return u;
}

class UserManagerViewTest : public ::testing::Test
{
protected:
    std::unique_ptr<QUserManagerView> open(const QString& object = UsersObject)
    {
        return std::make_unique<QUserManagerView>(&engine.hux, QStringLiteral("UserManagerView.") + object, nullptr,
            nullptr, QContextData(), nullptr);
    }
    static QVariant cell(const QTableView* table, int row, int column, int role = Qt::DisplayRole)
    {
        return table->model()->index(row, column).data(role);
    }
    static int rowOf(const QTableView* table, const QString& name)
    {
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (cell(table, r, 0).toString() == name)
                return r;
        return -1;
    }
    static QStringList visible(const QTableView* table)
    {
        QStringList names;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (!table->isRowHidden(r))
                names << cell(table, r, 0).toString();
        names.sort();
        return names;
    }
    static void setCurrentRow(QTableView* table, int row) { table->setCurrentIndex(table->model()->index(row, 0)); }

    UsersEngine engine;
};

} // namespace

TEST_F(UserManagerViewTest, WithoutGroupsItOpensOnGroupsAndRefusesUsers)
{
    ASSERT_TRUE(engine.bind());
    auto view = open();
    EXPECT_EQ(view->tabs()->currentIndex(), 1);
    EXPECT_EQ(view->tabs()->tabText(1), "User groups");
    EXPECT_EQ(view->groupsTable()->model()->rowCount(), 0);
    EXPECT_EQ(view->nextGroupId(), 1);
    EXPECT_EQ(view->deviceSection(), "centralServer");
    ModalScript script;
    view->button("addUserButton")->click();
    EXPECT_EQ(script.boxes, QStringList { "Add user: You have to add a user group first !" });
    EXPECT_EQ(engine.users.received(), (QStringList { "UserGetGroupList", "UserGetUserList" }));
}

TEST_F(UserManagerViewTest, TablesShowGroupsUsersAndTheirTexts)
{
    engine.users.setGroup(group(3, "Operators"));
    engine.users.setGroup(group(7, "Guards"));
    engine.users.setUser(user("anna", 3, 0, "  first   shift "));
    engine.users.setUser(user("orphan", 99, 5));
    ASSERT_TRUE(engine.bind());
    auto view = open();
    EXPECT_EQ(view->tabs()->currentIndex(), 0);
    EXPECT_EQ(view->nextGroupId(), 8);
    QTableView* groups = view->groupsTable();
    EXPECT_TRUE(groups->isColumnHidden(1)) << "no group has domainAuth";
    QTableView* users = view->usersTable();
    const int anna = rowOf(users, "anna");
    const int orphan = rowOf(users, "orphan");
    ASSERT_GE(anna, 0);
    ASSERT_GE(orphan, 0);
    EXPECT_EQ(cell(users, anna, 1).toString(), "Operators");
    EXPECT_EQ(cell(users, anna, 2).toString(), "Password");
    EXPECT_EQ(cell(users, anna, 3).toString(), "first shift");
    EXPECT_EQ(cell(users, anna, 3, Qt::ToolTipRole).toString(), "  first   shift ");
    EXPECT_TRUE(cell(users, orphan, 1).toString().isEmpty());
    EXPECT_EQ(cell(users, orphan, 1, Qt::UserRole).toLongLong(), 99);
    EXPECT_EQ(cell(users, orphan, 2).toString(), "?");
    EXPECT_EQ(view->groupNames(), (QSet<QString> { "Operators", "Guards" }));
    EXPECT_EQ(view->userNames(), (QSet<QString> { "anna", "orphan" }));

    // One group with domainAuth shows the column, with "X" in its row.
    engine.users.setGroup(group(4, "Domain", true));
    view.reset();
    view = open();
    groups = view->groupsTable();
    EXPECT_FALSE(groups->isColumnHidden(1));
    EXPECT_EQ(cell(groups, rowOf(groups, "Domain"), 1).toString(), "X");
    EXPECT_EQ(cell(groups, rowOf(groups, "Guards"), 1).toString(), " ");
    EXPECT_EQ(cell(groups, rowOf(groups, "Guards"), 0, Qt::UserRole).toLongLong(), 7);
}

TEST_F(UserManagerViewTest, FiltersWaitForTheLastKeyAndMatchPrefixesCaseSensitively)
{
    engine.users.setGroup(group(1, "G"));
    engine.users.setUser(user("anna", 1));
    engine.users.setUser(user("Anne", 1));
    engine.users.setUser(user("bob", 1, 0, "analyst"));
    engine.users.setUser(user("joanna", 1, 0, "a banana"));
    ASSERT_TRUE(engine.bind());
    auto view = open();
    QTest::keyClicks(view->userFilter(), "an");
    EXPECT_FALSE(view->usersTable()->isEnabled()) << "disabled while typing";
    EXPECT_TRUE(view->userFilterTimer()->isActive());
    EXPECT_EQ(view->userFilterTimer()->interval(), 500);
    EXPECT_TRUE(view->userFilterTimer()->isSingleShot());
    EXPECT_EQ(visible(view->usersTable()).size(), 4) << "nothing filtered before the timer";
    // The injected timer fires now rather than after 500 ms.
    view->userFilterTimer()->stop();
    QMetaObject::invokeMethod(view->userFilterTimer(), "timeout");
    EXPECT_TRUE(view->usersTable()->isEnabled());
    EXPECT_EQ(visible(view->usersTable()), (QStringList { "anna", "bob" }));

    QTest::keyClicks(view->groupFilter(), "x");
    EXPECT_FALSE(view->groupsTable()->isEnabled());
    view->filterGroups();
    EXPECT_TRUE(view->groupsTable()->isEnabled());
    EXPECT_TRUE(visible(view->groupsTable()).isEmpty());
}

// Hidden rows take no room and rows shown again get their height back, narrowing and widening, in
// a shown table whose rows are fewer than its height and in one whose rows overflow it.
TEST_F(UserManagerViewTest, FilteredRowsAreLaidOutWithoutGaps)
{
    engine.users.setGroup(group(1, "G"));
    for (int i = 0; i < 60; ++i)
        engine.users.setUser(user(QStringLiteral("%1%2").arg(QLatin1String(i % 3 ? "bo" : "an")).arg(i), 1));
    ASSERT_TRUE(engine.bind());
    for (const QSize size : { QSize(700, 3000), QSize(700, 300) }) {
        SCOPED_TRACE(size.height());
        auto view = open();
        view->resize(size);
        view->show();
        view->tabs()->setCurrentIndex(0);
        QTableView* users = view->usersTable();
        QHeaderView* rows = users->verticalHeader();
        const int height = rows->defaultSectionSize();
        auto expectLaidOut = [&](int visibleRows) {
            int y = 0, shown = 0;
            for (int v = 0; v < rows->count(); ++v) {
                const int row = rows->logicalIndex(v);
                if (users->isRowHidden(row)) {
                    EXPECT_EQ(rows->sectionSize(row), 0) << "row " << row;
                    continue;
                }
                EXPECT_EQ(rows->sectionPosition(row), y) << "row " << row;
                EXPECT_EQ(rows->sectionSize(row), height) << "row " << row;
                y += height;
                ++shown;
            }
            EXPECT_EQ(shown, visibleRows);
            EXPECT_EQ(rows->length(), y);
        };
        for (const auto& step : { std::make_pair("a", 20), std::make_pair("an3", 5), std::make_pair("b", 40),
                 std::make_pair("", 60), std::make_pair("an5", 3) }) {
            SCOPED_TRACE(step.first);
            view->userFilter()->setText(QLatin1String(step.first));
            view->filterUsers();
            QCoreApplication::processEvents();
            expectLaidOut(step.second);
        }
        // A reread under a filter applies it to the new rows, which are then sorted (once: the
        // fake keeps the removal).
        if (size.height() != 300)
            continue;
        view->userFilter()->setText(QStringLiteral("an"));
        view->filterUsers();
        setCurrentRow(users, rowOf(users, QStringLiteral("an3")));
        ModalScript script;
        script.then([](QWidget* m) { answerBox(m, QMessageBox::Yes); });
        view->button("delUserButton")->click();
        EXPECT_EQ(script.pending(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(users->model()->rowCount(), 59);
        EXPECT_EQ(rowOf(users, QStringLiteral("an3")), -1);
        expectLaidOut(19);
    }
}

// A click on a header sorts the rows; the filter's hidden rows, the current row the buttons act on and
// the group ids stay with their records. The columns are as wide as the plain delegate measures them,
// though each text is measured once.
TEST_F(UserManagerViewTest, SortingKeepsHiddenAndCurrentRowsWithTheirRecords)
{
    engine.users.setGroup(group(1, "Operators"));
    engine.users.setGroup(group(2, "Guards"));
    for (const char* login : { "anna", "bob", "carla", "anton", "boris", "andrea" })
        engine.users.setUser(user(QLatin1String(login), login[0] == 'a' ? 1 : 2, 0, QStringLiteral("Shift")));
    ASSERT_TRUE(engine.bind());
    auto view = open();
    view->resize(700, 400);
    view->show();
    view->tabs()->setCurrentIndex(0);
    QTableView* users = view->usersTable();
    view->userFilter()->setText(QStringLiteral("b"));
    view->filterUsers();
    setCurrentRow(users, rowOf(users, "boris"));
    auto hiddenLogins = [&] {
        QStringList names;
        for (int r = 0; r < users->model()->rowCount(); ++r)
            if (users->isRowHidden(r))
                names << cell(users, r, 0).toString();
        names.sort();
        return names;
    };
    const QStringList hidden { "andrea", "anna", "anton", "carla" };
    ASSERT_EQ(hiddenLogins(), hidden);
    QHeaderView* header = users->horizontalHeader();
    for (const auto& sort : { std::make_pair(0, Qt::AscendingOrder), std::make_pair(1, Qt::DescendingOrder),
             std::make_pair(0, Qt::DescendingOrder) }) {
        SCOPED_TRACE(sort.first * 10 + sort.second);
        header->setSortIndicator(sort.first, sort.second);
        QStringList shown;
        for (int r = 0; r < users->model()->rowCount(); ++r)
            shown << cell(users, r, sort.first).toString();
        QStringList expected = shown;
        std::sort(expected.begin(), expected.end());
        if (sort.second == Qt::DescendingOrder)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(hiddenLogins(), hidden);
        EXPECT_EQ(cell(users, users->currentIndex().row(), 0).toString(), "boris");
        EXPECT_EQ(cell(users, rowOf(users, "anna"), 1).toString(), "Operators");
        EXPECT_EQ(cell(users, rowOf(users, "anna"), 1, Qt::UserRole).toLongLong(), 1);
    }
    ModalScript script;
    script.then([](QWidget* m) { answerBox(m, QMessageBox::Yes); });
    view->button("delUserButton")->click();
    EXPECT_EQ(script.boxes.value(0), "Remove user: Are sure you want to remove user: boris?");
    EXPECT_FALSE(engine.users.users().contains("boris"));

    for (QTableView* table : { users, view->groupsTable() }) {
        SCOPED_TRACE(table->objectName().toStdString());
        QVector<int> fitted;
        for (int c = 0; c + 1 < table->model()->columnCount(); ++c)
            fitted << table->columnWidth(c);
        QStyledItemDelegate plain;
        QAbstractItemDelegate* own = table->itemDelegate();
        table->setItemDelegate(&plain);
        for (int c = 0; c < fitted.size(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            table->resizeColumnToContents(c);
            EXPECT_EQ(fitted.at(c), table->columnWidth(c) + 10) << "column " << c;
        }
        table->setItemDelegate(own);
    }
}

TEST_F(UserManagerViewTest, RemovalsAskFirstAndReread)
{
    engine.users.setGroup(group(1, "Operators"));
    engine.users.setGroup(group(2, "Guards"));
    engine.users.setUser(user("anna", 1));
    engine.users.setUser(user("bob", 2));
    ASSERT_TRUE(engine.bind());
    auto view = open();
    QTableView* groups = view->groupsTable();
    setCurrentRow(groups, rowOf(groups, "Operators"));

    ModalScript script;
    script.then([](QWidget* m) { answerBox(m, QMessageBox::No); });
    view->button("delGroupButton")->click();
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0],
        "Remove group: This will remove group `Operators` and ALL USERS which belong to this group. Are you sure ?");
    EXPECT_EQ(engine.users.groups().size(), 2) << "declined: nothing sent";
    EXPECT_FALSE(engine.users.received().contains("UserDelGroup"));

    script.then([](QWidget* m) { answerBox(m, QMessageBox::Yes); });
    view->button("delGroupButton")->click();
    EXPECT_EQ(script.boxes.size(), 2) << script.boxes.join('|').toStdString();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(engine.users.groups().keys(), QList<qint64> { 2 });
    EXPECT_EQ(engine.users.users().keys(), QStringList { "bob" }) << "the group took its users";
    EXPECT_EQ(engine.users.received().mid(engine.users.received().indexOf("UserDelGroup")),
        (QStringList { "UserDelGroup", "UserGetGroupList", "UserGetUserList" }));
    EXPECT_EQ(view->usersTable()->model()->rowCount(), 1);

    QTableView* users = view->usersTable();
    setCurrentRow(users, 0);
    script.then([](QWidget* m) { answerBox(m, QMessageBox::Yes); });
    view->button("delUserButton")->click();
    EXPECT_EQ(script.boxes.last(), "Remove user: Are sure you want to remove user: bob?");
    EXPECT_TRUE(engine.users.users().isEmpty());
    EXPECT_EQ(engine.users.received().mid(engine.users.received().indexOf("UserDelUser")),
        (QStringList { "UserDelUser", "UserGetUserList" }))
        << "removing a user rereads the users only";
}

TEST_F(UserManagerViewTest, NoObjectAndAnUnconnectedObject)
{
    {
        QAssertCapture asserts;
        ModalScript script;
        auto view = open(QStringLiteral("nothing.here"));
        EXPECT_EQ(view->proxy(), nullptr);
        EXPECT_EQ(view->usersTable()->model()->rowCount(), 0);
        EXPECT_EQ(view->tabs()->currentIndex(), 0);
        view->button("addUserButton")->click();
        EXPECT_EQ(script.boxes, QStringList { "Add user: You have to add a user group first !" });
        view->button("delGroupButton")->click();
        view->button("delUserButton")->click();
    }
    {
        // An object nobody serves: the group list is not read, the user list fails in its box.
        QAssertCapture asserts;
        ModalScript script;
        auto view = open(QStringLiteral("object.nobody"));
        ASSERT_NE(view->proxy(), nullptr);
        EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_proxy->isConnected())")) << asserts.texts().join('\n').toStdString();
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_TRUE(script.boxes[0].startsWith("UserGetUserList: Unable to get user list!"))
            << script.boxes[0].toStdString();
    }
    // A refused list shows its failure and the table keeps its rows.
    engine.users.setGroup(group(1, "Operators"));
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    auto view = open();
    ASSERT_EQ(view->groupsTable()->model()->rowCount(), 1);
    engine.users.failCommand("UserGetGroupList", 4);
    setCurrentRow(view->groupsTable(), 0);
    engine.users.failCommand("UserDelGroup", 4);
    script.then([](QWidget* m) { answerBox(m, QMessageBox::Yes); });
    view->button("delGroupButton")->click();
    EXPECT_TRUE(waitFor([&] { return script.boxes.size() == 2; }));
    EXPECT_TRUE(script.boxes.last().startsWith("UserDelGroup: Unable to remove group!")) << script.boxes.last().toStdString();
    EXPECT_EQ(view->groupsTable()->model()->rowCount(), 1);
}
