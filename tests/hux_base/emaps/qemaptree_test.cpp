// The e-map tree made from a server tree text: the renamed ids, the lookups, and the texts that are
// no tree or lie beyond its bounds.
#include "emaps/qemaptree.h"

#include <gtest/gtest.h>

namespace {

const char* const kServerTree = "<?xml version='1.0'?>"
                                "<item object='group.root' text='DVRs' icon='folder' group='1'>"
                                " <item object='g.5' text='North' icon='building' group='1'>"
                                "  <item object='s.5.7' text='Gate' icon='kols'/>"
                                " </item>"
                                " <item text='no id'/>"
                                " <item object='plain' text='No dot'/>"
                                "</item>";

// A chain of nested items, the root being level 1.
QString nested(int levels)
{
    QString text;
    for (int i = 0; i < levels; ++i)
        text += QStringLiteral("<item object='group.%1'>").arg(i);
    for (int i = 0; i < levels; ++i)
        text += QStringLiteral("</item>");
    return text;
}

// A root with children below it, count elements in all.
QString wide(int count)
{
    QString text = QStringLiteral("<item object='group.root'>");
    text.reserve(count * 12);
    for (int i = 1; i < count; ++i)
        text += QStringLiteral("<item/>");
    return text + QStringLiteral("</item>");
}

} // namespace

TEST(EmapTree, RenamesEveryIdIntoTheEmapSpace)
{
    QEmapTree tree;
    ASSERT_EQ(tree.load(QString::fromLatin1(kServerTree)), QEmapTree::Loaded);
    EXPECT_EQ(tree.ids(), (QStringList { "emap.root", "emap.5", "emap.5.7", "emap." }));
    EXPECT_EQ(tree.elements().size(), 5); // the element without an id stays in the tree
    EXPECT_EQ(tree.root().attribute("object"), "emap.root");
    EXPECT_EQ(tree.root().attribute("text"), "DVRs");

    struct Case
    {
        const char* id;
        const char* group;
        const char* parent;
        const char* text;
        const char* icon;
    };
    const Case cases[] = {
        { "emap.root", "emap_root", "", "DVRs", "folder" },
        { "emap.5", "emap_5", "emap.root", "North", "building" },
        { "emap.5.7", "emap_5_7", "emap.5", "Gate", "kols" },
        { "emap.", "emap_", "emap.root", "No dot", "" },
        { "emap.9", "emap_9", "", "", "" }, // not in the tree
        { "s.5.7", "s_5_7", "", "", "" }, // the server's own id is gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QEmapTree::groupName(c.id), c.group);
        EXPECT_EQ(tree.parentId(c.id), c.parent);
        EXPECT_EQ(tree.text(c.id), c.text);
        EXPECT_EQ(tree.icon(c.id), c.icon);
    }
}

TEST(EmapTree, LookupsTakeTheFirstElementOfAnIdDepthFirst)
{
    // A group and a server of the same suffix meet in one e-map id; a nested "group.root" becomes
    // a second "emap.root" below the real root.
    QEmapTree tree;
    ASSERT_EQ(tree.load("<item object='group.root' text='top'>"
                        "<item object='group.5' text='deep'><item object='group.root' text='inner'/></item>"
                        "<item object='kols.5' text='later'/></item>"),
        QEmapTree::Loaded);
    EXPECT_EQ(tree.ids(), (QStringList { "emap.root", "emap.5", "emap.root", "emap.5" }));
    EXPECT_EQ(tree.text("emap.5"), "deep");
    EXPECT_EQ(tree.text("emap.root"), "top");
    EXPECT_EQ(tree.parentId("emap.root"), "");
}

TEST(EmapTree, TextsThatAreNoTreeEmptyItButBoundsKeepTheLastOne)
{
    struct Case
    {
        const char* name;
        QString text;
        QEmapTree::LoadResult result;
        bool keepsLast;
    };
    const Case cases[] = {
        { "empty", QString(), QEmapTree::NotXml, false },
        { "not XML", QStringLiteral("<item object='group.root'>"), QEmapTree::NotXml, false },
        { "only a comment", QStringLiteral("<!-- none -->"), QEmapTree::NotXml, false },
        { "32 levels", nested(32), QEmapTree::Loaded, false },
        { "33 levels", nested(33), QEmapTree::OutOfBounds, true },
        { "100000 elements", wide(100000), QEmapTree::Loaded, false },
        { "100001 elements", wide(100001), QEmapTree::OutOfBounds, true },
        { "a document type",
            QStringLiteral("<!DOCTYPE item [<!ENTITY a 'x'>]><item object='group.root' text='&a;'/>"),
            QEmapTree::OutOfBounds, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEmapTree tree;
        ASSERT_EQ(tree.load(QString::fromLatin1(kServerTree)), QEmapTree::Loaded);
        EXPECT_EQ(tree.load(c.text), c.result);
        if (c.keepsLast) {
            EXPECT_EQ(tree.ids().size(), 4);
            EXPECT_EQ(tree.text("emap.5.7"), "Gate");
        } else if (c.result == QEmapTree::NotXml) {
            EXPECT_TRUE(tree.isNull());
            EXPECT_TRUE(tree.ids().isEmpty());
            EXPECT_EQ(tree.text("emap.root"), "");
        } else {
            EXPECT_EQ(tree.ids().first(), "emap.root");
            EXPECT_TRUE(tree.find("emap.5.7").isNull()); // replaced by the new tree
        }
    }
    // The deepest accepted level is renamed like every other.
    QEmapTree deep;
    ASSERT_EQ(deep.load(nested(32)), QEmapTree::Loaded);
    EXPECT_EQ(deep.parentId("emap.31"), "emap.30");
    EXPECT_EQ(deep.parentId("emap.1"), "emap.root");
}
