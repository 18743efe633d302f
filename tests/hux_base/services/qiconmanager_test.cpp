#include "fakehux.h"
#include "guitestkit.h"
#include "services/qiconmanager.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <memory>

// Outside any namespace: the macros declare the libraries' resource initialisers.
static void initPictures()
{
    Q_INIT_RESOURCE(hux_base);
    Q_INIT_RESOURCE(hux_utils);
}

namespace {

QImage solid(const QColor& colour, int size = 30)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class IconManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(program.path() + "/icons");
        ASSERT_TRUE(solid(QColor(0, 0, 200)).save(program.path() + "/icons/B.png"));
        ASSERT_TRUE(solid(QColor(0, 200, 0)).save(program.path() + "/icons/overlay_warning.png"));
        ASSERT_TRUE(solid(QColor(200, 200, 0)).save(program.path() + "/icons/overlay_ok.png"));
        ASSERT_TRUE(solid(QColor(50, 50, 50)).save(program.path() + "/icons/D.png"));
        ASSERT_TRUE(solid(QColor(1, 2, 3)).save(program.path() + "/icons/item_fixed.png"));
        settings.init(home.settingsPath());
        app.settingsManager = &settings;
        manager = make();
    }
    std::unique_ptr<QIconManager> make()
    {
        auto m = std::make_unique<QIconManager>(program.path());
        m->init(&app, 0);
        return m;
    }
    GuiTestHome home;
    QTemporaryDir program;
    QSettingsManager settings;
    FakeHux app;
    std::unique_ptr<QIconManager> manager;
};

TEST_F(IconManagerTest, OnStateAndWarningOverlayAreDrawnFromTheBaseImage)
{
    const QPixmap pixmap = manager->pixmap("_warning_on_B");
    ASSERT_FALSE(pixmap.isNull());
    const QImage image = pixmap.toImage();
    // The dark red rounded fill with the base image added twice: brighter than either alone.
    EXPECT_EQ(QColor(image.pixel(12, 8)), QColor(128, 0, 255));
    // The overlay at size / 1.5 in the bottom-right corner: its picture in the middle of the disc,
    // white where the disc shows outside the scaled picture is hidden under it.
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(0, 200, 0));
    EXPECT_EQ(QColor(image.pixel(5, 25)), QColor(128, 0, 255));
    // Cached under the requested key.
    EXPECT_EQ(manager->pixmap("B", 1, 3).cacheKey(), pixmap.cacheKey());

    // "off_" has no effect of its own; an unknown base gives nothing.
    EXPECT_EQ(manager->pixmap("off_B").toImage(), manager->pixmap("B").toImage());
    EXPECT_TRUE(manager->pixmap("Missing", 1, 2).isNull());
    EXPECT_TRUE(manager->icon("Missing").isNull());
    EXPECT_FALSE(manager->icon("B", 2).isNull());
}

TEST_F(IconManagerTest, AliasesApplyToTheRequestedNameAndPersist)
{
    QSignalSpy changed(manager.get(), &QIconManager::iconChanged);
    manager->setIconAlias("O", "D");
    manager->setIconAlias("O", "D");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager->iconAlias("O"), "D");
    EXPECT_EQ(manager->iconAlias("P"), "P");
    EXPECT_EQ(manager->pixmap("O").toImage(), manager->pixmap("D").toImage());
    EXPECT_TRUE(manager->pixmap("_ok_O").isNull());
    manager->exit();

    auto later = make();
    EXPECT_EQ(later->iconAlias("O"), "D");
    QSignalSpy laterChanged(later.get(), &QIconManager::iconChanged);
    later->setIconAlias("O", QString());
    EXPECT_EQ(laterChanged.count(), 1);
    later->removeIconAlias("O");
    EXPECT_EQ(laterChanged.count(), 1);
    later->exit();
    EXPECT_EQ(make()->iconAlias("O"), "O");
}

TEST_F(IconManagerTest, DottedNamesFallBackToShorterOnesAndNamesAreListed)
{
    manager->addImage("P.Q", solid(Qt::red));
    manager->addImage("P.Q.R", solid(Qt::green));
    EXPECT_EQ(QColor(manager->pixmap("P.Q.R").toImage().pixel(0, 0)), QColor(Qt::green));
    EXPECT_EQ(QColor(manager->pixmap("P.Q.X").toImage().pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(manager->pixmap("B.any.thing").toImage().pixel(0, 0)), QColor(0, 0, 200));
    manager->addImage("_hidden", solid(Qt::black));
    const QStringList names = manager->iconNames();
    for (const char* name : { "B", "D", "P.Q", "P.Q.R", "overlay_ok" })
        EXPECT_TRUE(names.contains(name)) << name;
    for (const QString& name : names)
        EXPECT_FALSE(name.startsWith("item_") || name.startsWith("_")) << name.toStdString();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(QStringList(names).removeDuplicates(), 0);
}

// The built-in pictures as the program finds them: an empty icons folder next to the program and
// the search path the application object registers.
class BuiltInIconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initPictures();
        if (!QDir::searchPaths(QStringLiteral("icons")).contains(QStringLiteral(":/icons")))
            QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
        settings.init(home.settingsPath());
        app.settingsManager = &settings;
        manager = std::make_unique<QIconManager>(program.path());
        manager->init(&app, 0);
    }
    static bool hasInk(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    return true;
        return false;
    }
    GuiTestHome home;
    QTemporaryDir program;
    QSettingsManager settings;
    FakeHux app;
    std::unique_ptr<QIconManager> manager;
};

// Names as the GUI builds them: channel, device and container objects (only the part before the
// first "." is read from the resources), the actions' and views' own names, the scheduler items'.
const char* const GuiIconNames[] = {
    // channels, devices and the device tree's containers
    "video..live..0..kols.1..2", "audio..live..0..kols.1..1", "audioback..live..0..kols.1..0",
    "input..live..0..kols.1..3", "output..live..0..kols.1..1", "zone..live..0..satel.1..4",
    "sensor..live..0..satel.1..7", "input_fire", "cctv_camera.onvif1", "kols.srv1", "output.virtual", "item.x",
    "video.kols.1", "audio.kols.1", "input.kols.1", "output.kols.1", "serial.kols.1", "pos.kols.1",
    "door.kols.1", "sensor.kols.1", "zone.kols.1", "videoPlayback.kols.1", "audioback.kols.1", "group.root",
    "layout.grid2x2c4", "central",
    // windows, tabs, layouts and the main window's buttons
    "windows", "window", "monitor", "tab", "tab_add", "empty", "minimize", "restore", "close", "menu", "pin_up",
    "on_administrator", "off_administrator", "disconnect", "keyboard", "icon", "tools", "log", "warning",
    "button_delete", "item_add", "forward", "back", "favorites",
    // PTZ
    "ptz", "up", "down", "left", "right", "up_left", "up_right", "down_left", "down_right", "zoom_in", "zoom_out",
    "iris_open", "iris_close", "focus_near", "focus_far", "autopan", "home", "speed_slow", "speed_normal",
    "speed_fast", "preset_recall.3", "preset_save.3", "PtzPreset.recall.3", "ptz_cmd.wiper",
    // archive and e-maps (the archive player's seven buttons under the camera view take theirs from a table)
    "stop", "play_back", "play_forw", "step_back", "step_forward", "play_fast_back", "play_fast_forw", "hdd",
    "go_to", "export_avi", "bookmark", "motion", "location", "bookmark_location", "bookmark_location_private",
    "snapshot", "edit", "delete",
    // audio, configuration and menus
    "audio", "play_music", "folder", "config", "sync", "database", "fisheye", "time", "add", "task",
    // scheduler items
    "server", "record_media", "lpr", "door", "counter", "vca", "pos", "backup", "alarm", "message",
    // the input contexts' switches
    "default", "ptz", "view", "zoom", "text",
};

TEST_F(BuiltInIconsTest, EveryNameTheGuiBuildsHasAPictureInEveryStateAndBadge)
{
    for (const char* name : GuiIconNames) {
        const QPixmap plain = manager->pixmap(QLatin1String(name));
        ASSERT_FALSE(plain.isNull()) << name;
        if (qstrcmp(name, "empty") != 0) {
            EXPECT_TRUE(hasInk(plain.toImage())) << name << ": only transparent pixels";
        }
        for (int state = 0; state < 3; ++state)
            for (int overlay = 0; overlay < QIconManager::OverlayCount; ++overlay)
                EXPECT_FALSE(manager->pixmap(QLatin1String(name), state, overlay).isNull())
                    << name << " state " << state << " overlay " << overlay;
    }
}

TEST_F(BuiltInIconsTest, EveryBadgeAndTheOnStateChangeThePicture)
{
    const QString camera = QStringLiteral("video..live..0..kols.1..2");
    const QImage plain = manager->pixmap(camera).toImage();
    EXPECT_NE(manager->pixmap(camera, 1, 0).toImage(), plain) << "on";
    // Each badge is a picture of its own: all of them differ from the plain icon and from each other.
    QList<QImage> badged;
    for (int overlay = 1; overlay < QIconManager::OverlayCount; ++overlay) {
        const QImage image = manager->pixmap(camera, 0, overlay).toImage();
        EXPECT_NE(image, plain) << "overlay " << overlay;
        for (int other = 0; other < badged.size(); ++other)
            EXPECT_NE(image, badged.at(other)) << "overlay " << overlay << " and " << other + 1;
        badged << image;
    }
    // Prefixes in the name give what the arguments give.
    EXPECT_EQ(manager->pixmap(QStringLiteral("_warning_on_") + camera).toImage(),
        manager->pixmap(camera, 1, 3).toImage());
    // The picture the operator may choose from includes the built-in ones, fixed names left out.
    const QStringList names = manager->iconNames();
    for (const char* name : { "video", "ptz", "overlay_ok", "zone" })
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(names.contains(QStringLiteral("hux")));
}

// Every name the sources hand the icon service (icon("x"), the main tool bar's iconOf(app, "x"), the
// scheduler items' icon beside their configuration view) has a picture of ink of its own, not the
// fallback every unknown name gets.
TEST_F(BuiltInIconsTest, EveryIconNameInTheSourcesHasAPicture)
{
    const QRegularExpression asked(QStringLiteral(
        "(?:icon\\((?:QStringLiteral|QLatin1String)\\(\"([A-Za-z0-9_.]+)\"\\)"
        "|iconOf\\([^,()]+,\\s*(?:(?:QStringLiteral|QLatin1String)\\()?\"([A-Za-z0-9_.]+)\""
        "|QStringLiteral\\(\"([A-Za-z0-9_]+)\"\\),\\s*QStringLiteral\\(\"[A-Za-z]*Scheduler[A-Za-z]*ConfigView\"\\))"));
    QMap<QString, QString> names; // name -> the file that asks for it
    QDirIterator files(QStringLiteral(HUX_SOURCE_TREE), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = asked.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            for (int group = 1; group <= 3; ++group)
                if (!m.captured(group).isEmpty())
                    names.insert(m.captured(group), file.fileName());
        }
    }
    // The views' and the scheduler's names at least, the thermometer among them.
    for (const char* name : { "menu", "pin_up", "no", "circle_yellow", "bookmark_edit", "input_thermometer", "zone" })
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    const QImage unknown = manager->pixmap(QStringLiteral("no_such_picture_anywhere")).toImage();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QImage image = manager->pixmap(it.key()).toImage();
        EXPECT_FALSE(image.isNull()) << it.key().toStdString() << " (" << it.value().toStdString() << ")";
        if (it.key() == QLatin1String("empty"))
            continue;
        EXPECT_TRUE(image.isNull() || (hasInk(image) && image != unknown))
            << it.key().toStdString() << " (" << it.value().toStdString() << ")";
    }
}

// Every picture the sources load by resource path or through the "icons" search path is built in,
// at a size its users draw it with.
TEST_F(BuiltInIconsTest, EveryPicturePathInTheSourcesLoads)
{
    const QRegularExpression path(QStringLiteral("(?::/icons/|icons:)/?([A-Za-z0-9_/]+\\.png)"));
    QStringList found;
    QDirIterator files(QStringLiteral(HUX_SOURCE_TREE),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = path.globalMatch(text); match.hasNext();)
            found << match.next().captured(0);
    }
    found.removeDuplicates();
    // The PTZ layer, the event labels' pictures and the locked configuration page at least.
    for (const char* name : { "icons:ptz.png", "icons:ptz_click.png", "icons:up.png", "icons:warning_small.png",
             "icons:locked.png", ":/icons/locked.png", "icons:/dealer/logo_demo.png" })
        EXPECT_TRUE(found.contains(QLatin1String(name))) << name;
    for (const QString& name : found) {
        const QImage image(name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.isNull() || hasInk(image) || name.endsWith(QLatin1String("/empty.png")))
            << name.toStdString();
    }
    // Pictures the HTML texts name with a pattern.
    for (const char* name : { "warning_small", "error_small" })
        EXPECT_FALSE(QImage(QStringLiteral("icons:%1.png").arg(QLatin1String(name))).isNull()) << name;
    // The PTZ markers are drawn into 40 x 40 of a 48 x 48 texture; the video buttons' faces at least 20.
    for (const char* name : { "ptz_click", "ptz_zoom_in", "ptz_zoom_out", "ptz_arrow" })
        EXPECT_EQ(QImage(QStringLiteral("icons:%1.png").arg(QLatin1String(name))).size(), QSize(48, 48)) << name;
    for (const char* name : { "up", "down_right", "zoom_out", "ptz" })
        EXPECT_GE(QImage(QStringLiteral("icons:%1.png").arg(QLatin1String(name))).width(), 26) << name;
}

} // namespace
