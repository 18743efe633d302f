#include "fakehux.h"
#include "guitestkit.h"
#include "qiconmanager.h"
#include "qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <memory>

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

} // namespace
