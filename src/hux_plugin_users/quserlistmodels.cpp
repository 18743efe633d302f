#include "quserlistmodels.h"

#include "quserviewlogic.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <numeric>

namespace {

// The view's texts, translated where the view's own are.
QStringList headers(std::initializer_list<const char*> texts)
{
    QStringList translated;
    for (const char* text : texts)
        translated << QCoreApplication::translate("QUserManagerView", text);
    return translated;
}

const QString& domainAuthText(bool domainAuth)
{
    static const QString yes = QStringLiteral("X");
    static const QString no = QStringLiteral(" ");
    return domainAuth ? yes : no;
}

} // namespace

QUserRecordsModel::QUserRecordsModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent)
    , m_headers(headers)
{
}

int QUserRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant QUserRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QUserRecordsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVector<int> QUserRecordsModel::sortedRows(int count) const
{
    QVector<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    const int column = m_sortColumn;
    if (column < 0 || column >= columnCount())
        return rows;
    // Lists usually arrive ordered by their key: a run without equal neighbours needs no sort, or
    // only turning round (with no equal texts, stability keeps nothing in place).
    bool ascending = true, descending = true;
    for (int row = 1; row < count && (ascending || descending); ++row) {
        const QString& previous = text(row - 1, column);
        const QString& next = text(row, column);
        ascending = ascending && previous < next;
        descending = descending && next < previous;
    }
    if (ascending || descending) {
        if (ascending != (m_sortOrder == Qt::AscendingOrder))
            std::reverse(rows.begin(), rows.end());
        return rows;
    }
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return text(a, column) < text(b, column); });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return text(b, column) < text(a, column); });
    return rows;
}

void QUserRecordsModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    const int count = rowCount();
    const QVector<int> rows = sortedRows(count);
    bool moved = false;
    for (int i = 0; i < count && !moved; ++i)
        moved = rows.at(i) != i;
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The views' current row, selection and hidden rows follow their records.
    QVector<int> newRow(count);
    for (int i = 0; i < count; ++i)
        newRow[rows.at(i)] = i;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << this->index(newRow.at(index.row()), index.column());
    changePersistentIndexList(from, to);
    reorder(rows);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QUserListModel::QUserListModel(QObject* parent)
    : QUserRecordsModel(headers({ "Name", "Group", "Authorization method", "Description" }), parent)
{
}

void QUserListModel::setUsers(
    const QList<QUserListItem>& users, const QHash<qint64, QString>& groupNames, const QIcon& icon)
{
    beginResetModel();
    m_icon = icon;
    m_rows.clear();
    m_rows.reserve(users.size());
    // A handful of kinds: one text each, shared by their rows.
    QHash<qint32, QString> authTypes;
    for (const QUserListItem& user : users) {
        auto type = authTypes.find(user.authType);
        if (type == authTypes.end())
            type = authTypes.insert(user.authType, QUserViewLogic::authTypeText(user.authType));
        m_rows.append({ user, groupNames.value(user.groupId), *type, user.description.simplified() });
    }
    reorder(sortedRows(m_rows.size()));
    endResetModel();
}

int QUserListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

const QString& QUserListModel::text(int row, int column) const
{
    const Row& r = m_rows.at(row);
    switch (column) {
    case Group:
        return r.group;
    case AuthType:
        return r.authType;
    case Description:
        return r.description;
    default:
        return r.user.login;
    }
}

QVariant QUserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), column);
    case Qt::DecorationRole:
        return column == Login ? QVariant(m_icon) : QVariant();
    case Qt::TextAlignmentRole:
        return column == Group || column == AuthType ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::ToolTipRole:
        return column == Description ? QVariant(row.user.description) : QVariant();
    case Qt::UserRole:
        if (column == Group)
            return row.user.groupId;
        return column == AuthType ? QVariant(row.user.authType) : QVariant();
    default:
        return QVariant();
    }
}

void QUserListModel::reorder(const QVector<int>& order)
{
    QVector<Row> rows;
    rows.reserve(order.size());
    for (int from : order)
        rows.append(std::move(m_rows[from]));
    m_rows.swap(rows);
}

QUserGroupListModel::QUserGroupListModel(QObject* parent)
    : QUserRecordsModel(headers({ "Name", "ActiveDirectory", "Description" }), parent)
{
}

void QUserGroupListModel::setGroups(const QList<QUserGroupListItem>& groups, const QIcon& icon)
{
    beginResetModel();
    m_icon = icon;
    m_rows = groups.toVector();
    reorder(sortedRows(m_rows.size()));
    endResetModel();
}

bool QUserGroupListModel::anyDomainAuth() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const QUserGroupListItem& g) { return g.domainAuth; });
}

int QUserGroupListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

const QString& QUserGroupListModel::text(int row, int column) const
{
    const QUserGroupListItem& group = m_rows.at(row);
    switch (column) {
    case DomainAuth:
        return domainAuthText(group.domainAuth);
    case Description:
        return group.description;
    default:
        return group.name;
    }
}

QVariant QUserGroupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), column);
    case Qt::DecorationRole:
        return column == Name ? QVariant(m_icon) : QVariant();
    case Qt::TextAlignmentRole:
        return column == DomainAuth ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::UserRole:
        return column == Name ? QVariant(m_rows.at(index.row()).id) : QVariant();
    default:
        return QVariant();
    }
}

void QUserGroupListModel::reorder(const QVector<int>& order)
{
    QVector<QUserGroupListItem> rows;
    rows.reserve(order.size());
    for (int from : order)
        rows.append(std::move(m_rows[from]));
    m_rows.swap(rows);
}
