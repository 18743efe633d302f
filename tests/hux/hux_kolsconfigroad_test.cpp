// The recorders' configuration in the real program: the administrator opens "Kols manager" from the
// configuration pages, which points to the server list for adding recorders; the recorder's camera shows its video channel
// settings, read from and applied to the fake recorder and read back; its transmission page opens
// the preset editor with the dome's own commands. On an ONVIF dome, the PTZ menu lists the camera's
// presets, its "Edit presets..." opens the preset editor, and a preset added there reaches the camera
// and shows in the menu.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "kols/qkolsmessages.h"
#include "onvif/qonvifrecords.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
// The ONVIF road: the camera's picture, where its PTZ menu opens; places in the menu (from its
// bottom left) and in the preset editor's window (from its top left; the dialog at its view's size).
const QPoint kCameraPicture(960, 560);
const QPoint kLastMenuEntry(70, -12);
const int kMenuEntryHeight = 25;
const QRect kThirdMenuEntryText(28, 56, 40, 14);
const QPoint kAddPresetName(287, 329);
const QRect kPresetRow(54, 64, 80, 14);
const int kRowHeight = 19;
const QPoint kConfiguration(926, 17);
// The red "administrator mode" link of the locked configuration pages.
// The manager view: the note under its "Add server", the first row's number and state.
const QRect kServerListNote(300, 88, 1600, 40);
const QRect kFirstRowNumber(350, 183, 20, 20);
const QRect kFirstRowState(1380, 183, 90, 20);
// The device chooser above the configuration tree, and its list's recorder row (under "Hux Client").
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 68);
// The recorder's camera 0 in its tree.
const QPoint kCamera0(80, 130);
const QPoint kCamera1(80, 148);
// The camera's pages: the "Video channel settings" tab, and the page's Apply.
const QPoint kChannelSettingsTab(670, 74);
const QPoint kTransmissionTab(460, 74);
// "Edit presets ..." of the transmission settings.
const QPoint kEditPresets(432, 763);
// The editor's "Additional commands" tab and its list's first row (the dialog at its view's size).
const QPoint kCommandsTab(864, 340);
const QRect kFirstCommand(730, 366, 300, 22);
const QPoint kApply(1832, 1038);
// The brightness slider's handle at the fake's 3000; a point of its groove that the filled part
// reaches only past about 8000.
const QPoint kBrightnessHandle(613, 243);
const QPoint kBrightnessHigh(690, 243);

// The fake ONVIF camera: one profile with a PTZ node that keeps presets, its picture the desk's
// green camera; the requests it took, by operation.
class OnvifDome
{
public:
    ~OnvifDome()
    {
        m_process.closeWriteChannel(); // the camera ends when its input closes
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool start()
    {
        m_process.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(ONVIF_FAKE_CAMERA) });
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.canReadLine() || m_process.waitForReadyRead(20000)) {
            if (!m_process.canReadLine())
                continue;
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.value(0) == "READY") {
                m_port = words.value(1).toInt();
                return m_port > 0;
            }
        }
        return false;
    }
    bool control(const QJsonObject& command, QJsonObject* reply = nullptr) const
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            { "-s", "-X", "POST", "--data-binary", QJsonDocument(command).toJson(QJsonDocument::Compact),
                QStringLiteral("http://127.0.0.1:%1/_control").arg(m_port) });
        if (!curl.waitForFinished(20000) || curl.exitCode() != 0)
            return false;
        if (reply)
            *reply = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
        return true;
    }
    bool model(const QString& pictureUrl) const
    {
        const QString http = QStringLiteral("http://127.0.0.1:{http}/onvif/");
        return control({ { "action", "login" }, { "user", "admin" }, { "password", "secret" } })
            && control({ { "action", "security" },
                { "exempt", QJsonArray { "GetSystemDateAndTime", "GetDeviceInformation" } } })
            && control({ { "action", "device" },
                { "clock",
                    QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
                        { "tz", "UTC0" } } },
                { "info",
                    QJsonObject { { "manufacturer", "Acme" }, { "model", "PTZ-1" }, { "firmware", "2.5" } } },
                { "capabilities",
                    QJsonObject { { "device", http + "device_service" }, { "media", http + "media_service" },
                        { "ptz", http + "ptz_service" } } },
                { "video_sources", QJsonArray { "VS1" } },
                { "encoders",
                    QJsonObject { { "E1",
                        QJsonObject { { "encoding", "H264" }, { "width", 320 }, { "height", 240 },
                            { "rate", 25 } } } } },
                { "profiles",
                    QJsonArray {
                        QJsonObject { { "token", "P1" }, { "name", "Main" }, { "video_source", "VS1" },
                            { "encoder", "E1" }, { "uri", pictureUrl }, { "ptz", "N1" } } } },
                { "ptz_nodes",
                    QJsonObject { { "N1",
                        QJsonObject { { "pan", QJsonArray { -1, 1 } }, { "tilt", QJsonArray { -1, 1 } },
                            { "zoom", QJsonArray { 0, 1 } }, { "max_presets", 8 } } } } },
                { "presets",
                    QJsonObject { { "P1",
                        QJsonArray { QJsonArray { "A", "Door" }, QJsonArray { "B", "Gate" } } } } } });
    }
    QString deviceService() const
    {
        return QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(m_port);
    }
    // The bodies of the requests of one operation ("SetPreset").
    QStringList bodies(const QString& operation) const
    {
        QJsonObject reply;
        control({ { "action", "requests" } }, &reply);
        QStringList found;
        for (const QJsonValue& r : reply.value("requests").toArray()) {
            const QString body = r.toObject().value("body").toString();
            if (body.contains(QLatin1Char(':') + operation + QLatin1Char('>')))
                found << body;
        }
        return found;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

TEST(HuxKolsConfigRoad, TheManagerPointsToTheServerListAndACamerasChannelSettingsAreAppliedAndReadBack)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The recorder's camera 0 is a dome with commands of its own, told to each socket that logs in.
    desk.kols().ptz(0, QStringLiteral("Dome"),
        { { 1, false, QStringLiteral("Wiper") }, { 2, true, QStringLiteral("Heater") } });
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);

    // One recorder in the manager's list: the desk's fake, "kols.001".
    ASSERT_TRUE(huxcolourdesk::listRecorder(desk));

    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";
    ASSERT_TRUE(hand::click(display, kConfiguration));
    QThread::sleep(3);
    ASSERT_TRUE(huxconfigtree::followLockedLink(display, openbox));
    hand::screenshotOf(openbox).save(keep + "/config.png");
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Kols manager"));
    ASSERT_TRUE(hand::waitForText(openbox, kFirstRowNumber, 10000))
        << (hand::screenshotOf(openbox).save(keep + "/manager.png"), "");
    hand::screenshotOf(openbox).save(keep + "/manager.png");

    // The program loads the server-list controller, which owns the recording servers: the manager
    // offers no Add that a restart would undo and says where the servers are kept.
    QImage managerShot = hand::screenshotOf(openbox);
    EXPECT_FALSE(huxconfigtree::programTextPlaces(
        display, managerShot, kServerListNote, QStringLiteral("This workstation's recording servers are kept in"))
                     .isEmpty())
        << (managerShot.save(keep + "/note.png"), "");
    const QByteArray list = apiCall(desk.httpPort(), QStringLiteral("object.KolsConnectionManager"),
        QStringLiteral("KolsGetServerList"), "{}");
    EXPECT_TRUE(list.contains("kols.001")) << list.toStdString();
    EXPECT_FALSE(list.contains(ColourDesk::kolsPassword().toUtf8()));
    EXPECT_TRUE(hand::waitForText(openbox, kFirstRowState, 10000))
        << (hand::screenshotOf(openbox).save(keep + "/state.png"), "");
    const auto connected = [&] {
        const QByteArray states = apiCall(desk.httpPort(), QStringLiteral("object.KolsConnectionManager"),
            QStringLiteral("KolsGetServerStates2"), "{}");
        const QJsonObject o = QJsonDocument::fromJson(states).object();
        const QJsonArray ids = o.value("ids").toArray();
        const QJsonArray texts = o.value("serverStates").toArray();
        for (int i = 0; i < ids.size() && i < texts.size(); ++i)
            if (ids.at(i).toString() == QLatin1String("kols.001"))
                return texts.at(i).toString();
        return QString::fromUtf8(states);
    };
    EXPECT_EQ(connected(), QStringLiteral("Connected"));
    hand::screenshotOf(openbox).save(keep + "/manager-state.png");

    // The recorder tells its cameras (the schema, on every event socket: both entries reach the
    // same fake); camera 0 offers brightness, its settings are the fake's own.
    {
        QIoManager io;
        FakeApp app;
        app.setIoManager(&io);
        registerCmdServerMessages(&io);
        registerMessageFamilies(&io);
        io.init(&app);
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
        ASSERT_TRUE(schema);
        schema->data().schema = FakeKolsServer::integrationSchema();
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        const int events = waitForEventLogin(desk.kols(), 30000);
        ASSERT_NE(events, 0);
        // Channel states every few seconds, as a recorder sends them, so that the program keeps this
        // connection and what is told on it.
        keepChannelStates(desk.kols(), events);
        for (int socket : desk.kols().sockets(QStringLiteral("event")))
            desk.kols().send(socket, quint32(1501), payload);
    }
    desk.kols().channels(
        { { "isBrightness", true }, { "isContrast", true } }, { { "name", "Gate" }, { "brightness", 3000 } });
    ASSERT_TRUE(hand::click(display, kDeviceChooser));
    QThread::sleep(2);
    hand::screenshotOf(openbox).save(keep + "/devices.png");
    ASSERT_TRUE(hand::click(display, kFirstRecorder));
    QThread::sleep(2);
    hand::screenshotOf(openbox).save(keep + "/recorder.png");
    ASSERT_TRUE(hand::click(display, kCamera0));
    QThread::sleep(3);
    hand::screenshotOf(openbox).save(keep + "/camera.png");
    ASSERT_TRUE(hand::click(display, kChannelSettingsTab));
    QThread::sleep(3);
    hand::screenshotOf(openbox).save(keep + "/channel.png");
    const QString getSettings = QString::fromLatin1(IfKolsGetVideoChannelSettings::IID.toBytes().toHex());
    const auto reads = [&] {
        desk.kols().poll();
        int n = 0;
        for (const QJsonObject& e : desk.kols().events(QStringLiteral("request")))
            n += e.value("iid").toString() == getSettings;
        return n;
    };
    EXPECT_TRUE(desk.kols().waitFor([&] { return reads() == 1; })) << reads();

    // Brightness to its end, applied: the recorder keeps it.
    const QImage read = hand::screenshotOf(openbox);
    const QRgb filled = read.pixel(kBrightnessHandle - QPoint(13, 0));
    EXPECT_FALSE(huxcolourdesk::nearColour(read.pixel(kBrightnessHigh), filled, 8)) << "the read is not 3000";
    ASSERT_TRUE(hand::click(display, kBrightnessHandle));
    ASSERT_TRUE(xdotool(display, { "key", "End" }));
    ASSERT_TRUE(hand::click(display, kApply));
    ASSERT_TRUE(desk.kols().waitFor([&] {
        return !desk.kols().events(QStringLiteral("channel_settings")).isEmpty();
    })) << (hand::screenshotOf(openbox).save(keep + "/applied.png"), "");
    const QJsonObject kept
        = desk.kols().events(QStringLiteral("channel_settings")).last().value("settings").toObject();
    EXPECT_EQ(kept.value("brightness").toInt(), 10000);
    EXPECT_EQ(kept.value("name").toString(), QStringLiteral("Gate"));
    EXPECT_EQ(kept.value("contrast").toInt(), 5000);

    // Reopened (another camera, then this one): read again, showing what the recorder kept.
    ASSERT_TRUE(hand::click(display, kCamera1));
    QThread::sleep(2);
    ASSERT_TRUE(hand::click(display, kCamera0));
    QThread::sleep(2);
    ASSERT_TRUE(hand::click(display, kChannelSettingsTab));
    EXPECT_TRUE(desk.kols().waitFor([&] { return reads() == 2; })) << reads();
    QThread::sleep(2);
    const QImage reopened = hand::screenshotOf(openbox);
    reopened.save(keep + "/reopened.png");
    // The slider shows the kept 10000: its filled groove reaches past where 3000 left it.
    EXPECT_TRUE(huxcolourdesk::nearColour(reopened.pixel(kBrightnessHigh), filled, 8))
        << huxcolourdesk::colourName(reopened.pixel(kBrightnessHigh)) << " vs "
        << huxcolourdesk::colourName(filled);

    // The transmission page's "Edit presets ..." opens the channel's preset editor, which lists the
    // dome's own commands.
    ASSERT_TRUE(hand::click(display, kTransmissionTab));
    QThread::sleep(2);
    ASSERT_TRUE(hand::click(display, kEditPresets));
    EXPECT_TRUE(hand::waitForWindow(display, "Edit presets"))
        << (hand::screenshotOf(openbox).save(keep + "/presets.png"), "");
    QThread::sleep(1);
    hand::screenshotOf(openbox).save(keep + "/presets.png");
    ASSERT_TRUE(hand::click(display, kCommandsTab));
    EXPECT_TRUE(hand::waitForText(openbox, kFirstCommand, 10000))
        << (hand::screenshotOf(openbox).save(keep + "/commands.png"), "");
    hand::screenshotOf(openbox).save(keep + "/commands.png");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "Edit presets"));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

TEST(HuxKolsConfigRoad, ThePtzMenusEditPresetsOpensTheEditorOnAnOnvifCameraAndANameAddedThereShowsInTheMenu)
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // No desk cameras: the ONVIF camera takes channel 0, which the main window shows.
    const QString local = desk.settingsPath() + "/core/local/local/";
    QFile::remove(local + "rtspHardwareManager.ini");
    QFile::remove(local + "hardwareManager.ini");
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        // F8 opens the PTZ menu of the current camera.
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F8), QStringLiteral("PtzMenu") } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    OnvifDome dome;
    ASSERT_TRUE(dome.start());
    const QString greenUrl = QStringLiteral("rtsp://127.0.0.1:%1/colour/%2/0")
                                 .arg(desk.rtspPort())
                                 .arg(QLatin1String(huxcolourdesk::cameras()[1].rgb));
    ASSERT_TRUE(dome.model(greenUrl));
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);

    QOnvifCameraData made;
    made.address = QStringLiteral("127.0.0.1");
    made.xaddrs = QStringList { dome.deviceService() };
    made.manufacturer = QStringLiteral("Acme");
    made.model = QStringLiteral("PTZ-1");
    made.login = QStringLiteral("admin");
    made.password = QStringLiteral("secret");
    const QByteArray add = QJsonDocument(QJsonObject { { "cameras", QJsonArray { toJson(made) } } })
                               .toJson(QJsonDocument::Compact);
    QDeadlineTimer added = hux_test::scaledDeadline(60000);
    while (apiStatus(QStringLiteral("127.0.0.1"), desk.httpPort(), "object.hardware", "OnvifAddCameras", add,
               nullptr)
            != 200
        && !added.hasExpired())
        QThread::msleep(200);
    ASSERT_FALSE(added.hasExpired());
    // The camera's picture on the window: its channel is up.
    const QVector<QPair<QPoint, QRgb>> centre { { QPoint(960, 560), huxcolourdesk::cameras()[1].colour } };
    QImage shot;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, centre, 90000, &shot, 16))
        << (shot.save(keep + "/onvif-picture.png"), "");
    shot.save(keep + "/onvif-picture.png");
    ASSERT_TRUE(dome.bodies("GetPresets").size() > 0);

    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";
    QThread::sleep(2);
    // The PTZ menu of the camera under the cursor: its two presets, "Edit presets..." last.
    const auto menuPlace = [&] {
        for (const QRect& w : hand::programWindows(display))
            if (w.topLeft() == kCameraPicture)
                return w;
        return QRect();
    };
    QRect menu;
    hand::openUntil(
        display,
        [&] {
            return hand::click(display, kCameraPicture) && xdotool(display, { "key", "F8" });
        },
        [&] { return !(menu = menuPlace()).isEmpty(); });
    ASSERT_FALSE(menu.isEmpty()) << (hand::screenshotOf(openbox).save(keep + "/ptzmenu.png"), "no PTZ menu");
    QThread::msleep(500);
    hand::screenshotOf(openbox).save(keep + "/ptzmenu.png");
    ASSERT_TRUE(hand::click(display, menu.bottomLeft() + kLastMenuEntry));
    ASSERT_TRUE(hand::waitForWindow(display, "Edit presets for"))
        << (hand::screenshotOf(openbox).save(keep + "/editor.png"), "");
    const QRect editor = hand::settledWindowPlace(display, "Edit presets for");
    ASSERT_FALSE(editor.isEmpty());
    EXPECT_TRUE(
        hand::waitForText(openbox, kPresetRow.translated(editor.topLeft() + QPoint(0, kRowHeight)), 10000))
        << (hand::screenshotOf(openbox).save(keep + "/editor.png"), "");
    EXPECT_FALSE(
        hand::hasText(hand::screenshotOf(openbox), kPresetRow.translated(editor.topLeft() + QPoint(0, 2 * kRowHeight))));
    hand::screenshotOf(openbox).save(keep + "/editor.png");

    // "Add preset name": the camera stores "Hall" where it stands, and the editor lists it third.
    ASSERT_TRUE(hand::click(display, editor.topLeft() + kAddPresetName));
    ASSERT_TRUE(hand::waitForWindow(display, "Set preset")) << (hand::screenshotOf(openbox).save(keep + "/set.png"), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "30", "7" }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "30", "Hall" }));
    hand::screenshotOf(openbox).save(keep + "/set.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Set preset"));
    QDeadlineTimer stored = hux_test::scaledDeadline(30000);
    while (dome.bodies("SetPreset").isEmpty() && !stored.hasExpired())
        QThread::msleep(200);
    ASSERT_EQ(dome.bodies("SetPreset").size(), 1);
    EXPECT_TRUE(dome.bodies("SetPreset").value(0).contains(">Hall<"))
        << dome.bodies("SetPreset").value(0).toStdString();
    EXPECT_TRUE(hand::waitForText(
        openbox, kPresetRow.translated(editor.topLeft() + QPoint(0, 2 * kRowHeight)), 20000))
        << (hand::screenshotOf(openbox).save(keep + "/added.png"), "");
    hand::screenshotOf(openbox).save(keep + "/added.png");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Edit presets for"));

    // The PTZ menu again: one entry more, the new preset's.
    QRect again;
    for (int attempt = 0; attempt < 3 && again.isEmpty(); ++attempt) {
        ASSERT_TRUE(hand::click(display, kCameraPicture) && xdotool(display, { "key", "F8" }));
        QDeadlineTimer shown = hux_test::scaledDeadline(5000);
        while ((again = menuPlace()).isEmpty() && !shown.hasExpired())
            QThread::msleep(100);
    }
    ASSERT_FALSE(again.isEmpty()) << (hand::screenshotOf(openbox).save(keep + "/ptzmenu2.png"), "no PTZ menu");
    QThread::msleep(500);
    hand::screenshotOf(openbox).save(keep + "/ptzmenu2.png");
    EXPECT_EQ(again.height() - menu.height(), kMenuEntryHeight)
        << again.height() << " after " << menu.height();
    EXPECT_TRUE(hand::hasText(hand::screenshotOf(openbox), kThirdMenuEntryText.translated(again.topLeft())));
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
