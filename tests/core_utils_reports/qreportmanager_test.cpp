// The report manager against fake reports objects of two devices bound in a small engine: what it
// sends and keeps per device, the sample definitions, generation into tables, and its own wait.
#include "qreportmanager.h"

#include "qreportdatatable.h"
#include "reportstestkit.h"

#include "assertcapture.h"
#include "dialogs/qcmddialog.h"
#include "fakedevicemanager.h"
#include "fakedvrcontroller.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>

#include <cmath>
#include <limits>

using namespace ReportsTestKit;

namespace {

QReportGetConfigRes configOf(const QString& scale, const QStringList& columns, int div = 0)
{
    QReportGetConfigRes config;
    config.scale = scale;
    config.groups.nameDescription = "Zone";
    config.groups.sourceDescription = "Camera";
    config.names = { QReportName { 1, "Door" }, QReportName { 2, "" } };
    for (const QString& name : columns)
        config.columns << QReportColumn { div, name, name == "Time" ? "sum" : "max" };
    return config;
}

qint64 localMs(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch();
}

class ReportManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        engine.app.setPlugins(&plugins);
        engine.app.setDevices(&devices);
        QDvrInfo hall;
        hall.dvrId = "dvr1";
        hall.name = "Hall";
        controller.addServer(hall);
        QDvrInfo centralInfo;
        centralInfo.dvrId = "centralServer";
        centralInfo.name = "Central";
        controller.addServer(centralInfo);
        IfDeviceInfo* info = nullptr;
        ASSERT_TRUE(devices.device("dvr1", &info));
        info->release();
        devices.find("dvr1")->setName("Hall");
        for (FakeReportsObject* object : { &central, &dvr }) {
            object->setInfos(
                { QReportInfo { 3, "Motion VCA", true }, QReportInfo { 1, "Inputs vca", false } });
            object->setConfig(3, configOf("day", { "Time" }));
            object->setConfig(1, configOf("minute", { "Time", "Count" }));
            object->setDvrs({ QReportDvr { "d1", "Front" }, QReportDvr { "d2", "Back" } });
            ASSERT_TRUE(object->bind());
        }
    }
    void TearDown() override
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        central.unbind();
        dvr.unbind();
        queue.waitIdle();
    }
    QReportTable table(const QString& device, qint32 reportId, int column = 0)
    {
        QReportTable t;
        t.setDeviceId(device);
        t.m_req.reportId = reportId;
        t.m_req.column = column;
        t.m_req.groupByDvr = true;
        t.m_req.groupByTime = true;
        t.m_req.scale = "hour";
        return t;
    }

    Engine engine;
    FakeDvrController controller;
    DvrControllerPlugins plugins { &controller };
    FakeDeviceManager devices;
    QFakeThreadQueue queue;
    FakeReportsObject central { &engine.app, &queue, "centralServer" };
    FakeReportsObject dvr { &engine.app, &queue, "dvr1" };
};

} // namespace

TEST_F(ReportManagerTest, AnswersAreKeptPerDeviceAndFailuresAskAgain)
{
    QReportManager manager(&engine.app);
    QReportGetConfigRes config;
    ASSERT_TRUE(manager.reportConfig("centralServer", 3, config));
    EXPECT_EQ(config.scale, "day");
    ASSERT_TRUE(manager.reportConfig("centralServer", 3, config));
    EXPECT_EQ(central.requests("ReportGetConfig"), 1);
    ASSERT_TRUE(manager.reportConfig("centralServer", 1, config));
    EXPECT_EQ(central.configRequests(), (QList<qint32> { 3, 1 }));
    // Another device has a cache of its own.
    ASSERT_TRUE(manager.reportConfig("dvr1", 3, config));
    EXPECT_EQ(dvr.requests("ReportGetConfig"), 1);
    // An unknown report type is asked for each time.
    EXPECT_FALSE(manager.reportConfig("centralServer", 6, config));
    EXPECT_FALSE(manager.reportConfig("centralServer", 6, config));
    EXPECT_EQ(central.configRequests(), (QList<qint32> { 3, 1, 6, 6 }));

    QReportInfo info;
    ASSERT_TRUE(manager.reportInfo("centralServer", 1, info));
    EXPECT_EQ(info.description, "Inputs vca");
    EXPECT_FALSE(manager.reportInfo("centralServer", 2, info));
    EXPECT_EQ(central.requests("ReportGetInfo"), 1);

    // An empty list of recorders counts as a failure, and is asked for again.
    dvr.setDvrs({});
    QHash<QString, QString> names;
    names.insert("old", "kept");
    EXPECT_FALSE(manager.dvrNames("dvr1", names));
    EXPECT_EQ(names.value("old"), "kept");
    dvr.setDvrs({ QReportDvr { "x", "1" }, QReportDvr { "x", "2" } });
    ASSERT_TRUE(manager.dvrNames("dvr1", names));
    EXPECT_EQ(names, (QHash<QString, QString> { { "x", "2" } }));
    EXPECT_EQ(dvr.requests("ReportGetDvrNames"), 2);

    // A failed answer is not kept.
    dvr.setFailure("ReportGetInfo", IfCmdBase::Failed);
    EXPECT_FALSE(manager.reportInfo("dvr1", 3, info));
    dvr.setFailure("ReportGetInfo", 0);
    EXPECT_TRUE(manager.reportInfo("dvr1", 3, info));
    EXPECT_EQ(dvr.requests("ReportGetInfo"), 2);

    // No device: nothing is sent.
    const int before = central.totalRequests() + dvr.totalRequests();
    EXPECT_FALSE(manager.reportInfo("", 3, info));
    EXPECT_EQ(central.totalRequests() + dvr.totalRequests(), before);
    // A device without a reports object: its proxy fails the command at once.
    EXPECT_FALSE(manager.reportInfo("dvr9", 3, info));
}

// The central server by the name its connection gives its device (the profile's, else the address),
// asked each time since the connection names it after the manager is made.
TEST_F(ReportManagerTest, NamesOfTheServerListAndOfTheCentralServersDevice)
{
    QReportManager manager(&engine.app);
    EXPECT_EQ(manager.dvrName("dvr1"), "Hall");
    IfDeviceInfo* info = nullptr;
    ASSERT_TRUE(devices.device("centralServer", &info));
    info->release();
    devices.find("centralServer")->setName("Boss office");
    EXPECT_EQ(manager.dvrName("centralServer"), "Boss office");
    devices.find("centralServer")->setName("10.0.0.5");
    EXPECT_EQ(manager.dvrName("centralServer"), "10.0.0.5");
    EXPECT_EQ(manager.dvrName("dvr9"), QString());
    // Without the controller plugin the list stays empty.
    engine.app.setPlugins(nullptr);
    QReportManager bare(&engine.app);
    EXPECT_EQ(bare.dvrName("dvr1"), QString());
}

TEST_F(ReportManagerTest, SampleDefinitionsPerReportTypeAndColumn)
{
    QReportManager manager(&engine.app);
    manager.addReport(QReportDefinition());
    ASSERT_TRUE(manager.createSampleReports("dvr1"));
    // Report 1 (two columns, scale "minute") before report 3 (one column, scale "day").
    ASSERT_EQ(manager.count(), 3);
    struct Expected
    {
        const char* title;
        qint32 reportId;
        int column;
        const char* function;
        bool byName;
        QStringList scales;
    };
    const Expected expected[] = {
        { "Sample report - Hall - Inputs vca - Time", 1, 0, "sum", false, { "hour", "weekday", "month" } },
        { "Sample report - Hall - Inputs vca - Count", 1, 1, "max", false, { "hour", "weekday", "month" } },
        { "Sample report - Hall - Motion VCA - Time", 3, 0, "sum", true, { "weekday", "month" } },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QReportDefinition& d = manager.report(i);
        EXPECT_EQ(d.title, expected[i].title);
        QStringList scales;
        for (const QReportTable& t : d.tables()) {
            scales << t.m_req.scale;
            EXPECT_EQ(t.m_req.reportId, expected[i].reportId);
            EXPECT_EQ(t.m_req.column, expected[i].column);
            EXPECT_EQ(t.m_req.aggregateFunction, expected[i].function);
            EXPECT_EQ(t.m_req.groupByName, expected[i].byName);
            EXPECT_TRUE(t.m_req.groupByDvr && t.m_req.groupByTime && !t.m_req.groupBySource);
            EXPECT_EQ(t.deviceId(), "dvr1");
            EXPECT_TRUE(t.totals());
            EXPECT_EQ(t.sortColumn(), -1);
        }
        EXPECT_EQ(scales, expected[i].scales);
    }
    // The central server is no device of the device manager: no name between the dashes.
    ASSERT_TRUE(manager.createSampleReports("centralServer"));
    EXPECT_EQ(manager.report(0).title, "Sample report -  - Inputs vca - Time");
    // Without report types nothing is made and the list is empty.
    dvr.setInfos({});
    QReportManager fresh(&engine.app);
    fresh.addReport(QReportDefinition());
    EXPECT_FALSE(fresh.createSampleReports("dvr1"));
    EXPECT_EQ(fresh.count(), 0);
    // A configuration that fails keeps the definitions made before it.
    central.setFailure("ReportGetConfig", IfCmdBase::Failed);
    QReportManager failing(&engine.app);
    QReportGetConfigRes config;
    ASSERT_FALSE(failing.reportConfig("centralServer", 1, config));
    central.setFailure("ReportGetConfig", 0);
    ASSERT_TRUE(failing.reportConfig("centralServer", 1, config));
    central.setFailure("ReportGetConfig", IfCmdBase::Failed);
    EXPECT_FALSE(failing.createSampleReports("centralServer"));
    EXPECT_EQ(failing.count(), 2);
}

TEST_F(ReportManagerTest, GenerationSendsTheLocalDaysAndStopsAtTheFirstFailingTable)
{
    qputenv("TZ", "Europe/Warsaw");
    tzset();
    central.setCells(3, { cell("d1", -1, -1, "7", 120), cell("d2", -1, -1, "8", 60) });
    central.setCells(1, { cell("d1", -1, -1, "0", 1) });
    IfDeviceInfo* info = nullptr;
    ASSERT_TRUE(devices.device("centralServer", &info));
    info->release();
    devices.find("centralServer")->setName("Boss office");
    QReportManager manager(&engine.app);
    QReportDefinition definition;
    definition.title = "Weekly";
    definition.addTable(table("centralServer", 3));
    definition.addTable(table("centralServer", 4));
    definition.addTable(table("centralServer", 1));
    manager.addReport(definition);
    QGeneratedReport report;
    EXPECT_FALSE(manager.generate(-1, 1, 2, report));
    EXPECT_FALSE(manager.generate(1, 1, 2, report));

    const qint64 from = localMs(2026, 1, 30);
    const qint64 to = localMs(2026, 1, 31, 23, 59);
    EXPECT_FALSE(manager.generate(0, from, to, report));
    EXPECT_EQ(report.title(), "Weekly\r\nTime range from: 2026-01-30 to: 2026-01-31");
    ASSERT_EQ(report.tableCount(), 1);
    EXPECT_EQ(report.tableAt(0).title(), "Boss office: Motion VCA: Time - by hour");
    // The first table's query: the local days holding the range, the end day exclusive.
    ASSERT_EQ(central.queries().size(), 1);
    const QReportQueryReq sent = central.queries().at(0);
    EXPECT_EQ(sent.date1.year * 10000 + sent.date1.month * 100 + sent.date1.day, 20260130);
    EXPECT_EQ(sent.date2.year * 10000 + sent.date2.month * 100 + sent.date2.day, 20260201);
    EXPECT_EQ(sent.reportId, 3);
    EXPECT_EQ(sent.scale, "hour");

    // A range that is empty or not positive sends nothing.
    const int queries = central.requests("ReportQuery");
    QReportDataTable out;
    for (const auto& range :
        { std::make_pair(to, from), std::make_pair(from, from), std::make_pair(qint64(0), to) })
        EXPECT_FALSE(table("centralServer", 3).generate(&manager, range.first, range.second, out));
    EXPECT_EQ(central.requests("ReportQuery"), queries);
    // A column outside the configuration fails the table and names it as an error.
    QAssertCapture asserts;
    const QReportTable outside = table("centralServer", 3, 1);
    EXPECT_FALSE(outside.generate(&manager, from, to, out));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_req.column < reportConfig.columns.size())"));
    EXPECT_EQ(outside.name(&manager), "Error loading table name!");
    EXPECT_EQ(table("dvr1", 1, 1).name(&manager), "Hall: Inputs vca: Count - by hour");
    unsetenv("TZ");
    tzset();
}

TEST_F(ReportManagerTest, ACommandNobodyAnswersEndsAtTheLimitAndIsAskedAgain)
{
    QReportManager manager(&engine.app);
    manager.setTimeout(50);
    dvr.setSilent("ReportGetInfo", true);
    QReportInfo info;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(manager.reportInfo("dvr1", 3, info));
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(dvr.heldCount(), 1);
    dvr.releaseHeld();
    dvr.setSilent("ReportGetInfo", false);
    EXPECT_TRUE(manager.reportInfo("dvr1", 3, info));
    EXPECT_EQ(dvr.requests("ReportGetInfo"), 2);
}

TEST_F(ReportManagerTest, HostileCellsAreShownAsTextOrRefusedAndNothingElseIsLost)
{
    QLocale::setDefault(QLocale::c());
    central.setDvrs({ QReportDvr { "d1", "<img src=\"file:///etc/passwd\">" } });
    central.setCells(3,
        { cell("d1", -5, -7, "7", std::numeric_limits<qint64>::max()),
            cell("d1", 0, 1, "-3", std::numeric_limits<qint64>::min()), cell("<b>x</b>", 0, 1, "7", 5),
            cell("d1", 0, 1, "a:b:c:d:e", 1) });
    QReportManager manager(&engine.app);
    QReportTable t = table("centralServer", 3);
    t.m_req.groupBySource = true;
    t.m_req.groupByName = true;
    QReportDataTable out;
    ASSERT_TRUE(t.generate(&manager, localMs(2026, 1, 1), localMs(2026, 1, 2), out));
    // Four reply cells, three rows; every label is text, the unknown recorder keeps its id.
    ASSERT_EQ(out.rowCount(), 4);
    EXPECT_EQ(out.asString(1, 0), "<img src=\"file:///etc/passwd\">");
    EXPECT_EQ(out.asString(1, 1), "Camera -4");
    EXPECT_EQ(out.asString(1, 2), "Zone -7");
    EXPECT_EQ(out.asString(3, 0), "<b>x</b>");
    // Extreme values stay finite numbers, totals included; a bucket text out of range stays a label.
    EXPECT_DOUBLE_EQ(out.value(1, 3).toDouble(), double(std::numeric_limits<qint64>::max()));
    EXPECT_DOUBLE_EQ(out.value(2, 4).toDouble(), double(std::numeric_limits<qint64>::min()));
    for (int r = 1; r < out.rowCount(); ++r)
        for (int c = out.headerColumnCount(); c < out.columnCount(); ++c)
            if (out.value(r, c).isValid()) {
                EXPECT_TRUE(std::isfinite(out.value(r, c).toDouble())) << r << "," << c;
            }
    EXPECT_EQ(out.asString(0, 4), "-3--2");
    EXPECT_EQ(out.asString(0, 5), "00-01");
    // The blob keeps what it can of numbers beyond its fixed point: no overflow, the rest intact.
    QGeneratedReport report;
    report.addTable(out);
    QGeneratedReport back;
    ASSERT_TRUE(back.fromByteArray(report.toByteArray()));
    EXPECT_EQ(back.tableAt(0).asString(1, 0), "<img src=\"file:///etc/passwd\">");
    EXPECT_EQ(back.tableAt(0).rowCount(), 4);
}
