// Report definitions: their table list and their stored form in the settings group "Reports",
// written by the manager and read back through the manager and through QSettings on the INI file.
#include "qreportdefinition.h"
#include "qreportmanager.h"

#include "reportstestkit.h"

#include <gtest/gtest.h>

using namespace ReportsTestKit;

namespace {

QReportTable tableOf(qint32 reportId, const QString& device = QStringLiteral("dvr1"))
{
    QReportTable table;
    table.m_req.reportId = reportId;
    table.setDeviceId(device);
    return table;
}

QList<qint32> order(const QReportDefinition& definition)
{
    QList<qint32> ids;
    for (const QReportTable& table : definition.tables())
        ids << table.m_req.reportId;
    return ids;
}

} // namespace

TEST(ReportDefinition, MovesKeepTheEndsAndRefuseIndicesOutside)
{
    struct Case
    {
        const char* what;
        QList<qint32> start;
        bool down;
        int index;
        bool ok;
        QList<qint32> after;
    };
    const Case cases[] = {
        { "first of two down", { 1, 2 }, true, 0, true, { 2, 1 } },
        { "last of two down", { 2, 1 }, true, 1, true, { 2, 1 } },
        { "first of two up", { 2, 1 }, false, 0, true, { 2, 1 } },
        { "middle of three down", { 1, 2, 3 }, true, 1, true, { 1, 3, 2 } },
        { "last of three up", { 1, 2, 3 }, false, 2, true, { 1, 3, 2 } },
        { "below the list", { 1, 2 }, true, -1, false, { 1, 2 } },
        { "past the list up", { 1, 2 }, false, 2, false, { 1, 2 } },
        { "empty", {}, true, 0, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QReportDefinition definition;
        for (qint32 id : c.start)
            definition.addTable(tableOf(id));
        EXPECT_EQ(c.down ? definition.moveTableDown(c.index) : definition.moveTableUp(c.index), c.ok);
        EXPECT_EQ(order(definition), c.after);
    }
    QReportDefinition definition;
    definition.addTable(tableOf(1));
    definition.addTable(tableOf(2));
    EXPECT_FALSE(definition.removeTable(2));
    EXPECT_FALSE(definition.removeTable(-1));
    for (int index : { -1, 2 }) {
        EXPECT_EQ(definition.table(index).m_req.reportId, 0);
        EXPECT_TRUE(definition.table(index).deviceId().isEmpty());
        // Writing into the empty table changes no table of the list.
        definition.table(index).m_req.reportId = 9;
        EXPECT_EQ(definition.table(index).m_req.reportId, 0);
    }
    EXPECT_TRUE(definition.removeTable(0));
    EXPECT_EQ(order(definition), QList<qint32> { 2 });
    // Copies are deep.
    QReportDefinition copy = definition;
    copy.table(0).m_req.reportId = 7;
    EXPECT_EQ(definition.table(0).m_req.reportId, 2);
}

TEST(ReportStorage, EveryKeyInTheIniFileAndBackThroughTheManager)
{
    Engine engine;
    QReportTable full = tableOf(4, QStringLiteral("centralServer"));
    full.m_req.date1 = QReportDate { 2026, 1, 31 };
    full.m_req.date2 = QReportDate { 2026, 2, 1 };
    full.m_req.column = 2;
    full.m_req.groupByTime = true;
    full.m_req.groupByName = true;
    full.m_req.scale = "hour";
    full.m_req.aggregateFunction = "sum";
    full.m_req.dvrIds = QStringList { "b", "a" };
    full.m_req.nameIds = { 5, -3 };
    full.setTotals(false);
    full.setSortColumn(3);
    {
        QReportManager manager(&engine.app);
        for (int i = 0; i < 3; ++i) {
            QReportDefinition definition;
            definition.title = QStringLiteral("report %1").arg(i);
            definition.addTable(full);
            if (i == 0)
                definition.addTable(tableOf(8));
            manager.addReport(definition);
        }
        ASSERT_TRUE(manager.save());
    }
    {
        QSettings ini(engine.reportsFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Reports/reportCount").toInt(), 3);
        EXPECT_EQ(ini.value("Reports.report0/title").toString(), "report 0");
        EXPECT_EQ(ini.value("Reports.report0/tableCount").toInt(), 2);
        const QString t = QStringLiteral("Reports.report0.table0/");
        struct Key
        {
            const char* key;
            QVariant value;
        };
        const Key keys[] = {
            { "table.reportId", 4 },
            { "table.date1.year", 2026 },
            { "table.date1.month", 1 },
            { "table.date1.day", 31 },
            { "table.date2.year", 2026 },
            { "table.date2.month", 2 },
            { "table.date2.day", 1 },
            { "table.column", 2 },
            { "table.groupByTime", true },
            { "table.groupBySource", false },
            { "table.groupByName", true },
            { "table.groupByDvr", false },
            { "table.scale", "hour" },
            { "table.aggregateFunction", "sum" },
            { "table.dvrIds", QStringList { "b", "a" } },
            { "table.nameIds.count", 2 },
            { "table.nameIds.item0", 5 },
            { "table.nameIds.item1", -3 },
            { "deviceId", "centralServer" },
        };
        for (const Key& k : keys) {
            SCOPED_TRACE(k.key);
            const QVariant stored = ini.value(t + QLatin1String(k.key));
            ASSERT_TRUE(stored.isValid());
            if (k.value.type() == QVariant::StringList)
                EXPECT_EQ(stored.toStringList(), k.value.toStringList());
            else
                EXPECT_EQ(stored.toString(), k.value.toString());
        }
        // No text date, no totals, no sort column.
        EXPECT_FALSE(ini.contains(t + "table.date1"));
        EXPECT_FALSE(ini.contains(t + "totals"));
        EXPECT_FALSE(ini.contains(t + "sortColumn"));
    }
    // Two definitions saved over three: "report2" stays, two are loaded.
    {
        QReportManager manager(&engine.app);
        manager.load();
        ASSERT_EQ(manager.count(), 3);
        manager.removeReport(2);
        manager.save();
    }
    {
        QSettings ini(engine.reportsFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Reports/reportCount").toInt(), 2);
        EXPECT_EQ(ini.value("Reports.report2/title").toString(), "report 2");
    }
    QReportManager manager(&engine.app);
    manager.addReport(QReportDefinition());
    manager.load();
    ASSERT_EQ(manager.count(), 2);
    const QReportDefinition& first = manager.report(0);
    EXPECT_EQ(first.title, "report 0");
    ASSERT_EQ(first.tableCount(), 2);
    const QReportTable& loaded = first.table(0);
    EXPECT_EQ(toJson(loaded.m_req), toJson(full.m_req));
    EXPECT_EQ(loaded.deviceId(), "centralServer");
    EXPECT_TRUE(loaded.totals());
    EXPECT_EQ(loaded.sortColumn(), -1);
    EXPECT_EQ(first.table(1).m_req.reportId, 8);
    EXPECT_EQ(manager.report(2).title, QString());
    EXPECT_FALSE(manager.removeReport(2));
}

TEST(ReportStorage, HandWrittenFilesReadWithDefaultsAndBoundedCounts)
{
    Engine engine;
    {
        QSettings ini(engine.reportsFile(), QSettings::IniFormat);
        ini.setValue("Reports/reportCount", 3);
        ini.setValue("Reports.report0/title", "hand");
        ini.setValue("Reports.report0/tableCount", 1);
        ini.setValue("Reports.report0.table0/table.reportId", 3);
        ini.setValue("Reports.report0.table0/table.dvrIds", QStringList { "x", "y" });
        // report1 holds only its title; the count of its tables is missing. report2 has no keys.
        ini.setValue("Reports.report1/title", "");
    }
    QReportManager manager(&engine.app);
    manager.load();
    ASSERT_EQ(manager.count(), 2);
    const QReportTable& table = manager.report(0).table(0);
    EXPECT_EQ(table.m_req.reportId, 3);
    EXPECT_EQ(table.m_req.dvrIds, (QStringList { "x", "y" }));
    EXPECT_TRUE(table.m_req.nameIds.isEmpty());
    EXPECT_TRUE(table.deviceId().isEmpty());
    EXPECT_TRUE(table.m_req.scale.isEmpty());
    EXPECT_FALSE(table.m_req.groupByDvr);
    EXPECT_EQ(manager.report(1).tableCount(), 0);

    // Hand-edited counts are cut to the subgroups stored (a gap inside them is a table of
    // defaults), and name id lists beyond 10000 are cut and emptied before they are read.
    {
        QSettings ini(engine.reportsFile(), QSettings::IniFormat);
        ini.setValue("Reports/reportCount", 2000000000);
        ini.setValue("Reports.report0/tableCount", 2000000000);
        ini.setValue("Reports.report0.table2/table.reportId", 5);
        ini.setValue("Reports.report0.table02/table.reportId", 6);
        ini.setValue("Reports.report0.table0/table.nameIds.count", 2000000000);
        ini.setValue("Reports.report0.table0/table.nameIds.item1", 6);
    }
    manager.load();
    ASSERT_EQ(manager.count(), 2);
    ASSERT_EQ(manager.report(0).tableCount(), 3);
    EXPECT_EQ(manager.report(0).table(1).m_req.reportId, 0);
    EXPECT_EQ(manager.report(0).table(2).m_req.reportId, 5);
    const QList<qint32> ids = manager.report(0).table(0).m_req.nameIds;
    ASSERT_EQ(ids.size(), 10000);
    EXPECT_EQ(ids.at(0), 0);
    EXPECT_EQ(ids.at(1), 6);

    // Saved back, the counts are the lists loaded (the huge counts made every save write
    // thousands of empty subgroups, each rewriting the whole file).
    manager.save();
    {
        QSettings ini(engine.reportsFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Reports/reportCount").toInt(), 2);
        EXPECT_EQ(ini.value("Reports.report0/tableCount").toInt(), 3);
    }
    QReportManager again(&engine.app);
    again.load();
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.report(0).tableCount(), 3);
}
