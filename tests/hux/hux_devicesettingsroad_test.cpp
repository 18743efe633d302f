// The additional information of a camera in the real program on the colour desk: the fake recording
// server joins the server list, so its page of cameras is a layout to link; the administrator opens
// the camera's "Additional information" page, types a description, links that layout for monitor 1
// and applies; both are in the device settings file, and started again the page shows them. "Show
// information" from the tile's tool bar opens "Channel information": its preview shows the camera's
// colour, its Information tab the description.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QThread>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(927, 17);
// The first camera's row in the configuration tree; its "Additional information" tab once the
// page's tabs have settled, the description edit, the monitor 1 combo and Apply.
const huxconfigtree::RowText kFirstCamera = huxconfigtree::RowText::startingWith("C1 RTSP camera");
const int kTabRow = 74;
const QPoint kInformationBand(1800, 120);
const QPoint kDescription(1121, 290);
const QRect kDescriptionText(646, 150, 200, 20);
const QPoint kMonitor1(973, 521);
// Where "None" has ended in the monitor 1 combo and a layout's longer text goes on.
const QRect kPastNone(712, 514, 140, 14);
const QString kLayoutOfTheServer = QStringLiteral("L1 2x2 4 cameras");
const QString kLayoutId = QStringLiteral("layout.grid2x2c4.l1.kols.001");
const QPoint kApply(1833, 1038);
const QString kText = QStringLiteral("North gate camera");
const QString kLayoutFile = QStringLiteral("/local/layout_grid2x2c4_l1_kols_001.ini");
const QPoint kLive(760, 17);
// The tile's tool bar along its top left, and in the window that opens at the screen's top left: a
// point of its preview over the main window's left panel, its "Information" tab, the first line of
// the channel's description and the room after "North gate camera" on that line.
const QRect kToolBar(323, 51, 400, 50);
const QPoint kOverPanel(150, 400);
const QPoint kInformationWindowTab(182, 50);
const QRect kChannelDescription(26, 80, 130, 16);
const QRect kPastDescription(170, 80, 200, 16);

bool click(const QString& display, QPoint at, const char* button = "1")
{
    return xdotool(display, { "mousemove", QString::number(at.x()), QString::number(at.y()), "click", button });
}

int darkPixels(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && QColor(shot.pixel(x, y)).value() < 90 ? 1 : 0;
    return count;
}

bool isRed(const QImage& shot, QPoint at)
{
    const QColor c(shot.pixel(at));
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// The stored device settings of the program's folder, all files named DeviceSettings.ini.
QByteArray storedSettings(const QString& settingsPath)
{
    QByteArray all;
    QDirIterator it(settingsPath, { "DeviceSettings.ini" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The records of those files as the settings read them.
QByteArray storedRecords(const QString& settingsPath)
{
    QByteArray all;
    QDirIterator it(settingsPath, { "DeviceSettings.ini" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QSettings file(it.next(), QSettings::IniFormat);
        for (const QString& key : file.allKeys())
            all += file.value(key).toByteArray();
    }
    return all;
}

// The channel page's header band "General information" spans the page; the RTSP page's bands end
// halfway across.
bool informationShown(const QImage& shot)
{
    const QColor band(shot.pixel(kInformationBand));
    return qAbs(band.red() - 105) < 12 && qAbs(band.green() - 105) < 12 && qAbs(band.blue() - 105) < 12;
}

::testing::AssertionResult openInformation(const QString& display, const WindowManagerProcess& openbox)
{
    if (!huxcolourdesk::hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry))
        return ::testing::AssertionFailure() << "no administrator";
    QThread::sleep(1);
    if (!click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    QThread::sleep(4);
    const ::testing::AssertionResult chosen = huxconfigtree::chooseRow(display, openbox, kFirstCamera);
    if (!chosen)
        return chosen;
    // The camera page's tabs come in an order of their own each run: each place a tab can take is
    // tried until the page shows.
    QThread::sleep(5);
    for (int x : { 609, 820, 564, 680, 779, 878, 663 }) {
        if (!click(display, QPoint(x, kTabRow)))
            return ::testing::AssertionFailure() << "no click";
        QThread::sleep(2);
        if (informationShown(openbox.screenshot()))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no Additional information page";
}

} // namespace

TEST(HuxDeviceSettingsRoad, ADescriptionTypedForTheCameraIsKeptAndShownInItsInformationWindow)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        // The fake recording server joins the server list: its page of cameras is the layout the
        // monitor combos offer.
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        QDeadlineTimer paged = hux_test::scaledDeadline(30000);
        while (!QFile::exists(desk.settingsPath() + kLayoutFile) && !paged.hasExpired())
            QThread::msleep(100);
        ASSERT_TRUE(QFile::exists(desk.settingsPath() + kLayoutFile));
        QThread::sleep(3);
        ASSERT_TRUE(openInformation(display, openbox));
        ASSERT_TRUE(click(display, kDescription));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", kText }));
        ASSERT_TRUE(xdotool(display, { "key", "Tab" }));
        EXPECT_EQ(darkPixels(openbox.screenshot(), kPastNone), 0) << "monitor 1 shows \"None\"";
        ASSERT_TRUE(huxcolourdesk::hand::chooseByText(display, kMonitor1, kLayoutOfTheServer.left(2)));
        QThread::sleep(1);
        const QImage typed = openbox.screenshot();
        typed.save(desk.folder() + "/typed.png");
        EXPECT_GT(darkPixels(typed, kDescriptionText), 30);
        EXPECT_GT(darkPixels(typed, kPastNone), 20) << "monitor 1 shows the server's layout";
        ASSERT_TRUE(click(display, kApply));
        // Stored without waiting: the settings object writes its file at the program's end.
        QThread::sleep(3);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    // The camera's record, its description in UTF-16 as the settings file escapes it.
    const QByteArray stored = storedSettings(desk.settingsPath());
    EXPECT_TRUE(stored.contains("video.0=")) << stored.constData();
    EXPECT_TRUE(stored.contains("N\\0o\\0r\\0t\\0h\\0")) << stored.constData();
    // Four monitor layouts, the first the server's page: a count of 4 and the id's length, both
    // 32-bit little-endian, then the id in UTF-16.
    QByteArray firstMonitor("\x04\0\0\0", 4);
    firstMonitor += QByteArray(1, char(kLayoutId.size())) + QByteArray(3, '\0');
    for (const QChar c : kLayoutId)
        firstMonitor += QByteArray(1, char(c.unicode())) + QByteArray(1, '\0');
    EXPECT_TRUE(storedRecords(desk.settingsPath()).contains(firstMonitor)) << stored.constData();
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QThread::sleep(3);
        ASSERT_TRUE(openInformation(display, openbox));
        const QImage again = openbox.screenshot();
        again.save(desk.folder() + "/again.png");
        EXPECT_GT(darkPixels(again, kDescriptionText), 30) << "the description is back";
        EXPECT_GT(darkPixels(again, kPastNone), 20) << "monitor 1's layout is back";
        // "Show information" from the tile's tool bar, which shows while the pointer rests in the
        // tile's top left corner: the window opens over the left panel with the camera's preview.
        ASSERT_TRUE(click(display, kLive));
        QThread::sleep(3);
        const QImage before = openbox.screenshot();
        EXPECT_FALSE(isRed(before, kOverPanel)) << "the left panel before the window";
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(355 + 3 * i), QString::number(65 + 2 * i) }));
            QThread::msleep(200);
        }
        QThread::sleep(2);
        // The bar's buttons move with each action a plugin adds to it: "Show information" is found
        // by its icon.
        const QImage bar = openbox.screenshot();
        const QPoint showInformation = huxcolourdesk::hand::findIcon(bar, kToolBar, HUX_ICONS_DIR "/info.png", 24);
        ASSERT_FALSE(showInformation.isNull()) << (bar.save(desk.folder() + "/toolbar.png"), "no information button");
        ASSERT_TRUE(click(display, showInformation));
        QImage preview = openbox.screenshot();
        for (int i = 0; i < 40 && !isRed(preview, kOverPanel); ++i) {
            QThread::msleep(250);
            preview = openbox.screenshot();
        }
        preview.save(desk.folder() + "/preview.png");
        EXPECT_TRUE(isRed(preview, kOverPanel)) << "the preview shows the red camera";
        ASSERT_TRUE(click(display, kInformationWindowTab));
        QThread::sleep(2);
        const QImage info = openbox.screenshot();
        info.save(desk.folder() + "/information.png");
        EXPECT_GT(darkPixels(info, kChannelDescription), 30) << "the camera's description";
        EXPECT_EQ(darkPixels(info, kPastDescription), 0) << "no placeholder text";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
