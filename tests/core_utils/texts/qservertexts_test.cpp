#include "texts/qservertexts.h"

#include "files/qsystemreport.h"

#include <gtest/gtest.h>

namespace {

struct ReportCase
{
    const char* text;
    bool parses;
    QDvrReport expected;
};

} // namespace

TEST(ServerTexts, ReportsReadTheFiguresOfTheRootReportOrNothing)
{
    const QString deep
        = QString(QStringLiteral("<a>")).repeated(65) + QString(QStringLiteral("</a>")).repeated(65);
    const ReportCase cases[] = {
        { "<report appUptime='61' sysUptime='2881' recordTime='5' recordUsed='42' recordSize='1536'/>", true,
            { 61, 2881, 5, 42, 1536 } },
        { "<report appUptime='x' recordUsed='7'/>", true, { 0, 0, 0, 7, 0 } },
        { "<other appUptime='61'/>", true, {} },
        { "", false, {} },
        { "<report appUptime='1'", false, {} },
        { "<!DOCTYPE report [<!ENTITY e 'x'>]><report appUptime='3'/>", false, {} },
    };
    for (const ReportCase& c : cases) {
        QDvrReport report { 9, 9, 9, 9, 9 };
        EXPECT_EQ(parseDvrReport(QString::fromUtf8(c.text), report), c.parses) << c.text;
        EXPECT_EQ(report.appUptime, c.expected.appUptime) << c.text;
        EXPECT_EQ(report.sysUptime, c.expected.sysUptime) << c.text;
        EXPECT_EQ(report.recordTime, c.expected.recordTime) << c.text;
        EXPECT_EQ(report.recordUsed, c.expected.recordUsed) << c.text;
        EXPECT_EQ(report.recordSize, c.expected.recordSize) << c.text;
    }
    QDvrReport report { 1, 1, 1, 1, 1 };
    EXPECT_FALSE(parseDvrReport(deep, report)) << "beyond the depth bound";
    EXPECT_EQ(report.appUptime, 0);
    const QString huge = QStringLiteral("<report appUptime='1' x='")
        + QString(ServerReportMaxSize, QLatin1Char('a')) + QStringLiteral("'/>");
    EXPECT_FALSE(parseDvrReport(huge, report)) << "beyond the size bound";
}

TEST(ServerTexts, StateCodesAndParts)
{
    const std::pair<const char*, int> codes[]
        = { { "", 0 }, { "Ready", 1 }, { "Connecting...", 2 }, { "Logging in...", 3 }, { "Connected", 4 },
              { "Closed", 5 }, { "connected", 6 }, { "Connected ", 6 }, { "Initializing", 6 } };
    for (const auto& c : codes)
        EXPECT_EQ(kolsStateCode(QString::fromUtf8(c.first)), c.second) << c.first;

    struct Parts
    {
        const char* text;
        const char* primary;
        const char* secondary;
        const char* shown;
    };
    const Parts parts[] = {
        { "", "", "", "" },
        { "Connected", "Connected", "Connected", "Connected" },
        { "Connected / Closed", "Connected", "Closed", "Connected / Closed" },
        { " Ready / Ready ", "Ready", "Ready", "Ready" },
        { "a / b / c", "a", "b", "a / b" },
        { " / ", "", "", "" },
        // A reason's own "/" separates nothing: the text is shown whole.
        { "No address for the host name \"http://127.0.0.1:44010\": Host not found",
            "No address for the host name \"http://127.0.0.1:44010\": Host not found",
            "No address for the host name \"http://127.0.0.1:44010\": Host not found",
            "No address for the host name \"http://127.0.0.1:44010\": Host not found" },
        { "Connecting... / Error: a/b", "Connecting...", "Error: a/b", "Connecting... / Error: a/b" },
        { "a/b", "a/b", "a/b", "a/b" },
    };
    for (const Parts& p : parts) {
        const QString text = QString::fromUtf8(p.text);
        EXPECT_EQ(primaryStateText(text), QString::fromUtf8(p.primary)) << p.text;
        EXPECT_EQ(secondaryStateText(text), QString::fromUtf8(p.secondary)) << p.text;
        EXPECT_EQ(serverStateText(text), QString::fromUtf8(p.shown)) << p.text;
    }
    EXPECT_EQ(normalizeStateText(QStringLiteral("  a/b/c ")), QStringLiteral("a-b-c"));
}
