// The additional information of a camera in the real program on the colour desk: the administrator
// opens the camera's "Additional information" page, types a description and applies; it is in the
// device settings file, and started again the page shows it.

#include "huxcolourdesk.h"
#include "huxdesktop.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QThread>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(927, 17);
// The first camera in the configuration tree, its "Additional information" tab once the page's
// tabs have settled, the description edit, the monitor 1 combo and Apply.
const QPoint kFirstCamera(121, 454);
const int kTabRow = 74;
const QPoint kInformationBand(1800, 120);
const QPoint kDescription(1121, 290);
const QRect kDescriptionText(646, 150, 200, 20);
const QPoint kApply(1833, 1038);
const QString kText = QStringLiteral("North gate camera");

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
    if (!click(display, kFirstCamera))
        return ::testing::AssertionFailure() << "no click";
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

TEST(HuxDeviceSettingsRoad, ADescriptionTypedForTheCameraIsStoredAndShownAgainAfterARestart)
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
        QThread::sleep(3);
        ASSERT_TRUE(openInformation(display, openbox));
        ASSERT_TRUE(click(display, kDescription));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", kText }));
        ASSERT_TRUE(xdotool(display, { "key", "Tab" }));
        const QImage typed = openbox.screenshot();
        typed.save(desk.folder() + "/typed.png");
        EXPECT_GT(darkPixels(typed, kDescriptionText), 30);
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
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
