#include "config/qposcolumnsdialog.h"
#include "config/qpositemdelegate.h"
#include "posconfigkit.h"

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QTableWidget>

using namespace PosConfigKit;

namespace {

class PosConfigDialogs : public Fixture
{
};

} // namespace

TEST_F(PosConfigDialogs, ColumnsDialogReturnsTheEightTextsInOrder)
{
    QPosColumnNames names;
    names.valueNames[0] = "Litres";
    names.dataNames[3] = "Plate";
    QPosColumnsDialog dialog(names);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("POS Column Names"));
    const char* edits[8] = { "valueEdit", "valueEdit_2", "valueEdit_3", "valueEdit_4", "dataEdit", "dataEdit_2",
        "dataEdit_3", "dataEdit_4" };
    EXPECT_EQ(child<QLineEdit>(&dialog, edits[0])->text(), QStringLiteral("Litres"));
    EXPECT_EQ(child<QLineEdit>(&dialog, edits[7])->text(), QStringLiteral("Plate"));
    for (int i = 0; i < 8; ++i)
        child<QLineEdit>(&dialog, edits[i])->setText(i == 2 ? QString() : QStringLiteral("t%1").arg(i));
    // Cancelling keeps the captions given.
    dialog.reject();
    EXPECT_EQ(dialog.columnNames().valueNames[0], QStringLiteral("Litres"));
    dialog.accept();
    const QPosColumnNames out = dialog.columnNames();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    const QStringList got { out.valueNames[0], out.valueNames[1], out.valueNames[2], out.valueNames[3], out.dataNames[0],
        out.dataNames[1], out.dataNames[2], out.dataNames[3] };
    EXPECT_EQ(got, QStringList({ "t0", "t1", "", "t3", "t4", "t5", "t6", "t7" }));
}

TEST_F(PosConfigDialogs, EventTypesCountStartsWithinItsRangeAndRowsComeBackEmpty)
{
    {
        QPosEventTypesConfigView empty({});
        EXPECT_EQ(child<QTableWidget>(&empty, "tableWidget")->rowCount(), 0);
        numberAnswers << 19;
        empty.changeCount();
        EXPECT_EQ(numberStarts.last(), 19);
        EXPECT_EQ(empty.names().size(), 19);
    }
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many << QStringLiteral("n%1").arg(i);
    {
        QPosEventTypesConfigView longer(many);
        EXPECT_EQ(longer.names(), many);
        longer.changeCount();
        EXPECT_EQ(numberStarts.last(), 100);
        EXPECT_EQ(longer.names(), many) << "a cancelled count changes nothing";
    }
    QStringList nineteen = many.mid(0, 19);
    QPosEventTypesConfigView dialog(nineteen);
    numberAnswers << 25;
    dialog.changeCount();
    QStringList expected = nineteen;
    for (int i = 0; i < 6; ++i)
        expected << QString();
    EXPECT_EQ(dialog.names(), expected);
    numberAnswers << 19 << 20;
    child<QTableWidget>(&dialog, "tableWidget")->item(18, 0)->setText("renamed");
    dialog.changeCount();
    numberAnswers.clear();
    numberAnswers << 17 << 19;
    dialog.changeCount();
    dialog.changeCount();
    EXPECT_EQ(dialog.names().mid(0, 17), nineteen.mid(0, 17));
    EXPECT_EQ(dialog.names().mid(17), QStringList({ QString(), QString() }));
}

TEST_F(PosConfigDialogs, DelegateOffersTerminalsByChannelTextAndStoresMinusOneForNone)
{
    QPosItemDelegate delegate(nullptr, device.get());
    delegate.setPosIds({ 0, 1 });
    QStandardItemModel model(1, 6);
    QWidget parent;
    QStyleOptionViewItem option;
    EXPECT_EQ(delegate.createEditor(&parent, option, model.index(0, 0)), nullptr);
    EXPECT_EQ(delegate.createEditor(&parent, option, model.index(0, 5)), nullptr);
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, model.index(0, 2)));
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->hasFrame());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QString());
    EXPECT_EQ(combo->itemData(0).toInt(), -1);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("POS 1: Till"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("POS 2: "));
    combo->setCurrentIndex(1);
    delegate.setModelData(combo, &model, model.index(0, 2));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("POS 1: Till"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::UserRole).toInt(), 0);
    combo->setCurrentIndex(0);
    delegate.setModelData(combo, &model, model.index(0, 2));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 2), Qt::UserRole).toInt(), -1);
    option.rect = QRect(0, 0, 5, 20);
    delegate.updateEditorGeometry(combo, option, model.index(0, 2));
    EXPECT_GE(combo->minimumWidth(), combo->sizeHint().width());

    QPosItemDelegate without(nullptr, nullptr);
    without.setPosIds({ 4 });
    auto* other = qobject_cast<QComboBox*>(without.createEditor(&parent, option, model.index(0, 1)));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->itemText(1), QStringLiteral("POS 5: "));
}
