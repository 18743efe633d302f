#include "qdvrtree.h"

#include "fakegroupuser.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

namespace {

// "object" values in document order, groups marked with "/".
QStringList outline(const QString& text)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(text));
    QStringList out;
    std::function<void(const QDomElement&, int)> walk = [&](const QDomElement& e, int depth) {
        out << QString(depth, '-') + e.attribute("object") + (e.hasAttribute("group") ? "/" : "");
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c, depth + 1);
    };
    walk(document.documentElement(), 0);
    return out;
}

// root / g1 { s1, s2 }, g2 { g3 { s3 } }, s4
QDvrTree sample()
{
    QDvrTree tree;
    EXPECT_TRUE(tree.addGroupItem("group.root", "g1", "Group 1"));
    EXPECT_TRUE(tree.addDvrItem("g1", "s1", "Server 1"));
    EXPECT_TRUE(tree.addDvrItem("g1", "s2", "Server 2"));
    EXPECT_TRUE(tree.addGroupItem("group.root", "g2", "Group 2"));
    EXPECT_TRUE(tree.addGroupItem("g2", "g3", "Group 3"));
    EXPECT_TRUE(tree.addDvrItem("g3", "s3", "Server 3"));
    EXPECT_TRUE(tree.addDvrItem("group.root", "s4", "Server 4"));
    return tree;
}

} // namespace

TEST(DvrTree, NewTreeAndTextForm)
{
    QDvrTree tree;
    QDomDocument document;
    ASSERT_TRUE(document.setContent(tree.toString()));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), "item");
    EXPECT_EQ(root.attribute("text"), "DVRs");
    EXPECT_EQ(root.attribute("object"), "group.root");
    EXPECT_EQ(root.attribute("icon"), "group.root");
    EXPECT_EQ(root.attribute("group"), "1");
    EXPECT_EQ(root.attributes().count(), 4);
    EXPECT_FALSE(root.hasChildNodes());
    ASSERT_TRUE(tree.addDvrItem("group.root", "s1", "A & <B>"));
    const QString text = tree.toString();
    EXPECT_TRUE(text.contains("\n <item ")) << text.toStdString(); // one space per level
    ASSERT_TRUE(document.setContent(text));
    const QDomElement server = document.documentElement().firstChildElement();
    EXPECT_EQ(server.attribute("text"), "A & <B>");
    EXPECT_EQ(server.attribute("icon"), "s1");
    EXPECT_FALSE(server.hasAttribute("group"));
}

TEST(DvrTree, EditingRules)
{
    QDvrTree tree = sample();
    EXPECT_FALSE(tree.addDvrItem("s1", "x", "under a server"));
    EXPECT_FALSE(tree.addGroupItem("nowhere", "x", "x"));
    EXPECT_EQ(outline(tree.toString()).last(), "-s4");
    EXPECT_FALSE(tree.removeItem("g1")); // not empty
    EXPECT_TRUE(tree.removeItem("s1"));
    EXPECT_TRUE(tree.removeItem("s2"));
    EXPECT_TRUE(tree.removeItem("g1"));
    EXPECT_FALSE(tree.removeItem("g1"));
    EXPECT_FALSE(tree.removeItem("group.root"));
    EXPECT_TRUE(tree.setItemText("s3", "renamed"));
    EXPECT_FALSE(tree.setItemText("none", "x"));
    EXPECT_TRUE(tree.toString().contains("text=\"renamed\""));
}

TEST(DvrTree, Moves)
{
    struct Case
    {
        const char* item;
        const char* target;
        bool ok;
        QStringList expected;
    };
    const QStringList unchanged = outline(sample().toString());
    const Case cases[] = {
        { "s4", "s1", true, { "group.root/", "-g1/", "--s1", "--s4", "--s2", "-g2/", "--g3/", "---s3" } },
        { "s4", "g1", true, { "group.root/", "-g1/", "--s4", "--s1", "--s2", "-g2/", "--g3/", "---s3" } },
        { "s1", "g3", true, { "group.root/", "-g1/", "--s2", "-g2/", "--g3/", "---s1", "---s3", "-s4" } },
        { "g2", "g3", true, unchanged }, // into its own subgroup
        { "g2", "s3", true, unchanged }, // after a server inside itself
        { "group.root", "g1", true, unchanged },
        { "s1", "none", false, unchanged },
        { "none", "g1", false, unchanged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " -> " + c.target);
        QDvrTree tree = sample();
        EXPECT_EQ(tree.moveItem(c.item, c.target), c.ok);
        EXPECT_EQ(outline(tree.toString()), c.expected);
    }
}

TEST(DvrTree, FilterPerUser)
{
    QDvrTree tree = sample();
    EXPECT_TRUE(tree.addGroupItem("group.root", "empty", "Empty"));
    QIfPtr<FakeGroupUser> none(new FakeGroupUser("nobody"));
    EXPECT_EQ(outline(tree.toString(none.get())), (QStringList { "group.root/", "-empty/" }));
    QIfPtr<FakeGroupUser> some(new FakeGroupUser("some"));
    some->allowAccess("s2");
    EXPECT_EQ(outline(tree.toString(some.get())), (QStringList { "group.root/", "-g1/", "--s2", "-empty/" }));
    // Two sibling groups that both lose their servers both go.
    QDvrTree twins;
    twins.addGroupItem("group.root", "a", "A");
    twins.addGroupItem("group.root", "b", "B");
    twins.addDvrItem("a", "sa", "SA");
    twins.addDvrItem("b", "sb", "SB");
    EXPECT_EQ(outline(twins.toString(none.get())), (QStringList { "group.root/" }));
    // The stored tree is untouched.
    EXPECT_EQ(outline(tree.toString()).size(), 9);
}

TEST(DvrTree, LoadRefusesWhatItCannotUse)
{
    QDvrTree tree = sample();
    const QString before = tree.toString();
    QString deep;
    for (int i = 0; i < 65; ++i)
        deep += "<item group=\"1\">";
    for (int i = 0; i < 65; ++i)
        deep += "</item>";
    for (const QString& bad : { QString(), QString("<item"), QString("<!DOCTYPE item [<!ENTITY e \"x\">]><item text=\"&e;\"/>"), deep }) {
        EXPECT_FALSE(tree.load(bad)) << bad.left(40).toStdString();
        EXPECT_EQ(tree.toString(), before);
    }
    // The top element becomes the root whatever its name.
    ASSERT_TRUE(tree.load("<tree object=\"group.root\" group=\"1\"><item object=\"x\" text=\"X\" icon=\"x\"/></tree>"));
    EXPECT_TRUE(tree.contains("x"));
    EXPECT_TRUE(tree.addDvrItem("group.root", "y", "Y"));
    EXPECT_TRUE(tree.toString().startsWith("<tree"));
}
