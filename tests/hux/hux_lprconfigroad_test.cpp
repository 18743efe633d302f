// The server's plate-recognition page in the real program: the fake recorder's schema names its
// "object.lpr.config" with the page "LprConfigView"; the recorder's configuration tree offers it, the
// page shows the recorder's answer, a camera checked there opens its dialog at once (direction, snapshot,
// gate and a mask painted on the live picture), a country is added, and Apply hands the recorder
// LprSetConfig with exactly these.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakekolsrequests.h"
#include "lpr/qlprmessages.h"

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(926, 17);
const QRect kLockedLink(950, 575, 170, 20);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
// The recorder's tree: the plate-recognition row under "General settings".
const QPoint kLprRow(95, 125);
// The page: the second camera's check box, and the page's Apply.
const QPoint kSecondCameraCheck(353, 281);
const QPoint kApply(1832, 1038);
const QPoint kAdditionalCountries(1792, 146);
const QPoint kPlCheck(786, 371);
// The camera dialog (titled with the camera's name, centred on the page).
const QPoint kDirectionBox(1138, 328);
const QPoint kActionsTab(676, 277);
const QPoint kImageTab(791, 277);
const QPoint kVehicleSnapshot(597, 378);
const QPoint kOpenGate(597, 491);
// The camera view spans (581, 367) to (1319, 666): cells of about 46 by 19 pixels.
const QPoint kMaskFrom(590, 372);
const QPoint kMaskTo(700, 400);

QImage screen(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
}

QString lprSchema()
{
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<item object=\"object.lpr.config\"/>"),
        QStringLiteral("<item object=\"object.lpr.config\" view=\"LprConfigView\" name=\"Licence plate recognition\"/>"));
    return schema;
}

} // namespace

TEST(HuxLprConfigRoad, TheRecordersPlatePageShowsItsCamerasAndApplyHandsItTheCheckedOnes)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();

    QIoManager io;
    FakeApp app;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    registerMessageFamilies(&io);
    io.init(&app);
    const QIfPtr<IfLprGetConfig> answer = makeMessage<IfLprGetConfig>(&io);
    ASSERT_TRUE(answer);
    QGetLprConfigRes& res = answer->res();
    res.path = QStringLiteral("D:/plates");
    res.maxChannelCount = 4;
    res.availableCountries = QStringList { "PL", "DE" };
    QLprChannelInfo camera;
    camera.number = 0;
    camera.name = QStringLiteral("Gate");
    res.availableChannels << camera;
    camera.number = 2;
    camera.name = QStringLiteral("Lane");
    res.availableChannels << camera;
    res.countries = QStringList { "DE" };
    camera.number = 1;
    camera.name = QStringLiteral("Barrier");
    res.availableGates << camera;
    QLprChannelConfig first;
    first.number = 0;
    first.direction = 1;
    res.channels << first;
    res.availableLprEngines = QStringList { "v1", "v2" };
    answer->setResult(true);
    desk.kols().reply(IfLprGetConfig::IID, 1, kolsResponseBody(&io, answer.get()));
    desk.kols().reply(IfLprSetConfig::IID, 1);

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);

    const QJsonObject server { { "address", "127.0.0.1" }, { "port", desk.kols().port() },
        { "login", ColourDesk::kolsUser() }, { "password", ColourDesk::kolsPassword() } };
    QByteArray listed;
    QDeadlineTimer deadline(30000);
    while (!listed.contains("kols.001") && !deadline.hasExpired()) {
        listed = apiCall(desk.httpPort(), QStringLiteral("object.KolsConnectionManager"),
            QStringLiteral("KolsSetServer"),
            QJsonDocument(QJsonObject { { "id", "kols.001" }, { "server", server } }).toJson(QJsonDocument::Compact));
        if (!listed.contains("kols.001"))
            QThread::msleep(200);
    }
    ASSERT_TRUE(listed.contains("kols.001")) << listed.toStdString();
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
        ASSERT_TRUE(schema);
        schema->data().schema = lprSchema();
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        ASSERT_TRUE(waitForEventLogin(desk.kols(), 30000) != 0);
        for (int socket : desk.kols().sockets(QStringLiteral("event")))
            desk.kols().send(socket, quint32(1501), payload);
    }

    bool administrator = false;
    for (int attempt = 0; attempt < 5 && !administrator; ++attempt)
        administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";
    ASSERT_TRUE(hand::click(display, kConfiguration));
    QThread::sleep(3);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QImage locked = screen(openbox);
        QPoint link;
        for (int y = kLockedLink.top(); y <= kLockedLink.bottom() && link.isNull(); ++y)
            for (int x = kLockedLink.left(); x <= kLockedLink.right() && link.isNull(); ++x) {
                const QColor c = locked.valid(x, y) ? QColor(locked.pixel(x, y)) : QColor();
                if (c.isValid() && c.hsvSaturation() > 150 && (c.hsvHue() < 15 || c.hsvHue() > 345))
                    link = QPoint(x, y);
            }
        if (link.isNull())
            break;
        ASSERT_TRUE(hand::click(display, link));
        QThread::sleep(3);
    }
    ASSERT_TRUE(hand::click(display, kDeviceChooser));
    QThread::sleep(2);
    ASSERT_TRUE(hand::click(display, kFirstRecorder));
    QThread::sleep(2);
    screen(openbox).save(keep + "/recorder.png");
    const auto requests = [&](const QGuid& iid) {
        desk.kols().poll();
        const QString hex = QString::fromLatin1(iid.toBytes().toHex());
        int n = 0;
        for (const QJsonObject& e : desk.kols().events(QStringLiteral("request")))
            n += e.value("iid").toString() == hex;
        return n;
    };
    ASSERT_TRUE(hand::click(display, kLprRow));
    EXPECT_TRUE(desk.kols().waitFor([&] { return requests(IfLprGetConfig::IID) == 1; }, 20000))
        << (screen(openbox).save(keep + "/page.png"), "");
    QThread::sleep(2);
    screen(openbox).save(keep + "/page.png");

    // Checking the second camera opens its dialog at once; OK keeps its defaults.
    ASSERT_TRUE(hand::click(display, kSecondCameraCheck));
    ASSERT_TRUE(hand::waitForWindow(display, "Lane")) << (screen(openbox).save(keep + "/dialog.png"), "");
    QThread::sleep(1);
    screen(openbox).save(keep + "/dialog.png");
    // Direction "Exit" (the list's last entry).
    ASSERT_TRUE(hand::click(display, kDirectionBox));
    QThread::sleep(1);
    ASSERT_TRUE(xdotool(display, { "key", "End", "Return" }));
    // No vehicle snapshot, and the gate opens (its only output).
    ASSERT_TRUE(hand::click(display, kActionsTab));
    QThread::sleep(1);
    ASSERT_TRUE(hand::click(display, kVehicleSnapshot));
    ASSERT_TRUE(hand::click(display, kOpenGate));
    QThread::sleep(1);
    screen(openbox).save(keep + "/actions.png");
    // A mask painted with the mouse on the live picture: three cells across, two down.
    ASSERT_TRUE(hand::click(display, kImageTab));
    QThread::sleep(1);
    ASSERT_TRUE(hand::drag(display, kMaskFrom, kMaskTo));
    QThread::sleep(1);
    screen(openbox).save(keep + "/image.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    // Not waited for by its title: a press on the camera view made "Lane" the current camera, which
    // the main window's title names too.
    QThread::sleep(2);
    screen(openbox).save(keep + "/closed.png");
    // An additional country: the dialog's list holds PL, then DE (checked, the main one).
    ASSERT_TRUE(hand::click(display, kAdditionalCountries));
    ASSERT_TRUE(hand::waitForWindow(display, "Select additional countries *"))
        << (screen(openbox).save(keep + "/countries.png"), "");
    QThread::sleep(1);
    ASSERT_TRUE(hand::click(display, kPlCheck));
    QThread::sleep(1);
    screen(openbox).save(keep + "/countries.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    QThread::sleep(1);
    ASSERT_TRUE(hand::click(display, kApply));
    ASSERT_TRUE(desk.kols().waitFor([&] { return requests(IfLprSetConfig::IID) == 1; }, 20000))
        << (screen(openbox).save(keep + "/applied.png"), "");
    const auto sets = kolsRequests<IfLprSetConfig>(desk.kols(), &io, 0);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].object, QStringLiteral("object.lpr.config..kols"));
    const QSetLprConfigReq& sent = sets[0].cmd->req();
    EXPECT_EQ(sent.path, QStringLiteral("D:/plates"));
    EXPECT_EQ(sent.countries, (QStringList { "DE", "PL" })) << "the main country first, then the added one";
    ASSERT_EQ(sent.channels.size(), 2);
    EXPECT_EQ(sent.channels[0].number, 0);
    EXPECT_EQ(sent.channels[0].direction, 1);
    EXPECT_EQ(sent.channels[1].number, 2);
    EXPECT_EQ(sent.channels[1].minLetterCount, 5);
    EXPECT_EQ(sent.channels[1].direction, 2);
    EXPECT_FALSE(sent.channels[1].vehicleSnapshot);
    EXPECT_TRUE(sent.channels[1].plateSnapshot);
    EXPECT_TRUE(sent.channels[1].openGate);
    EXPECT_EQ(sent.channels[1].gate, 1);
    const QByteArray mask = sent.channels[1].mask;
    ASSERT_EQ(mask.size(), 256);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_EQ(mask.at(row * 16 + column) != 0, row < 2 && column < 3) << column << "," << row;

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
