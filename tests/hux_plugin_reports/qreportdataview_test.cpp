// The report data view against a fake reports object bound in a small engine: the table of an
// answer (rows, buckets, values, statistics, labels, sorting), the query the controls describe,
// the server list and choice, the failures of each command, bad answers, the CSV export and the
// menu, and the table editor that hosts the view.
#include "qreportdataview.h"

#include "qreportlisteditdialogs.h"
#include "qreportmanager.h"
#include "reportstestkit.h"

#include "app/qhuxfiledialog.h"
#include "assertcapture.h"
#include "centralservertestkit.h"
#include "dialogs/qcmddialog.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "qgenericviewfactory.h"
#include "qhuxutils.h"
#include "services/qviewmanager.h"
#include "smallvolume.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtXml/QDomDocument>

#include <limits>
#include <cerrno>
#include <cstring>

using namespace ReportsTestKit;

namespace {

class DataHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AppLogInterface* log() override { return &appLogLines; }
    IfApp* coreApp = nullptr;
    CentralServerTestKit::Log appLogLines;
};

// Every listed device offers "object.reports", under one group as the central server's tree has it.
class ReportDevices : public FakeDeviceManager
{
public:
    bool deviceTree(const QString& prefix, QDomElement& element) override
    {
        seenPrefix = prefix;
        QDomDocument doc = element.ownerDocument();
        QDomElement group = doc.createElement("item");
        group.setAttribute("text", "Site");
        element.appendChild(group);
        for (const QString& id : offering) {
            QDomElement item = doc.createElement("item");
            item.setAttribute("text", id.toUpper());
            item.setAttribute("object", id);
            group.appendChild(item);
        }
        return true;
    }
    QStringList offering;
    QString seenPrefix;
};

QReportGetConfigRes config(qint32 div)
{
    QReportGetConfigRes c;
    c.scale = "hour";
    c.groups.nameDescription = "Zone";
    c.groups.sourceDescription = "Camera";
    c.groups.sourceType = 3;
    c.names = { QReportName { 1, "Gate" }, QReportName { 2, "" }, QReportName { 3, "<b>Yard</b>" } };
    c.columns = { QReportColumn { div, "Events", "sum" }, QReportColumn { 60, "Seconds", "sum" } };
    return c;
}

QReportCell at(
    const QString& date, qint64 value, const QString& dvr = "n1", qint32 source = -1, qint32 name = -1)
{
    return cell(dvr, source, name, date, value);
}

// The shown (not hidden) header texts, and per row the shown texts.
QStringList headers(QTableWidget* t)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        if (!t->isColumnHidden(c))
            out << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
    return out;
}

QList<QStringList> rows(QTableWidget* t)
{
    QList<QStringList> out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c)
            if (!t->isColumnHidden(c))
                row << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << row;
    }
    return out;
}

QString show(const QList<QStringList>& rs)
{
    QStringList lines;
    for (const QStringList& r : rs)
        lines << r.join(" | ");
    return lines.join("\n");
}

class ReportDataViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        engine.app.setDevices(&devices);
        hux.coreApp = &engine.app;
        server.setInfos({ QReportInfo { 2, "Motion", true }, QReportInfo { 5, "Off", false },
            QReportInfo { 7, "Inputs", true } });
        server.setConfig(2, config(1));
        server.setConfig(7, config(1));
        server.setDvrs({ QReportDvr { "n1", "North" }, QReportDvr { "e1", "East" } });
        ASSERT_TRUE(server.bind());
        QHuxFileDialog::Prompts files;
        files.saveFileName = [this](QWidget*, const QString& caption, const QString&, const QString& filter,
                                 QString*, QFileDialog::Options) {
            captions << caption + " " + filter;
            return saveAnswer;
        };
        QHuxFileDialog::setPrompts(files);
    }
    void TearDown() override
    {
        QHuxUtils::setSelectionMenuRunner(nullptr);
        QHuxFileDialog::resetPrompts();
        QReportListEditDialog::resetPrompts();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        server.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QReportDataView> open(const QString& name = "ReportDataView.object.reports..dvr1")
    {
        return std::make_unique<QReportDataView>(&hux, name, nullptr, nullptr, QContextData(), nullptr);
    }
    template <class T> static T* child(QWidget& view, const char* name)
    {
        T* found = view.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The query as the controls show it with the given statistical scale; the rest as they are.
    static QReportQueryReq query(
        const QReportDataView& view, const QString& scale, bool statistical, const QString& function = "sum")
    {
        QReportQueryReq req = view.currentQueryReq();
        req.scale = scale;
        req.groupByTime = statistical;
        req.aggregateFunction = function;
        return req;
    }

    Engine engine;
    DataHux hux;
    ReportDevices devices;
    QFakeThreadQueue queue;
    FakeReportsObject server { &engine.app, &queue, "dvr1" };
    QStringList captions;
    QString saveAnswer;
};

} // namespace

TEST_F(ReportDataViewTest, TheTableOfAnAnswer)
{
    struct Case
    {
        const char* what;
        qint32 div;
        const char* scale;
        bool statistical;
        QList<QReportCell> cells;
        QStringList headers;
        QList<QStringList> rows;
    };
    const QString monday = QLocale::system().standaloneDayName(1, QLocale::LongFormat);
    const QString december = QLocale::system().standaloneMonthName(12, QLocale::LongFormat);
    const QString stats[] = { "Total", "Minimum", "Maximum", "Average" };
    const auto withStats = [&](QStringList h) { return h << stats[0] << stats[1] << stats[2] << stats[3]; };
    const Case cases[] = {
        // The only column, "Name", is hidden while empty columns are hidden; no statistics.
        { "empty answer", 1, "hour", true, {}, {}, {} },
        { "one row per key, the later cell of a key and date wins", 1, "hour", true,
            { at("1", 5), at("2", 10), at("1", 7), at("1", 3, "n1", 0) }, withStats({ "Name", "1", "2" }),
            { { "North", "7", "10", "17", "7", "10", "8.5" },
                { "North - Camera 1", "3", "", "3", "3", "3", "3" } } },
        { "quarter buckets", 1, "minute", true, { at("0", 1), at("5", 2), at("95", 3) },
            withStats({ "Name", "00:00", "01:15", "23:45" }),
            { { "North", "1", "2", "3", "6", "1", "3", "2" } } },
        { "an hour bucket as its number", 1, "hour", true, { at("7", 4) }, withStats({ "Name", "7" }),
            { { "North", "4", "4", "4", "4", "4" } } },
        { "weekday name", 1, "weekday", true, { at("1", 4), at("9", 1) }, withStats({ "Name", monday, "9" }),
            { { "North", "4", "1", "5", "1", "4", "2.5" } } },
        { "month name", 1, "month", true, { at("12", 4) }, withStats({ "Name", december }),
            { { "North", "4", "4", "4", "4", "4" } } },
        { "date texts under minute", 1, "minute", false, { at("2016:3:7:14:30", 1), at("2016:3:7", 2) },
            withStats({ "Name", "2016.03.07 14:30", "2016:3:7" }),
            { { "North", "1", "2", "3", "1", "2", "1.5" } } },
        { "date texts under hour", 1, "hour", false, { at("2016:3:7:14:30", 1), at("2016:x:7:14:30", 2) },
            withStats({ "Name", "2016.03.07 14:00", "2016:x:7:14:30" }),
            { { "North", "1", "2", "3", "1", "2", "1.5" } } },
        { "divisor 10", 10, "hour", true, { at("1", 12345) }, withStats({ "Name", "1" }),
            { { "North", "1234.5", "1234.5", "1234.5", "1234.5", "1234.5" } } },
        { "divisor 0", 0, "hour", true, { at("1", 12345) }, withStats({ "Name", "1" }),
            { { "North", "12345", "12345", "12345", "12345", "12345" } } },
        { "millions in full from one million on", 1, "hour", true, { at("1", 2500000) },
            withStats({ "Name", "1" }),
            { { "North", "2500000", "2500000", "2500000", "2500000", "2500000" } } },
        { "statistics of 5, 10 and 15", 1, "hour", true, { at("1", 5), at("2", 10), at("3", 15) },
            withStats({ "Name", "1", "2", "3" }), { { "North", "5", "10", "15", "30", "5", "15", "10" } } },
        { "unknown recorder, source under its caption", 1, "hour", true, { at("1", 7, "x9", 0) },
            withStats({ "Name", "1" }), { { "x9 - Camera 1", "7", "7", "7", "7", "7" } } },
        { "items by name, an unnamed one by caption and id, markup as text", 1, "hour", true,
            { at("1", 1, "", -1, 1), at("1", 2, "", -1, 2), at("1", 3, "e1", -1, 3), at("1", 4, "", -1, 8) },
            withStats({ "Name", "1" }),
            { { "Gate", "1", "1", "1", "1", "1" }, { "Zone 2", "2", "2", "2", "2", "2" },
                { "East - <b>Yard</b>", "3", "3", "3", "3", "3" }, { "", "4", "4", "4", "4", "4" } } },
    };
    auto view = open();
    auto* table = view->table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setConfig(2, config(c.div));
        server.setCells(2, c.cells);
        // Reloading forgets the configurations fetched so far.
        view->refreshReportData();
        view->setCurrentQueryReq(query(*view, c.scale, c.statistical));
        view->sendQuery();
        EXPECT_EQ(headers(table), c.headers) << headers(table).join(", ").toStdString();
        EXPECT_EQ(rows(table), c.rows) << show(rows(table)).toStdString();
        if (c.cells.isEmpty()) {
            EXPECT_EQ(table->columnCount(), 1);
            EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Name");
        }
    }
    // The query sent the scale and the flag of the controls.
    ASSERT_FALSE(server.queries().isEmpty());
    EXPECT_EQ(server.queries().last().scale, "hour");
    EXPECT_TRUE(server.queries().last().groupByTime);

    // Value cells keep the undivided value and are not editable; the name cell keeps its key.
    server.setConfig(2, config(1));
    server.setCells(2, { at("1", 10, "n1", 0, 1), at("2", 100, "n1", 0, 1), at("1", 9, "e1") });
    view->refreshReportData();
    view->setCurrentQueryReq(query(*view, "hour", true));
    view->sendQuery();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->data(Qt::UserRole).toString(), "n1|0|1");
    EXPECT_EQ(table->item(0, 1)->data(Qt::UserRole).toLongLong(), 10);
    EXPECT_EQ(table->item(0, 1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(table->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Sorting a value column goes by the shown numbers, where the texts would put "10" before "9".
    table->sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(table->item(0, 0)->text(), "East");
    EXPECT_EQ(table->item(1, 1)->text(), "10");
    table->sortItems(3, Qt::DescendingOrder); // Total: 110 before 9
    EXPECT_EQ(table->item(0, 0)->text(), "North - Camera 1 - Gate");

    // Empty columns shown and hidden again on request.
    server.setCells(2, {});
    view->sendQuery();
    EXPECT_TRUE(table->isColumnHidden(0));
    view->showOrHideEmptyColumns();
    EXPECT_FALSE(view->hidesEmptyColumns());
    EXPECT_FALSE(table->isColumnHidden(0));
    view->showOrHideEmptyColumns();
    EXPECT_TRUE(table->isColumnHidden(0));
}

TEST_F(ReportDataViewTest, ValueTextsAndBucketLabels)
{
    struct Value
    {
        qint64 value;
        qint64 div;
        const char* text;
    };
    for (const Value& v :
        { Value { 12345, 10, "1234.5" }, Value { 12345, 1, "12345" }, Value { 12345, 0, "12345" },
            Value { 2500000, 1, "2500000" }, Value { 999999, 1, "999999" }, Value { 1234567, 1, "1234567" },
            // Below a million: six digits, the exponent form where 'g' takes it.
            Value { 12345678, 100, "123457" }, Value { 120, 60, "2" }, Value { 120, -60, "-2" },
            Value { std::numeric_limits<qint64>::max(), 1, "9.22337203685478e+18" } }) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(QReportDataView::formatValue(v.value, v.div), v.text);
    }
    struct Bucket
    {
        const char* date;
        const char* scale;
        bool statistical;
        QString label;
    };
    const Bucket buckets[] = {
        { "0", "minute", true, "00:00" },
        { "95", "minute", true, "23:45" },
        { "9223372036854775807", "minute", true, "2305843009213693951:45" },
        { "x", "minute", true, "x" },
        { "0", "weekday", true, "0" },
        { "13", "month", true, "13" },
        { "3", "day", true, "3" },
        { "3", "decade", true, "3" },
        { "2016:3:7:14:30", "weekday", false,
            QLocale::system().toString(QDateTime(QDate(2016, 3, 7), QTime(14, 30)), "yyyy.MM.dd ddd") },
        { "2016:3:7:14:30", "month", false,
            QLocale::system().toString(QDateTime(QDate(2016, 3, 7), QTime(14, 30)), "MMM yyyy.MM") },
        { "2016:3:7:14:30", "decade", false, "2016:3:7:14:30" },
        { "2016:13:7:14:30", "minute", false, "2016:13:7:14:30" },
        { "-1:-1:-1:-1:-1", "minute", false, "-1:-1:-1:-1:-1" },
    };
    for (const Bucket& b : buckets) {
        SCOPED_TRACE(std::string(b.date) + " " + b.scale);
        EXPECT_EQ(QReportDataView::bucketLabel(b.date, b.scale, b.statistical), b.label);
    }
}

TEST_F(ReportDataViewTest, ControlsDescribeTheQueryAndShowAStoredOne)
{
    auto view = open();
    EXPECT_EQ(view->windowTitle(), "Reports ");
    EXPECT_EQ(view->size(), QSize(1101, 770));
    EXPECT_EQ(view->currentQueryDevice(), "dvr1");
    EXPECT_EQ(child<QTabWidget>(*view, "tabWidget")->tabText(0), "Data preview");
    auto* reports = child<QComboBox>(*view, "reportComboBox");
    // Only active report types are offered.
    ASSERT_EQ(reports->count(), 2);
    EXPECT_EQ(reports->itemText(0), "Motion");
    EXPECT_EQ(reports->itemData(1).toInt(), 7);
    EXPECT_EQ(child<QComboBox>(*view, "columnComboBox")->count(), 2);
    auto* scale = child<QComboBox>(*view, "scaleComboBox");
    QStringList scales;
    for (int i = 0; i < scale->count(); ++i)
        scales << scale->itemText(i) + "=" + scale->itemData(i).toString();
    EXPECT_EQ(scales,
        (QStringList { "Minute ( Quarters )=minute", "Hour=hour", "Day of week=weekday", "Day of month=day",
            "Month=month" }));
    EXPECT_EQ(child<QComboBox>(*view, "valueComboBox")->itemData(3).toString(), "avg");
    auto* groups = child<QListWidget>(*view, "groupWidget");
    EXPECT_EQ(groups->item(1)->text(), "Camera");
    EXPECT_EQ(groups->item(1)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(groups->item(2)->text(), "Zone");
    EXPECT_EQ(child<QGroupBox>(*view, "itemBox")->title(), "Zone (leave empty to select all)");
    auto* items = child<QListWidget>(*view, "itemWidget");
    QStringList names;
    for (int i = 0; i < items->count(); ++i)
        names << items->item(i)->text();
    EXPECT_EQ(names, (QStringList { "<b>Yard</b>", "Gate", "Zone 2" }));
    // The recorders' flat tree under one folder, unchecked.
    auto* dvrs = child<QXmlTreeWidget>(*view, "dvrTreeWidget");
    ASSERT_EQ(dvrs->topLevelItemCount(), 1);
    EXPECT_EQ(dvrs->topLevelItem(0)->text(0), "DVRs");
    ASSERT_EQ(dvrs->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(dvrs->topLevelItem(0)->child(1)->text(0), "East");
    EXPECT_EQ(dvrs->topLevelItem(0)->child(1)->checkState(0), Qt::Unchecked);

    // What the controls say, dates left at zero.
    child<QCheckBox>(*view, "statisticalCheckBox")->setChecked(true);
    child<QComboBox>(*view, "valueComboBox")->setCurrentIndex(2);
    scale->setCurrentIndex(3);
    child<QComboBox>(*view, "columnComboBox")->setCurrentIndex(1);
    groups->item(1)->setCheckState(Qt::Unchecked);
    dvrs->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
    reports->setCurrentIndex(1);
    items->item(1)->setCheckState(Qt::Unchecked); // "Gate" of report 7
    QReportQueryReq req = view->currentQueryReq();
    EXPECT_EQ(req.reportId, 7);
    EXPECT_EQ(req.column, 0) << "a new report type starts at its first column";
    EXPECT_TRUE(req.groupByTime);
    EXPECT_TRUE(req.groupByDvr);
    EXPECT_FALSE(req.groupBySource);
    EXPECT_TRUE(req.groupByName);
    EXPECT_EQ(req.scale, "day");
    EXPECT_EQ(req.aggregateFunction, "max");
    EXPECT_EQ(req.dvrIds, QStringList { "e1" });
    EXPECT_EQ(req.nameIds, (QList<qint32> { 3, 2 }));
    EXPECT_EQ(req.date1.year, 0);
    EXPECT_EQ(req.date2.day, 0);

    // Hidden boxes still filter: unchecking "DVR" and "Item" hides them, not their choices.
    groups->item(0)->setCheckState(Qt::Unchecked);
    groups->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(child<QGroupBox>(*view, "dvrBox")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(*view, "itemBox")->isHidden());
    EXPECT_FALSE(child<QComboBox>(*view, "valueComboBox")->isHidden());
    view->sendQuery();
    ASSERT_FALSE(server.queries().isEmpty());
    EXPECT_EQ(server.queries().last().dvrIds, QStringList { "e1" });
    EXPECT_EQ(server.queries().last().nameIds, (QList<qint32> { 3, 2 }));
    EXPECT_FALSE(server.queries().last().groupByDvr);

    // A stored query shown: report, grouping, column, scale, function, recorders and names.
    QReportQueryReq stored;
    stored.reportId = 2;
    stored.groupByDvr = true;
    stored.groupBySource = true;
    stored.column = 1;
    stored.scale = "month";
    stored.aggregateFunction = "avg";
    stored.dvrIds = QStringList { "n1" };
    stored.nameIds = { 2 };
    stored.date1 = QReportDate { 2020, 1, 1 };
    view->setCurrentQueryReq(stored);
    req = view->currentQueryReq();
    EXPECT_EQ(req.reportId, 2);
    EXPECT_FALSE(req.groupByTime);
    EXPECT_TRUE(child<QComboBox>(*view, "valueComboBox")->isHidden());
    EXPECT_FALSE(child<QGroupBox>(*view, "dvrBox")->isHidden());
    EXPECT_EQ(req.column, 1);
    EXPECT_EQ(req.scale, "month");
    EXPECT_EQ(req.aggregateFunction, "avg");
    EXPECT_EQ(req.dvrIds, QStringList { "n1" });
    EXPECT_EQ(req.nameIds, QList<qint32> { 2 });
    EXPECT_EQ(req.date1.year, 0) << "stored dates are not applied";

    // An unknown scale falls back to the first; an unknown report type clears everything.
    stored.scale = "decade";
    stored.aggregateFunction = "median";
    stored.reportId = 77;
    view->setCurrentQueryReq(stored);
    EXPECT_EQ(scale->currentText(), "Minute ( Quarters )");
    EXPECT_EQ(child<QComboBox>(*view, "valueComboBox")->currentText(), "Sum");
    EXPECT_EQ(reports->currentIndex(), -1);
    EXPECT_EQ(items->count(), 0);
    EXPECT_EQ(child<QComboBox>(*view, "columnComboBox")->count(), 0);
    EXPECT_EQ(view->table()->columnCount(), 1);
    // With no report type the query asks for report 0 under the divisor 1.
    server.setCells(0, { at("1", 15) });
    view->sendQuery();
    EXPECT_EQ(server.queries().last().reportId, 0);
    EXPECT_EQ(rows(view->table()), (QList<QStringList> { { "North", "15", "15", "15", "15", "15" } }));
}

TEST_F(ReportDataViewTest, RangesAndNavigation)
{
    auto view = open();
    auto* from = child<QDateEdit>(*view, "dateEdit1");
    auto* to = child<QDateEdit>(*view, "dateEdit2");
    EXPECT_EQ(from->date(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(to->date(), QDate::currentDate());
    EXPECT_EQ(from->displayFormat(), "dddd d-MM-yyyy");
    struct Range
    {
        const char* what;
        void (QReportDataView::*set)();
        int type;
        QDate first, last;
        QReportDate date1, date2;
        const char* format;
        bool popup;
    };
    const Range ranges[] = {
        { "days", &QReportDataView::setRangeDay, 0, { 2026, 3, 15 }, { 2026, 3, 31 }, { 2026, 3, 15 },
            { 2026, 4, 1 }, "dddd d-MM-yyyy", true },
        { "months into January", &QReportDataView::setRangeMonth, 1, { 2026, 3, 15 }, { 2026, 12, 3 },
            { 2026, 3, 1 }, { 2027, 1, 1 }, "MMMM MM-yyyy", false },
        { "years", &QReportDataView::setRangeYear, 2, { 2024, 7, 15 }, { 2025, 2, 3 }, { 2024, 1, 1 },
            { 2026, 1, 1 }, "yyyy", false },
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        from->setDate(r.first);
        to->setDate(r.last);
        (view.get()->*r.set)();
        EXPECT_EQ(view->rangeType(), r.type);
        EXPECT_EQ(to->displayFormat(), r.format);
        EXPECT_EQ(from->calendarPopup(), r.popup);
        EXPECT_EQ(from->date(), r.first) << "the dates themselves stay";
        view->sendQuery();
        const QReportQueryReq sent = server.queries().last();
        EXPECT_EQ(QDate(sent.date1.year, sent.date1.month, sent.date1.day),
            QDate(r.date1.year, r.date1.month, r.date1.day));
        EXPECT_EQ(QDate(sent.date2.year, sent.date2.month, sent.date2.day),
            QDate(r.date2.year, r.date2.month, r.date2.day));
    }
    // Steps by the range, each one sending the query; a month step from the 31st takes the last day.
    struct Step
    {
        void (QReportDataView::*set)();
        void (QReportDataView::*move)();
        QDate start, moved;
    };
    for (const Step& s :
        { Step { &QReportDataView::setRangeDay, &QReportDataView::nextDate, { 2026, 2, 28 }, { 2026, 3, 1 } },
            Step { &QReportDataView::setRangeMonth, &QReportDataView::nextDate, { 2026, 1, 31 },
                { 2026, 2, 28 } },
            Step { &QReportDataView::setRangeMonth, &QReportDataView::prevDate, { 2026, 3, 31 },
                { 2026, 2, 28 } },
            Step { &QReportDataView::setRangeYear, &QReportDataView::prevDate, { 2024, 2, 29 },
                { 2023, 2, 28 } } }) {
        SCOPED_TRACE(s.start.toString(Qt::ISODate).toStdString());
        (view.get()->*s.set)();
        from->setDate(s.start);
        to->setDate(s.start);
        const int before = server.requests("ReportQuery");
        (view.get()->*s.move)();
        EXPECT_EQ(from->date(), s.moved);
        EXPECT_EQ(to->date(), s.moved);
        EXPECT_EQ(server.requests("ReportQuery"), before + 1);
    }

    // The configuration menu: the ranges (the current one checked), the update, the export.
    QStringList entries;
    QString pick;
    QHuxUtils::setSelectionMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            entries << (a->isSeparator() ? "-" : a->text() + (a->isChecked() ? "*" : ""));
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    });
    pick = "Month";
    view->setRangeDay();
    view->configMenu();
    EXPECT_EQ(entries,
        (QStringList {
            "Day*", "Month", "Year", "-", "Update report data now ...", "-", "Export to CSV file ..." }));
    EXPECT_EQ(view->rangeType(), 1);
    pick = "Update report data now ...";
    view->configMenu();
    EXPECT_EQ(entries.at(1), "Month*");
    EXPECT_EQ(server.requests("ReportUpdateData"), 1);
    pick = "Export to CSV file ...";
    saveAnswer.clear();
    view->configMenu();
    EXPECT_EQ(captions, QStringList { "Export table CSV files (*.csv)" });
}

TEST_F(ReportDataViewTest, ServersFromTheDeviceTreeAndTheViewName)
{
    devices.offering = QStringList { "dvr1", "dvr2" };
    FakeReportsObject second { &engine.app, &queue, "dvr2" };
    second.setInfos({ QReportInfo { 3, "People", true } });
    second.setConfig(3, config(1));
    ASSERT_TRUE(second.bind());
    {
        // A plain name opens on no server and sends nothing.
        auto none = open("ReportDataView");
        EXPECT_EQ(devices.seenPrefix, "object.reports");
        auto* servers = child<QXmlComboBox>(*none, "serverComboBox");
        EXPECT_EQ(none->currentQueryDevice(), QString());
        EXPECT_FALSE(none->hasProxy());
        EXPECT_EQ(servers->tree()->topLevelItemCount(), 1);
        EXPECT_EQ(servers->tree()->topLevelItem(0)->text(0), "Select server ...");
        EXPECT_EQ(server.totalRequests() + second.totalRequests(), 0);
        none->sendQuery();
        none->updateReportData();
        none->nextDate();
        EXPECT_EQ(server.totalRequests() + second.totalRequests(), 0);
        // The user's choice in the list binds that server's reports object.
        servers->tree()->setSelectedObject("dvr2");
        emit servers->currentItemChanged("dvr2");
        EXPECT_EQ(none->currentQueryDevice(), "dvr2");
        EXPECT_EQ(second.requests("ReportGetInfo"), 1);
        EXPECT_EQ(child<QComboBox>(*none, "reportComboBox")->itemText(0), "People");
    }
    // The view name's device; the host's choice selects it in the list, loading once.
    auto view = open("ReportDataView.object.reports..dvr1");
    EXPECT_EQ(view->currentQueryDevice(), "dvr1");
    EXPECT_EQ(child<QXmlComboBox>(*view, "serverComboBox")->selectedObject(), "dvr1");
    EXPECT_EQ(server.requests("ReportGetInfo"), 1);
    EXPECT_EQ(server.requests("ReportGetDvrNames"), 1);
    EXPECT_EQ(server.configRequests(), QList<qint32> { 2 });
    // A configuration is fetched once per report type until the types are reloaded.
    auto* reports = child<QComboBox>(*view, "reportComboBox");
    reports->setCurrentIndex(1);
    reports->setCurrentIndex(0);
    EXPECT_EQ(server.configRequests(), (QList<qint32> { 2, 7 }));
    view->setCurrentQueryDevice("dvr2");
    EXPECT_EQ(child<QXmlComboBox>(*view, "serverComboBox")->selectedObject(), "dvr2");
    EXPECT_EQ(second.requests("ReportGetInfo"), 2);
    EXPECT_EQ(server.requests("ReportGetInfo"), 1);
    EXPECT_EQ(reports->itemText(0), "People");
    second.unbind();

    // No object registry: the lookup's warning, and no proxy.
    FakeApp bare;
    bare.setIoManager(&engine.io);
    hux.coreApp = &bare;
    QAssertCapture asserts;
    auto lost = open();
    EXPECT_FALSE(lost->hasProxy());
    EXPECT_EQ(lost->currentQueryDevice(), "dvr1");
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(info.name(), &m_proxy))"))
        << asserts.texts().join("\n").toStdString();
    hux.coreApp = &engine.app;
}

TEST_F(ReportDataViewTest, EachFailureKeepsWhatItShould)
{
    server.setCells(2, { at("1", 5) });
    auto view = open();
    auto* reports = child<QComboBox>(*view, "reportComboBox");
    auto* columns = child<QComboBox>(*view, "columnComboBox");
    auto* dvrs = child<QXmlTreeWidget>(*view, "dvrTreeWidget");
    view->sendQuery();
    ASSERT_EQ(view->table()->rowCount(), 1);
    CentralServerTestKit::BoxCloser closer;

    // The query: a table with the "Name" column only, and its own text in the box.
    server.setFailure("ReportQuery", IfCmdBase::Failed);
    view->sendQuery();
    EXPECT_EQ(view->table()->rowCount(), 0);
    EXPECT_EQ(view->table()->columnCount(), 1);
    ASSERT_EQ(closer.texts.size(), 1);
    EXPECT_TRUE(closer.texts.last().startsWith("Unable to get report!\r\n"))
        << closer.texts.last().toStdString();
    EXPECT_EQ(closer.titles.last(), "ReportQuery");
    server.setFailure("ReportQuery", 0);

    // The report types: an empty list, the previous columns and names stay; only the status text.
    server.setFailure("ReportGetInfo", IfCmdBase::Failed);
    view->refreshReportData();
    EXPECT_EQ(reports->count(), 0);
    EXPECT_EQ(columns->count(), 2);
    ASSERT_EQ(closer.texts.size(), 2);
    EXPECT_FALSE(closer.texts.last().contains("DEFAULT_MESSAGE"));
    EXPECT_FALSE(closer.texts.last().contains("\r\n"));
    server.setFailure("ReportGetInfo", 0);

    // The recorders: an empty tree.
    server.setFailure("ReportGetDvrNames", IfCmdBase::Failed);
    view->refreshReportData();
    EXPECT_EQ(reports->count(), 2);
    EXPECT_EQ(dvrs->topLevelItemCount(), 0);
    server.setFailure("ReportGetDvrNames", 0);

    // A configuration: no columns or names, and choosing the type again asks again.
    server.setFailure("ReportGetConfig", IfCmdBase::Failed);
    view->refreshReportData();
    EXPECT_EQ(columns->count(), 0);
    EXPECT_EQ(child<QListWidget>(*view, "itemWidget")->count(), 0);
    const int asked = server.configRequests().size();
    server.setFailure("ReportGetConfig", 0);
    reports->setCurrentIndex(1);
    reports->setCurrentIndex(0);
    EXPECT_EQ(server.configRequests().size(), asked + 2);
    EXPECT_EQ(columns->count(), 2);

    // A recorder tree that does not parse (a document type) gives no tree; the names still label rows.
    server.setDvrs({ QReportDvr { "n1", "North" } },
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><item text=\"&e;\" object=\"n1\"/>");
    view->refreshReportData();
    EXPECT_EQ(dvrs->topLevelItemCount(), 0);
    view->sendQuery();
    EXPECT_EQ(rows(view->table()).value(0).value(0), "North");
    // A server's own tree: its recorders are checkable and unchecked, every item expanded.
    server.setDvrs({ QReportDvr { "n1", "North" } },
        "<item text=\"All\" object=\"group.all\"><item text=\"Hall\" object=\"group.hall\">"
        "<item text=\"N\" object=\"n1\"/></item></item>");
    view->refreshReportData();
    ASSERT_EQ(dvrs->topLevelItemCount(), 1);
    QTreeWidgetItem* hall = dvrs->topLevelItem(0)->child(0);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->child(0)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(hall->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(hall->isExpanded());
}

TEST_F(ReportDataViewTest, BadAnswersAreShownAsTextAndLoseNothingElse)
{
    const qint64 big = std::numeric_limits<qint64>::max();
    server.setCells(2,
        { at("1", big, "n1", -5), at("2", big, "n1", -5), at("1", -3, "<img src=x>", -1, -7),
            at("1", 4, "n1", std::numeric_limits<qint32>::max()), at("%1", 2, "%2|%3"), at("%1", 3, "%2") });
    auto view = open();
    view->sendQuery();
    const QList<QStringList> shown = rows(view->table());
    ASSERT_EQ(shown.size(), 5) << show(shown).toStdString();
    // A negative source is only a number; the sum saturates instead of overflowing.
    EXPECT_EQ(shown.at(0).mid(0, 5),
        (QStringList { "North - Camera -4", "9.22337203685478e+18", "9.22337203685478e+18", "",
            "9.22337203685478e+18" }));
    // Markup is a name like any other; an unknown item adds no part; a negative row keeps its maximum.
    EXPECT_EQ(shown.at(1).at(0), "<img src=x>");
    EXPECT_EQ(shown.at(1).mid(4), (QStringList { "-3", "-3", "-3", "-3" }));
    EXPECT_EQ(shown.at(2).at(0), "North - Camera 2147483648");
    // Placeholders in a server's texts are not expanded: two recorders, two rows.
    EXPECT_EQ(shown.at(3).at(0), "%2|%3");
    EXPECT_EQ(shown.at(4).at(0), "%2");
    EXPECT_EQ(view->table()->horizontalHeaderItem(3)->text(), "%1");
}

TEST_F(ReportDataViewTest, CsvExportOfTheShownTable)
{
    server.setCells(2, { at("1", 5), at("2", 7, "e1"), at("1", 2, "=cmd|' /C calc'!A0") });
    auto view = open();
    view->sendQuery();
    QTemporaryDir dir;
    CentralServerTestKit::BoxCloser closer;
    // Cancelled: nothing written, nothing shown.
    view->exportCSV();
    EXPECT_TRUE(closer.texts.isEmpty());
    saveAnswer = dir.path() + "/table.csv";
    {
        QFile old(saveAnswer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the table itself, much longer, much much longer\n");
    }
    view->exportCSV();
    EXPECT_EQ(closer.titles, QStringList { "Export" });
    EXPECT_EQ(closer.texts, QStringList { "Export finished!" });
    QFile file(saveAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString sep = QLocale().decimalPoint() == QLatin1Char(',') ? ";" : ",";
    QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.takeLast(), QString()) << text.toStdString();
    ASSERT_EQ(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines.at(0),
        QStringList(
            { "\"Name\"", "\"1\"", "\"2\"", "\"Total\"", "\"Minimum\"", "\"Maximum\"", "\"Average\"" })
            .join(sep));
    EXPECT_EQ(lines.at(2),
        QStringList({ "\"East\"", "\"\"", "\"7\"", "\"7\"", "\"7\"", "\"7\"", "\"7\"" }).join(sep));
    // A recorder id from the server never becomes a formula.
    EXPECT_TRUE(lines.at(3).startsWith("\"'=cmd|' /C calc'!A0\"")) << lines.at(3).toStdString();

    // A file that cannot be opened: the warning, and no success.
    saveAnswer = dir.path() + "/missing/table.csv";
    view->exportCSV();
    ASSERT_EQ(closer.texts.size(), 2);
    EXPECT_EQ(closer.texts.last(), "Unable to open file: " + saveAnswer + "!: " + QString::fromLocal8Bit(strerror(ENOENT)));

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.filePath("small"), "table.csv", [&](const QString& path) {
        saveAnswer = path;
        view->exportCSV();
        EXPECT_EQ(closer.titles.last(), "Export");
        return closer.texts.last();
    });
}

TEST_F(ReportDataViewTest, TheTableEditorHostsTheViewForATablesQuery)
{
    QViewManager views;
    hux.viewManager = &views;
    QReportManager manager(&engine.app);
    QReportDefinition definition;
    QReportTable table;
    table.setDeviceId("dvr1");
    QReportQueryReq req;
    req.reportId = 7;
    req.scale = "hour";
    req.groupByDvr = true;
    table.setRequest(req);
    definition.addTable(table);
    manager.addReport(definition);

    bool accept = true;
    QStringList hosted;
    QReportListEditDialog::Prompts p;
    p.run = [&](QDialog& dialog) {
        auto* view = dialog.findChild<QReportDataView*>();
        hosted << dialog.windowTitle() + ": " + (view ? view->currentQueryDevice() : QString("none"));
        if (view) {
            const QReportQueryReq shown = view->currentQueryReq();
            hosted << QString("%1 %2").arg(shown.reportId).arg(shown.scale);
            child<QComboBox>(*view, "scaleComboBox")->setCurrentIndex(4);
        }
        accept ? dialog.accept() : dialog.reject();
    };
    QReportListEditDialog::setPrompts(p);
    QReportEditDialog editor(&hux, &manager, 0);

    // No view serves the name: the warning, the table as it was.
    {
        QAssertCapture asserts;
        editor.tableList()->setCurrentRow(0);
        editor.editTable();
        EXPECT_TRUE(asserts.contains("Q_ASSERTL(view)")) << asserts.texts().join("\n").toStdString();
        EXPECT_TRUE(hosted.isEmpty());
    }
    views.addCategory("Reports", "Reports", "reports");
    ASSERT_TRUE(views.addFactory("ReportDataView", "Reports", "Report viewer", "reports",
        new QGenericViewFactory<QReportDataView>(&hux, 11)));
    // No current row: nothing shown.
    editor.tableList()->setCurrentRow(-1);
    editor.editTable();
    EXPECT_TRUE(hosted.isEmpty());

    // Closed with the window's button: the table stays.
    editor.tableList()->setCurrentRow(0);
    accept = false;
    editor.editTable();
    EXPECT_EQ(hosted, (QStringList { "Insert table: dvr1", "7 hour" }));
    EXPECT_EQ(manager.report(0).table(0).request().scale, "hour");
    // Close accepts: the view's device and query become the table's, and its name is the server's.
    accept = true;
    editor.editTable();
    EXPECT_EQ(manager.report(0).table(0).deviceId(), "dvr1");
    const QReportQueryReq taken = manager.report(0).table(0).request();
    EXPECT_EQ(taken.reportId, 7);
    EXPECT_EQ(taken.scale, "month");
    EXPECT_TRUE(taken.groupByDvr);
    EXPECT_FALSE(taken.groupBySource);
    EXPECT_EQ(editor.tableList()->count(), 1);
    EXPECT_EQ(editor.tableList()->currentRow(), 0);
    hux.viewManager = nullptr;
}
