// A layout's stored cell list as the real program reads it from its settings: a list longer than the
// grid is cut to one entry per cell, areas that overlap or leave the grid are refused, each with one
// warning line, and the program shows the layout and ends at a signal as usual.

#include "huxdesktop.h"
#include "huxtestkit.h"

namespace {

const QString kLayout = QStringLiteral("layout.grid2x2c4.id00000000000000000000000000000001");

QVariantList repeated(int n, const QRect& r)
{
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list.append(r);
    return list;
}

} // namespace

TEST(HuxStoredGrid, HostileCellListsAreCutOrRefusedWithOneLineAndTheProgramEndsAtASignal)
{
    struct Case {
        const char* what;
        QSize size;
        QVariantList list;
        QString line;  // the one warning of the run
        int kept;      // entries stored back at the end
    };
    const Case cases[] = {
        {"20000 entries for one cell", QSize(1, 1), repeated(20000, QRect(0, 0, 1, 1)),
         "Grid data: 20000 stored areas for a 1x1 grid, the last 19999 dropped", 1},
        {"an area over its neighbours", QSize(2, 2),
         QVariantList{QRect(0, 0, 2, 2), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)},
         "Grid data: the stored areas are refused, areas 0 and 1 overlap", 4},
        {"negative origin", QSize(2, 2),
         QVariantList{QRect(-1, -1, 2, 2), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)},
         "Grid data: the stored areas are refused, area 0 lies outside the grid", 4},
        {"largest rectangle", QSize(2, 2), QVariantList{QRect(0, 0, 2147483647, 2147483647), QRect(), QRect(), QRect()},
         "Grid data: the stored areas are refused, area 0 lies outside the grid", 4},
    };
    const QString group = QString(kLayout).replace('.', '_');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HuxRun hux;
        ASSERT_FALSE(hux.display().isEmpty());
        {
            QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("windowslocal.window.n0/currView", kLayout);
            // The local profile's global settings: one file per root group.
            QSettings layout(hux.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
            layout.setValue(group + "/gridDataSize", c.size);
            layout.setValue(group + "/gridData", c.list);
        }
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
        EXPECT_TRUE(hux.waitFor(c.line)) << hux.runTexts().join("\n").toStdString();

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        const QStringList texts = hux.runTexts();
        EXPECT_EQ(texts.count(c.line), 1);
        QStringList grid;
        for (const QString& text : texts)
            if (text.startsWith("Grid data:") || text.contains("qgriddata") || text.contains("qvideodisplay"))
                grid << text;
        EXPECT_EQ(grid, QStringList{c.line});
        // What the layout keeps is one entry per cell of its grid.
        QSettings layout(hux.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        EXPECT_EQ(layout.value(group + "/gridData").toList().size(), c.kept);
    }
}
