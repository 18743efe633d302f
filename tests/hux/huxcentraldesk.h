// The desk of the roads that log a real hux in to the fake central server as its administrator: the
// profile that names the server, the places the roads click on the maximised 1920 x 1080 window in
// the dark style (the application menu, the header's "Configuration" tab, the "Add a new tab"
// dialog), and the screen checks they share.
//
//     FakeCentralServer central;
//     ... central.start(); central.addAccount("boss", central.administrator("boss-pw"));
//     HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
//     huxcentraldesk::writeProfile(hux.settingsPath(), central);
//     ... hux.start({ "-s", "1" }, huxdesktop::glEnvironment()); hux.waitFor("> load");
//     hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator);
#pragma once

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "testtime.h"

#include "fakecentralserver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <functional>
#include <memory>

namespace huxcentraldesk {

// The application menu and its "Enter administrator mode" entry (no password is set).
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
// The header's "Configuration" tab; the configuration's device chooser, its first entry (the
// central server) and the chooser's current row; the first row of the chosen device's tree.
const QPoint kConfiguration(829, 15);
const QPoint kDeviceChooser(138, 74);
const QPoint kCentralDevice(138, 49);
const QPoint kListedCurrent(300, 69);
const QPoint kFirstRow(40, 125);
// A configuration page's Apply button.
const QPoint kApply(1833, 1038);
// The main view's "+" tab, the "Add a new tab" dialog's type chooser and its OK button.
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);

// A click with the pointer resting before and after it, so that hover effects and the press land in
// the same widget on a loaded machine.
inline bool click(const QString& display, QPoint at)
{
    return huxdesktop::xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1", "sleep",
            "0.5" });
}

// "Enter administrator mode" from the application menu. The entry toggles the mode, so it is clicked
// once, when the menu lies over it (the menu is waited for as the kit's openPopupAt waits), and not
// again even when the menu is slow to close on a loaded machine (a second click would leave the mode
// again). The menu and entry are the central profile's unless given (a local profile's header differs).
inline bool enterAdministrator(
    const QString& display, QPoint menu = kApplicationMenu, QPoint entry = kEnterAdministrator)
{
    namespace hand = huxcolourdesk::hand;
    const int under = hand::windowsOver(display, entry);
    if (!hand::openPopupAt(display, entry, [&] { return click(display, menu); }) || !click(display, entry))
        return false;
    hand::waitForPopupGone(display, entry, under);
    return true;
}

// A screenshot, taken again while the grab fails (the shared one, under the name these roads use).
inline QImage screen(const huxdesktop::WindowManagerProcess& openbox) { return huxcolourdesk::hand::screenshotOf(openbox); }

// Screenshots until the condition holds of one (or the deadline passes); the last one.
inline QImage waitForShot(const huxdesktop::WindowManagerProcess& openbox,
    const std::function<bool(const QImage&)>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QImage shot = screen(openbox);
    while (!condition(shot) && !deadline.hasExpired()) {
        QThread::msleep(200);
        shot = screen(openbox);
    }
    return shot;
}

// Lighter than the dark style's background (its text).
inline bool isLight(const QColor& colour, int above = 170) { return colour.value() > above; }

// The pixels of the rectangle that are light.
inline int lightPixels(const QImage& shot, const QRect& rect, int above = 170)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && isLight(QColor(shot.pixel(x, y)), above) ? 1 : 0;
    return count;
}

inline bool hasLightText(const QImage& shot, const QRect& rect) { return lightPixels(shot, rect) > 0; }

// The shot in the folder (when one is given) and in $HUX_ROAD_SHOTS, where a person looks at them,
// as "<road>-<name>.png".
inline void keepShot(const QImage& shot, const QString& road, const QString& name, const QString& folder = QString())
{
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/" + road + "-" + name + ".png");
}

inline bool waitFor(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(50);
    return condition();
}

// The program's profile: the central server as its only server, logged in to as "boss"; the
// administrator mode's tooltip, which would cover the places the roads click, is off.
inline void writeProfile(const QString& settingsPath, const FakeCentralServer& central)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    QVariantMap server;
    server.insert("id", "srv");
    server.insert("description", "Central");
    server.insert("serverManager", true);
    server.insert("address", central.address());
    server.insert("port", int(central.port()));
    server.insert("login", "boss");
    server.insert("password", "boss-pw");
    ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    withoutAdministratorTip(settingsPath);
}

// One run of the program on the desk: hux with the central profile on a display of its own under
// openbox, started ("-s 1") and loaded, and logged in count times in all.
//
//     HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
//     std::unique_ptr<huxdesktop::WindowManagerProcess> openbox;
//     ASSERT_TRUE(startOnDesk(hux, central, &openbox));
inline ::testing::AssertionResult startOnDesk(HuxRun& hux, const FakeCentralServer& central,
    std::unique_ptr<huxdesktop::WindowManagerProcess>* openbox, int logins = 1);

// The program has logged in count times (each start logs in once).
inline bool waitForLogins(const FakeCentralServer& central, int count)
{
    return waitFor([&] { return central.authorizeCalls() >= count; }, 30000);
}

inline ::testing::AssertionResult startOnDesk(HuxRun& hux, const FakeCentralServer& central,
    std::unique_ptr<huxdesktop::WindowManagerProcess>* openbox, int logins)
{
    writeProfile(hux.settingsPath(), central);
    if (::testing::AssertionResult started = huxdesktop::startWithWindowManager(hux, openbox); !started)
        return started;
    if (!waitForLogins(central, logins))
        return ::testing::AssertionFailure() << "not logged in " << logins << " times";
    return ::testing::AssertionSuccess();
}

} // namespace huxcentraldesk
