#include "config/qposprotocoldocument.h"

#include <gtest/gtest.h>

namespace {

QString doc(const QString& types, const QString& root = QStringLiteral("posConfig"))
{
    return QStringLiteral("<%1><eventTypes codePage=\"UTF-8\">%2</eventTypes></%1>").arg(root, types);
}

} // namespace

TEST(PosProtocolDocument, NewDocumentHasExactlyTheRootAndAnEmptyEventTypes)
{
    QPosProtocolDocument d;
    d.makeNew(false);
    EXPECT_EQ(d.toText(), QStringLiteral("<posConfig>\n <eventTypes codePage=\"UTF-8\"/>\n</posConfig>\n"));
    d.makeNew(true);
    EXPECT_EQ(d.toText(),
        QStringLiteral("<posConfig dontRecordInDatabase=\"1\">\n <eventTypes codePage=\"UTF-8\"/>\n</posConfig>\n"));
    EXPECT_TRUE(d.dontRecord());
}

TEST(PosProtocolDocument, FirstWriteCreatesTheTypeWithItsOneField)
{
    QPosProtocolDocument d;
    d.makeNew(false);
    EXPECT_EQ(d.field(3, QStringLiteral("name")), QString());
    EXPECT_EQ(QPosProtocolDocument::formatIndex(d.numberFormat(3, QStringLiteral("quantity"))), 0);
    ASSERT_TRUE(d.setField(3, QStringLiteral("name"), QStringLiteral("N(.*)")));
    const QDomElement type = d.dom().documentElement().firstChildElement("eventTypes").firstChildElement("eventType");
    EXPECT_EQ(type.attribute("type"), QStringLiteral("3"));
    EXPECT_EQ(type.childNodes().size(), 1);
    EXPECT_TRUE(type.firstChildElement("name").firstChild().isCDATASection());
    EXPECT_EQ(d.field(3, QStringLiteral("name")), QStringLiteral("N(.*)"));
}

TEST(PosProtocolDocument, NumberFormatsReadUnknownAsFloatingAndWriteOneOfFour)
{
    QPosProtocolDocument d;
    ASSERT_TRUE(d.load(doc("<eventType type=\"0\"><quantity numberFormat=\"5\">q</quantity>"
                           "<tax numberFormat=\"100\">t</tax></eventType>"))
                    .isEmpty());
    EXPECT_EQ(QPosProtocolDocument::formatIndex(d.numberFormat(0, "quantity")), 0);
    EXPECT_EQ(QPosProtocolDocument::formatIndex(d.numberFormat(0, "tax")), 2);
    d.setField(0, "quantity", "q", 5);
    EXPECT_EQ(d.numberFormat(0, "quantity"), 1);
    d.setField(0, "quantity", "q", 1000);
    EXPECT_EQ(d.numberFormat(0, "quantity"), 1000);
    // Text fields carry no format.
    d.setField(0, "name", "n", 100);
    EXPECT_FALSE(d.dom().documentElement().firstChildElement("eventTypes").firstChildElement("eventType")
                     .firstChildElement("name").hasAttribute("numberFormat"));
}

TEST(PosProtocolDocument, OneLineBreakStaysTheLastChild)
{
    QPosProtocolDocument d;
    ASSERT_TRUE(d.load(doc("<lineBreak>a</lineBreak><eventType type=\"0\"/>")).isEmpty());
    d.setLineBreak("b");
    d.setLineBreak("\\r\\n");
    const QDomElement types = d.dom().documentElement().firstChildElement("eventTypes");
    EXPECT_EQ(types.elementsByTagName("lineBreak").size(), 1);
    EXPECT_EQ(types.lastChildElement().tagName(), QStringLiteral("lineBreak"));
    EXPECT_EQ(d.lineBreak(), QStringLiteral("\\r\\n"));
}

TEST(PosProtocolDocument, EmptyPatternIsKeptAsEmptyCdata)
{
    QPosProtocolDocument d;
    d.makeNew(false);
    d.setField(0, "code", "x");
    d.setField(0, "code", "");
    const QDomElement code = d.dom().documentElement().firstChildElement("eventTypes").firstChildElement("eventType")
                                 .firstChildElement("code");
    ASSERT_FALSE(code.isNull());
    ASSERT_EQ(code.childNodes().size(), 1);
    EXPECT_TRUE(code.firstChild().isCDATASection());
    EXPECT_TRUE(d.toText().contains("<code><![CDATA[]]></code>"));
}

TEST(PosProtocolDocument, TypeIsFoundDepthFirstByExactText)
{
    QPosProtocolDocument d;
    ASSERT_TRUE(d.load(doc("<group><x type=\"02\"><name>no</name></x><eventType type=\"2\"><name>yes</name>"
                           "</eventType></group><eventType type=\"2\"><name>later</name></eventType>"))
                    .isEmpty());
    EXPECT_EQ(d.field(2, "name"), QStringLiteral("yes"));
}

TEST(PosProtocolDocument, MissingEventTypesReadsEmptyAndWritesNothing)
{
    QPosProtocolDocument d;
    ASSERT_TRUE(d.load("<posConfig/>").isEmpty());
    EXPECT_FALSE(d.setField(0, "name", "x"));
    d.setLineBreak("x");
    d.setCodePage("UTF-8");
    EXPECT_EQ(d.toText(), QStringLiteral("<posConfig/>\n"));
}

TEST(PosProtocolDocument, HostileDocumentsAreRefusedWithAReason)
{
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        { "not xml", QStringLiteral("<posConfig><eventTypes>") },
        { "other root", doc(QString(), QStringLiteral("config")) },
        { "entities", QStringLiteral("<!DOCTYPE posConfig [<!ENTITY a \"aaaa\">]><posConfig>&a;</posConfig>") },
        { "too large", QStringLiteral("<posConfig>") + QString(QPosProtocolDocument::MaxTextSize, 'x')
                + QStringLiteral("</posConfig>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPosProtocolDocument d;
        EXPECT_FALSE(d.load(c.text).isEmpty());
        EXPECT_TRUE(d.dom().documentElement().isNull());
        EXPECT_FALSE(d.setField(0, "name", "x"));
    }
}

TEST(PosProtocolDocument, PatternsSurviveSaveLoadAndExportByteForByte)
{
    const QString pattern = QStringLiteral("a]]>b \"q\" 'r' <x> & Ωλ ТОТАЛ 合計 ]]]]>");
    QPosProtocolDocument d;
    d.makeNew(false);
    d.setField(0, "eventPattern", pattern);
    d.setField(1, "textOSD", pattern);
    const QByteArray exported = d.toText().toUtf8();
    QPosProtocolDocument again;
    ASSERT_TRUE(again.load(QString::fromUtf8(exported)).isEmpty());
    EXPECT_EQ(again.field(0, "eventPattern"), pattern);
    EXPECT_EQ(again.field(1, "textOSD"), pattern);
    EXPECT_EQ(again.toText().toUtf8(), exported);
}
