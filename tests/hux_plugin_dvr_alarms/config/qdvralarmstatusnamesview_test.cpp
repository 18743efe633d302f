// The status names editor on a loaded manager: which rows may be selected, edited and removed,
// what "Save changes" sends (row number as id, empty rows left out), and a refused save.

#include "config/qdvralarmstatusnamesview.h"

#include "configkit.h"
#include "messageboxcloser.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace ConfigKit;

namespace {

class StatusNamesTest : public ConfigFixture
{
protected:
    // The fixture's names: 0 New, 1 Taken, 2 Expired, 3 False alarm, 5 Real alarm, 9 Test.
    QStringList sent() const
    {
        QStringList out;
        for (const QDvrAlarmStatusName& n : engine->statusNames())
            out << QString::number(n.id) + "=" + n.name;
        return out;
    }
};

} // namespace

TEST_F(StatusNamesTest, BuiltInRowsAreFixedAndTheRestAreTheOperators)
{
    QDvrAlarmStatusNamesView view(manager.get(), &hux, "DvrAlarmStatusNamesView", nullptr, nullptr, {});
    EXPECT_EQ(view.objectName(), QStringLiteral("QDvrAlarmStatusNamesView"));
    QListWidget* list = view.statusWidget();
    ASSERT_EQ(list->count(), 6) << "the ids are not kept: one row per name";
    const Qt::ItemFlags none, editable = Qt::ItemIsEditable | Qt::ItemIsEnabled,
                              free = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    const Qt::ItemFlags expected[] = { none, none, none, editable, free, free };
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->flags(), expected[i]) << i;
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Real alarm"));

    // Rows 0-3 are never removed, even when made current from code.
    auto* remove = child<QPushButton>(&view, "removeButton");
    for (int row : { 0, 2, 3 }) {
        list->setCurrentRow(row);
        remove->click();
        EXPECT_EQ(list->count(), 6) << row;
    }
    list->setCurrentRow(5);
    remove->click();
    EXPECT_EQ(list->count(), 5);

    // An added row left empty is not sent and the next added row keeps its own number; row 3
    // emptied is left out; row 2 goes as it was.
    auto* add = child<QPushButton>(&view, "addButton");
    add->click();
    EXPECT_EQ(list->currentRow(), 5);
    EXPECT_EQ(list->item(5)->flags(), free);
    add->click();
    list->item(6)->setText(QStringLiteral("Drill"));
    list->item(3)->setText(QString());
    child<QPushButton>(&view, "applyButton")->click();
    EXPECT_EQ(sent(), (QStringList { "0=New", "1=Taken", "2=Expired", "4=Real alarm", "6=Drill" }));
    ASSERT_TRUE(waitFor([&] { return manager->statusNames().contains(6); }));
}

TEST_F(StatusNamesTest, ARefusedSaveKeepsTheEditsAndAMissingManagerDoesNothing)
{
    QDvrAlarmStatusNamesView view(manager.get(), &hux, "DvrAlarmStatusNamesView", nullptr, nullptr, {});
    QListWidget* list = view.statusWidget();
    list->item(4)->setText(QStringLiteral("Real"));
    engine->setFailure("DvrAlarmSetStatusNames", 4);
    BoxCloser closer;
    child<QPushButton>(&view, "applyButton")->click();
    EXPECT_EQ(closer.boxes, QStringList { "DvrAlarmSetStatusNames: Permission denied!" });
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Real"));
    EXPECT_EQ(manager->statusNames().value(5), QStringLiteral("Real alarm"));
    engine->setFailure("DvrAlarmSetStatusNames", 0);
    child<QPushButton>(&view, "applyButton")->click();
    EXPECT_TRUE(sent().contains(QStringLiteral("4=Real")));

    QDvrAlarmStatusNamesView empty(nullptr, &hux, "DvrAlarmStatusNamesView", nullptr, nullptr, {});
    child<QPushButton>(&empty, "addButton")->click();
    child<QPushButton>(&empty, "applyButton")->click();
    EXPECT_EQ(empty.statusWidget()->count(), 0);
    EXPECT_EQ(engine->calls("DvrAlarmSetStatusNames"), 2);
}
