// The server date and time and the PC health views through a real hux logged in to the fake
// central server as its administrator. The server announces its network object with the view
// "NetworkAdaptersConfigView" and its hardware monitor with "HardwareMonitorConfigView", so the
// central server's configuration tree has a "System time" or a "PC health" entry. "System time"
// shows the fake's clock and "Set system time" moves it; "PC health" shows the fake's sensors, the
// one over its limit with the warning icon.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakehardwaremonitorobject.h"
#include "fakenetworkadaptersobject.h"
#include "hardwaremonitor/qhardwaremonitormessages.h"
#include "networkadapters/qnetworkadaptersmessages.h"

#include <functional>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using namespace huxcentraldesk;

namespace {

template <class Fake> bool waitForCount(const Fake& fake, const QString& name, int count, int msec = 10000)
{
    return waitFor([&] { return fake.received().count(name) >= count; }, msec);
}

// Opens the first row of the central server's configuration: open once the fake was asked count
// times for the command. Each click is given a while on a loaded machine.
template <class Fake>
::testing::AssertionResult openView(const QString& display, WindowManagerProcess& openbox, const Fake& fake,
    const QString& command, const QString& keep, const char* road)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no application menu";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!click(display, kConfiguration))
            return ::testing::AssertionFailure() << "no click";
        if (waitForCount(fake, command, 1))
            return ::testing::AssertionSuccess();
        if (!click(display, kFirstRow))
            return ::testing::AssertionFailure() << "no click";
        if (waitForCount(fake, command, 1))
            return ::testing::AssertionSuccess();
    }
    keepShot(screen(openbox), road, "open", keep);
    return ::testing::AssertionFailure() << "no view";
}

int countPixels(const QImage& shot, const QRect& rect, const std::function<bool(const QColor&)>& match)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && match(QColor(shot.pixel(x, y))) ? 1 : 0;
    return count;
}

bool isYellow(const QColor& c) { return c.red() > 180 && c.green() > 140 && c.blue() < 90; }
bool isGreen(const QColor& c) { return c.green() > 120 && c.green() > c.red() + 40 && c.green() > c.blue() + 20; }

// The time edit, its "Set system time" button, and the icons of the first two sensor rows.
const QPoint kTimeEdit(462, 129);
const QRect kTimeEditText(452, 120, 70, 18);
const QPoint kSetTime(640, 129);
const QRect kFirstSensorIcon(400, 148, 24, 15);
const QRect kSecondSensorIcon(400, 167, 24, 15);

} // namespace

TEST(HuxServerAdminRoad, SystemTimeShowsTheServersClockAndSetsIt)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerNetworkAdaptersMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.network.adapters"), QStringLiteral("NetworkAdaptersConfigView"),
        QStringLiteral("System time"));
    FakeNetworkAdaptersObject clock(central.app()->mainThread());
    clock.setClock(QDateTime(QDate(2024, 3, 9), QTime(17, 45, 12)));
    ASSERT_TRUE(clock.bind(central.app()->objects(), QStringLiteral("object.network.adapters..centralServer")));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(openView(display, openbox, clock, "NetworkGetTime", keep, "srvadmin"));
    EXPECT_EQ(clock.received().mid(0, 2), (QStringList { "NetworkGetDate", "NetworkGetTime" }));
    const QImage loaded = waitForShot(openbox, [](const QImage& shot) { return hasLightText(shot, kTimeEditText); });
    keepShot(loaded, "srvadmin", "time", keep);
    ASSERT_TRUE(hasLightText(loaded, kTimeEditText)) << "the time edit shows the server's time";

    // The hour stepped up three times and set: the fake's clock moves to it.
    ASSERT_TRUE(click(display, kTimeEdit));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "Home", "Up", "Up", "Up" }));
    ASSERT_TRUE(click(display, kSetTime));
    ASSERT_TRUE(waitForCount(clock, "NetworkSetTime", 1)) << (keepShot(screen(openbox), "srvadmin", "set", keep), "");
    EXPECT_EQ(clock.clock().time(), QTime(20, 45, 12));
    EXPECT_EQ(clock.clock().date(), QDate(2024, 3, 9));
    ASSERT_EQ(clock.setTimes().size(), 1);
    EXPECT_EQ(clock.setTimes()[0].id, 0);
    keepShot(screen(openbox), "srvadmin", "timeset", keep);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

TEST(HuxServerAdminRoad, PcHealthShowsTheSensorsWithTheWarningOnTheOneOverItsLimit)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerHardwareMonitorMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.hardware.monitor"), QStringLiteral("HardwareMonitorConfigView"),
        QStringLiteral("PC health"));
    FakeHardwareMonitorObject monitor(central.app()->mainThread());
    QHardwareMonitorLimits limits;
    limits.cpuMaxTemp = 70;
    limits.hddMaxTemp = 50;
    monitor.setLimits(2, limits);
    QHardwareMonitorSensorValue cpu;
    cpu.sensorType = 0;
    cpu.sourceName = QStringLiteral("CPU package");
    cpu.value = 8150;
    QHardwareMonitorSensorValue disk = cpu;
    disk.sourceName = QStringLiteral("Disk 1");
    disk.value = 3600;
    monitor.setSensors({ cpu, disk });
    ASSERT_TRUE(monitor.bind(central.app()->objects(), QStringLiteral("object.hardware.monitor..centralServer")));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(openView(display, openbox, monitor, "HardwareMonitorGetLimits", keep, "srvadmin"));
    // Polled at most once a second: a second reading shows the view keeps asking.
    ASSERT_TRUE(waitForCount(monitor, "HardwareMonitorGetSensorValues", 2));
    const auto warned = [](const QImage& shot) {
        return countPixels(shot, kFirstSensorIcon, isYellow) > 10 && countPixels(shot, kSecondSensorIcon, isGreen) > 10;
    };
    const QImage shot = waitForShot(openbox, warned);
    keepShot(shot, "srvadmin", "health", keep);
    // The CPU at 81.5 °C is over its 70: the warning; the disk at 36 °C under its 50: ok.
    EXPECT_GT(countPixels(shot, kFirstSensorIcon, isYellow), 10);
    EXPECT_EQ(countPixels(shot, kFirstSensorIcon, isGreen), 0);
    EXPECT_GT(countPixels(shot, kSecondSensorIcon, isGreen), 10);
    EXPECT_EQ(countPixels(shot, kSecondSensorIcon, isYellow), 0);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
