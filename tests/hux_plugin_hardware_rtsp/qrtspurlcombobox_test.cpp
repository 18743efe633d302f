#include "qrtspurlcombobox.h"

#include "qrtsptemplatemodel.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace {

// Two URL fields over one template model, shown in a window of their own.
class RtspUrlComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setTemplates(QRtspTemplates::parse(
            "<rtsp><manufacturer name=\"Acme\"><uri comment=\"main\">/a</uri><uri>/b</uri>"
            "<uri>/c</uri></manufacturer><manufacturer name=\"Bolt\"><uri>/d</uri>"
            "</manufacturer></rtsp>"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&first);
        layout->addWidget(&second);
        window.show();
    }

    QWidget window;
    QRtspTemplateModel model;
    QRtspUrlComboBox first { &model };
    QRtspUrlComboBox second { &model };
};

} // namespace

TEST_F(RtspUrlComboBoxTest, EachFieldKeepsItsOwnChoiceOverTheSharedRows)
{
    EXPECT_EQ(first.model(), &model);
    EXPECT_EQ(second.model(), &model);
    EXPECT_TRUE(first.selectedObject().isEmpty());
    first.setSelectedObject("/b");
    second.setSelectedObject("/d");
    EXPECT_EQ(first.selectedObject(), "/b");
    EXPECT_EQ(first.currentText(), "/b");
    EXPECT_EQ(second.selectedObject(), "/d");
    EXPECT_EQ(second.currentText(), "/d");

    // The closed field steps through the chosen row's siblings, never onto a manufacturer.
    QTest::keyClick(&first, Qt::Key_Down);
    EXPECT_EQ(first.selectedObject(), "/c");
    EXPECT_EQ(first.currentText(), "/c");
    QTest::keyClick(&first, Qt::Key_Down);
    EXPECT_EQ(first.selectedObject(), "/c");
    EXPECT_EQ(second.selectedObject(), "/d");

    // An unknown or empty object chooses no row; new templates clear every choice.
    first.setSelectedObject("/x");
    EXPECT_TRUE(first.selectedObject().isEmpty());
    EXPECT_EQ(second.selectedObject(), "/d");
    second.setSelectedObject(QString());
    EXPECT_TRUE(second.selectedObject().isEmpty());
    first.setSelectedObject("/a");
    model.setTemplates(
        QRtspTemplates::parse("<rtsp><manufacturer name=\"Core\"><uri>/a</uri></manufacturer></rtsp>"));
    EXPECT_TRUE(first.selectedObject().isEmpty());
    first.setSelectedObject("/a");
    EXPECT_EQ(first.selectedObject(), "/a");
}

TEST_F(RtspUrlComboBoxTest, AUrlChosenInTheDropDownBecomesTheTextAndAManufacturerCannotBeChosen)
{
    QSignalSpy showing(&first, &QRtspUrlComboBox::showingPopup);
    second.setSelectedObject("/a");
    QTreeView* tree = first.tree();
    const QModelIndex acme = model.index(0, 0);
    const QModelIndex c = model.index(2, 0, acme);
    // Unfolded while closed: an unfolding in the open drop-down is animated, and takes no clicks
    // until it ends.
    tree->expand(acme);
    first.showPopup();
    EXPECT_EQ(showing.count(), 1);
    ASSERT_TRUE(tree->isVisible());
    const auto clickOn = [tree](const QModelIndex& row) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    };
    clickOn(acme);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(first.selectedObject().isEmpty());

    clickOn(c);
    EXPECT_TRUE(QTest::qWaitFor([tree] { return !tree->isVisible(); }, 2000));
    EXPECT_EQ(first.currentText(), "/c");
    EXPECT_EQ(first.selectedObject(), "/c");
    // The other field's choice and folding are its own.
    EXPECT_EQ(second.selectedObject(), "/a");
    EXPECT_FALSE(second.tree()->isExpanded(acme));
    // The closed field steps through the chosen row's siblings.
    QTest::keyClick(&first, Qt::Key_Up);
    EXPECT_EQ(first.selectedObject(), "/b");
}

TEST_F(RtspUrlComboBoxTest, TheDropDownOpensOnTheChosenRowWithItsManufacturerAndSiblingsInView)
{
    first.setSelectedObject("/b");
    first.showPopup();
    QTreeView* tree = first.tree();
    ASSERT_TRUE(tree->isVisible());
    const QModelIndex acme = model.index(0, 0);
    EXPECT_TRUE(tree->isExpanded(acme));
    EXPECT_EQ(tree->currentIndex(), model.index(1, 0, acme));
    for (const QModelIndex& row :
        { acme, model.index(0, 0, acme), model.index(2, 0, acme), model.index(1, 0) })
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(row)))
            << row.data().toString().toStdString();
    first.hidePopup();
    EXPECT_EQ(first.selectedObject(), "/b");
    // The other field's drop-down opens folded: it chose no row.
    second.showPopup();
    EXPECT_FALSE(second.tree()->isExpanded(acme));
    second.hidePopup();
}

TEST_F(RtspUrlComboBoxTest, TheDropDownIsAsWideAsItsWidestRowsAsTheTreeMeasuresThem)
{
    // Shorter texts that are wider, among narrow long ones; fewer than the texts the field measures.
    model.setTemplates(
        QRtspTemplates::parse("<rtsp><manufacturer name=\"WWWWWWWW\"><uri "
                              "comment=\"iiiiiiiiiiiiiiiiiiiiiii\">/iiiiiiiiiiiiiiiiiiiiiii</uri>"
                              "<uri comment=\"MMMMMMMMMMMM\">/MMMMMMMMMMMMMMMM</uri></manufacturer>"
                              "<manufacturer name=\"iiiiiiiiiiiii\"><uri>/x</uri></manufacturer></rtsp>"));
    const QPair<int, int> widths = first.measureColumns();
    QTreeView* tree = first.tree();
    tree->expandAll();
    for (int column = 0; column < 2; ++column) {
        // The tree's own measure of every row (public on the base class).
        const int exact = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column);
        const int measured = column == 0 ? widths.first : widths.second;
        EXPECT_GE(measured, exact) << column;
        EXPECT_LE(measured, exact + 3) << column;
    }
    first.setColumnWidths(widths);
    EXPECT_EQ(tree->columnWidth(0), widths.first);
    EXPECT_EQ(first.popupWidth(), widths.first + widths.second + 25);
    EXPECT_EQ(first.sizeHint().width(), first.popupWidth());
    first.showPopup();
    EXPECT_GE(tree->width(), first.popupWidth());
    first.hidePopup();

    // Nothing to show: the least width.
    model.setTemplates({});
    first.setColumnWidths(first.measureColumns());
    EXPECT_EQ(first.popupWidth(), QRtspUrlComboBox::MinPopupWidth);
}
