// The editors of the report definitions, in place on a manager's list: adding, deleting and editing
// reports, and the table list's moves, deletes and its current row.
#include "qreportlisteditdialogs.h"

#include "qreportmanager.h"

#include <gtest/gtest.h>

#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

QReportTable tableOf(qint32 reportId)
{
    QReportTable table;
    table.m_req.reportId = reportId;
    return table;
}

QList<qint32> order(QReportManager& manager, int report)
{
    QList<qint32> ids;
    for (const QReportTable& t : manager.report(report).tables())
        ids << t.m_req.reportId;
    return ids;
}

class ListEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QReportListEditDialog::Prompts p;
        p.question = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + ": " + text;
            return answer;
        };
        p.reportName = [this](QWidget*, QString& name) {
            name = typed;
            return confirm;
        };
        p.run = [this](QDialog& dialog) {
            ran << dialog.objectName();
            if (auto* tables = qobject_cast<QReportEditDialog*>(&dialog))
                tableRows << tables->tableList()->count();
        };
        QReportListEditDialog::setPrompts(p);
        QReportDefinition first;
        first.title = "<b>first</b>";
        first.addTable(tableOf(1));
        first.addTable(tableOf(2));
        first.addTable(tableOf(3));
        manager.addReport(first);
    }
    void TearDown() override { QReportListEditDialog::resetPrompts(); }

    QReportManager manager { nullptr };
    QStringList questions;
    QStringList ran;
    QList<int> tableRows;
    bool answer = true;
    bool confirm = true;
    QString typed;
};

} // namespace

TEST_F(ListEditTest, ReportsAreAddedEditedAndDeletedInTheManagersList)
{
    QReportListEditDialog dialog(nullptr, &manager);
    EXPECT_EQ(dialog.windowTitle(), "Report list");
    EXPECT_EQ(dialog.reportList()->count(), 1);
    EXPECT_EQ(dialog.reportList()->item(0)->text(), "<b>first</b>");
    // Nothing current: neither edit nor delete does anything.
    dialog.editReport();
    dialog.deleteReport();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(questions.isEmpty());

    // An empty name is taken, and its table editor opens at once.
    dialog.addReport();
    ASSERT_EQ(manager.count(), 2);
    EXPECT_EQ(manager.report(1).title, QString());
    EXPECT_EQ(ran, QStringList { "QReportEditDialog" });
    EXPECT_EQ(tableRows, QList<int> { 0 });
    EXPECT_EQ(dialog.reportList()->currentRow(), 1);
    // A cancelled name adds nothing.
    confirm = false;
    dialog.addReport();
    EXPECT_EQ(manager.count(), 2);

    // Deleting asks first, with the name as text; No keeps it.
    dialog.reportList()->setCurrentRow(0);
    answer = false;
    dialog.deleteReport();
    EXPECT_EQ(manager.count(), 2);
    EXPECT_EQ(questions, QStringList { "Remove raport: Remove report: <i>&lt;b&gt;first&lt;/b&gt;</i>?" });
    answer = true;
    dialog.deleteReport();
    ASSERT_EQ(manager.count(), 1);
    EXPECT_EQ(dialog.reportList()->count(), 1);
    // The buttons are wired to the slots.
    dialog.findChild<QPushButton*>("addPushButton")->click();
    EXPECT_EQ(manager.count(), 1);
}

TEST_F(ListEditTest, TablesMoveKeepTheirEndsAndTheCurrentRowFollows)
{
    QReportEditDialog dialog(nullptr, &manager, 0);
    EXPECT_EQ(dialog.windowTitle(), "Edit tables");
    ASSERT_EQ(dialog.tableList()->count(), 3);
    // Without a manager the tables cannot be named.
    EXPECT_EQ(dialog.tableList()->item(0)->text(), "Error loading table name!");
    struct Case
    {
        const char* what;
        int row;
        bool up;
        QList<qint32> after;
        int current;
    };
    const Case cases[] = {
        { "first up", 0, true, { 1, 2, 3 }, 0 },
        { "last down", 2, false, { 1, 2, 3 }, 2 },
        { "middle down", 1, false, { 1, 3, 2 }, 2 },
        { "last up", 2, true, { 1, 2, 3 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.tableList()->setCurrentRow(c.row);
        c.up ? dialog.upTable() : dialog.downTable();
        EXPECT_EQ(order(manager, 0), c.after);
        EXPECT_EQ(dialog.tableList()->currentRow(), c.current);
    }
    // No current row: nothing moves or goes.
    dialog.tableList()->setCurrentRow(-1);
    dialog.upTable();
    dialog.deleteTable();
    EXPECT_EQ(order(manager, 0), (QList<qint32> { 1, 2, 3 }));
    EXPECT_TRUE(questions.isEmpty());
    dialog.tableList()->setCurrentRow(1);
    answer = false;
    dialog.deleteTable();
    EXPECT_EQ(manager.report(0).tableCount(), 3);
    answer = true;
    dialog.deleteTable();
    EXPECT_EQ(order(manager, 0), (QList<qint32> { 1, 3 }));
    EXPECT_EQ(questions.last(),
        "Remove table: Are you sure you want to remove table: <i>Error loading table name!</i>?");
    // A new table has the defaults and becomes current.
    dialog.addTable();
    EXPECT_EQ(order(manager, 0), (QList<qint32> { 1, 3, 0 }));
    EXPECT_EQ(dialog.tableList()->currentRow(), 2);
    EXPECT_TRUE(manager.report(0).table(2).deviceId().isEmpty());
}
