// The device web view in the real program with the real web browser: the red camera of the grid's
// desk keeps a login and a password; in administrator mode its video channel's row under "Video" of
// the configuration tree opens its pages, and "Show device website" of the "Web view" tab loads the
// camera's address on port 80 (the camera names no port). The camera's server there (127.0.0.1, in a
// network namespace of the test's own) answers 302 to a second server (127.0.0.2), which asks for
// Basic, as it does for its "/favicon.ico"; its refusal page sends the browser back to a page of the
// camera's server that asks for Basic too. Only the camera's server may get the login and password:
// the second one gets none, neither after the redirect nor when the user types another of its
// addresses into the address line.
#include "authpageserver.h"
#include "huxcolourdesk.h"
#include "huxhardwarelist.h"

#include "auth/qpasswordscramble.h"

#include <QtCore/QSettings>

#include <unistd.h>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

const char* const kInNamespace = "HUX_WEB_VIEW_ROAD_NAMESPACE";
const char* const kLogin = "admin";
const char* const kPassword = "Cam-s3cret";
// The configuration's page right of its tree, on the maximised window.
const QRect kPage(280, 60, 1630, 1000);

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = huxdesktop::glEnvironment();
    // Chromium refuses its sandbox to root; only the test's runs (as root) go without.
    if (geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").toStdString(); }

// The red camera ("rtspcamera.1") keeps the login and the scrambled password, as its page stores them.
void giveTheCameraALogin(const ColourDesk& desk)
{
    QSettings rtsp(desk.settingsPath() + "/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
    rtsp.setValue("rtspHardwareManager.rtspcamera.1/login", kLogin);
    rtsp.setValue("rtspHardwareManager.rtspcamera.1/password", scramblePassword(QString::fromLatin1(kPassword)));
}

void webViewRoad()
{
    ColourDesk desk;
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    giveTheCameraALogin(desk);

    // The second server's refusal sends the browser back to a page of the camera's server, which asks
    // for the login in its turn: the login is there, for the camera's address only.
    AuthPageOptions elsewhere;
    elsewhere.address = QStringLiteral("127.0.0.2");
    elsewhere.refusalRefresh = QStringLiteral("http://127.0.0.1/device.html");
    AuthPageServer other(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword), elsewhere);
    ASSERT_GT(other.port(), 0) << "the second server did not start";
    AuthPageOptions camera;
    camera.port = 80;
    camera.redirect = other.url("/");
    AuthPageServer device(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword), camera);
    ASSERT_EQ(device.port(), 80) << "port 80 of 127.0.0.1 could not be taken";

    const QString keep = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), programEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);

    QImage shot;
    ASSERT_TRUE(huxhardwarelist::openDeviceList(display, openbox, &shot))
        << (shot.save(keep + "/list.png"), "no device list");
    // The red camera's video channel under "Video" of the tree: its pages in the configuration's page
    // (in the device list's dialog, Return in the address line would also press the dialog's OK).
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "C1 RTSP camera  127.0.0.1"))
        << (openbox.screenshot().save(keep + "/tree.png"), "no row of the red camera's channel");
    QThread::msleep(1500);
    shot = openbox.screenshot();
    shot.save(keep + "/pages.png");

    // The "Web view" tab, found by its globe as the program draws it in the tabs' band, then its link
    // "Show device website".
    const QRect tabs(kPage.left(), kPage.top(), kPage.width(), 200);
    QPoint globe;
    for (int side = 16; side <= 26 && globe.isNull(); ++side)
        globe = huxcolourdesk::hand::findIcon(shot, tabs, HUX_ICONS_DIR "/web.png", side);
    ASSERT_FALSE(globe.isNull()) << "no \"Web view\" tab";
    ASSERT_TRUE(huxhardwarelist::click(display, globe + QPoint(30, 0)));
    shot = openbox.screenshot();
    shot.save(keep + "/webview.png");
    // The link is drawn in the palette's link blue in the middle of the page, below the tabs' icons.
    const QRect middle = kPage.adjusted(10, kPage.height() / 4, -10, -kPage.height() / 4);
    const QRect link = huxcolourdesk::hand::colourBounds(shot,
        [](const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 120; }, middle);
    ASSERT_FALSE(link.isNull()) << "no link on the web view";
    ASSERT_TRUE(huxhardwarelist::click(display, link.center()));

    // The camera's server sends the browser on to the second server, which asks for Basic and is
    // refused; its refusal sends the browser back to the camera's server, which asks and gets the
    // login. Browsers ask the second server for its icon too.
    const QByteArray basic = "Basic " + QByteArray(QByteArray(kLogin) + ':' + kPassword).toBase64();
    const auto loggedIn = [&] {
        for (const QByteArray& line : device.requests())
            if (line == "request /device.html " + basic)
                return true;
        return false;
    };
    QDeadlineTimer asked = hux_test::scaledDeadline(60000);
    while (!loggedIn() && !asked.hasExpired())
        QThread::msleep(200);
    openbox.screenshot().save(keep + "/redirected.png");
    EXPECT_TRUE(loggedIn()) << device.requests().join('\n').toStdString() << "\n" << describe(hux);
    ASSERT_TRUE(other.asked("/")) << other.requests().join('\n').toStdString();
    QDeadlineTimer icon = hux_test::scaledDeadline(10000);
    while (!other.asked("/favicon.ico") && !icon.hasExpired())
        QThread::msleep(200);

    // An address of the second server typed into the address line above the page.
    const QString typed = other.url("/setup.html");
    // (xdotool's "type" takes every word after it as text.)
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "mousemove", QString::number(globe.x() + 300), QString::number(globe.y() + 38), "sleep", "0.3",
            "click", "--repeat", "3", "1", "sleep", "0.3", "key", "ctrl+a" }));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "type", typed }));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "sleep", "0.3", "key", "Return" }));
    QDeadlineTimer typedAsked = hux_test::scaledDeadline(30000);
    while (!other.asked("/setup.html") && !typedAsked.hasExpired())
        QThread::msleep(200);
    openbox.screenshot().save(keep + "/typed.png");
    EXPECT_TRUE(other.asked("/setup.html")) << other.requests().join('\n').toStdString();

    for (const QByteArray& line : other.requests())
        EXPECT_TRUE(line.endsWith(" -")) << "the second server got credentials: " << line.constData();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

} // namespace

TEST(HuxWebViewRoad, TheCamerasLoginGoesToItsOwnServerAndNeitherToARedirectNorToATypedAddress)
{
    {
        ColourDesk desk;
        if (!desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    }
    if (inOwnNetworkNamespace(kInNamespace, 600000))
        webViewRoad();
}
