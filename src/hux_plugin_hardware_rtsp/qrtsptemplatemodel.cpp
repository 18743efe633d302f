#include "qrtsptemplatemodel.h"

// An index's internal id is 0 for a manufacturer row and the manufacturer's row + 1 for a URL row.

QRtspTemplateModel::QRtspTemplateModel(QObject* parent)
    : QAbstractItemModel(parent)
{
    // Only what differs is set, so that the rest resolves against the view's font.
    const QFont base;
    m_manufacturerFont.setBold(true);
    m_manufacturerFont.setPointSizeF(base.pointSizeF() + 2);
    m_commentFont.setPointSizeF(base.pointSizeF() - 1);
}

void QRtspTemplateModel::setTemplates(QList<QRtspManufacturer> manufacturers)
{
    beginResetModel();
    m_manufacturers = std::move(manufacturers);
    m_itemCount = m_manufacturers.size();
    for (const QRtspManufacturer& m : qAsConst(m_manufacturers))
        m_itemCount += m.uris.size();
    endResetModel();
}

QModelIndex QRtspTemplateModel::findUrl(const QString& url) const
{
    for (int m = 0; m < m_manufacturers.size(); ++m) {
        const QList<QRtspUrlTemplate>& uris = m_manufacturers.at(m).uris;
        for (int u = 0; u < uris.size(); ++u) {
            if (uris.at(u).uri == url)
                return createIndex(u, 0, quintptr(m + 1));
        }
    }
    return QModelIndex();
}

QModelIndex QRtspTemplateModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_manufacturers.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_manufacturers.size())
        return QModelIndex();
    if (row >= m_manufacturers.at(parent.row()).uris.size())
        return QModelIndex();
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex QRtspTemplateModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int QRtspTemplateModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_manufacturers.size();
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_manufacturers.size())
        return 0;
    return m_manufacturers.at(parent.row()).uris.size();
}

int QRtspTemplateModel::columnCount(const QModelIndex&) const { return 2; }

QVariant QRtspTemplateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.internalId() == 0) {
        if (index.row() >= m_manufacturers.size() || index.column() != 0)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_manufacturers.at(index.row()).name;
        case Qt::FontRole:
            return m_manufacturerFont;
        default:
            return QVariant();
        }
    }
    const int m = int(index.internalId() - 1);
    if (m >= m_manufacturers.size() || index.row() >= m_manufacturers.at(m).uris.size())
        return QVariant();
    const QRtspUrlTemplate& uri = m_manufacturers.at(m).uris.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == ObjectRole)
            return uri.uri;
        return QVariant();
    }
    if (uri.comment.isEmpty())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return uri.comment;
    if (role == Qt::FontRole)
        return m_commentFont;
    return QVariant();
}

Qt::ItemFlags QRtspTemplateModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return index.internalId() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
