#include "qserverreportscan.h"

#include <gtest/gtest.h>

namespace {

QString attributes(int count, const QString& value = QStringLiteral("0"))
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(" a%1=\"%2\"").arg(i).arg(value);
    return out;
}

} // namespace

TEST(ServerReportScan, RefusesWideTagsDeclarationsAndSizeBeforeAnyReader)
{
    const QString most = attributes(ServerReportMaxAttributes);
    const QString tooMany = attributes(ServerReportMaxAttributes + 1);
    struct Case
    {
        const char* what;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        { "a real report",
            "<report appUptime=\"5\"><device name=\"rec\"><item object=\"c1\"/></device></report>", true },
        { "the most attributes", "<report><device" + most + "/></report>", true },
        { "one attribute more", "<report><device" + tooMany + "/></report>", false },
        { "too many in single quotes",
            "<report><device" + QString(tooMany).replace('"', '\'') + "/></report>", false },
        { "too many on the end tag", "<report></report" + tooMany + ">", false },
        { "the most on every one of many tags", "<report>" + ("<d" + most + "/>").repeated(4) + "</report>",
            true },
        // An '=' inside a value is not an attribute; a '>' inside one does not end the tag.
        { "equals signs inside values", "<report" + attributes(ServerReportMaxAttributes, "a=b>c") + "/>",
            true },
        { "quotes in a comment hide no tag", "<report><!-- it's --><device" + tooMany + "/></report>",
            false },
        { "quotes in character data hide no tag", "<report><![CDATA[\"]]><device" + tooMany + "/></report>",
            false },
        { "quotes in an instruction hide no tag", "<?xml version='1.0'?><?x \"?><report" + tooMany + "/>",
            false },
        { "a tag inside a comment", "<report><!--<device" + tooMany + "/>--></report>", true },
        { "a document type", "<!DOCTYPE report><report/>", false },
        { "an entity declaration", "<report><!ENTITY x \"y\"></report>", false },
        { "an unterminated tag", "<report" + most, true },
        { "an unterminated comment", "<report><!-- \"", true },
        { "the largest text", QString(ServerReportScanMaxSize, QLatin1Char('x')), true },
        { "one character more", QString(ServerReportScanMaxSize + 1, QLatin1Char('x')), false },
        { "empty", QString(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(serverReportShapeAcceptable(c.text), c.accepted);
    }
}

TEST(ServerReportScan, TheLogKeepsTheBeginningOfALongReport)
{
    const QString shortText = QString(ServerReportLoggedSize, QLatin1Char('s'));
    EXPECT_EQ(serverReportForLog(shortText), shortText);
    const QString longText
        = QString(ServerReportLoggedSize, QLatin1Char('b')) + QString(100000, QLatin1Char('e'));
    EXPECT_EQ(serverReportForLog(longText),
        QString(ServerReportLoggedSize, QLatin1Char('b'))
            + QStringLiteral("... (%1 characters)").arg(longText.size()));
    // A character of two UTF-16 units across the cut goes whole.
    const QString paired = QString(ServerReportLoggedSize - 1, QLatin1Char('b'))
        + QString::fromUtf8("\xf0\x9f\x98\x80") + QStringLiteral("e");
    EXPECT_EQ(serverReportForLog(paired),
        QString(ServerReportLoggedSize - 1, QLatin1Char('b'))
            + QStringLiteral("... (%1 characters)").arg(paired.size()));
}
