// The grid's road in the real program, as an operator walks it with mouse and keys: a new profile,
// the administrator's password, a 2x2 layout added on the recording server in the layout tree, and
// the four cameras dragged from the toolbox's "Servers" tab onto its cells; the window shows them in
// their colours, and again after the program is ended and started anew.

#include "huxcolourdesk.h"

#include <QtCore/QRegularExpression>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

TEST(HuxGridRoad, AnOperatorDragsFourCamerasOntoANewLayoutAndTheWindowKeepsThem)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString password = QStringLiteral("gate-keeper");
    QString layout;
    QVariant book;
    {
        HuxRun hux(desk.program(), desk.folder());
        clearProfiles(hux, password);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));

        ASSERT_TRUE(makeProfile(desk, hux, password));
        ASSERT_TRUE(addLayoutOfTheCameras(display, openbox));
        QImage shot;
        EXPECT_TRUE(waitForTheCameras(display, openbox, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/road.png"), "");

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
        // The window's view is the new layout (an id of its own), not the server's generated page.
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                layout = ini.value(key).toString();
        }
        book = ini.value("connectionAddressBook/addressList");
        EXPECT_TRUE(QRegularExpression("^layout\\.grid2x2c4\\.id[0-9a-f]{32}$").match(layout).hasMatch())
            << layout.toStdString();
    }

    // A new start on the profile: the same layout, the same colours in the same cells.
    {
        HuxRun hux(desk.program(), desk.folder());
        {
            // The runner names its own local profile: the book goes back to the one made above.
            QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("connectionAddressBook/addressList", book);
        }
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/again.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QString kept;
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                kept = ini.value(key).toString();
        }
        EXPECT_EQ(kept, layout);
    }
}
