#include "qrtsptemplates.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

struct TemplateCase
{
    const char* name;
    QByteArray document;
    QStringList expected; // "manufacturer:uri|uri", in order
};

QStringList flatten(const QList<QRtspManufacturer>& manufacturers)
{
    QStringList rows;
    for (const QRtspManufacturer& m : manufacturers) {
        QStringList uris;
        for (const QRtspUrlTemplate& u : m.uris)
            uris << u.uri + (u.comment.isEmpty() ? QString() : "#" + u.comment);
        rows << m.name + ":" + uris.join('|');
    }
    return rows;
}

} // namespace

TEST(RtspTemplatesTest, TheFileRulesOfferOnlyRtspUrisOfManufacturers)
{
    const TemplateCase cases[] = {
        { "offered and skipped types",
            "<list><manufacturer name=\"A\"><uri comment=\"main\">/a/{ch}%d</uri><uri "
            "type=\"RTSP\">/upper</uri>"
            "<uri type=\"http\">/h</uri><uri type=\"rtsp\">/b</uri></manufacturer></list>",
            { "A:/a/{ch}%d#main|/b" } },
        { "nameless manufacturer and one without an offered uri",
            "<x><manufacturer><uri>/n</uri></manufacturer><manufacturer name=\"B\"><uri type=\"x\">/y</uri>"
            "</manufacturer></x>",
            { ":/n", "B:" } },
        { "other children ignored",
            "<r><camera name=\"C\"/><manufacturer name=\"D\"><note/><uri>/d</uri></manufacturer></r>",
            { "D:/d" } },
        { "no manufacturer", "<r><uri>/lonely</uri></r>", {} },
        { "not well-formed", "<r><manufacturer name=\"E\"><uri>/e</uri></manufacturer>", {} },
        { "empty", "", {} },
        { "a document type refused",
            "<!DOCTYPE r [<!ENTITY big \"/x\">]><r><manufacturer name=\"F\"><uri>&big;</uri>"
            "</manufacturer></r>",
            {} },
        { "an undeclared entity", "<r><manufacturer name=\"G\"><uri>&nope;</uri></manufacturer></r>", {} },
        { "markup inside a uri: its whole text",
            "<r><manufacturer name=\"H\"><uri>/a<b>x</b></uri></manufacturer></r>", { "H:/ax" } },
    };
    for (const TemplateCase& c : cases)
        EXPECT_EQ(flatten(QRtspTemplates::parse(c.document)), c.expected) << c.name;

    // Deeply nested or too large: refused whole, without reading it all.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<n>";
    EXPECT_TRUE(QRtspTemplates::parse("<r>" + deep).isEmpty());
    QByteArray large = "<r><manufacturer name=\"L\"><uri>/l</uri></manufacturer>";
    large += QByteArray(int(QRtspTemplates::MaxFileSize), ' ') + "</r>";
    EXPECT_TRUE(QRtspTemplates::parse(large).isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("rtsp.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(large);
    file.close();
    EXPECT_TRUE(QRtspTemplates::readFile(path).isEmpty());
    // 100 MB: refused by its size, unread.
    ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
    EXPECT_TRUE(QRtspTemplates::readFile(path).isEmpty());
    EXPECT_TRUE(QRtspTemplates::readFile(dir.filePath("missing.xml")).isEmpty());
}

TEST(RtspTemplatesTest, TheItemListHasAGroupPerManufacturerAndAChoosableRowPerUri)
{
    const auto manufacturers
        = QRtspTemplates::parse("<r><manufacturer name=\"A\"><uri "
                                "comment=\"c\">/a</uri></manufacturer><manufacturer name=\"B\"/></r>");
    const QDomDocument items = QRtspTemplates::itemList(manufacturers);
    const QDomElement root = items.documentElement();
    EXPECT_EQ(root.tagName(), "item");
    const QDomElement a = root.firstChildElement("item");
    EXPECT_EQ(a.attribute("text"), "A");
    EXPECT_FALSE(a.hasAttribute("object"));
    const QDomElement uri = a.firstChildElement("item");
    EXPECT_EQ(uri.attribute("text"), "/a");
    EXPECT_EQ(uri.attribute("object"), "/a");
    EXPECT_EQ(uri.attribute("additionalText"), "c");
    const QDomElement b = a.nextSiblingElement("item");
    EXPECT_EQ(b.attribute("text"), "B");
    EXPECT_FALSE(b.hasChildNodes());
    EXPECT_TRUE(b.nextSiblingElement().isNull());
}
