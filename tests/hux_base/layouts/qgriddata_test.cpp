// Grid descriptions and the grid types: the built-in file, reshaping, the icon and the stored form.
#include "assertcapture.h"
#include "messagecapture.h"
#include "layouts/qgriddata.h"
#include "layouts/qgridtypes.h"
#include "services/qiconmanager.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

namespace {

// Just the values of a group; grids only read and write keys.
class MemoryGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override { m_values.clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    QVariant value(const QString& key, const QVariant& def) override { return m_values.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { m_values = values; }
    QHash<QString, QVariant> values() override { return m_values; }
    void setObject(PersistentObjectInterface*) override {}
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override {}
    // As the real group: no lock before the group was read (setValid).
    bool setModified() override { return m_valid; }
    void setValid() override { m_valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_valid; }
    bool commit() override { return m_valid; }
    bool canLockForWrite() override { return m_valid; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return m_values.keys(); }

    QHash<QString, QVariant> m_values;
    bool m_valid = false;
};

QDomElement element(QDomDocument& doc, const QString& text)
{
    EXPECT_TRUE(doc.setContent(text)) << text.toStdString();
    return doc.documentElement();
}

// Every cell of the grid lies in exactly one non-null area.
void expectCoveredOnce(QGridData& grid, const QString& id)
{
    const QSize size = grid.size();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int owners = 0;
            for (const QRect& r : grid.rects())
                if (!r.isNull() && r.contains(x, y))
                    ++owners;
            EXPECT_EQ(owners, 1) << id.toStdString() << " cell " << x << "," << y;
        }
    }
}

QList<QRect> cells2x2()
{
    return {QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)};
}

} // namespace

TEST(QGridDataTest, ElementReadingFilesAreasAtTheirTopLeftCell)
{
    QDomDocument doc;
    QGridData grid(element(doc, QStringLiteral("<layout w='3' h='2'><rect x='1' y='0' w='2' h='2'/>"
                                               "<rect x='0' y='1' w='1' h='1'/>"
                                               "<rect x='2' y='1' w='2' h='1'/>"   // beyond the edge
                                               "<rect x='-1' y='0' w='1' h='1'/>"  // negative
                                               "<rect x='0' y='0' w='0' h='1'/></layout>")));
    EXPECT_EQ(grid.size(), QSize(3, 2));
    const QList<QRect> expected = {QRect(), QRect(1, 0, 2, 2), QRect(), QRect(0, 1, 1, 1), QRect(), QRect()};
    EXPECT_EQ(grid.rects(), expected);

    QDomDocument other;
    QGridData wrongName(element(other, QStringLiteral("<grid w='2' h='2'/>")));
    EXPECT_EQ(wrongName.size(), QSize(1, 1));
    EXPECT_EQ(wrongName.rects(), QList<QRect>{QRect(0, 0, 1, 1)});

    QDomDocument negative;
    QGridData minus(element(negative, QStringLiteral("<layout w='-2' h='-2'/>")));
    EXPECT_EQ(minus.size(), QSize(1, 1));
    EXPECT_EQ(minus.rects(), QList<QRect>{QRect(0, 0, 1, 1)});

    QDomDocument empty;
    QGridData noRects(element(empty, QStringLiteral("<layout w='2' h='2'/>")));
    EXPECT_EQ(noRects.rects(), (QList<QRect>{QRect(), QRect(), QRect(), QRect()}));

    QGridData defaults;
    EXPECT_EQ(defaults.size(), QSize(1, 1));
    EXPECT_EQ(defaults.rects(), QList<QRect>{QRect(0, 0, 1, 1)});
}

TEST(QGridDataTest, CheckRectAndSetRectTable)
{
    struct Case {
        const char* what;
        QSize size;
        QList<QRect> before;
        int area;
        QRect rect;
        bool accepted;
        QList<QRect> after;  // empty: unchanged
    };
    const QList<QRect> big = {QRect(0, 0, 2, 2), QRect(), QRect(2, 0, 1, 1), QRect(), QRect(), QRect(2, 1, 1, 1),
                              QRect(0, 2, 1, 1), QRect(1, 2, 1, 1), QRect(2, 2, 1, 1)};
    const Case cases[] = {
        {"merge all four", QSize(2, 2), cells2x2(), 0, QRect(0, 0, 2, 2), true,
         {QRect(0, 0, 2, 2), QRect(), QRect(), QRect()}},
        {"index negative", QSize(2, 2), cells2x2(), -1, QRect(0, 0, 1, 1), false, {}},
        {"index past the entries", QSize(2, 2), cells2x2(), 4, QRect(0, 0, 1, 1), false, {}},
        {"invalid, not null", QSize(2, 2), cells2x2(), 0, QRect(1, 1, -1, 0), false, {}},
        {"outside the grid", QSize(2, 2), cells2x2(), 0, QRect(1, 1, 2, 1), false, {}},
        // Every old cell comes back, the area's own top-left one included.
        {"null gives the cells back as single ones", QSize(2, 2),
         {QRect(0, 0, 2, 2), QRect(), QRect(), QRect()}, 0, QRect(), true, cells2x2()},
        // An area filed away from its top-left cell is hidden.
        {"null hides an area filed elsewhere", QSize(2, 1), {QRect(), QRect(0, 0, 1, 1)}, 1, QRect(), true,
         {QRect(0, 0, 1, 1), QRect()}},
        {"cuts through a larger area", QSize(3, 3), big, 2, QRect(1, 0, 2, 1), false, {}},
        {"contains the larger area", QSize(3, 3), big, 8, QRect(0, 0, 3, 3), true,
         {QRect(), QRect(), QRect(), QRect(), QRect(), QRect(), QRect(), QRect(), QRect(0, 0, 3, 3)}},
        {"shrinking gives cells back at their own index", QSize(3, 3), big, 0, QRect(0, 0, 1, 1), true,
         {QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(2, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1),
          QRect(2, 1, 1, 1), QRect(0, 2, 1, 1), QRect(1, 2, 1, 1), QRect(2, 2, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGridData grid;
        QGridData source;
        source.size() = c.size;
        source.rects() = c.before;
        grid.copyFrom(&source);
        ASSERT_EQ(grid.rects(), c.before);
        EXPECT_EQ(grid.checkRect(c.area, c.rect), c.accepted);
        QAssertCapture asserts;
        EXPECT_EQ(grid.setRect(c.area, c.rect), c.accepted);
        EXPECT_EQ(grid.rects(), c.after.isEmpty() ? c.before : c.after);
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(item >=0 && item < m_rects.size())")),
                  c.area < 0 || c.area >= c.before.size());
    }
}

TEST(QGridDataTest, MergeAndSplitBackOnTwoByTwo)
{
    QGridData grid;
    QGridData source;
    source.size() = QSize(2, 2);
    source.rects() = cells2x2();
    grid.copyFrom(&source);
    ASSERT_TRUE(grid.setRect(0, QRect(0, 0, 2, 2)));
    ASSERT_TRUE(grid.setRect(0, QRect(0, 0, 1, 1)));
    EXPECT_EQ(grid.rects(), cells2x2());
}

TEST(QGridDataTest, IconOutlinesAreDarkGreyAndInsidesTransparent)
{
    QGridData grid;
    QGridData source;
    source.size() = QSize(2, 2);
    source.rects() = cells2x2();
    grid.copyFrom(&source);
    const QImage icon = grid.image();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Inside of each cell: nothing drawn.
    for (const QPoint p : {QPoint(7, 7), QPoint(24, 7), QPoint(7, 24), QPoint(24, 24)})
        EXPECT_EQ(qAlpha(icon.pixel(p)), 0) << p.x() << "," << p.y();
    // The outline at the top edge and the middle line: grey, not transparent.
    for (const QPoint p : {QPoint(7, 0), QPoint(16, 7), QPoint(7, 16)}) {
        const QColor c = icon.pixelColor(p);
        EXPECT_GT(c.alpha(), 100) << p.x() << "," << p.y();
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
        EXPECT_NEAR(c.red(), QColor(Qt::darkGray).red(), 40);
    }
    // A grid with no area in use draws nothing at all.
    source.rects() = {QRect(), QRect(), QRect(), QRect()};
    grid.copyFrom(&source);
    const QImage blank = grid.image();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
}

TEST(QGridDataTest, StoredGridRoundTripsAndHostileSizesKeepTheGrid)
{
    QGridData grid;
    QGridData source;
    source.size() = QSize(2, 2);
    source.rects() = {QRect(0, 0, 2, 2), QRect(), QRect(), QRect()};
    grid.copyFrom(&source);
    MemoryGroup group;
    grid.saveGridData(&group);
    EXPECT_EQ(group.m_values.value(QStringLiteral("gridDataSize")).toSize(), QSize(2, 2));
    EXPECT_EQ(group.m_values.value(QStringLiteral("gridData")).toList().size(), 4);

    QGridData loaded;
    loaded.loadGridData(&group);
    EXPECT_EQ(loaded.size(), QSize(2, 2));
    EXPECT_EQ(loaded.rects(), grid.rects());

    struct Case {
        const char* what;
        QVariant size;
        QVariant list;
    };
    const Case cases[] = {
        {"no keys", QVariant(), QVariant()},
        {"empty list", QSize(3, 3), QVariantList()},
        {"size of billions of cells", QSize(100000, 100000), QVariantList{QRect(0, 0, 1, 1)}},
        {"side 65", QSize(65, 1), QVariantList{QRect(0, 0, 1, 1)}},
        {"negative", QSize(-3, 2), QVariantList{QRect(0, 0, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryGroup hostile;
        if (c.size.isValid())
            hostile.setValue(QStringLiteral("gridDataSize"), c.size);
        if (c.list.isValid())
            hostile.setValue(QStringLiteral("gridData"), c.list);
        QGridData kept;
        kept.copyFrom(&loaded);
        kept.loadGridData(&hostile);
        EXPECT_EQ(kept.size(), QSize(2, 2));
        EXPECT_EQ(kept.rects(), loaded.rects());
    }

}

// A stored list is server data: it gives exactly one entry per cell, and areas that overlap or leave
// the grid (what checkRect refuses) keep the grid as it was.
TEST(QGridDataTest, HostileStoredListsKeepOneEntryPerCellAndRefuseBadAreas)
{
    const auto repeated = [](int n, const QRect& r) {
        QVariantList list;
        for (int i = 0; i < n; ++i)
            list.append(r);
        return list;
    };
    const QList<QRect> before{QRect(0, 0, 2, 2), QRect(), QRect(), QRect()};
    struct Case {
        const char* what;
        QSize size;
        QVariantList list;
        QSize grid;        // the grid after loading
        QList<QRect> rects; // empty: the grid as it was
        int warnings;
    };
    const Case cases[] = {
        {"20000 entries for one cell", QSize(1, 1), repeated(20000, QRect(0, 0, 1, 1)), QSize(1, 1),
         {QRect(0, 0, 1, 1)}, 1},
        {"six entries for four cells", QSize(2, 2),
         QVariantList{QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1), QRect(0, 0, 1, 1),
                      QRect(0, 0, 2, 2)},
         QSize(2, 2), cells2x2(), 1},
        {"short list, nulls after", QSize(2, 1), QVariantList{QRect(0, 0, 1, 1)}, QSize(2, 1),
         {QRect(0, 0, 1, 1), QRect()}, 0},
        {"an area over its neighbours", QSize(2, 2),
         QVariantList{QRect(0, 0, 2, 2), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)}, QSize(2, 2), {}, 1},
        {"overlap past the grid's cells", QSize(2, 2), repeated(20000, QRect(0, 0, 1, 1)), QSize(2, 2), {}, 2},
        {"negative origin", QSize(2, 2),
         QVariantList{QRect(-1, -1, 2, 2), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)}, QSize(2, 2), {}, 1},
        {"beyond the stored size", QSize(2, 1), QVariantList{QRect(0, 0, 5, 5)}, QSize(2, 2), {}, 1},
        {"largest rectangle", QSize(2, 2), QVariantList{QRect(0, 0, 2147483647, 2147483647)}, QSize(2, 2), {}, 1},
        {"invalid rectangle", QSize(2, 2), QVariantList{QRect(1, 1, -1, -1)}, QSize(2, 2), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryGroup group;
        group.setValue(QStringLiteral("gridDataSize"), c.size);
        group.setValue(QStringLiteral("gridData"), c.list);
        QGridData source;
        source.size() = QSize(2, 2);
        source.rects() = before;
        QGridData grid;
        grid.copyFrom(&source);
        QtMessageCapture messages;
        grid.loadGridData(&group);
        EXPECT_EQ(grid.size(), c.grid);
        EXPECT_EQ(grid.rects(), c.rects.isEmpty() ? before : c.rects);
        EXPECT_EQ(grid.rects().size(), grid.size().width() * grid.size().height());
        EXPECT_EQ(messages.texts().size(), c.warnings) << messages.texts().join('\n').toStdString();
    }

    // A copy of a grid whose list runs past its cells keeps one entry per cell too.
    QGridData longer;
    longer.size() = QSize(1, 1);
    longer.rects() = {QRect(0, 0, 1, 1), QRect(0, 0, 1, 1), QRect(0, 0, 1, 1)};
    QGridData copy;
    copy.copyFrom(&longer);
    EXPECT_EQ(copy.rects(), QList<QRect>{QRect(0, 0, 1, 1)});
}

TEST(QGridTypesTest, BuiltInDefaultHasItsGroupsAndCoversEveryCellOnce)
{
    QTemporaryDir folder;
    QGridTypes types;
    types.loadGridTypes(folder.path(), nullptr);
    QDomElement* root = types.gridTypes();
    ASSERT_FALSE(root->isNull());
    const QStringList groups = {QStringLiteral("Standard layouts"), QStringLiteral("4x3 display and 16x9 cameras"),
                                QStringLiteral("16x9 display and 4x3 cameras")};
    const int perGroup[] = {17, 6, 6};
    int g = 0;
    int total = 0;
    for (QDomElement group = root->firstChildElement(); !group.isNull(); group = group.nextSiblingElement(), ++g) {
        ASSERT_LT(g, 3);
        EXPECT_EQ(group.attribute(QStringLiteral("text")), groups.at(g));
        EXPECT_EQ(group.attribute(QStringLiteral("icon")), QStringLiteral("folder"));
        int n = 0;
        for (QDomElement item = group.firstChildElement(); !item.isNull(); item = item.nextSiblingElement(), ++n) {
            const QString id = item.attribute(QStringLiteral("object"));
            EXPECT_TRUE(id.startsWith(QStringLiteral("layout.grid")));
            EXPECT_EQ(item.attribute(QStringLiteral("icon")), id);
            QGridData* grid = types.gridDataObject(id);
            ASSERT_NE(grid, nullptr) << id.toStdString();
            EXPECT_EQ(types.gridData(id), static_cast<GridDataInterface*>(grid));
            expectCoveredOnce(*grid, id);
            // The camera count in the id is the number of areas in use.
            const int cameras = id.mid(id.indexOf(QLatin1Char('c')) + 1).remove(QStringLiteral("v2")).toInt();
            int used = 0;
            for (const QRect& r : grid->rects())
                used += r.isNull() ? 0 : 1;
            EXPECT_EQ(used, cameras) << id.toStdString();
        }
        EXPECT_EQ(n, perGroup[g]);
        total += n;
    }
    EXPECT_EQ(g, 3);
    EXPECT_EQ(total, 29);

    QGridData* c7 = types.gridDataObject(QStringLiteral("layout.grid4x4c7"));
    ASSERT_NE(c7, nullptr);
    ASSERT_EQ(c7->rects().size(), 16);
    for (int i = 0; i < 16; ++i) {
        const bool big = i == 0 || i == 2 || i == 8;
        const bool single = i == 10 || i == 11 || i == 14 || i == 15;
        EXPECT_EQ(!c7->rects().at(i).isNull(), big || single) << i;
        if (big) {
            EXPECT_EQ(c7->rects().at(i).size(), QSize(2, 2)) << i;
        }
    }
    // The square grids of the generated layouts exist, outside the tree.
    for (const char* id : {"layout.grid1x1", "layout.grid9x9c81", "layout.grid10x10c100", "layout.grid11x11c121",
                           "layout.grid12x12c144"}) {
        QGridData* grid = types.gridDataObject(QString::fromLatin1(id));
        ASSERT_NE(grid, nullptr) << id;
        expectCoveredOnce(*grid, QString::fromLatin1(id));
    }
    EXPECT_EQ(types.gridData(QStringLiteral("layout.nothing")), nullptr);
}

TEST(QGridTypesTest, OwnFileReplacesMalformedFallsBackDuplicateWarnsOnce)
{
    struct Case {
        const char* what;
        const char* text;
        int treeTypes;
        int duplicateWarnings;
    };
    const Case cases[] = {
        {"one group, one type", "<layouts><group text='Mine' icon='i'><layout id='layout.grid1x2c2' text='t' icon='x' "
                                "w='1' h='2'><rect x='0' y='0' w='1' h='1'/><rect x='0' y='1' w='1' h='1'/>"
                                "</layout></group></layouts>",
         1, 0},
        {"malformed", "<layouts><group>", 29, 0},
        {"duplicate id", "<layouts><group text='A'><layout id='layout.g' w='1' h='1'/>"
                         "<other/><layout id='layout.g' w='2' h='2'/></group></layouts>",
         2, 1},
        {"defines a square grid", "<layouts><group text='A'><layout id='layout.grid9x9c81' w='1' h='1'/></group>"
                                  "</layouts>",
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        QFile file(QDir(folder.path()).filePath(QStringLiteral("layouts.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        QAssertCapture asserts;
        QGridTypes types;
        types.loadGridTypes(folder.path(), nullptr);
        int n = 0;
        for (QDomElement g = types.gridTypes()->firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
            for (QDomElement i = g.firstChildElement(); !i.isNull(); i = i.nextSiblingElement())
                ++n;
        EXPECT_EQ(n, c.treeTypes);
        EXPECT_EQ(asserts.texts().filter(QStringLiteral("Q_ASSERTL(!m_gridData.contains(gridId))")).size(),
                  c.duplicateWarnings);
    }
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("layouts.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cases[2].text);
    file.close();
    QGridTypes types;
    types.loadGridTypes(folder.path(), nullptr);
    EXPECT_EQ(types.gridDataObject(QStringLiteral("layout.g"))->size(), QSize(2, 2));
    EXPECT_EQ(types.gridDataObject(QStringLiteral("layout.grid4x4c7")), nullptr);

    QFile own(QDir(folder.path()).filePath(QStringLiteral("layouts.xml")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write(cases[3].text);
    own.close();
    QGridTypes square;
    square.loadGridTypes(folder.path(), nullptr);
    EXPECT_EQ(square.gridDataObject(QStringLiteral("layout.grid9x9c81"))->size(), QSize(1, 1));
}

TEST(QGridTypesTest, EveryGridIconIsRegisteredWithTheIconManager)
{
    QTemporaryDir folder;
    QIconManager icons(folder.path());
    QGridTypes types;
    types.loadGridTypes(folder.path(), &icons);
    const QStringList names = icons.iconNames();
    for (const char* id : {"layout.grid2x2c4", "layout.grid4x4c7", "layout.grid9x7c63", "layout.grid1x1"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(id))) << id;
        const QImage shown = icons.pixmap(QString::fromLatin1(id)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage own = types.gridDataObject(QString::fromLatin1(id))->image().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, own) << id;
    }
    // A second load keeps what the first made.
    QGridData* first = types.gridDataObject(QStringLiteral("layout.grid2x2c4"));
    types.loadGridTypes(folder.path(), &icons);
    EXPECT_EQ(types.gridDataObject(QStringLiteral("layout.grid2x2c4")), first);
}
