// The Satel and Polon pages through a real hux logged in to the fake central server as its
// administrator. The central server announces its Satel and Polon integration objects with their
// views, so its configuration tree has their entries. "SATEL - Alarm system" lists the fake's two
// modules with their states, polled every 1500 ms; the fake turns one module's state and the next
// poll brings it to the row's icon; a module added through the ETHM-1 dialog reaches the fake. The
// Polon page lists the fake's POLON 6000 panel as connected; "Import configuration" with a ".pc6"
// made by zip sends the document's one-line text to the panel's object (on the panel's device, a
// child of the server's, as an integration makes one per panel); a panel added and applied gets a
// new key from the fake. SIGTERM ends the program with 0. The same pages on a recording server reach
// the engine the recorder hosts, through the fake recorder's bridge.

#include "huxcentraldesk.h"
#include "huxconfigtree.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxrecorderengine.h"
#include "huxtestkit.h"

#include "fakecentralserver.h"
#include "fakepolonobjects.h"
#include "fakesatelobjects.h"
#include "polon/qpolonmessages.h"
#include "satel/qsatelmessages.h"
#include "general/qcmdservermessages.h"
#include "qcmdserializer.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;
using huxrecorderengine::bridgeRecorderToEngine;
using huxrecorderengine::openRecorderConfiguration;

namespace {

// The configuration tree's rows of the central server, by name: the Polon entry, then "SATEL - Alarm
// system".
const QPoint kPolonRow(40, 125);
const QPoint kSatelRow(40, 140);
// The Satel page: the State icons of the two rows, "Add module".
const QRect kOfficeState(609, 145, 11, 11);
const QRect kStoreState(609, 163, 11, 11);
const QPoint kAddModule(402, 997);
// The Polon page: "Add control panel", the first panel's row and "Import configuration".
const QPoint kAddPanel(421, 922);
const QPoint kPlantRow(420, 125);
const QPoint kImport(793, 922);
// The recorder's tree: "General settings", then the hosted engine's one integration.
const QPoint kRecorderIntegrationRow(60, 125);
// A panel program's file: indented, with a declaration; the import sends it in one line.
const QByteArray kPanelDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setup version=\"6\">\n  <system name=\"Plant\">\n"
                                  "    <zone id=\"1\" name=\"Hall\"/>\n  </system>\n</setup>\n";
const QByteArray kPanelDocumentLine = "<?xml version='1.0' encoding='UTF-8'?><setup version=\"6\"><system name=\"Plant\">"
                                      "<zone id=\"1\" name=\"Hall\"/></system></setup>";

// Some pixel of the rectangle is clearly red (or clearly green).
bool hasHue(const QImage& shot, const QRect& rect, bool red)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!shot.valid(x, y))
                continue;
            const QColor c(shot.pixel(x, y));
            if (red ? (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    : (c.green() > 120 && c.red() < 110 && c.green() > c.blue()))
                return true;
        }
    return false;
}

QSatelEthmModule module(const QString& name, const QString& address)
{
    QSatelEthmModule m;
    m.name = name;
    m.address = address;
    m.userCode = QByteArray("1234");
    return m;
}

// A panel program's ".pc6", made by zip from kPanelDocument in the folder; its path, empty when zip
// failed.
QString makePanelArchive(const QString& folder)
{
    {
        QFile xml(folder + "/config.xml");
        if (!xml.open(QIODevice::WriteOnly) || xml.write(kPanelDocument) != kPanelDocument.size())
            return QString();
    }
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start("zip", { "-q", "plant.pc6", "config.xml" });
    const bool made = zip.waitForFinished(30000) && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
    QFile::remove(folder + "/config.xml");
    return made ? folder + "/plant.pc6" : QString();
}

// The engine's Polon integration (before its start): the configuration item with its view, the
// connected POLON 6000 panel "Plant" whose key is the device the integration made for it (a child of
// the engine's device), the integration object on the engine's device. The panel's key; empty when
// it could not be set up.
QString hostPolon(FakeCentralServer& engine, const QString& deviceId, FakePolonIntegration& polon)
{
    registerPolonMessages(engine.app()->ioManager());
    engine.addDeviceObject(QStringLiteral("object.polon"), QStringLiteral("PolonConfigView"),
        QStringLiteral("POLON fire alarm system"));
    const QString plantKey = engine.addChildDeviceObject(QStringLiteral("k6"), QStringLiteral("object.polonModule"));
    if (plantKey.isEmpty())
        return QString();
    polon.setModules({}, { { plantKey, QPolonModule6000 { "Plant", "10.0.0.6", 502 } } });
    polon.setStates({}, { { "10.0.0.6", true } });
    if (!polon.bind(engine.app()->objects(), QStringLiteral("object.polon..") + deviceId))
        return QString();
    return plantKey;
}

// On the open Polon page: Plant is listed as connected; "Import configuration" of the ".pc6" sends its
// document's one-line text to the panel's object; a POLON 6000 panel added and applied gets a new
// key from the integration. Stops at the first fatal failure (the caller checks HasFatalFailure).
void walkPolonPage(const QString& display, const WindowManagerProcess& openbox, const QString& shots,
    FakePolonIntegration& polon, const QString& plantKey, const QString& archive)
{
    ASSERT_TRUE(waitFor([&] { return polon.received().contains("PolonGetConnectionStates"); }, 10000));
    QImage shot = waitForShot(openbox, [](const QImage& s) { return hasHue(s, QRect(350, 118, 14, 14), false); });
    shot.save(shots + "/polon.png");
    EXPECT_TRUE(hasHue(shot, QRect(350, 118, 14, 14), false)) << "Plant is connected";

    ASSERT_TRUE(hand::click(display, kPlantRow));
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kImport));
    ASSERT_TRUE(hand::waitForWindow(display, "Import configuration", 10000))
        << (screen(openbox).save(shots + "/import-open.png"), "no file dialog");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", archive }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Import configuration"));
    ASSERT_TRUE(waitFor([&] { return polon.received().contains("PolonSetConfiguration"); }, 10000))
        << (screen(openbox).save(shots + "/import-sent.png"), "no PolonSetConfiguration");
    EXPECT_EQ(polon.panel(plantKey).configuration, QString::fromUtf8(kPanelDocumentLine));
    EXPECT_EQ(polon.panel(plantKey).name, "Plant");
    // The box that tells so holds the input until its OK.
    ASSERT_TRUE(hand::waitForWindow(display, "Information", 10000)) << "no message";
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Information"))
        << (screen(openbox).save(shots + "/import-told.png"), "the message stays");

    ASSERT_TRUE(hand::click(display, kAddPanel));
    ASSERT_TRUE(hand::waitForWindow(display, "POLON control panel configuration"))
        << (screen(openbox).save(shots + "/panel-open.png"), "no dialog");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "Tab", "type", "--delay", "50", "10.0.0.9" }));
    screen(openbox).save(shots + "/panel.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "POLON control panel configuration"));
    ASSERT_TRUE(click(display, kApply));
    QString newKey;
    ASSERT_TRUE(waitFor([&] {
        const QPolonGetModulesRes now = polon.modules();
        for (auto it = now.modules6000.cbegin(); it != now.modules6000.cend(); ++it)
            if (it.value().address == "10.0.0.9")
                newKey = it.key();
        return !newKey.isEmpty();
    }, 10000)) << (screen(openbox).save(shots + "/panel-apply.png"), "no new panel");
    EXPECT_NE(newKey, plantKey);
    EXPECT_EQ(polon.modules().modules6000.value(newKey).port, 502);
    EXPECT_EQ(polon.modules().modules6000.value(newKey).name, "POLON control panel 2");
    // Plant stays under its key.
    EXPECT_EQ(polon.modules().modules6000.value(plantKey).address, "10.0.0.6");
}

} // namespace

TEST(HuxPanels, SatelModulesWithTheirStatesAndThePolonPanels)
{
    for (const char* tool : { "xdotool", "openbox" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { folder };
    const QString shots = folder.path();
    // The ".pc6" is made by zip from the document.
    if (QStandardPaths::findExecutable("zip").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "zip is needed";
    const QString archive = makePanelArchive(shots);
    ASSERT_FALSE(archive.isEmpty()) << "zip failed";

    FakeCentralServer central;
    registerSatelMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.satel"), QStringLiteral("SatelConfigView"),
        QStringLiteral("SATEL - Alarm system"));
    FakeSatelIntegration satel(central.app()->mainThread(), QStringLiteral("centralServer"));
    satel.setModules({ module("Office", "10.0.0.1"), module("Store", "10.0.0.2") });
    satel.setState("10.0.0.1", "Connected", 0);
    satel.setState("10.0.0.2", "Connected", 0);
    ASSERT_TRUE(satel.bind(central.app()->objects(), QStringLiteral("object.satel..centralServer")));
    FakePolonIntegration polon(central.app()->mainThread());
    const QString plantKey = hostPolon(central, QStringLiteral("centralServer"), polon);
    ASSERT_FALSE(plantKey.isEmpty());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(waitForLogins(central, 1));
    ASSERT_TRUE(enterAdministrator(display)) << "no application menu";

    const auto openPage = [&](QPoint row, const std::function<bool()>& loaded) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(display, kConfiguration))
                return false;
            QThread::msleep(1500);
            if (!click(display, row))
                return false;
            if (waitFor(loaded, 10000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(openPage(kSatelRow, [&] { return satel.received().contains("SatelGetEthmModuleList"); }))
        << (screen(openbox).save(shots + "/satel-open.png"), "no Satel page");
    ASSERT_TRUE(waitFor([&] { return satel.received().count("SatelGetConnectionStates") >= 2; }, 10000))
        << "no polling";
    QImage shot = waitForShot(openbox, [](const QImage& s) { return hasHue(s, kStoreState, false); });
    shot.save(shots + "/satel.png");
    EXPECT_TRUE(hasHue(shot, kOfficeState, false)) << "Office is connected";
    EXPECT_TRUE(hasHue(shot, kStoreState, false)) << "Store is connected";
    // One module goes down: the next poll, within 1500 ms, brings it.
    satel.setState("10.0.0.2", "No answer", 5);
    const int polls = satel.received().count("SatelGetConnectionStates");
    QElapsedTimer turned;
    turned.start();
    ASSERT_TRUE(waitFor([&] { return satel.received().count("SatelGetConnectionStates") > polls; }, 5000));
    EXPECT_LE(turned.elapsed(), 1500 + 500);
    shot = waitForShot(openbox, [](const QImage& s) { return hasHue(s, kStoreState, true); });
    shot.save(shots + "/satel-turned.png");
    EXPECT_TRUE(hasHue(shot, kStoreState, true)) << "Store's row shows the fault";
    EXPECT_TRUE(hasHue(shot, kOfficeState, false));

    // A module added through the ETHM-1 dialog: the fake holds it.
    ASSERT_TRUE(hand::click(display, kAddModule));
    ASSERT_TRUE(hand::waitForWindow(display, "ETHM-1 configuration"))
        << (screen(openbox).save(shots + "/ethm-open.png"), "no dialog");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Gate" }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "50", "10.0.0.7" }));
    screen(openbox).save(shots + "/ethm.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitFor([&] { return satel.modules().size() == 3; }, 10000))
        << (screen(openbox).save(shots + "/ethm-sent.png"), "the module did not reach the fake");
    EXPECT_EQ(satel.modules().at(2).name, "Gate");
    EXPECT_EQ(satel.modules().at(2).address, "10.0.0.7");
    EXPECT_EQ(satel.modules().at(2).port, 7094);

    ASSERT_TRUE(openPage(kPolonRow, [&] { return polon.received().contains("PolonGetModules"); }))
        << (screen(openbox).save(shots + "/polon-open.png"), "no Polon page");
    walkPolonPage(display, openbox, shots, polon, plantKey, archive);
    if (HasFatalFailure())
        return;

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

// The same Satel page on a recording server: the recorder hosts an engine (here the fake central
// server's command server serving the device "kols"), and the fake recorder hands its event socket's command
// protocol to it. The recorder's configuration tree then has the engine's "SATEL - Alarm system";
// the page lists the engine's modules with their states and follows a turned state; a module added
// through the ETHM-1 dialog reaches the engine's integration object, as that recorder's user.
TEST(HuxPanels, OnARecorderTheSatelPageReachesTheEngineItHosts)
{
    for (const char* tool : { "xdotool", "openbox" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    const QString shots = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(shots);

    FakeCentralServer engine(QStringLiteral("kols"));
    registerSatelMessages(engine.app()->ioManager());
    engine.addDeviceObject(QStringLiteral("object.satel"), QStringLiteral("SatelConfigView"),
        QStringLiteral("SATEL - Alarm system"));
    FakeSatelIntegration satel(engine.app()->mainThread(), QStringLiteral("kols"));
    satel.setModules({ module("Office", "10.0.0.1"), module("Store", "10.0.0.2") });
    satel.setState("10.0.0.1", "Connected", 0);
    satel.setState("10.0.0.2", "Connected", 0);
    // The engine serves the recorder's own device, the name the workstation's mirror sends to.
    ASSERT_TRUE(satel.bind(engine.app()->objects(), QStringLiteral("object.satel..kols")));
    ASSERT_TRUE(engine.start());

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    ASSERT_TRUE(bridgeRecorderToEngine(desk, engine));
    ASSERT_TRUE(openRecorderConfiguration(display, openbox, shots));
    // The recorder's tree: "General settings", then the engine's "SATEL - Alarm system".
    ASSERT_TRUE(hand::click(display, kRecorderIntegrationRow));
    ASSERT_TRUE(waitFor([&] { return satel.received().contains("SatelGetEthmModuleList"); }, 15000))
        << (screen(openbox).save(shots + "/satel-open.png"), "no Satel page");
    ASSERT_TRUE(waitFor([&] { return satel.received().count("SatelGetConnectionStates") >= 2; }, 10000))
        << "no polling";
    QImage shot = waitForShot(openbox, [](const QImage& s) { return hasHue(s, kStoreState, false); });
    shot.save(shots + "/satel.png");
    EXPECT_TRUE(hasHue(shot, kOfficeState, false)) << "Office is connected";
    EXPECT_TRUE(hasHue(shot, kStoreState, false)) << "Store is connected";
    satel.setState("10.0.0.2", "No answer", 5);
    shot = waitForShot(openbox, [](const QImage& s) { return hasHue(s, kStoreState, true); });
    shot.save(shots + "/satel-turned.png");
    EXPECT_TRUE(hasHue(shot, kStoreState, true)) << "Store's row shows the fault";

    ASSERT_TRUE(hand::click(display, kAddModule));
    ASSERT_TRUE(hand::waitForWindow(display, "ETHM-1 configuration"))
        << (screen(openbox).save(shots + "/ethm-open.png"), "no dialog");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Gate" }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "50", "10.0.0.7" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitFor([&] { return satel.modules().size() == 3; }, 10000))
        << (screen(openbox).save(shots + "/ethm-sent.png"), "the module did not reach the engine");
    EXPECT_EQ(satel.modules().at(2).name, "Gate");
    EXPECT_EQ(satel.modules().at(2).address, "10.0.0.7");
    // Everything went through the bridge: the fake recorder answered no Satel request itself.
    EXPECT_TRUE(fake.events(QStringLiteral("request")).isEmpty());

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

// The Polon page on a recording server that hosts an engine, as the Satel one above: the recorder's
// tree has the engine's "POLON fire alarm system"; the page lists the engine's POLON 6000 panel as
// connected, "Import configuration" of a ".pc6" made by zip reaches the panel's object (on the
// panel's device, a child of the recorder's), and a panel added and applied gets a new key there.
TEST(HuxPanels, OnARecorderThePolonPageReachesTheEngineItHosts)
{
    for (const char* tool : { "xdotool", "openbox", "zip" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox and zip are needed";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    const QString shots = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    const QString archive = makePanelArchive(shots);
    ASSERT_FALSE(archive.isEmpty()) << "zip failed";

    FakeCentralServer engine(QStringLiteral("kols"));
    FakePolonIntegration polon(engine.app()->mainThread());
    const QString plantKey = hostPolon(engine, QStringLiteral("kols"), polon);
    ASSERT_FALSE(plantKey.isEmpty());
    ASSERT_TRUE(engine.start());

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(bridgeRecorderToEngine(desk, engine, { plantKey }));
    ASSERT_TRUE(openRecorderConfiguration(display, openbox, shots));
    // The recorder's tree: "General settings", then the engine's "POLON fire alarm system".
    ASSERT_TRUE(hand::click(display, kRecorderIntegrationRow));
    ASSERT_TRUE(waitFor([&] { return polon.received().contains("PolonGetModules"); }, 15000))
        << (screen(openbox).save(shots + "/polon-open.png"), "no Polon page");
    walkPolonPage(display, openbox, shots, polon, plantKey, archive);
    if (HasFatalFailure())
        return;
    // Everything went through the bridge: the fake recorder answered no Polon request itself.
    EXPECT_TRUE(fake.events(QStringLiteral("request")).isEmpty());

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
