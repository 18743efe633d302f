#pragma once

// The rows of the user manager's two tables, over the records the lists answer: each row keeps its
// record and the texts it shows, so that ten thousand users cost one vector and no item objects.
// Sorting compares the shown texts case-sensitively, as the tables always did, and keeps a stable
// order among equal texts; a list set while sorted arrives in that order.

#include "users/quserfamilyrecords.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QVector>
#include <QtGui/QIcon>

class QUserRecordsModel : public QAbstractTableModel
{
public:
    QUserRecordsModel(const QStringList& headers, QObject* parent);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // What the row shows in the column; sorting and the filter read it.
    virtual const QString& text(int row, int column) const = 0;

protected:
    // The rows 0..count-1 in the order of the current sort (as they are when nothing sorts yet).
    QVector<int> sortedRows(int count) const;
    // Row i becomes what row order[i] was.
    virtual void reorder(const QVector<int>& order) = 0;

private:
    QStringList m_headers;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class QUserListModel : public QUserRecordsModel
{
public:
    enum Column { Login, Group, AuthType, Description };
    explicit QUserListModel(QObject* parent);

    // The group names are read now: a group renamed later shows with the next user list.
    void setUsers(const QList<QUserListItem>& users, const QHash<qint64, QString>& groupNames, const QIcon& icon);
    const QUserListItem& user(int row) const { return m_rows.at(row).user; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const QString& text(int row, int column) const override;

private:
    struct Row
    {
        QUserListItem user;
        QString group;
        QString authType;
        QString description; // simplified; the tooltip shows it as stored
    };
    void reorder(const QVector<int>& order) override;

    QVector<Row> m_rows;
    QIcon m_icon;
};

class QUserGroupListModel : public QUserRecordsModel
{
public:
    enum Column { Name, DomainAuth, Description };
    explicit QUserGroupListModel(QObject* parent);

    void setGroups(const QList<QUserGroupListItem>& groups, const QIcon& icon);
    const QUserGroupListItem& group(int row) const { return m_rows.at(row); }
    bool anyDomainAuth() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const QString& text(int row, int column) const override;

private:
    void reorder(const QVector<int>& order) override;

    QVector<QUserGroupListItem> m_rows;
    QIcon m_icon;
};
