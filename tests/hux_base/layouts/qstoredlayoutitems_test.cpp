// Stored layout entries come from shared server settings: only plain operator layouts are taken.
#include "layouts/qstoredlayoutitems.h"

#include <gtest/gtest.h>

TEST(QStoredLayoutItemsTest, OnlyPlainOperatorLayoutItemsAreTaken)
{
    const struct {
        const char* entry;
        const char* refused;  // null: taken
    } cases[] = {
        {"<item text='A' object='layout.grid2x2c4.1' type='0' icon='x' time='1'/>", nullptr},
        {"<item object='layout.grid2x2c4.allCameras'/>", "not an operator layout"},
        {"<item object='video.cam1'/>", "not an operator layout"},
        {"<item object='layoutGroup.kols.1'/>", "not an operator layout"},
        {"<item object='layout.a'><item object='layout.b'/></item>", "item with children"},
        {"<item object='layout.a'>text</item>", "item with children"},
        {"<group object='layout.a'/>", "not an item"},
        {"<item object='layout.a'", "not XML"},
        {"", "not XML"},
        {"<!DOCTYPE item [<!ENTITY a 'aaaa'>]><item object='layout.&a;'/>", "document type"},
    };
    QDomDocument doc;
    QStringList entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QString why;
        const QDomElement item = QStoredLayoutItems::parseEntry(QString::fromLatin1(c.entry), doc, &why);
        EXPECT_EQ(item.isNull(), c.refused != nullptr);
        if (c.refused)
            EXPECT_EQ(why, QString::fromLatin1(c.refused));
        else
            EXPECT_EQ(item.ownerDocument(), doc);
        entries << QString::fromLatin1(c.entry);
    }
    QStringList skipped;
    const QList<QDomElement> items = QStoredLayoutItems::parseList(entries, doc, &skipped);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).attribute(QStringLiteral("text")), QStringLiteral("A"));
    EXPECT_EQ(skipped.size(), 9);
    EXPECT_EQ(skipped.first(), QStringLiteral("1: not an operator layout"));
}
