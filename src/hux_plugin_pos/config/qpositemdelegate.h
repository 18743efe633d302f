#pragma once

#include "ifunknown.h"

#include <QtWidgets/QStyledItemDelegate>

class IfDeviceInfo;

// The terminal chooser of the overlay placement table: columns 1 to 4 get a frameless combo of
// "no terminal" (-1) and "POS n: <channel text>" per terminal; the cell keeps the text (edit role)
// and the terminal id (user role).
class QPosItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    QPosItemDelegate(QObject* parent, IfDeviceInfo* device);
    ~QPosItemDelegate() override;

    void setPosIds(const QList<int>& ids) { m_ids = ids; }
    QList<int> posIds() const { return m_ids; }
    // "POS %1: %2" for the terminal id, as the cells show it.
    static QString terminalText(IfDeviceInfo* device, int id);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    IfDeviceInfo* m_device = nullptr;
    QList<int> m_ids;
};
