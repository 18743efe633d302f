// The list of alarm definitions on a loaded manager: its rows, add, edit and remove through the
// configuration dialog (run by the hooks), and what a stale id, a No and a refused removal do.

#include "config/qdvralarmmanagerview.h"

#include "config/qdvralarmconfigurationdialog.h"
#include "configkit.h"
#include "messageboxcloser.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace ConfigKit;

namespace {

class ManagerViewTest : public ConfigFixture
{
protected:
    QStringList rows(QTreeWidget* tree) const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = tree->topLevelItem(i);
            out << r->text(0) + "|" + r->text(1) + "|" + r->text(2) + "|" + r->data(0, Qt::UserRole).toString() + "|"
                    + NamedIcons::nameOf(r->icon(0), { "info", "alarm", "warning", "error", "question" });
        }
        return out;
    }
    QTreeWidgetItem* rowOf(QTreeWidget* tree, const QString& id) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == id)
                return tree->topLevelItem(i);
        return nullptr;
    }
};

} // namespace

TEST_F(ManagerViewTest, RowsShowNameSeverityUsersAndIcon)
{
    QDvrAlarmConfiguration two = alarm("b1", "Both", 2);
    two.users = QStringList { "a", "b" };
    engine->setConfigurations({ alarm("b0", "Alone", 0), two, alarm("b9", "Odd", 9) });
    ASSERT_TRUE(waitFor([&] { return manager->configurations().size() == 3; }));
    QDvrAlarmManagerView view(manager.get(), &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
    EXPECT_EQ(view.objectName(), QStringLiteral("QDvrAlarmManagerView"));
    QTreeWidget* tree = view.treeWidget();
    EXPECT_EQ(tree->objectName(), QStringLiteral("alarmTreeWidget"));
    EXPECT_EQ(tree->headerItem()->text(0) + tree->headerItem()->text(1) + tree->headerItem()->text(2),
        QStringLiteral("NameSeverityUsers"));
    tree->sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(rows(tree), (QStringList { "Alone|Report||b0|info", "Both|Warning|a,b|b1|warning", "Odd|||b9|question" }));
    EXPECT_EQ(rowOf(tree, "b1")->toolTip(0), QStringLiteral("Both message"));
    EXPECT_EQ(rowOf(tree, "b1")->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(ManagerViewTest, AddEditAndRemoveRoundTripThroughTheServer)
{
    QDvrAlarmManagerView view(manager.get(), &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
    QTreeWidget* tree = view.treeWidget();
    EXPECT_EQ(tree->topLevelItemCount(), 2);

    // Add: the dialog opens on a cleared definition; OK stores it and the list shows it.
    QString addedId;
    hooks.dialogs = [&](QDialog* d) {
        auto* dialog = qobject_cast<QDvrAlarmConfigurationDialog*>(d);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return int(QDialog::Rejected);
        addedId = dialog->configuration().id;
        EXPECT_EQ(dialog->configuration().name, QString());
        dialog->findChild<QLineEdit*>("descriptionEdit")->setText("Flood");
        dialog->accept();
        return dialog->result();
    };
    child<QPushButton>(&view, "addButton")->click();
    ASSERT_FALSE(addedId.isEmpty());
    ASSERT_TRUE(rowOf(tree, addedId));
    EXPECT_EQ(rowOf(tree, addedId)->text(0), QStringLiteral("Flood"));
    EXPECT_EQ(stored(addedId).name, QStringLiteral("Flood"));

    // Cancel on add stores nothing but still refreshes.
    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    const int sets = engine->calls("DvrAlarmSet");
    child<QPushButton>(&view, "addButton")->click();
    EXPECT_EQ(engine->calls("DvrAlarmSet"), sets);
    EXPECT_EQ(tree->topLevelItemCount(), 3);

    // Edit: the dialog gets the manager's copy.
    tree->setCurrentItem(rowOf(tree, "a2"));
    hooks.dialogs = [&](QDialog* d) {
        auto* dialog = qobject_cast<QDvrAlarmConfigurationDialog*>(d);
        EXPECT_EQ(dialog->configuration().id, QStringLiteral("a2"));
        dialog->findChild<QLineEdit*>("descriptionEdit")->setText("Quieter");
        dialog->accept();
        return dialog->result();
    };
    child<QPushButton>(&view, "editButton")->click();
    EXPECT_EQ(rowOf(tree, "a2")->text(0), QStringLiteral("Quieter"));
    EXPECT_EQ(stored("a2").name, QStringLiteral("Quieter"));

    // Remove: No sends nothing, Yes removes.
    tree->setCurrentItem(rowOf(tree, "a2"));
    hooks.boxAnswers = { QMessageBox::No };
    child<QPushButton>(&view, "removeButton")->click();
    EXPECT_EQ(hooks.boxes.value(0), QStringLiteral("Remove alarm|Are you sure you want to remove alarm \"Quieter\"?"));
    EXPECT_EQ(engine->calls("DvrAlarmRemove"), 0);
    EXPECT_TRUE(rowOf(tree, "a2"));
    tree->setCurrentItem(rowOf(tree, "a2"));
    child<QPushButton>(&view, "removeButton")->click();
    EXPECT_EQ(engine->calls("DvrAlarmRemove"), 1);
    EXPECT_FALSE(rowOf(tree, "a2"));
    EXPECT_TRUE(stored("a2").id.isEmpty());
}

TEST_F(ManagerViewTest, AStaleIdOpensNothingAndARefusedRemovalKeepsTheRow)
{
    QDvrAlarmManagerView view(manager.get(), &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
    QTreeWidget* tree = view.treeWidget();
    // Elsewhere the definition goes; the view does not follow until its own next action.
    engine->setConfigurations({ alarm("a1", "Fire", 3) });
    ASSERT_TRUE(waitFor([&] { return manager->configurations().size() == 1; }));
    ASSERT_TRUE(rowOf(tree, "a2"));
    tree->setCurrentItem(rowOf(tree, "a2"));
    child<QPushButton>(&view, "editButton")->click();
    EXPECT_EQ(hooks.dialogCount, 0);
    EXPECT_TRUE(rowOf(tree, "a2")) << "no refresh without an action";

    engine->setFailure("DvrAlarmRemove", 4);
    BoxCloser closer;
    tree->setCurrentItem(rowOf(tree, "a1"));
    child<QPushButton>(&view, "removeButton")->click();
    EXPECT_EQ(closer.boxes, QStringList { "DvrAlarmRemove: Permission denied!" });
    ASSERT_TRUE(rowOf(tree, "a1"));
    EXPECT_FALSE(rowOf(tree, "a2")) << "refreshed";

    // Without a current row or a manager nothing happens.
    tree->setCurrentItem(nullptr);
    child<QPushButton>(&view, "editButton")->click();
    child<QPushButton>(&view, "removeButton")->click();
    QDvrAlarmManagerView empty(nullptr, &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
    child<QPushButton>(&empty, "addButton")->click();
    EXPECT_EQ(empty.treeWidget()->topLevelItemCount(), 0);
    EXPECT_EQ(hooks.dialogCount, 0);
    EXPECT_EQ(hooks.boxes, QStringList { "Remove alarm|Are you sure you want to remove alarm \"Fire\"?" })
        << "only the refused removal asked";
}

TEST_F(ManagerViewTest, AViewClosedWhileItsDialogOrQuestionRunsIsLeftAlone)
{
    // The program closes the view with the dialog open (a lost connection, the program's end): the
    // dialog goes with the view and nothing is stored or refreshed afterwards.
    for (const char* button : { "addButton", "editButton" }) {
        SCOPED_TRACE(button);
        auto* view = new QDvrAlarmManagerView(manager.get(), &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
        view->treeWidget()->setCurrentItem(view->treeWidget()->topLevelItem(0));
        bool gone = false;
        hooks.dialogs = [&](QDialog* d) {
            const QPointer<QDialog> dialog(d);
            delete view;
            gone = dialog.isNull();
            return int(QDialog::Rejected);
        };
        if (QLatin1String(button) == QLatin1String("addButton"))
            view->addAlarm();
        else
            view->editAlarm();
        EXPECT_TRUE(gone) << "the dialog was the view's";
    }
    EXPECT_EQ(engine->calls("DvrAlarmSet"), 0);

    auto* view = new QDvrAlarmManagerView(manager.get(), &hux, "DvrAlarmManagerView", nullptr, nullptr, {});
    view->treeWidget()->setCurrentItem(view->treeWidget()->topLevelItem(0));
    // The question answered Yes after the view was closed under it (the last check of this case: the
    // hooks' own box is not put back).
    QViewHooks::setMessageBox(
        [&](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
            delete view;
            return QMessageBox::Yes;
        });
    view->removeAlarm();
    EXPECT_EQ(engine->calls("DvrAlarmRemove"), 0);
}
