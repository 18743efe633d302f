// The Bolid and Roger integrations through a real hux logged in to the fake central server as its
// administrator, on the colour desk's cameras. The central server's "Show camera" event names the
// red camera of the workstation: the current window shows red; the same event from "Bolid server"
// changes nothing. The central server announces its Bolid and Roger objects with their views, so
// its configuration tree has "Bolid" and "Roger" entries: a "ShowCamera" rule added on the Bolid
// page for the listed recorder and applied reaches the fake with "Configuration saved."; a port applied on the Roger page
// reaches the fake and the page, opened again, loads it. SIGTERM ends the program with 0.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "bolid/qbolidmessages.h"
#include "fakebolidobject.h"
#include "fakerogerobject.h"
#include "roger/qrogermessages.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using huxcolourdesk::ColourDesk;

namespace {

// Points of window n0's video area right of the left panel.
const QVector<QPoint> kWindowPoints { { 1120, 560 }, { 900, 400 }, { 1400, 700 } };
// The configuration tree's rows of the central server: "Bolid", then "Roger".
const QPoint kBolidRow(40, 125);
const QPoint kRogerRow(40, 140);
// The Roger page's port box; the Bolid page's "Add Action", the dialog's camera field and its OK.
const QPoint kRogerPort(700, 147);
const QPoint kAddAction(404, 396);
const QPoint kDialogCamera(1000, 439);
const QPoint kDialogOk(1070, 735);

// Around the port box: where its number is written.
const QRect kRogerPortText(kRogerPort.x() - 300, kRogerPort.y() - 6, 400, 26);

// Whether the port box shows the number, in the widgets' font (digits at a strict likeness).
bool portShown(const QString& display, const QImage& shot, int port)
{
    const QImage picture = huxconfigtree::textPicture(display, QString::number(port), "Sans Serif", 9);
    return !picture.isNull() && !huxconfigtree::textPlaces(shot, kRogerPortText, picture, true, 0.9).isEmpty();
}

template <class F> bool waitUntilTrue(F condition, int msec)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(50);
    return condition();
}

QDvrEvent showCamera(qint64 id, int camera, const QString& sourceName)
{
    QDvrEvent e;
    e.id = id;
    e.dvrId = QStringLiteral("centralServer");
    e.type = 1;
    e.severity = 1;
    e.time1 = e.time2 = QDateTime::currentMSecsSinceEpoch();
    e.sourceName = sourceName;
    e.message = QStringLiteral("Zone 4: Show camera");
    e.value = camera;
    e.data = QStringLiteral("hux");
    return e;
}

} // namespace

TEST(HuxBolidRoger, ShowCameraEventsAndTheTwoConfigurationPages)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { work };
    const QString shots = work.path();

    FakeCentralServer central;
    registerBolidMessages(central.app()->ioManager());
    registerRogerMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.network.bolid"), QStringLiteral("BolidConfigView"), QStringLiteral("Bolid"));
    central.addDeviceObject(QStringLiteral("object.roger"), QStringLiteral("RogerConfigView"), QStringLiteral("Roger"));
    FakeBolidObject bolid(central.app()->mainThread());
    QBolidConfiguration stored;
    stored.port = 8090;
    stored.orionPort = 8080;
    stored.orionInterfaceAddr = QStringLiteral("10.0.0.5");
    bolid.setConfiguration(stored);
    QBolidMessageItem message;
    message.id = QStringLiteral("m7");
    message.messageText = QStringLiteral("Alarm in zone 4");
    bolid.setMessages({ message });
    ASSERT_TRUE(bolid.bind(central.app()->objects()));
    FakeRogerObject roger(central.app()->mainThread());
    ASSERT_TRUE(roger.bind(central.app()->objects(), QStringLiteral("object.roger..centralServer")));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // A recorder of the central server's list, which the rule dialog offers (a passive entry on a
    // port nobody serves: only its name matters here).
    QDvrInfo north;
    north.dvrId = QStringLiteral("kols.1");
    north.name = QStringLiteral("North gate");
    north.type = 1;
    north.address = QStringLiteral("127.0.0.1");
    north.port = 1;
    north.backupPort = 1;
    ASSERT_EQ(central.addServer("group.root", north), IfCmdBase::Success);

    HuxRun hux(QStringLiteral(HUX_BINARY), desk.folder());
    huxcentraldesk::writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(huxcentraldesk::waitForLogins(central, 1));
    const QStringList views = desk.addCameras();
    ASSERT_EQ(views.size(), 4) << desk.error().toStdString();
    const int red = views.at(0).section(QStringLiteral(".."), -1).toInt();
    const int green = views.at(1).section(QStringLiteral(".."), -1).toInt();
    const QRgb redColour = huxcolourdesk::cameras()[0].colour;

    // "Show camera" of the red camera: the current window shows it.
    QVector<QPair<QPoint, QRgb>> redWindow;
    for (const QPoint& point : kWindowPoints)
        redWindow << qMakePair(point, redColour);
    QImage shot;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        ASSERT_TRUE(central.postEvent(showCamera(100 + attempt, red, QStringLiteral("Orion"))));
        shown = huxcolourdesk::waitForColours(openbox, redWindow, 20000, &shot);
    }
    shot.save(shots + "/red.png");
    ASSERT_TRUE(shown) << "window n0 shows " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kWindowPoints.at(0)))
                       << " (" << shots.toStdString() << ")";
    // The same from "Bolid server", naming the green camera: nothing changes.
    ASSERT_TRUE(central.postEvent(showCamera(200, green, QStringLiteral("Bolid server"))));
    QThread::msleep(3000);
    shot = hand::screenshotOf(openbox);
    shot.save(shots + "/still-red.png");
    EXPECT_TRUE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kWindowPoints.at(0)), redColour));

    // The Roger page: a new port, applied, reaches the fake.
    ASSERT_TRUE(huxcentraldesk::enterAdministrator(display));
    const auto openPage = [&](QPoint row, const std::function<bool()>& loaded) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!huxcentraldesk::click(display, huxcentraldesk::kConfiguration))
                return false;
            QThread::msleep(1500);
            if (!huxcentraldesk::click(display, row))
                return false;
            if (waitUntilTrue(loaded, 10000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(openPage(kRogerRow, [&] { return roger.received().count("RogerGetIntegrationConfig") >= 1; }))
        << (hand::screenshotOf(openbox).save(shots + "/roger-open.png"), "no Roger page");
    QImage page;
    EXPECT_TRUE(waitUntilTrue([&] { return portShown(display, page = hand::screenshotOf(openbox), 8892); }, 10000))
        << "the default port 8892 is not in its box (" << shots.toStdString() << "/roger.png)";
    page.save(shots + "/roger.png");
    ASSERT_TRUE(hand::click(display, kRogerPort));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", "9100" }));
    ASSERT_TRUE(huxcentraldesk::click(display, huxcentraldesk::kApply));
    ASSERT_TRUE(waitUntilTrue([&] { return roger.settings().info.port == 9100; }, 15000))
        << (hand::screenshotOf(openbox).save(shots + "/roger-apply.png"), "port ") << roger.settings().info.port;
    EXPECT_EQ(roger.settings().info.address, "127.0.0.1");

    // The Bolid page: a "ShowCamera" rule for camera 3, added and applied.
    ASSERT_TRUE(openPage(kBolidRow, [&] { return bolid.received().count("BolidGetConfiguration") >= 1; }))
        << (hand::screenshotOf(openbox).save(shots + "/bolid-open.png"), "no Bolid page");
    QThread::msleep(1000);
    hand::screenshotOf(openbox).save(shots + "/bolid.png");
    ASSERT_TRUE(hand::click(display, kAddAction));
    ASSERT_TRUE(hand::waitForWindow(display, "Dialog")) << (hand::screenshotOf(openbox).save(shots + "/add.png"), "");
    QThread::msleep(500);
    hand::screenshotOf(openbox).save(shots + "/dialog.png");
    ASSERT_TRUE(hand::click(display, kDialogCamera));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "3" }));
    ASSERT_TRUE(hand::click(display, kDialogOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Dialog"));
    ASSERT_TRUE(huxcentraldesk::click(display, huxcentraldesk::kApply));
    ASSERT_TRUE(hand::waitForWindow(display, "Bolid")) << (hand::screenshotOf(openbox).save(shots + "/saved.png"), "");
    hand::screenshotOf(openbox).save(shots + "/saved.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_EQ(bolid.sets(), 1);
    const QBolidConfiguration now = bolid.configuration();
    ASSERT_EQ(now.bolidActionsList.size(), 1);
    EXPECT_EQ(now.bolidActionsList.at(0).actionText, "ShowCamera");
    EXPECT_EQ(now.bolidActionsList.at(0).camera, 3);
    EXPECT_EQ(now.bolidActionsList.at(0).messageCode, "m7");
    EXPECT_EQ(now.bolidActionsList.at(0).dvrId, "kols.1");
    EXPECT_EQ(now.bolidActionsList.at(0).dvrName, "North gate");
    EXPECT_EQ(now.orionInterfaceAddr, "10.0.0.5");

    // The Roger page again: it loads the stored port.
    const int loads = roger.received().count("RogerGetIntegrationConfig");
    ASSERT_TRUE(openPage(kRogerRow, [&] { return roger.received().count("RogerGetIntegrationConfig") > loads; }));
    EXPECT_TRUE(waitUntilTrue([&] { return portShown(display, page = hand::screenshotOf(openbox), 9100); }, 10000))
        << "the applied port 9100 is not in its box (" << shots.toStdString() << "/roger-again.png)";
    EXPECT_FALSE(portShown(display, page, 8892));
    page.save(shots + "/roger-again.png");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
