// The joystick configuration in the real program: the workstation's configuration tree lists
// "Joysticks & controllers" under "General settings", and choosing it opens its page (the row is the
// tree's selected one) while the rows below it moved down and are still found by their texts.

#include "huxcentraldesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;
using namespace huxcentraldesk;

TEST(HuxJoystickConfigRoad, TheTreeListsTheJoystickPageAndChoosingItOpensIt)
{
    for (const char* tool : { "xdotool", "openbox" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    withoutAdministratorTip(hux.settingsPath());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(enterAdministrator(display)) << "no application menu";
    ASSERT_TRUE(click(display, kConfiguration));
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    QPoint general;
    QPoint joysticks;
    QPoint dvrList;
    // The page "General settings": its category's header of the same name is written in a bold font
    // of its own, which the page's text does not match.
    const huxconfigtree::RowText generalPage("General settings");
    QImage shot;
    ASSERT_TRUE(huxconfigtree::waitForRow(display, openbox, "Joysticks & controllers", &joysticks, 30000, &shot))
        << (shot.save(keep + "/tree.png"), "");
    general = huxconfigtree::rowPlace(display, shot, generalPage);
    dvrList = huxconfigtree::rowPlace(display, shot, "DVR list");
    ASSERT_FALSE(general.isNull()) << (shot.save(keep + "/tree.png"), "");
    ASSERT_FALSE(dvrList.isNull());
    // Under "General settings": below its page, above the next category's "DVR list".
    EXPECT_LT(general.y(), joysticks.y());
    EXPECT_LT(joysticks.y(), dvrList.y());
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Joysticks & controllers", &joysticks));
    const QPoint rowPixel(200, joysticks.y());
    shot = waitForShot(openbox, [&](const QImage& seen) {
        return seen.valid(rowPixel) && QColor(seen.pixel(rowPixel)).hsvSaturation() > 80;
    });
    EXPECT_GT(QColor(shot.pixel(rowPixel)).hsvSaturation(), 80) << (shot.save(keep + "/chosen.png"), "");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
