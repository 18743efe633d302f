// The analytics bridges of a recording server in the real program. The recorder hosts an engine (the
// fake central server "kols" behind the fake recorder's bridge) whose device has eight cameras and
// whose bridge manager (tests/support's FakeVcaBridgeManager) holds one bridge; the manager's
// configuration item gives the recorder's tree the page "Analytics bridges", the view
// "VcaBridgeManagerConfigView" on that item. The page reads the list ("Bridge 1"); "Add bridge"
// adds "Bridge 2", whose address, login, password and pairs are typed with the keys (one id field
// emptied, two cameras chosen from their lists); Apply hands the manager both bridges, the new one
// exactly as typed. The password fields show the password masked, never in clear, and the program's
// log does not hold it.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxrecorderengine.h"
#include "huxroadsteps.h"
#include "huxtestkit.h"

#include "fakecentralserver.h"
#include "fakevcabridgemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "vca/qvcamessages.h"

#include <QtCore/QDirIterator>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// The configuration's pages right of the tree on the maximised 1920 x 1080 window.
const QRect kPage(280, 60, 1640, 1010);
const QRect kScreen(0, 0, 1920, 1080);
// The page's bottom left, where its buttons are.
const QRect kButtonRow(280, 870, 400, 200);

const QString kManager = QStringLiteral("object.vca.bridges");
const QString kPageName = QStringLiteral("Analytics bridges");
const QStringList kCameras { "Gate", "Yard", "Hall", "Dock", "Lift", "Roof", "Ramp", "Wall" };

// The engine's device: the manager's configuration item with its page, the events object every
// engine has, and eight cameras.
QString engineSchema()
{
    QString items;
    for (int i = 0; i < kCameras.size(); ++i)
        items += QStringLiteral("<item number=\"%1\" name=\"%2\"/>").arg(i).arg(kCameras.at(i));
    return QStringLiteral("<device><config><item object=\"object.events\"/>"
                          "<item object=\"%1\" view=\"VcaBridgeManagerConfigView\" name=\"%2\"/></config>"
                          "<types><type id=\"video\" name=\"Cameras\" liveMask=\"11111111\">%3</type></types></device>")
        .arg(kManager, kPageName, items);
}

QVcaBridgeCamera pair(int bridgeChannel, int deviceChannel)
{
    QVcaBridgeCamera c;
    c.bridgeChannel = bridgeChannel;
    c.deviceChannel = deviceChannel;
    return c;
}

std::string pairsText(const QList<QVcaBridgeCamera>& cameras)
{
    QStringList out;
    for (const QVcaBridgeCamera& c : cameras)
        out << QStringLiteral("{%1, %2}").arg(c.bridgeChannel).arg(c.deviceChannel);
    return out.join(QStringLiteral(" ")).toStdString();
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// Where the text is written in the area (its inked boxes, top to bottom), in the program's font; the
// text may be followed by more in its row (a label by its field).
QVector<QRect> placesOf(
    const QString& display, const QImage& shot, const QRect& area, const QString& text, int points = 8)
{
    const QImage picture = huxconfigtree::textPicture(display, text, huxconfigtree::kFontFamily, points);
    if (picture.isNull() || shot.isNull())
        return {};
    return huxconfigtree::textPlaces(shot, area, picture, true);
}

// A field right of its label, clicked, its text selected and replaced by the keys of `text` (none
// empties it).
bool typeInto(const QString& display, QPoint field, const QString& text)
{
    if (!hand::click(display, field) || !xdotool(display, { "key", "ctrl+a", "BackSpace" }))
        return false;
    return text.isEmpty() || xdotool(display, { "type", "--delay", "60", text });
}

// Every file the program wrote under its log folder, and its error output so far.
QByteArray everythingLogged(HuxRun& hux)
{
    QByteArray all = hux.runTexts().join("\n").toUtf8();
    QDirIterator files(hux.path() + QStringLiteral("/logs"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

TEST(HuxVcaBridgeRoad, ABridgeAddedAndTypedIsAppliedWithItsPairsAndThePasswordNeverShows)
{
    roadStep("begin");
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString shots = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(shots);

    roadStep("desk started");
    // The engine the recorder hosts: its device with the cameras and the manager's item, the manager
    // holding one bridge with camera 0 on its channel 0.
    FakeCentralServer engine(QStringLiteral("kols"));
    registerVcaMessages(engine.app()->ioManager());
    {
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(engine.app()->devices()->device(QStringLiteral("kols"), &device) && device);
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        ASSERT_TRUE(held->loadSchema(engineSchema()));
    }
    FakeVcaBridgeManager manager(
        engine.app(), engine.app()->mainThread(), kManager + QStringLiteral("..kols"), QStringLiteral("kols"));
    QVcaBridgeConfig first;
    first.address = QStringLiteral("10.0.0.5");
    first.login = QStringLiteral("admin");
    // Begins with a digit, as the typed password below does (see there).
    first.password = QStringLiteral("4first-pw");
    first.cameras = { pair(0, 0), pair(1, -1) };
    manager.setBridges({ first });
    ASSERT_TRUE(manager.bind());
    ASSERT_TRUE(engine.start());

    roadStep("engine started");
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    roadStep("hux loaded");
    ASSERT_TRUE(huxrecorderengine::bridgeRecorderToEngine(desk, engine));
    roadStep("bridged");
    // The program keeps the handed-over connection (without channel states it would connect again
    // each minute, past the bridge).
    const int bridged = eventCommandSocket(desk.kols());
    ASSERT_NE(bridged, 0);
    keepChannelStates(desk.kols(), bridged);
    roadStep("channel states kept");
    ASSERT_TRUE(huxrecorderengine::openRecorderConfiguration(display, openbox, shots));

    roadStep("configuration open");
    // The page by its row: it reads the manager's list and shows it as "Bridge 1", masked.
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, kPageName))
        << (hand::screenshotOf(openbox).save(shots + "/tree.png"), "no page row") << describe(hux);
    ASSERT_TRUE(huxcentraldesk::waitFor([&] { return manager.gets() >= 1; }, 20000))
        << (hand::screenshotOf(openbox).save(shots + "/noread.png"), "the page did not read the manager");
    roadStep("page read");
    // The page's banner "VCA bridges" (in 12 points) over the bridge's tab.
    QImage shot;
    QVector<QRect> banner;
    huxcolourdesk::waitForShot(openbox, 30000, &shot, [&](const QImage& now) {
        return (banner = placesOf(display, now, kPage, QStringLiteral("VCA bridges"), 12)).size() == 1;
    });
    shot.save(shots + "/read.png");
    ASSERT_EQ(banner.size(), 1) << "no banner";
    roadStep("banner found");
    // The page's own texts are in the font of its "Address:" label, whatever its size.
    int points = 0;
    for (int size : { 8, 9, 10, 11 })
        if (points == 0 && placesOf(display, shot, kPage, QStringLiteral("Address:"), size).size() == 1)
            points = size;
    ASSERT_NE(points, 0) << "no \"Address:\" label";
    const auto on = [&](const QImage& now, const QRect& area, const QString& text) {
        return placesOf(display, now, area, text, points);
    };
    roadStep("font found");
    // "Add bridge" below the tabs, told by its icon (drawn right before its text).
    const QPoint addButton = hand::findIcon(shot, kButtonRow, HUX_UTILS_ICONS_DIR "/add.png", 16);
    ASSERT_FALSE(addButton.isNull()) << "no \"Add bridge\"";
    EXPECT_EQ(on(shot, kPage, first.address).size(), 1) << "the bridge's address";
    EXPECT_EQ(on(shot, kPage, first.login).size(), 1) << "the bridge's login";
    EXPECT_TRUE(on(shot, kScreen, first.password).isEmpty()) << "the stored password in clear";

    // "Add bridge": a second tab, current, with empty fields (the first bridge's address goes).
    ASSERT_TRUE(hand::click(display, addButton));
    ASSERT_TRUE(huxcolourdesk::waitForShot(
        openbox, 20000, &shot, [&](const QImage& now) { return on(now, kPage, first.address).isEmpty(); }))
        << (shot.save(shots + "/noadd.png"), "no new bridge's page");
    QThread::msleep(500);
    shot = hand::screenshotOf(openbox);
    shot.save(shots + "/added.png");

    roadStep("added");
    // Its fields, each right of its label.
    const QVector<QRect> address = on(shot, kPage, QStringLiteral("Address:"));
    const QVector<QRect> login = on(shot, kPage, QStringLiteral("Login:"));
    const QVector<QRect> password = on(shot, kPage, QStringLiteral("Password:"));
    const QVector<QRect> ids = on(shot, kPage, QStringLiteral("Bridge channel id:"));
    const QVector<QRect> cameras = on(shot, kPage, QStringLiteral("DVR video channel:"));
    ASSERT_EQ(address.size(), 1);
    ASSERT_EQ(login.size(), 1);
    ASSERT_EQ(password.size(), 1);
    ASSERT_EQ(ids.size(), 4);
    ASSERT_EQ(cameras.size(), 4);
    // The form's fields start right of its widest label.
    const int fieldX = password.first().right() + 80;
    const auto fieldOf = [&](const QRect& label) { return QPoint(fieldX, label.center().y()); };
    const auto besideOf = [](const QRect& label) { return QPoint(label.right() + 40, label.center().y()); };

    roadStep("fields found");
    const QString typedAddress = QStringLiteral("192.168.7.21");
    // The login and the password begin with a digit, as the address does: a text is found on the
    // screen only with a clear column before its ink, and a digit's ink starts clear of the field's
    // frame, so that the password would be found were it shown.
    const QString typedLogin = QStringLiteral("2ndoperator");
    const QString typedPassword = QStringLiteral("1Quartz-Lantern-93");
    ASSERT_TRUE(typeInto(display, fieldOf(address.first()), typedAddress));
    ASSERT_TRUE(typeInto(display, fieldOf(login.first()), typedLogin));
    ASSERT_TRUE(typeInto(display, fieldOf(password.first()), typedPassword));
    // Pairs: bridge channel 7 to "Yard" (camera 1), 12 to "Roof" (camera 5), the third's id emptied
    // (no pair, whatever its camera), the fourth left as it came (3, no camera).
    ASSERT_TRUE(typeInto(display, besideOf(ids.at(0)), QStringLiteral("7")));
    ASSERT_TRUE(typeInto(display, besideOf(ids.at(1)), QStringLiteral("12")));
    ASSERT_TRUE(typeInto(display, besideOf(ids.at(2)), QString()));
    ASSERT_TRUE(hand::chooseByText(display, besideOf(cameras.at(0)), QStringLiteral("Yard")));
    QThread::msleep(500);
    ASSERT_TRUE(hand::chooseByText(display, besideOf(cameras.at(1)), QStringLiteral("Roof")));
    QThread::msleep(500);
    ASSERT_TRUE(hand::chooseByText(display, besideOf(cameras.at(2)), QStringLiteral("Lift")));
    QThread::msleep(800);
    shot = hand::screenshotOf(openbox);
    shot.save(shots + "/typed.png");

    roadStep("typed");
    // What the page shows: the address, the login and the cameras as typed and chosen; the password
    // field holds a masked text (its ink), nowhere the password itself.
    EXPECT_EQ(on(shot, kPage, typedAddress).size(), 1) << "the typed address is not shown";
    EXPECT_EQ(on(shot, kPage, typedLogin).size(), 1) << "the typed login is not shown";
    EXPECT_EQ(on(shot, kPage, QStringLiteral("Yard")).size(), 1);
    EXPECT_EQ(on(shot, kPage, QStringLiteral("Roof")).size(), 1);
    EXPECT_TRUE(on(shot, kScreen, typedPassword).isEmpty()) << "the password shows in clear";
    const QRect passwordField(fieldX - 40, password.first().top() - 3, 300, password.first().height() + 6);
    EXPECT_GT(hand::colourCount(shot, passwordField, [](const QColor& c) { return c.value() < 100; }), 30)
        << "the password field shows nothing";

    roadStep("checked typed");
    // Apply: the manager gets both bridges, the first as it was read (four pairs), the new one as typed.
    ASSERT_TRUE(hand::click(display, huxcentraldesk::kApply));
    ASSERT_TRUE(huxcentraldesk::waitFor([&] { return !manager.sets().isEmpty(); }, 20000))
        << (hand::screenshotOf(openbox).save(shots + "/noapply.png"), "nothing applied") << describe(hux);
    hand::screenshotOf(openbox).save(shots + "/applied.png");
    EXPECT_EQ(manager.sets().size(), 1);
    const QList<QVcaBridgeConfig> kept = manager.bridges();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).address, first.address);
    EXPECT_EQ(kept.at(0).login, first.login);
    EXPECT_EQ(kept.at(0).password, first.password);
    EXPECT_EQ(pairsText(kept.at(0).cameras), pairsText({ pair(0, 0), pair(1, -1), pair(2, -1), pair(3, -1) }));
    EXPECT_EQ(kept.at(1).address, typedAddress);
    EXPECT_EQ(kept.at(1).login, typedLogin);
    EXPECT_EQ(kept.at(1).password, typedPassword);
    EXPECT_EQ(pairsText(kept.at(1).cameras), pairsText({ pair(7, 1), pair(12, 5), pair(-1, -1), pair(3, -1) }));

    roadStep("applied");
    // Nothing the program logged or wrote out holds either password.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    roadStep("ended");
    const QByteArray errors = hux.process().readAllStandardError();
    EXPECT_EQ(hux.process().exitCode(), 0) << errors.right(4000).toStdString();
    const QByteArray logged = everythingLogged(hux) + hux.process().readAllStandardOutput() + errors;
    EXPECT_FALSE(logged.contains(typedPassword.toUtf8())) << "the log holds the typed password";
    EXPECT_FALSE(logged.contains(first.password.toUtf8())) << "the log holds the stored password";
}
