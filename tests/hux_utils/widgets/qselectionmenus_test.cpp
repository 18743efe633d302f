// The "Select all" / "Clear selection" menus of check-box lists and item trees.
#include "qhuxutils.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtXml/QDomDocument>

namespace {

// Chooses the entry of that text (none for an empty one) and remembers what the menu offered.
struct Chooser
{
    QString choice;
    QStringList offered;
    QHuxUtils::SelectionMenuRunner runner()
    {
        return [this](QMenu* menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            offered.clear();
            for (QAction* action : menu->actions()) {
                offered << action->text();
                if (action->text() == choice)
                    chosen = action;
            }
            return chosen;
        };
    }
};

struct RunnerReset
{
    ~RunnerReset() { QHuxUtils::setSelectionMenuRunner(nullptr); }
};

QDomElement tree(QDomDocument& doc)
{
    doc.setContent(
        QStringLiteral("<item object='group.root' text='All' group='1'>"
                       "<item object='kols.a' text='A'/>"
                       "<item object='group.g' text='G' group='1'><item object='kols.b' text='B'/></item>"
                       "<item text='no object'/></item>"));
    return doc.documentElement();
}

} // namespace

TEST(SelectionMenus, TreeChecksEveryNamedItemOutsideThePrefix)
{
    RunnerReset reset;
    Chooser chooser;
    QHuxUtils::setSelectionMenuRunner(chooser.runner());
    QXmlTreeWidget widget;
    QDomDocument doc;
    ASSERT_TRUE(widget.setContent(tree(doc), true));

    chooser.choice = QStringLiteral("Select all");
    ASSERT_NE(
        QHuxUtils::treeSelectionMenu(&widget, QPoint(1, 1), &widget, QStringLiteral("group.")), nullptr);
    EXPECT_EQ(chooser.offered, (QStringList { "Select all", "Clear selection" }));
    EXPECT_EQ(widget.checkedObjects(QStringLiteral("group.")), (QStringList { "kols.a", "kols.b" }));
    EXPECT_EQ(widget.findItem(QStringLiteral("group.g"))->data(0, Qt::CheckStateRole), QVariant())
        << "groups keep no box";

    chooser.choice = QStringLiteral("Clear selection");
    QHuxUtils::treeSelectionMenu(&widget, QPoint(1, 1), &widget, QStringLiteral("group."));
    EXPECT_TRUE(widget.checkedObjects(QStringLiteral("group.")).isEmpty());

    // Closing the menu without a choice changes nothing.
    widget.findItem(QStringLiteral("kols.b"))->setCheckState(0, Qt::Checked);
    chooser.choice.clear();
    EXPECT_EQ(
        QHuxUtils::treeSelectionMenu(&widget, QPoint(1, 1), &widget, QStringLiteral("group.")), nullptr);
    EXPECT_EQ(widget.checkedObjects(QStringLiteral("group.")), QStringList { "kols.b" });
}

TEST(SelectionMenus, ListChecksEveryEntry)
{
    RunnerReset reset;
    Chooser chooser;
    QHuxUtils::setSelectionMenuRunner(chooser.runner());
    QListWidget list;
    for (const char* text : { "one", "two", "three" })
        (new QListWidgetItem(QString::fromUtf8(text), &list))->setCheckState(Qt::Unchecked);
    list.item(1)->setCheckState(Qt::Checked);

    chooser.choice = QStringLiteral("Select all");
    QHuxUtils::listSelectionMenu(&list, QPoint(1, 1), &list);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->checkState(), Qt::Checked) << i;
    chooser.choice = QStringLiteral("Clear selection");
    QHuxUtils::listSelectionMenu(&list, QPoint(1, 1), &list);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->checkState(), Qt::Unchecked) << i;
}
