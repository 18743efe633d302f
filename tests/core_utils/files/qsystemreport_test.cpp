#include "files/qsystemreport.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {
// Whether xmllint takes the text as a well-formed document; -1 when xmllint cannot be run.
int xmllintAccepts(const QString& text)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        return -1;
    QProcess process;
    process.start(tool, { QStringLiteral("--noout"), QStringLiteral("-") });
    if (!process.waitForStarted(10000))
        return -1;
    process.write(text.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? 1 : 0;
}

TEST(QServerReport, ParsesTheReport)
{
    const QString text
        = QStringLiteral("<report appUptime=\"120\" sysUptime=\"3600\" recordTime=\"86400\" "
                         "recordUsed=\"512\" recordSize=\"2048\">"
                         "<device id=\"srv7\"><channel number=\"1\"/></device><other/></report>");
    QServerReport report;
    ASSERT_TRUE(parseServerReport(text, &report));
    EXPECT_EQ(report.appUptime, 120);
    EXPECT_EQ(report.sysUptime, 3600);
    EXPECT_EQ(report.recordTime, 86400);
    EXPECT_EQ(report.recordUsed, 512);
    EXPECT_EQ(report.recordSize, 2048);
    EXPECT_EQ(report.device, QStringLiteral("<device id=\"srv7\">\n <channel number=\"1\"/>\n</device>\n"));
    // The device description is a document of its own.
    EXPECT_NE(xmllintAccepts(report.device), 0);
    QDomDocument device;
    ASSERT_TRUE(device.setContent(report.device));
    EXPECT_EQ(device.documentElement().tagName(), QStringLiteral("device"));
}

// A recording server's names dense with what XML escapes, within the report's size bound: the device
// description is copied in one pass (QDomDocument::toString replaced each "&" in place, the square
// of the text: hours at this size), whole, and reads back as sent.
TEST(QServerReport, DenseNamesAreCopiedInOnePass)
{
    const struct
    {
        const char* row;
        QString sent; // as the report spells it
        QString text; // as it reads
    } cases[] = {
        { "&", QStringLiteral("&amp;").repeated(600000), QString(600000, QLatin1Char('&')) },
        { "<", QStringLiteral("&lt;").repeated(600000), QString(600000, QLatin1Char('<')) },
        { "quotes", QStringLiteral("&quot;").repeated(600000), QString(600000, QLatin1Char('"')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString text = QStringLiteral(
            "<report appUptime=\"1\"><device name=\"%1\"><channel name=\"%1\"/></device></report>")
                                 .arg(c.sent);
        ASSERT_LE(text.size(), ServerReportMaxSize);
        QServerReport report;
        ASSERT_TRUE(parseServerReport(text, &report));
        EXPECT_LE(report.device.size(), 2 * c.sent.size() + 1024);
        QDomDocument device;
        ASSERT_TRUE(device.setContent(report.device));
        EXPECT_TRUE(device.documentElement().attribute(QStringLiteral("name")) == c.text);
        EXPECT_TRUE(device.documentElement().firstChildElement().attribute(QStringLiteral("name")) == c.text);
    }
}

TEST(QServerReport, MissingAndBadNumbersReadAsZero)
{
    QServerReport report;
    report.sysUptime = 99;
    ASSERT_TRUE(parseServerReport(QStringLiteral("<report appUptime=\"77\"/>"), &report));
    EXPECT_EQ(report.appUptime, 77);
    EXPECT_EQ(report.sysUptime, 0);
    EXPECT_EQ(report.recordTime, 0);
    EXPECT_EQ(report.recordUsed, 0);
    EXPECT_EQ(report.recordSize, 0);
    EXPECT_TRUE(report.device.isEmpty());

    ASSERT_TRUE(parseServerReport(
        QStringLiteral(
            "<report appUptime=\"x1\" sysUptime=\"0x10\" recordSize=\"99999999999\" recordUsed=\"-5\"/>"),
        &report));
    EXPECT_EQ(report.appUptime, 0);
    EXPECT_EQ(report.sysUptime, 0);
    EXPECT_EQ(report.recordSize, 0);
    EXPECT_EQ(report.recordUsed, -5);
}

// The parser and xmllint agree on what is a well-formed report text.
TEST(QServerReport, WellFormednessAgreesWithXmllint)
{
    struct Case
    {
        const char* text;
        bool accepted;
        bool filled;
    };
    const Case cases[] = {
        { "<report appUptime=\"5\"/>", true, true },
        { "<?xml version=\"1.0\"?><report appUptime=\"5\"><device/></report>", true, true },
        { "<status appUptime=\"5\"/>", true, false },
        { "<report appUptime=\"5\">", false, false },
        { "not xml at all", false, false },
        { "<report appUptime=\"5\"/><report/>", false, false },
        { "<report appUptime=5/>", false, false },
        { "", false, false },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        QServerReport report;
        report.recordTime = 42;
        EXPECT_EQ(parseServerReport(text, &report), c.accepted) << c.text;
        EXPECT_EQ(report.appUptime, c.filled ? 5 : 0) << c.text;
        EXPECT_EQ(report.recordTime, c.filled ? 0 : 42) << c.text; // unchanged unless filled
        const int lint = xmllintAccepts(text);
        if (lint >= 0) {
            EXPECT_EQ(lint == 1, c.accepted) << "xmllint: " << c.text;
        }
    }
    EXPECT_FALSE(parseServerReport(QStringLiteral("<report/>"), nullptr));
}

// A report is outside input: nesting and size are bounded before any recursive parser sees it.
TEST(QServerReport, DeepLargeOrDeclaringReportsAreRefused)
{
    const auto nested = [](int depth) {
        QString text = QStringLiteral("<report appUptime=\"5\"><device>");
        for (int i = 2; i < depth; ++i)
            text += QStringLiteral("<n>");
        for (int i = 2; i < depth; ++i)
            text += QStringLiteral("</n>");
        return text + QStringLiteral("</device></report>");
    };
    const auto sized = [](int size) {
        const QString frame = QStringLiteral("<report appUptime=\"5\" pad=\"\"/>");
        QString text = frame;
        text.insert(frame.size() - 3, QString(size - frame.size(), QLatin1Char('x')));
        return text;
    };
    struct Case
    {
        const char* name;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        { "the deepest allowed", nested(ServerReportMaxDepth), true },
        { "one level deeper", nested(ServerReportMaxDepth + 1), false },
        { "8000 levels", nested(8000), false },
        { "the largest allowed", sized(ServerReportMaxSize), true },
        { "one character more", sized(ServerReportMaxSize + 1), false },
        { "a document type", QStringLiteral("<!DOCTYPE report [<!ENTITY a \"aaaa\">]><report appUptime=\"5\">&a;</report>"),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QServerReport report;
        report.recordTime = 42;
        EXPECT_EQ(parseServerReport(c.text, &report), c.accepted);
        EXPECT_EQ(report.appUptime, c.accepted ? 5 : 0);
        EXPECT_EQ(report.recordTime, c.accepted ? 0 : 42);
    }
    // The deepest device description keeps every level.
    QServerReport report;
    ASSERT_TRUE(parseServerReport(nested(ServerReportMaxDepth), &report));
    EXPECT_EQ(report.device.count(QStringLiteral("<n")), ServerReportMaxDepth - 2);
}

class QObjectTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_document.setContent(
            QStringLiteral("<tree object=\"root\">"
                           "<group group=\"1\" text=\"Cameras\">"
                           "<item object=\"video.12\" text=\"Gate\"><sub object=\"video.12.ptz\"/></item>"
                           "<item object=\"audio.3\"/>"
                           "<group group=\"1\"><item object=\"video.7\"/></group>"
                           "</group>"
                           "<item object=\"input.1\"/>"
                           "<note text=\"no object\"/>"
                           "</tree>")));
        m_root = m_document.documentElement();
    }
    QStringList objects(const QDomElement& element) { return elementObjects(element, true); }

    QDomDocument m_document;
    QDomElement m_root;
};

TEST_F(QObjectTreeTest, FindElement)
{
    EXPECT_EQ(findObjectElement(m_root, QStringLiteral("root")), m_root);
    EXPECT_EQ(
        findObjectElement(m_root, QStringLiteral("video.7")).attribute("object"), QStringLiteral("video.7"));
    EXPECT_TRUE(findObjectElement(m_root, QStringLiteral("video.7"), false, false).isNull());
    EXPECT_EQ(findObjectElement(m_root, QStringLiteral("input.1"), false, false).attribute("object"),
        QStringLiteral("input.1"));
    // Depth-first: the first match in document order, children before later siblings.
    EXPECT_EQ(findObjectElement(m_root, QStringLiteral("video."), true).attribute("object"),
        QStringLiteral("video.12"));
    EXPECT_TRUE(findObjectElement(m_root, QStringLiteral("video."), false).isNull());
    EXPECT_EQ(
        findElement(m_root, QStringLiteral("text"), QStringLiteral("Gate"), false, true).attribute("object"),
        QStringLiteral("video.12"));
    EXPECT_TRUE(findObjectElement(QDomElement(), QStringLiteral("root")).isNull());
}

TEST_F(QObjectTreeTest, FindElementMatching)
{
    EXPECT_EQ(findElementMatching(
                  m_root, QStringLiteral("object"), QRegularExpression(QStringLiteral("^ro")), true),
        m_root);
    EXPECT_EQ(findElementMatching(
                  m_root, QStringLiteral("object"), QRegularExpression(QStringLiteral("\\.ptz$")), true)
                  .tagName(),
        QStringLiteral("sub"));
    EXPECT_TRUE(findElementMatching(
        m_root, QStringLiteral("object"), QRegularExpression(QStringLiteral("ptz")), false)
                    .isNull());
    EXPECT_TRUE(
        findElementMatching(m_root, QStringLiteral("object"), QRegularExpression(QStringLiteral("(")), true)
            .isNull());
}

TEST_F(QObjectTreeTest, ObjectLists)
{
    EXPECT_EQ(elementObjects(m_root, false), (QStringList { "root", "input.1" }));
    EXPECT_EQ(objects(m_root),
        (QStringList { "root", "video.12", "video.12.ptz", "audio.3", "video.7", "input.1" }));
    QStringList list { "first" };
    collectObjectAttributes(m_root, list, true);
    EXPECT_EQ(list, (QStringList { "first", "video.12", "video.12.ptz", "audio.3", "video.7", "input.1" }));
    EXPECT_EQ(
        treeObjects(m_root), (QStringList { "video.12", "video.12.ptz", "audio.3", "video.7", "input.1" }));

    QDomDocument groups;
    ASSERT_TRUE(groups.setContent(QStringLiteral(
        "<tree><group group=\"1\" object=\"g1\"><group group=\"1\" object=\"g2\"/></group></tree>")));
    EXPECT_TRUE(treeObjects(groups.documentElement()).isEmpty());
}

TEST_F(QObjectTreeTest, RemoveElementsWithoutAttribute)
{
    removeElementsWithoutAttribute(m_root, QStringLiteral("object"));
    // The groups go with everything below them; so does the element without an object.
    EXPECT_EQ(objects(m_root), (QStringList { "root", "input.1" }));
    EXPECT_TRUE(m_root.firstChildElement(QStringLiteral("note")).isNull());
}

TEST_F(QObjectTreeTest, RenameObjects)
{
    replaceObjectPrefix(m_root, QStringLiteral("video"), QStringLiteral("camera"));
    EXPECT_EQ(objects(m_root),
        (QStringList { "root", "camera.12", "camera.12.ptz", "audio.3", "camera.7", "input.1" }));
    prefixObjectAttributes(m_root, QStringLiteral("srv7"), QStringLiteral("camera"));
    EXPECT_EQ(objects(m_root),
        (QStringList {
            "root", "srv7.camera.12", "srv7.camera.12.ptz", "audio.3", "srv7.camera.7", "input.1" }));
    prefixObjectAttributes(m_root, QStringLiteral("x"), QString());
    EXPECT_EQ(objects(m_root),
        (QStringList { "root", "x.srv7.camera.12", "x.srv7.camera.12.ptz", "x.audio.3", "x.srv7.camera.7",
            "x.input.1" }));
    replaceObjectPrefix(m_root, QString(), QStringLiteral("y"));
    EXPECT_EQ(objects(m_root),
        (QStringList { "root", "y.srv7.camera.12", "y.srv7.camera.12.ptz", "y.audio.3", "y.srv7.camera.7",
            "y.input.1" }));
    // The trees stay well-formed XML.
    EXPECT_NE(xmllintAccepts(m_document.toString(1)), 0);
}
} // namespace
