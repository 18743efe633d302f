#include "editors/qvcaeditdelegates.h"

#include "zoneeditkit.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <memory>

using namespace zoneedit;

namespace {

using Row = QVcaZoneEditDialog;

class CellEditors : public ::testing::Test
{
protected:
    // The editor the rule editor's own delegate makes for a cell (kept until the next); null for none.
    QWidget* make(QTreeWidget* tree, QTreeWidgetItem* item, int column)
    {
        QModelIndex index;
        {
            // Walk from the top level to the item through the model.
            QTreeWidgetItem* parent = item->parent();
            const QModelIndex parentIndex
                = parent ? tree->model()->index(tree->indexOfTopLevelItem(parent), 0) : QModelIndex();
            const int r = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
            index = tree->model()->index(r, column, parentIndex);
        }
        made.reset(tree->itemDelegateForColumn(column)->createEditor(&host, QStyleOptionViewItem(), index));
        lastIndex = index;
        return made.get();
    }
    QVcaZoneEditDialog d;
    QWidget host;
    std::unique_ptr<QWidget> made;
    QModelIndex lastIndex;
};

TEST_F(CellEditors, EachParameterGetsItsRange)
{
    enum Kind { None, Text, Spin, Colours };
    struct Case
    {
        int parent; // -1: a top-level row
        int own;
        Kind kind;
        int minimum, maximum;
        bool wrapping;
    };
    const Case cases[] = {
        { -1, 0, Text, 0, 0, false },
        { -1, 14, Text, 0, 0, false },
        { 14, 0, Colours, 0, 0, false },
        { 14, 1, Spin, 0, 100, false },
        { 7, 0, Spin, -180, 180, true },
        { 7, 1, Spin, 0, 359, true },
        { 10, 0, Text, 0, 0, false },
        { 10, 1, Text, 0, 0, false },
        { 10, 2, Spin, 0, 100, false },
        { 10, 3, None, 0, 0, false },
        { 5, 0, Spin, 0, 9999, false },
        { 6, 0, Spin, 0, 9999, false },
        { 8, 0, Spin, 0, 9999, false },
        { 8, 1, Spin, 0, 9999, false },
        { 9, 0, Spin, 0, 9999, false },
        { 11, 0, Spin, 0, 9999, false },
        { 12, 0, Spin, 0, 9999, false },
        { 13, 0, Spin, 0, 9999, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parent << "/" << c.own);
        QTreeWidgetItem* item = c.parent < 0 ? row(d, c.own) : child(d, c.parent, c.own);
        QWidget* editor = make(d.rulesTree(), item, 1);
        switch (c.kind) {
        case None:
            EXPECT_EQ(editor, nullptr);
            break;
        case Text:
            EXPECT_TRUE(qobject_cast<QLineEdit*>(editor));
            break;
        case Colours: {
            auto* combo = qobject_cast<QComboBox*>(editor);
            ASSERT_TRUE(combo);
            const QStringList names
                = { "Black", "Brown", "Grey", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White" };
            ASSERT_EQ(combo->count(), 10);
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(combo->itemText(i), names[i]);
                EXPECT_FALSE(combo->itemData(i, Qt::UserRole).isValid());
                EXPECT_EQ(
                    combo->itemIcon(i).pixmap(20, 20).toImage().pixelColor(10, 10), vcaColourSwatches()[i]);
            }
            EXPECT_EQ(vcaColourSwatches()[1], QColor(150, 75, 0));
            EXPECT_EQ(vcaColourSwatches()[7], QColor(200, 0, 200));
            break;
        }
        case Spin: {
            auto* spin = qobject_cast<QSpinBox*>(editor);
            ASSERT_TRUE(spin);
            EXPECT_EQ(spin->minimum(), c.minimum);
            EXPECT_EQ(spin->maximum(), c.maximum);
            EXPECT_EQ(spin->wrapping(), c.wrapping);
            break;
        }
        }
    }
    // Column 0 of both trees never opens an editor.
    EXPECT_EQ(make(d.rulesTree(), row(d, 0), 0), nullptr);
    EXPECT_EQ(make(d.rulesTree(), child(d, 7, 0), 0), nullptr);
    d.setZone(zone(1, true), {}, { vcaClass(1, QStringLiteral("Person")) });
    check(row(d, 0));
    d.rulesTree()->setCurrentItem(row(d, 0));
    d.findChild<QToolButton*>(QStringLiteral("addObjButton"))->click();
    ASSERT_EQ(d.objectsTree()->topLevelItemCount(), 1);
    EXPECT_EQ(make(d.objectsTree(), d.objectsTree()->topLevelItem(0), 0), nullptr);
}

TEST_F(CellEditors, SpinBoxesRefuseTooMuchAndWrap)
{
    auto* time = qobject_cast<QSpinBox*>(make(d.rulesTree(), child(d, Row::StoppedRow, 0), 1));
    ASSERT_TRUE(time);
    time->clear();
    QTest::keyClicks(time, QStringLiteral("12345"));
    EXPECT_EQ(time->value(), 1234) << "the fifth digit is refused";
    time->setValue(9999);
    time->stepBy(1);
    EXPECT_EQ(time->value(), 9999);

    struct Wrap
    {
        int parent, own, from, step, to;
    };
    for (const Wrap& w :
        { Wrap { 7, 0, 180, 1, -180 }, Wrap { 7, 0, -180, -1, 180 }, Wrap { 7, 1, 359, 1, 0 } }) {
        auto* spin = qobject_cast<QSpinBox*>(make(d.rulesTree(), child(d, w.parent, w.own), 1));
        ASSERT_TRUE(spin);
        spin->setValue(w.from);
        spin->stepBy(w.step);
        EXPECT_EQ(spin->value(), w.to) << w.from;
    }
}

TEST_F(CellEditors, CellsKeepPlainTextsAndMagentaIsIndexSeven)
{
    d.setZone(zone(1, true), {}, {});
    check(row(d, Row::ColorFilterRow));
    QAbstractItemDelegate* values = d.rulesTree()->itemDelegateForColumn(1);

    auto* colour = qobject_cast<QComboBox*>(make(d.rulesTree(), child(d, Row::ColorFilterRow, 0), 1));
    ASSERT_TRUE(colour);
    colour->setCurrentText(QStringLiteral("Magenta"));
    values->setModelData(colour, d.rulesTree()->model(), lastIndex);
    EXPECT_EQ(child(d, Row::ColorFilterRow, 0)->text(1), QStringLiteral("Magenta"));

    child(d, Row::ColorFilterRow, 1)->setText(1, QStringLiteral("50"));
    auto* threshold = qobject_cast<QSpinBox*>(make(d.rulesTree(), child(d, Row::ColorFilterRow, 1), 1));
    ASSERT_TRUE(threshold);
    values->setEditorData(threshold, lastIndex);
    EXPECT_EQ(threshold->value(), 50);
    threshold->setValue(100);
    values->setModelData(threshold, d.rulesTree()->model(), lastIndex);
    EXPECT_EQ(child(d, Row::ColorFilterRow, 1)->text(1), QStringLiteral("100"));

    d.collectEdits();
    ASSERT_EQ(d.rules().size(), 1);
    EXPECT_EQ(d.rules()[0].dataEx.colorIndex, 7);
    EXPECT_EQ(d.rules()[0].dataEx.colorThreshold, 254);
}

TEST_F(CellEditors, ObjectEditorOffersIncludeAndExclude)
{
    QVcaUdpRule presence = rule(1, 1, QStringLiteral("p"));
    QVcaUdpTrackingObject person;
    person.id = 1;
    presence.trackingObjects << person;
    d.setZone(zone(1, true), { presence }, { vcaClass(1, QStringLiteral("Person")) });
    d.rulesTree()->setCurrentItem(row(d, 0));
    QTreeWidgetItem* object = d.objectsTree()->topLevelItem(0);
    ASSERT_TRUE(object);
    auto* combo = qobject_cast<QComboBox*>(make(d.objectsTree(), object, 1));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Include"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Exclude"));
    EXPECT_FALSE(combo->itemData(0).isValid());

    struct Case
    {
        const char* text;
        bool exclude;
    };
    for (const Case& c : { Case { "Exclude", true }, Case { "Include", false }, Case { "exclude", false },
             Case { "Exclude ", false } }) {
        SCOPED_TRACE(c.text);
        object->setText(1, QString::fromLatin1(c.text));
        d.collectEdits();
        ASSERT_EQ(d.rules()[0].trackingObjects.size(), 1);
        EXPECT_EQ(d.rules()[0].trackingObjects[0].exclude, c.exclude);
    }
    combo->setCurrentIndex(1);
    d.objectsTree()->itemDelegateForColumn(1)->setModelData(combo, d.objectsTree()->model(), lastIndex);
    EXPECT_EQ(object->text(1), QStringLiteral("Exclude"));
}

} // namespace
