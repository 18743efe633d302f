#pragma once

#include "modbus/qmodbusmessages.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QStyledItemDelegate>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The cell editors of the address table: a type combo in column 2, a spin box of 1 to 65536 in the
// address columns.
class QModbusAddressItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Edits a device's I/O address table, one row a range, shown one-based and inclusive. OK keeps the
// valid rows, grouped by type, and refuses a table without any.
class QModbusAddressTableDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QModbusAddressTableDialog(const QModbusAddressTable& table, QWidget* parent = nullptr);

    QModbusAddressTable addressTable() const { return m_addressTable; }
    QTreeWidget* tableWidget() const { return m_tree; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_del; }

    static QString typeName(int code);

public slots:
    void accept() override;
    void addItem();
    void delItem();

private:
    static QTreeWidgetItem* makeRow(const QModbusAddressRange& range, int type);

    QModbusAddressTable m_addressTable;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
};
