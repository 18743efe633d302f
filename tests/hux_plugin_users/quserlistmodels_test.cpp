// The rows of the user manager's tables: what each cell shows and carries, and the sort, which must
// compare texts case-sensitively, keep equal texts in their order and take persistent indexes along.

#include "quserlistmodels.h"

#include <QtCore/QPersistentModelIndex>

#include <gtest/gtest.h>

namespace {

QUserListItem user(const QString& login, qint64 groupId, int authType = 0)
{
    QUserListItem u;
    u.login = login;
    u.groupId = groupId;
    u.authType = authType;
    return u;
}

QList<QUserListItem> users(const QStringList& logins, const QList<qint64>& groupIds)
{
    QList<QUserListItem> list;
    for (int i = 0; i < logins.size(); ++i)
        list << user(logins.at(i), groupIds.value(i, 1));
    return list;
}

QStringList column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace

TEST(UserListModels, CellsShowTheirRecords)
{
    QUserListModel model(nullptr);
    QUserListItem anna = user("anna", 3, 1);
    anna.description = "  first   shift ";
    model.setUsers({ anna, user("orphan", 99, 7) }, { { 3, "Operators" } }, QIcon());
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Authorization method");
    EXPECT_EQ(column(model, QUserListModel::Group), (QStringList { "Operators", "" }));
    EXPECT_EQ(column(model, QUserListModel::AuthType), (QStringList { "ActiveDirectory", "?" }));
    EXPECT_EQ(model.index(0, 3).data().toString(), "first shift");
    EXPECT_EQ(model.index(0, 3).data(Qt::ToolTipRole).toString(), "  first   shift ");
    EXPECT_EQ(model.index(1, 1).data(Qt::UserRole).toLongLong(), 99);
    EXPECT_EQ(model.index(1, 2).data(Qt::UserRole).toInt(), 7);
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(model.index(0, 0).data(Qt::TextAlignmentRole).isValid());
    EXPECT_TRUE(model.index(0, 0).data(Qt::DecorationRole).canConvert<QIcon>());
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.index(2, 0).data().isValid()) << "past the last row";

    QUserGroupListModel groups(nullptr);
    QUserGroupListItem domain;
    domain.id = 4;
    domain.name = "Domain";
    domain.domainAuth = true;
    QUserGroupListItem guards;
    guards.id = 7;
    guards.name = "Guards";
    groups.setGroups({ guards }, QIcon());
    EXPECT_FALSE(groups.anyDomainAuth());
    groups.setGroups({ domain, guards }, QIcon());
    EXPECT_TRUE(groups.anyDomainAuth());
    EXPECT_EQ(column(groups, QUserGroupListModel::DomainAuth), (QStringList { "X", " " }));
    EXPECT_EQ(groups.index(1, 0).data(Qt::UserRole).toLongLong(), 7);
    EXPECT_EQ(groups.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// Lists arrive in any order; one already in order, either way round, takes a shortcut that must give
// what the sort gives, and equal texts (the Group column) must keep the list's order both ways.
TEST(UserListModels, SortsStablyAndCaseSensitively)
{
    const QHash<qint64, QString> groupNames { { 1, "b" }, { 2, "a" }, { 3, "B" } };
    const struct
    {
        const char* name;
        QStringList logins;
        QList<qint64> groups;
        int column;
        Qt::SortOrder order;
        QStringList expected; // logins, top to bottom
    } cases[] = {
        { "ascending list, ascending", { "a", "b", "c" }, {}, 0, Qt::AscendingOrder, { "a", "b", "c" } },
        { "ascending list, descending", { "a", "b", "c" }, {}, 0, Qt::DescendingOrder, { "c", "b", "a" } },
        { "descending list, ascending", { "c", "b", "a" }, {}, 0, Qt::AscendingOrder, { "a", "b", "c" } },
        { "mixed, upper case first", { "bob", "Anna", "anna", "Bob" }, {}, 0, Qt::AscendingOrder,
            { "Anna", "Bob", "anna", "bob" } },
        { "equal groups keep their order", { "u1", "u2", "u3", "u4" }, { 1, 2, 1, 2 }, 1, Qt::AscendingOrder,
            { "u2", "u4", "u1", "u3" } },
        { "equal groups keep their order descending", { "u1", "u2", "u3", "u4" }, { 1, 2, 1, 2 }, 1,
            Qt::DescendingOrder, { "u1", "u3", "u2", "u4" } },
        { "an ordered run with equal texts is no shortcut", { "u1", "u2", "u3" }, { 2, 2, 1 }, 1,
            Qt::DescendingOrder, { "u3", "u1", "u2" } },
        { "a column past the last leaves the order", { "b", "a" }, {}, 9, Qt::AscendingOrder, { "b", "a" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sorted after the list is set, and a list set while sorted.
        QUserListModel later(nullptr);
        later.setUsers(users(c.logins, c.groups), groupNames, QIcon());
        later.sort(c.column, c.order);
        EXPECT_EQ(column(later, 0), c.expected);
        QUserListModel sorted(nullptr);
        sorted.sort(c.column, c.order);
        sorted.setUsers(users(c.logins, c.groups), groupNames, QIcon());
        EXPECT_EQ(column(sorted, 0), c.expected);
    }
}

TEST(UserListModels, PersistentIndexesFollowTheirRecords)
{
    QUserListModel model(nullptr);
    model.setUsers(users({ "carla", "anna", "bob" }, {}), {}, QIcon());
    const QPersistentModelIndex carla = model.index(0, 3);
    const QPersistentModelIndex bob = model.index(2, 0);
    int layouts = 0;
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(model, 0), (QStringList { "anna", "bob", "carla" }));
    EXPECT_EQ(carla.row(), 2);
    EXPECT_EQ(carla.column(), 3);
    EXPECT_EQ(bob.row(), 1);
    EXPECT_EQ(layouts, 1);
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(layouts, 1) << "nothing moved: no layout change";
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(carla.row(), 0);
    EXPECT_EQ(model.user(bob.row()).login, "bob");
}
