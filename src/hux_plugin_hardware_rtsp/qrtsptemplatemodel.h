#pragma once

#include "qrtsptemplates.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QFont>

// The URL templates as one read-only tree for all URL lists of a view: a row per manufacturer
// (text only, not choosable) and under it a row per URL (the URL, its comment in the second
// column). The rows are the parsed templates themselves; nothing is copied per list.
class QRtspTemplateModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The URL of a URL row; nothing for a manufacturer row.
    static constexpr int ObjectRole = Qt::UserRole;

    explicit QRtspTemplateModel(QObject* parent = nullptr);

    // Replaces the rows (a model reset).
    void setTemplates(QList<QRtspManufacturer> manufacturers);
    const QList<QRtspManufacturer>& templates() const { return m_manufacturers; }
    // Rows of both levels.
    int itemCount() const { return m_itemCount; }
    // The first URL row whose URL is url, or an invalid index.
    QModelIndex findUrl(const QString& url) const;
    // The fonts the rows ask for, unresolved: the views' own font fills what they leave open.
    QFont manufacturerFont() const { return m_manufacturerFont; }
    QFont commentFont() const { return m_commentFont; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<QRtspManufacturer> m_manufacturers;
    int m_itemCount = 0;
    QFont m_manufacturerFont;
    QFont m_commentFont;
};
