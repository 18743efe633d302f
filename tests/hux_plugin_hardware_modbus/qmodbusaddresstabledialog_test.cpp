#include "qmodbusaddresstabledialog.h"

#include "modbuskit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

namespace {

void setRow(QTreeWidget* tree, int row, int first, int last, int type = -1)
{
    QTreeWidgetItem* item = tree->topLevelItem(row);
    item->setData(0, Qt::DisplayRole, first);
    item->setData(1, Qt::DisplayRole, last);
    if (type >= 0) {
        item->setText(2, QModbusAddressTableDialog::typeName(type));
        item->setData(2, Qt::UserRole, type);
    }
}

} // namespace

TEST_F(ModbusViewTest, TheTableShowsOneBasedInclusiveRangesGroupedByType)
{
    QModbusAddressTable t;
    t.holdingRegisters = { { 99, 2 } };
    t.coils = { { 0, 8 }, { 4, 4 } };
    t.discreteInputs = { { -3, 5 } };
    QModbusAddressTableDialog dialog(t);
    QTreeWidget* tree = dialog.tableWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    const struct
    {
        int first, last;
        const char* type;
    } rows[] = { { 1, 1, "Digital inputs" }, { 1, 8, "Digital outputs" }, { 5, 8, "Digital outputs" },
        { 100, 101, "Holding registers" } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->data(0, Qt::DisplayRole).toInt(), rows[i].first) << i;
        EXPECT_EQ(tree->topLevelItem(i)->data(1, Qt::DisplayRole).toInt(), rows[i].last) << i;
        EXPECT_EQ(tree->topLevelItem(i)->text(2), rows[i].type) << i;
    }
    EXPECT_EQ(dialog.windowTitle(), "I/O Address Table");

    // 1..16, 5..5, 10..9 dropped, 1..65536, a new row left as it is, overlaps kept.
    setRow(tree, 1, 1, 16);
    setRow(tree, 2, 5, 5, 2);
    setRow(tree, 3, 10, 9);
    dialog.addItem();
    dialog.addItem();
    setRow(tree, 5, 1, 65536, 3);
    dialog.addItem();
    setRow(tree, 6, 1, 16, 1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QModbusAddressTable out = dialog.addressTable();
    const auto pairs = [](const QList<QModbusAddressRange>& l) {
        QList<QPair<int, int>> p;
        for (const auto& r : l)
            p << qMakePair(r.startAddress, r.valuesCount);
        return p;
    };
    EXPECT_EQ(pairs(out.discreteInputs), (QList<QPair<int, int>> { { 0, 1 }, { 0, 1 } }));
    EXPECT_EQ(pairs(out.coils), (QList<QPair<int, int>> { { 0, 16 }, { 0, 16 } }));
    EXPECT_EQ(pairs(out.inputRegisters), (QList<QPair<int, int>> { { 4, 1 } }));
    EXPECT_EQ(pairs(out.holdingRegisters), (QList<QPair<int, int>> { { 0, 65536 } }));
}

TEST_F(ModbusViewTest, OnlyInvalidRowsAreRefusedAtEveryOkAndTheEditorsHaveTheirRanges)
{
    QModbusAddressTable t;
    t.coils = { { 9, 0 } };
    QModbusAddressTableDialog dialog(t);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString warning;
        answerBox(QMessageBox::Ok, &warning);
        dialog.accept();
        EXPECT_EQ(warning, "Warning!|No valid address was provided for I/O elements!");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }

    QModbusAddressItemDelegate delegate;
    QWidget parent;
    const QModelIndex address = dialog.tableWidget()->model()->index(0, 1);
    std::unique_ptr<QWidget> spin(delegate.createEditor(&parent, QStyleOptionViewItem(), address));
    auto* box = qobject_cast<QSpinBox*>(spin.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->minimum(), 1);
    EXPECT_EQ(box->maximum(), 65536);
    const QModelIndex type = dialog.tableWidget()->model()->index(0, 2);
    std::unique_ptr<QWidget> comboEditor(delegate.createEditor(&parent, QStyleOptionViewItem(), type));
    auto* combo = qobject_cast<QComboBox*>(comboEditor.get());
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 4);
    combo->setCurrentIndex(3);
    delegate.setModelData(combo, dialog.tableWidget()->model(), type);
    EXPECT_EQ(dialog.tableWidget()->topLevelItem(0)->text(2), "Holding registers");
    EXPECT_EQ(dialog.tableWidget()->topLevelItem(0)->data(2, Qt::UserRole).toInt(), 3);

    // Remove asks; No keeps the row, Yes removes it.
    dialog.tableWidget()->topLevelItem(0)->setSelected(true);
    answerBox(QMessageBox::No);
    dialog.delItem();
    EXPECT_EQ(dialog.tableWidget()->topLevelItemCount(), 1);
    answerBox(QMessageBox::Yes);
    dialog.delItem();
    EXPECT_EQ(dialog.tableWidget()->topLevelItemCount(), 0);
}

TEST_F(ModbusViewTest, AHugeTableFromThePeerOpensAndAStartAtTheIntLimitDoesNotWrap)
{
    QModbusAddressTable t;
    for (int i = 0; i < 65536; ++i)
        t.coils.append({ i, 1 });
    t.holdingRegisters = { { INT_MAX, INT_MAX } };
    QModbusAddressTableDialog dialog(t);
    EXPECT_EQ(dialog.tableWidget()->topLevelItemCount(), 65537);
    const QTreeWidgetItem* last = dialog.tableWidget()->topLevelItem(65536);
    EXPECT_GT(last->data(0, Qt::DisplayRole).toLongLong(), 0);
    EXPECT_GT(last->data(1, Qt::DisplayRole).toLongLong(), last->data(0, Qt::DisplayRole).toLongLong());
    dialog.accept();
    EXPECT_EQ(dialog.addressTable().coils.size(), 65536);
    ASSERT_EQ(dialog.addressTable().holdingRegisters.size(), 1); // kept as it came, not wrapped
    EXPECT_EQ(dialog.addressTable().holdingRegisters[0].startAddress, INT_MAX);
    EXPECT_EQ(dialog.addressTable().holdingRegisters[0].valuesCount, INT_MAX);
}
