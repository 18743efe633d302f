// The server's report settings against the fake reports object bound in a small engine: the report
// types and update time read, changed and applied, the status browser by day, and the immediate
// update.
#include "qreportsconfigview.h"

#include "qreportdataview.h"

#include "reportstestkit.h"

#include "centralservertestkit.h"
#include "dialogs/qcmddialog.h"
#include "texts/qtimestamp.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

using namespace ReportsTestKit;

namespace {

class ConfigHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AppLogInterface* log() override { return &appLogLines; }
    IfApp* coreApp = nullptr;
    CentralServerTestKit::Log appLogLines;
};

qint64 at(const QDate& day, int hour)
{
    return QDateTime(day, QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

class ReportsConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        hux.coreApp = &engine.app;
        central.setInfos(
            { QReportInfo { 4, "Motion", true }, QReportInfo { 9, "Inputs", false } }, "02:00:00");
        // The viewer tab shows the first active type's configuration.
        QReportGetConfigRes motion;
        motion.columns = { QReportColumn { 1, "Events", "sum" } };
        central.setConfig(4, motion);
        central.setConfig(9, motion);
        ASSERT_TRUE(central.bind());
    }
    void TearDown() override
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        central.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QReportsConfigView> open(
        const QString& name = "ReportsConfigView.object.reports..centralServer")
    {
        return std::make_unique<QReportsConfigView>(&hux, name, nullptr, nullptr, QContextData(), nullptr);
    }
    template <class T> T* child(QWidget& view, const char* name) { return view.findChild<T*>(name); }

    Engine engine;
    ConfigHux hux;
    QFakeThreadQueue queue;
    FakeReportsObject central { &engine.app, &queue, "centralServer" };
};

} // namespace

TEST_F(ReportsConfigTest, ReportTypesAndTheUpdateTimeAreReadAndApplied)
{
    auto view = open();
    EXPECT_EQ(view->proxyName(), "object.reports..centralServer");
    EXPECT_EQ(view->viewerDevice(), "centralServer");
    auto* list = child<QListWidget>(*view, "reportsWidget");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "4. Motion");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 9);
    EXPECT_EQ(child<QTimeEdit>(*view, "hourTimeEdit")->time(), QTime(2, 0));
    EXPECT_EQ(child<QSpinBox>(*view, "rangeSpinBox")->value(), 7);

    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    child<QTimeEdit>(*view, "hourTimeEdit")->setTime(QTime(4, 30));
    view->saveSettings();
    ASSERT_EQ(central.setInfoRequests().size(), 1);
    const QReportSetInfoReq sent = central.setInfoRequests().at(0);
    EXPECT_EQ(sent.hour, "04:30:00");
    ASSERT_EQ(sent.active.size(), 2);
    EXPECT_EQ(sent.active[0].id, 4);
    EXPECT_FALSE(sent.active[0].active);
    EXPECT_TRUE(sent.active[1].active);
    EXPECT_EQ(central.hour(), "04:30:00");

    // The immediate update, once per click.
    view->updateNow();
    EXPECT_EQ(central.requests("ReportUpdateData"), 1);

    // A plain object name has no device for the viewer (nobody serves it here: its failure box is
    // closed as it appears); no object name sends nothing.
    {
        CentralServerTestKit::BoxCloser closer;
        EXPECT_EQ(open("ReportsConfigView.object.reports")->viewerDevice(), QString());
        ASSERT_EQ(closer.texts.size(), 1);
        EXPECT_TRUE(closer.texts.at(0).startsWith("Unable to get report type list!"))
            << closer.texts.at(0).toStdString();
    }
    const int before = central.totalRequests();
    auto none = open("ReportsConfigView");
    none->saveSettings();
    none->sendQuery();
    EXPECT_EQ(central.totalRequests(), before);
}

TEST_F(ReportsConfigTest, StatusByDayFromTheChosenDaysAtTheUpdateTime)
{
    const QDate today = QDate::currentDate();
    central.setStatus({
        QReportStatus { 4, at(today.addDays(-1), 3), "d1", true, "", "North", "Motion" },
        QReportStatus { 4, at(today.addDays(-1), 5), "d2", false, "", "East", "Motion" },
        QReportStatus { 9, at(today.addDays(-2), 3), "d1", true, "disk full", "North", "Inputs" },
    });
    auto view = open();
    // The status tab asks once, the first time it is shown.
    child<QTabWidget>(*view, "tabWidget")->setCurrentIndex(1);
    child<QTabWidget>(*view, "tabWidget")->setCurrentIndex(0);
    child<QTabWidget>(*view, "tabWidget")->setCurrentIndex(1);
    ASSERT_EQ(central.statusRequests().size(), 1);
    // "Show last:" 7 at the update time 02:00: from 02:00 seven days ago.
    EXPECT_EQ(central.statusRequests().at(0).from, at(today.addDays(-7), 2));
    EXPECT_FALSE(central.statusRequests().at(0).errorsOnly);
    auto* tree = child<QTreeWidget>(*view, "statusTreeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* yesterday = nullptr;
    QTreeWidgetItem* before = nullptr;
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->text(0) == QTimestamp::toDateString(at(today.addDays(-1), 3)))
            yesterday = item;
        if (item->text(0) == QTimestamp::toDateString(at(today.addDays(-2), 3)))
            before = item;
    }
    ASSERT_TRUE(yesterday && before);
    ASSERT_EQ(yesterday->childCount(), 2);
    QStringList texts;
    for (int i = 0; i < 2; ++i)
        texts << yesterday->child(i)->text(1) + " " + yesterday->child(i)->text(2);
    texts.sort();
    EXPECT_EQ(texts, (QStringList { "East Error", "North OK" }));
    ASSERT_EQ(before->childCount(), 1);
    EXPECT_EQ(before->child(0)->text(0), "Inputs");
    EXPECT_EQ(before->child(0)->text(2), "disk full");

    // Failures only, asked again by "Update"; the update clears the tree.
    child<QCheckBox>(*view, "errorsCheckBox")->setChecked(true);
    view->sendQuery();
    ASSERT_EQ(central.statusRequests().size(), 2);
    EXPECT_TRUE(central.statusRequests().at(1).errorsOnly);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    view->updateNow();
    EXPECT_EQ(tree->topLevelItemCount(), 0);

    // A failed query keeps the tree as it was (the failure box is closed as it appears).
    view->sendQuery();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    central.setFailure("ReportGetStatus", IfCmdBase::Failed);
    CentralServerTestKit::BoxCloser closer;
    view->sendQuery();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_FALSE(closer.texts.isEmpty());
    EXPECT_TRUE(closer.texts.last().startsWith("Unable to get report status!"))
        << closer.texts.last().toStdString();
}

TEST_F(ReportsConfigTest, TheViewerTabShowsTheConfiguredServer)
{
    auto view = open();
    auto* tabs = child<QTabWidget>(*view, "tabWidget");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), "Viewer");
    EXPECT_EQ(tabs->currentIndex(), 0);
    QReportDataView* viewer = view->viewer();
    ASSERT_EQ(tabs->widget(2), viewer);
    EXPECT_EQ(viewer->currentQueryDevice(), "centralServer");
    auto* types = child<QComboBox>(*viewer, "reportComboBox");
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), "Motion");

    // Applying refreshes the viewer, also when the server refuses the changes.
    const int before = central.requests("ReportGetInfo");
    view->saveSettings();
    EXPECT_EQ(central.requests("ReportGetInfo"), before + 1);
    central.setFailure("ReportSetInfo", IfCmdBase::Failed);
    {
        CentralServerTestKit::BoxCloser closer;
        view->saveSettings();
        EXPECT_EQ(closer.texts.size(), 1);
    }
    EXPECT_EQ(central.requests("ReportGetInfo"), before + 2);

    // The view's list failing still points the viewer at the server, which then asks for itself.
    central.setFailure("ReportGetInfo", IfCmdBase::Failed);
    {
        CentralServerTestKit::BoxCloser closer;
        auto failed = open();
        EXPECT_EQ(failed->viewer()->currentQueryDevice(), "centralServer");
        EXPECT_EQ(closer.texts.size(), 2);
    }
    // A plain object name leaves the viewer without a server.
    central.setFailure("ReportGetInfo", 0);
    {
        CentralServerTestKit::BoxCloser closer;
        auto plain = open("ReportsConfigView.object.reports");
        EXPECT_EQ(plain->viewer()->currentQueryDevice(), QString());
    }
}
