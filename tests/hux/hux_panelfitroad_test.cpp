// The real program on a screen of 1366 x 768 under openbox, connected to its local profile: the left
// side panel of the live view at its default width holds, in turn, the recent system events, the
// door-event browser and the system-events browser (the panel's stored tab set to each between runs,
// as the panel stores it), and each label and button text of their toolbars and filters (and the
// server group's name) is found whole on the screenshot, drawn as the program draws it. In a profile
// without a recording server, the POS browser keeps the panel at its width, its "No server selected:
// ..." message wrapped to its end inside it; with the plate browser and then the heatmaps stacked
// under the layout tree, longer together than the panel's 768 px, the panel keeps the screen's height
// and scrolls: the tree and the plate browser's search row are drawn whole at the top, and the wheel
// over the panel's scroll bar brings the heatmaps' tabs, date row and their whole list below them into
// the screen, no message or list over them; with the five browsers added as tabs to the
// tree's item the panel keeps its width and its tab bar's scroll buttons show their arrows. The
// screenshots go to HUX_ROAD_SHOTS when set.

#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"
#include "testtime.h"

#include <QtCore/QLocale>

using huxdesktop::glEnvironment;
using huxdesktop::WindowManagerProcess;

namespace {

// The left panel at its default width (320 px) inside the maximised window's 2-px border.
const QRect kLeftPanel(0, 0, 330, 768);
// The application's font on a display without desktop settings (Qt's generic theme).
const char* const kAppFont = "Sans Serif";
const int kAppPoints = 9;

// The left panel of window n0's live tab shows the view of that type in its one tab.
bool showInLeftPanel(const HuxRun& hux, const QString& type, const QString& title)
{
    return storeLeftPanelViews(hux.settingsPath(), { type, title });
}

// The texts not found whole in the left panel of the shot.
QStringList missingTexts(const QString& display, const QImage& shot, const QStringList& texts)
{
    QStringList missing;
    for (const QString& text : texts) {
        const QImage picture = huxconfigtree::textPicture(display, text, kAppFont, kAppPoints);
        if (picture.isNull() || huxconfigtree::textPlaces(shot, kLeftPanel, picture, true).isEmpty())
            missing << text;
    }
    return missing;
}

// The left panel's right edge on the shot: where the live view's light background begins on row y.
int panelEdge(const QImage& shot, int y)
{
    for (int x = 200; x < 500 && x < shot.width(); ++x)
        if (qGray(shot.pixel(x, y)) > 150)
            return x;
    return -1;
}

// A list at column x below the row, whole inside the shot: a box of one colour other than the row's
// background, at least 40 rows high, with that background again right under it.
bool listWholeBelow(const QImage& shot, const QRect& row, int x)
{
    const QRgb background = shot.pixel(x, row.center().y());
    QRgb colour = background;
    int run = 0;
    for (int y = row.bottom() + 1; y < shot.height(); ++y) {
        const QRgb pixel = shot.pixel(x, y);
        if (pixel == colour) {
            ++run;
            continue;
        }
        // The box's border, then the background.
        if (colour != background && run >= 40)
            for (int below = y; below < qMin(y + 4, shot.height()); ++below)
                if (shot.pixel(x, below) == background)
                    return true;
        colour = pixel;
        run = 1;
    }
    return false;
}

// The left panel's first item holds, after its stored tab (the layout tree), these views as tabs, as
// "Add a new tab" adds them; the first tab stays the current one.
bool addLeftPanelTabs(const QString& settingsPath, const QList<QStringList>& tabs)
{
    QSettings ini(settingsPath + "/local/windown0.ini", QSettings::IniFormat);
    const QString panel = QStringLiteral("windown0.MainView.LiveView.leftPanel");
    const QStringList items = ini.value(panel + "/viewUuidList").toStringList();
    if (items.isEmpty())
        return false;
    const QString group = panel + '.' + items.first() + '/';
    QStringList types = ini.value(group + "viewTypes").toStringList();
    QStringList titles = ini.value(group + "viewTitles").toStringList();
    QStringList uuids = ini.value(group + "viewUuids").toStringList();
    if (types.isEmpty())
        return false;
    while (titles.size() < types.size())
        titles << QString();
    while (uuids.size() < types.size())
        uuids << QString();
    for (int i = 0; i < tabs.size(); ++i) {
        types << tabs.at(i).value(0);
        titles << tabs.at(i).value(1);
        uuids << tabs.at(i).value(0) + QStringLiteral("%1").arg(i + 10, 32, 10, QLatin1Char('0'));
    }
    ini.setValue(group + "viewTypes", types);
    ini.setValue(group + "viewTitles", titles);
    ini.setValue(group + "viewUuids", uuids);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// The pixels of an arrow in the tab bar's last scroll button, at the panel's bottom right left of its
// edge: drawn light on the dark button; a button without its arrow holds only its face and border.
int scrollArrowPixels(const QImage& shot, int edge)
{
    int pixels = 0;
    for (int y = shot.height() - 32; y < shot.height() - 4; ++y)
        for (int x = edge - 20; x < edge - 2; ++x)
            if (shot.valid(x, y) && qGray(shot.pixel(x, y)) > 150)
                ++pixels;
    return pixels;
}

void keepShot(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
}

} // namespace

TEST(HuxPanelFitRoad, TheLeftPanelsViewsShowTheirTextsWholeAt1366x768)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox and imagemagick are needed";
    const QStringList screen { QStringLiteral("1366x768") };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // The first run stores the left panel with its default view.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path(), screen);
        ASSERT_FALSE(hux.display().isEmpty());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    struct Case
    {
        const char* type;
        const char* title;
        QStringList texts;
    };
    const Case cases[] = {
        { "DvrEventsLiveView", "Recent system events", { "Min. severity:", "DVR group:", "DVRs" } },
        { "DoorBrowserView", "Door events", { "Begin:", "End:", "Search", "Direction:", "Card Number:" } },
        { "DvrEventsBrowser", "Browse system events",
            { "Begin time:", "End time:", "Search", "Event type:", "User name:", "Severity:" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path(), screen);
        ASSERT_TRUE(showInLeftPanel(hux, QString::fromLatin1(c.type), QString::fromLatin1(c.title)));
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QImage shot;
        QStringList missing = c.texts;
        for (QDeadlineTimer deadline = hux_test::scaledDeadline(60000); !missing.isEmpty() && !deadline.hasExpired();) {
            shot = openbox.screenshot();
            missing = shot.size() == QSize(1366, 768) ? missingTexts(hux.display(), shot, c.texts) : c.texts;
            if (!missing.isEmpty())
                QThread::msleep(300);
        }
        keepShot(shot, QStringLiteral("panelfit-%1").arg(QLatin1String(c.type)));
        EXPECT_EQ(missing.join(", ").toStdString(), "") << "cut or absent in the left panel";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
}

TEST(HuxPanelFitRoad, ThePanelKeepsItsWidthAndItsStackedViewsApartAt1366x768)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox and imagemagick are needed";
    const QStringList screen { QStringLiteral("1366x768") };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // The first run stores the left panel with its default view, the layout tree.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path(), screen);
        ASSERT_FALSE(hux.display().isEmpty());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    struct Case
    {
        const char* name;
        QStringList first; // the first item's view in place of the layout tree, or none
        QList<QStringList> stacked;
        QStringList texts;
        QList<QStringList> tabs = {}; // added to the first item after its view
        QStringList scrolled = {}; // found once the panel is scrolled to its end
    };
    const Case cases[] = {
        // One line of the message widened the panel to 766 px.
        { "pos", { "PosBrowserView", "POS browser" }, {}, { "No server", "panel." } },
        // The tree and the plate browser's search row at the top; scrolled, the heatmaps' type tabs
        // and date row (its field begins with today's weekday, the last text), which
        // the heatmaps' list covered, and the list under them, which ran past the screen's edge.
        { "stacked", {}, { { "LprBrowserView", "Browse LPR Events" }, { "HeatmapView", "Heatmaps" } },
            { "DVRs", "Search", "Begin:" }, {},
            { "Days of week", "Months", QLocale().dayName(QDate::currentDate().dayOfWeek()) } },
        // The browsers added as tabs to the layout tree's item widened the panel to 770 px and more.
        { "tabs", {}, {}, { "Layouts" },
            { { "PosArchiveView", "POS archive events" }, { "LprBrowserView", "Browse LPR Events" },
                { "DvrEventsBrowser", "Browse system events" }, { "PackagesBrowser", "Browse packages" },
                { "DoorBrowserView", "Browse Door Control Events" } } },
    };
    // Each case starts from the panel the first run stored.
    const QString stored = folder.path() + "/settings/local/windown0.ini";
    const QString firstRun = stored + ".first";
    ASSERT_TRUE(QFile::copy(stored, firstRun));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(stored);
        ASSERT_TRUE(QFile::copy(firstRun, stored));
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path(), screen);
        ASSERT_TRUE(storeLeftPanelViews(hux.settingsPath(), c.first, c.stacked));
        if (!c.tabs.isEmpty())
            ASSERT_TRUE(addLeftPanelTabs(hux.settingsPath(), c.tabs));
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        // The panel keeps about its default width (and its scroll bar's): the live view's light
        // background begins left of 345 px once the video grid is drawn.
        const auto narrow = [](const QImage& shot) { return shot.valid(345, 200) && qGray(shot.pixel(345, 200)) > 150; };
        QImage shot;
        QStringList missing = c.texts;
        for (QDeadlineTimer deadline = hux_test::scaledDeadline(60000); !deadline.hasExpired(); QThread::msleep(300)) {
            shot = openbox.screenshot();
            missing = shot.size() == QSize(1366, 768) ? missingTexts(hux.display(), shot, c.texts) : c.texts;
            if (missing.isEmpty() && narrow(shot))
                break;
        }
        keepShot(shot, QStringLiteral("panelfit-%1").arg(QLatin1String(c.name)));
        EXPECT_EQ(missing.join(", ").toStdString(), "") << "cut, covered or absent in the left panel";
        EXPECT_TRUE(narrow(shot)) << "the panel widened over the video";
        if (!c.tabs.isEmpty()) {
            // More tabs than the panel's width: the tab bar's scroll buttons show their arrows.
            const int edge = panelEdge(shot, 400);
            ASSERT_GT(edge, 20) << "no panel edge";
            EXPECT_GE(scrollArrowPixels(shot, edge), 6) << "the tab bar's scroll button shows no arrow";
        }
        if (!c.scrolled.isEmpty()) {
            // The views together are longer than the screen: the wheel over the panel's scroll bar,
            // at the panel's right edge, brings the rest of them into the screen.
            const int edge = panelEdge(shot, 400);
            ASSERT_GT(edge, 20) << "no panel edge";
            const QString x = QString::number(edge - 9);
            missing = c.scrolled;
            QImage scrolled;
            for (QDeadlineTimer deadline = hux_test::scaledDeadline(30000); !missing.isEmpty() && !deadline.hasExpired();) {
                ASSERT_TRUE(huxdesktop::xdotool(hux.display(),
                    { "mousemove", x, "400", "sleep", "0.3", "click", "--repeat", "20", "--delay", "50", "5", "sleep", "1" }));
                scrolled = openbox.screenshot();
                missing = scrolled.size() == QSize(1366, 768) ? missingTexts(hux.display(), scrolled, c.scrolled)
                                                              : c.scrolled;
            }
            keepShot(scrolled, QStringLiteral("panelfit-%1-scrolled").arg(QLatin1String(c.name)));
            EXPECT_EQ(missing.join(", ").toStdString(), "") << "not brought into the screen by the panel's scroll bar";
            // The heatmaps' list under their date row and buttons, which ran past the screen's edge.
            const QImage day = huxconfigtree::textPicture(hux.display(), c.scrolled.last(), kAppFont, kAppPoints);
            const QVector<QRect> dateRow = huxconfigtree::textPlaces(scrolled, kLeftPanel, day, true);
            ASSERT_FALSE(dateRow.isEmpty());
            EXPECT_TRUE(listWholeBelow(scrolled, dateRow.last(), edge - 40)) << "the heatmaps' list is not in the screen";
        }
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
}
