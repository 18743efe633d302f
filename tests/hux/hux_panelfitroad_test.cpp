// The real program on a screen of 1366 x 768 under openbox, connected to its local profile: the left
// side panel of the live view at its default width holds, in turn, the recent system events, the
// door-event browser and the system-events browser (the panel's stored tab set to each between runs,
// as the panel stores it), and each label and button text of their toolbars and filters (and the
// server group's name) is found whole on the screenshot, drawn as the program draws it. In a profile
// without a recording server, the POS browser keeps the panel at its width, its "No server selected:
// ..." message wrapped to its end inside it; with the plate browser and then the heatmaps stacked
// under the layout tree in the panel's 768 px, the plate browser's search row and the heatmaps' tabs
// and date row are drawn whole, no message or list over them; with the five browsers added as tabs
// to the tree's item the panel keeps its width. The screenshots go to HUX_ROAD_SHOTS when set.

#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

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
        for (QDeadlineTimer deadline(60000); !missing.isEmpty() && !deadline.hasExpired();) {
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
    };
    const Case cases[] = {
        // One line of the message widened the panel to 766 px.
        { "pos", { "PosBrowserView", "POS browser" }, {}, { "No server", "panel." } },
        // The plate browser's search row, the heatmaps' type tabs and their date row (its field begins
        // with today's weekday), which the heatmaps' list covered.
        { "stacked", {}, { { "LprBrowserView", "Browse LPR Events" }, { "HeatmapView", "Heatmaps" } },
            { "Search", "Months", QLocale().dayName(QDate::currentDate().dayOfWeek()) } },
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
        QImage shot;
        QStringList missing = c.texts;
        for (QDeadlineTimer deadline(60000); !missing.isEmpty() && !deadline.hasExpired();) {
            shot = openbox.screenshot();
            missing = shot.size() == QSize(1366, 768) ? missingTexts(hux.display(), shot, c.texts) : c.texts;
            if (!missing.isEmpty())
                QThread::msleep(300);
        }
        keepShot(shot, QStringLiteral("panelfit-%1").arg(QLatin1String(c.name)));
        EXPECT_EQ(missing.join(", ").toStdString(), "") << "cut, covered or absent in the left panel";
        // The panel keeps about its default width: the live view's light background begins left
        // of 345 px.
        EXPECT_GT(qGray(shot.pixel(345, 200)), 150) << "the panel widened over the video";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
}
