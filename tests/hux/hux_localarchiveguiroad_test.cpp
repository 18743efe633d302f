// The local archive's views in the real program: the administrator opens "Local archive" from the
// configuration pages, adds a fresh folder through the folder dialog and allots it 2 GB; the fake
// recorder's camera is recorded locally from its "Local recording" page; the HTTP API answers what
// was set, before and after a restart, and the camera's page opens again with its box checked. A new
// user's layout of the desk's cameras takes the toolbox's "Local recording status" beside the videos.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "kols/qkolsmessages.h"

#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kStorage = QStringLiteral("object.archive.local.storage");
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(926, 17);
// The storage view: its three path buttons, the path table's first row and its size cell.
const QPoint kAddPath(1443, 289);
const QPoint kChangeSize(1797, 289);
const QPoint kFirstPathRow(550, 158);
// The device chooser above the configuration tree, the recorder and its camera 0.
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
const QPoint kCamera0(80, 130);
// "Hux Client" in the chooser's list, and the storage tree's second and third rows.
const QPoint kHuxClient(82, 50);
const QRect kTreeServerRow(360, 530, 300, 16);
const QRect kTreeCameraRow(380, 548, 300, 16);
const QRect kTreeSecondCameraRow(380, 568, 300, 16);
// The camera's "Local recording" tab and the page's Apply.
const QPoint kLocalRecordingTab(851, 74);
const QPoint kApply(1832, 1038);
const QPoint kEnableBox(360, 173);
// The toolbox's "Views" tab.
const QPoint kToolboxViewsTab(171, 80);
// Its views' tree (the first row, where a click gives it the keyboard) and, in the grid's last cell,
// where the status view is dropped, its path, size and duration values and its used-space bar.
const QPoint kToolboxTreeTop(200, 111);
const QRect kToolboxTree(16, 104, 470, 470);
const QRect kStatusPath(1252, 634, 600, 14);
const QRect kStatusSize(1252, 657, 100, 14);
const QRect kStatusDuration(1252, 680, 120, 14);
const QRect kStatusBar(1252, 704, 640, 18);
// Inside the enable box: the check mark's pixels.
const QRect kEnableMark(357, 170, 7, 7);

// The configuration pages in administrator mode.
::testing::AssertionResult openConfiguration(const QString& display, WindowManagerProcess& openbox)
{
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    if (!administrator)
        return ::testing::AssertionFailure() << "no application menu";
    if (!hand::click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    QThread::sleep(3);
    if (!huxconfigtree::followLockedLink(display, openbox))
        return ::testing::AssertionFailure() << "no click";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxLocalArchiveGuiRoad, APathIsAddedAndSizedInTheStorageViewAndACameraIsRecordedFromItsPage)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The storage library beside the copied program, as an installation ships it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"),
        desk.programFolder() + QStringLiteral("/libstrongbox.so")));
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    const QString data = desk.folder() + QStringLiteral("/localrec");
    ASSERT_TRUE(QDir().mkpath(data));
    // What an outside client reads back: the recorded channels' object names in the channel list.
    const auto channelIds = [&] {
        int http = 0;
        const QString xml = archiveCall(desk.httpPort(), kStorage, "ArchiveGetChannelList", {}, &http)
                                .value("channels")
                                .toString();
        QStringList ids;
        QRegularExpression object(QStringLiteral("object=\"([^\"]+)\""));
        for (auto it = object.globalMatch(xml); it.hasNext();)
            ids << it.next().captured(1);
        return ids;
    };
    const auto config = [&] {
        int http = 0;
        return archiveCall(desk.httpPort(), kStorage, "ArchiveGetConfig", {}, &http);
    };
    // The recorder's event connection logged in (one other than the last run's): it is told its
    // cameras, as after every start.
    int eventSocket = 0;
    const auto tellCameras = [&]() -> ::testing::AssertionResult {
        QIoManager io;
        FakeApp app;
        app.setIoManager(&io);
        registerCmdServerMessages(&io);
        registerMessageFamilies(&io);
        io.init(&app);
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
        if (!schema)
            return ::testing::AssertionFailure() << "no schema message";
        schema->data().schema = FakeKolsServer::integrationSchema();
        QByteArray payload;
        if (!QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload))
            return ::testing::AssertionFailure() << "schema not written";
        const int before = eventSocket;
        desk.kols().waitFor([&] { return desk.kols().lastSocket(QStringLiteral("event")) != before; }, 60000);
        const int socket = waitForEventLogin(desk.kols(), 60000);
        if (socket == 0 || socket == before)
            return ::testing::AssertionFailure() << "no event login";
        eventSocket = socket;
        // Channel states every few seconds, as a recorder sends them: without them the program
        // connects again after a minute, and on the new connection the schema told here is gone
        // (a loaded run met the recorder's tree in its other form, with its general settings above
        // the cameras, and the click meant for camera 0 opened the settings).
        keepChannelStates(desk.kols(), socket);
        desk.kols().send(socket, quint32(1501), payload);
        return ::testing::AssertionSuccess();
    };
    // From the configuration pages: the device chooser, the recorder, its camera 0 and the camera's
    // "Local recording" tab.
    const auto openCameraPage = [&](const QString& display, WindowManagerProcess& openbox, const QString& name) {
        // The recorder's row is clicked once the chooser's list lies over it (a list opened late
        // took the click on a loaded program, and the workstation's tree stayed).
        const bool chosen = hand::chooseFromMenu(display, kDeviceChooser, kFirstRecorder);
        hand::screenshotOf(openbox).save(keep + "/devices" + name + ".png");
        if (!chosen)
            return false;
        hux_test::scaledPause(2000);
        if (!hand::click(display, kCamera0))
            return false;
        hux_test::scaledPause(3000);
        hand::screenshotOf(openbox).save(keep + "/camera" + name + ".png");
        if (!hand::click(display, kLocalRecordingTab))
            return false;
        QThread::sleep(3);
        return true;
    };
    QString channelId;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        // The fake recorder joins the server list as "Gate" (kept in the settings for the restart)
        // and tells its cameras.
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        ASSERT_TRUE(tellCameras());
        ASSERT_TRUE(openConfiguration(display, openbox));
        hand::screenshotOf(openbox).save(keep + "/config.png");
        ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Local archive"));
        QThread::sleep(3);
        hand::screenshotOf(openbox).save(keep + "/storage.png");
        // "Add a new path": the folder dialog takes a fresh folder.
        ASSERT_TRUE(hand::click(display, kAddPath));
        ASSERT_TRUE(hand::waitForWindow(display, "Find Directory"))
            << (hand::screenshotOf(openbox).save(keep + "/folder.png"), "");
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", data }));
        hand::screenshotOf(openbox).save(keep + "/folder.png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Find Directory"));
        hand::screenshotOf(openbox).save(keep + "/busy.png");
        QDeadlineTimer added = hux_test::scaledDeadline(60000);
        while (config().value("locationPaths").toArray().isEmpty() && !added.hasExpired())
            QThread::msleep(200);
        ASSERT_EQ(config().value("locationPaths").toArray().size(), 1)
            << QJsonDocument(config()).toJson().toStdString();
        QThread::sleep(3);
        hand::screenshotOf(openbox).save(keep + "/added.png");

        // "Change allocated disk space" to 2 GB on the new row.
        ASSERT_TRUE(hand::click(display, kFirstPathRow));
        ASSERT_TRUE(hand::click(display, kChangeSize));
        ASSERT_TRUE(hand::waitForWindow(display, "Enter new path size:"))
            << (hand::screenshotOf(openbox).save(keep + "/size.png"), "");
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", "2" }));
        hand::screenshotOf(openbox).save(keep + "/size.png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Enter new path size:"));
        QDeadlineTimer sized = hux_test::scaledDeadline(60000);
        while (config().value("pathSizesMb").toArray().at(0).toInt() != 2048 && !sized.hasExpired())
            QThread::msleep(200);
        EXPECT_EQ(config().value("pathSizesMb").toArray().at(0).toInt(), 2048);
        QThread::sleep(3);
        hand::screenshotOf(openbox).save(keep + "/sized.png");

        ASSERT_TRUE(openCameraPage(display, openbox, QString()));
        hand::screenshotOf(openbox).save(keep + "/page.png");
        // Not recorded yet: the box is clear. Checked, "Stream 1" kept, applied.
        EXPECT_FALSE(hand::hasText(hand::screenshotOf(openbox), kEnableMark));
        ASSERT_TRUE(hand::click(display, kEnableBox));
        ASSERT_TRUE(hand::click(display, kApply));
        QDeadlineTimer recorded = hux_test::scaledDeadline(30000);
        while (channelIds().isEmpty() && !recorded.hasExpired())
            QThread::msleep(200);
        ASSERT_EQ(channelIds().size(), 1);
        channelId = channelIds().first();
        EXPECT_TRUE(channelId.startsWith(QStringLiteral("video..arch..1..kols.001..")))
            << channelId.toStdString();
        QThread::sleep(2);
        const QImage applied = hand::screenshotOf(openbox);
        applied.save(keep + "/applied.png");
        // The engine's list-changed notification reloaded the page: still checked.
        EXPECT_TRUE(hand::hasText(applied, kEnableMark));

        // Back on the workstation's "Local archive": the tree holds the recorder and its camera.
        ASSERT_TRUE(hand::chooseFromMenu(display, kDeviceChooser, kHuxClient));
        hux_test::scaledPause(2000);
        ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Local archive"));
        QThread::sleep(3);
        const QImage tree = hand::screenshotOf(openbox);
        tree.save(keep + "/tree.png");
        EXPECT_TRUE(hand::hasText(tree, kTreeServerRow));
        EXPECT_TRUE(hand::hasText(tree, kTreeCameraRow));

        // The recorder's camera 1 recorded by an outside client while the view is open: the tree
        // takes its row without any click (the engine's list-changed notification).
        EXPECT_FALSE(hand::hasText(tree, kTreeSecondCameraRow));
        const QString second = QStringLiteral("video..live..0..kols.001..1");
        const QJsonObject info { { "id", second }, { "streamNumber", 0 }, { "recMode", 0 }, { "name", "" },
            { "disconnectDVR", false }, { "bufferSize", 1 }, { "bufferIFrames", false }, { "allocatedMemory", 0 },
            { "elementsInQueue", 0 } };
        int http = 0;
        archiveCall(desk.httpPort(), kStorage, "ArchiveAddChannel", { { "info", info } }, &http);
        ASSERT_EQ(http, 200);
        EXPECT_TRUE(hand::waitForText(openbox, kTreeSecondCameraRow, 10000))
            << (hand::screenshotOf(openbox).save(keep + "/tree2.png"), "");
        hand::screenshotOf(openbox).save(keep + "/tree2.png");
        ASSERT_EQ(channelIds().size(), 2);

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    // After a restart the engine answers the same.
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QDeadlineTimer back = hux_test::scaledDeadline(60000);
        while (config().value("pathSizesMb").toArray().isEmpty() && !back.hasExpired())
            QThread::msleep(200);
        const QJsonObject kept = config();
        ASSERT_EQ(kept.value("locationPaths").toArray().size(), 1);
        EXPECT_EQ(
            QDir::cleanPath(kept.value("locationPaths").toArray().at(0).toString()), QDir::cleanPath(data));
        EXPECT_EQ(kept.value("pathSizesMb").toArray().at(0).toInt(), 2048);
        QStringList ids = channelIds();
        ids.sort();
        EXPECT_EQ(ids, QStringList({ channelId, QStringLiteral("video..arch..1..kols.001..1") }));

        // The camera's page opens again with its box checked: the recording was kept.
        ASSERT_TRUE(tellCameras());
        ASSERT_TRUE(openConfiguration(display, openbox));
        ASSERT_TRUE(openCameraPage(display, openbox, QStringLiteral("2")));
        const QImage again = hand::screenshotOf(openbox);
        again.save(keep + "/page2.png");
        EXPECT_TRUE(hand::hasText(again, kEnableMark));
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}

// A new user's layout of the desk's four cameras, camera 0 recorded into the local archive; the
// toolbox's "Local recording status" (its "Views" tab, "Other views") dragged onto the grid's last
// cell, beside the videos: the archive's path, a size that grows while the camera records, and the
// used-space bar drawn.
TEST(HuxLocalArchiveGuiRoad, TheToolboxsRecordingStatusBesideTheVideosShowsThePathAGrowingSizeAndItsBar)
{
    using namespace huxcolourdesk::newuser;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"),
        desk.programFolder() + QStringLiteral("/libstrongbox.so")));
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(startWithTheCameras(desk, hux, openbox, password, &shot, keep));

    // Camera 0 recorded into the profile's local archive by an always-on task.
    const int port = desk.httpPort();
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_EQ(number, 0);
    int http = 0;
    {
        QDeadlineTimer loaded = hux_test::scaledDeadline(60000);
        do {
            archiveCall(port, QStringLiteral("object.archive.local.status"), "ArchiveGetStatus", {}, &http);
        } while (http != 200 && !loaded.hasExpired() && (QThread::msleep(100), true));
        ASSERT_EQ(http, 200);
    }
    const QString data = desk.folder() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    archiveCall(port, kStorage, "ArchiveAddPath", { { "path", data } }, &http);
    ASSERT_EQ(http, 200);
    QString archivePath;
    for (QDirIterator it(desk.settingsPath() + "/core/local", { "location.ini" }, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();)
        archivePath = QFileInfo(it.next()).path();
    ASSERT_TRUE(limitArchiveFileSize(archivePath, 4)) << archivePath.toStdString();
    archiveCall(port, kStorage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } }, &http);
    ASSERT_EQ(http, 200);
    const QJsonObject info { { "id", QStringLiteral("video..live..0..hux..%1").arg(number) },
        { "streamNumber", 0 }, { "recMode", 2 }, { "name", "" }, { "disconnectDVR", false },
        { "bufferSize", 5 }, { "bufferIFrames", false }, { "allocatedMemory", 0 }, { "elementsInQueue", 0 } };
    archiveCall(port, kStorage, "ArchiveAddChannel", { { "info", info } }, &http);
    ASSERT_EQ(http, 200);
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));

    // The toolbox, still open: its "Views" tab; "Local recording status" dragged onto the last
    // cell, over camera 3's yellow.
    ASSERT_TRUE(hand::click(display, kToolboxViewsTab));
    QThread::sleep(2);
    // The row is found by its text: the views' tree takes the typed beginning (its own search) and
    // selects the row, which is then found by the selection's colour; the rows' places move with
    // every view a plugin adds.
    ASSERT_TRUE(hand::click(display, kToolboxTreeTop));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "type", "--delay", "40", "Local recording" }));
    QThread::msleep(1000);
    QImage views = hand::screenshotOf(openbox);
    views.save(keep + "/views.png");
    QRect selected;
    for (int y = kToolboxTree.top(); y <= kToolboxTree.bottom(); ++y)
        if (huxcolourdesk::nearColour(huxcolourdesk::colourAt(views, QPoint(kToolboxTree.left() + 40, y)), qRgb(0x30, 0x8c, 0xc6), 6))
            selected |= QRect(kToolboxTree.left(), y, kToolboxTree.width(), 1);
    ASSERT_FALSE(selected.isNull()) << "no selected row in the toolbox's views";
    const QPoint kStatusViewRow(kToolboxTree.left() + 100, selected.center().y());
    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(kGrid);
    const auto yellowGone = [&](const QImage& image) {
        return !huxcolourdesk::nearColour(huxcolourdesk::colourAt(image, cells[3]), huxcolourdesk::cameras()[3].colour);
    };
    bool placed = false;
    for (int attempt = 0; attempt < 3 && !placed; ++attempt) {
        ASSERT_TRUE(hand::drag(display, kStatusViewRow, cells[3]));
        QDeadlineTimer shown = hux_test::scaledDeadline(10000);
        do {
            placed = yellowGone(hand::screenshotOf(openbox));
        } while (!placed && !shown.hasExpired() && (QThread::msleep(200), true));
    }
    hand::screenshotOf(openbox).save(keep + "/status1.png");
    ASSERT_TRUE(placed);
    // Past the view's placeholders: it polls every 2 s.
    QThread::sleep(5);
    const QImage shown = hand::screenshotOf(openbox);
    shown.save(keep + "/status2.png");
    ASSERT_TRUE(yellowGone(shown));
    // The first three cameras still play beside it.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(huxcolourdesk::nearColour(
            huxcolourdesk::colourAt(shown, cells[i]), huxcolourdesk::cameras()[size_t(i)].colour))
            << i;
    // Its path, size and duration rows hold text; the bar is drawn (its frame and percentage).
    EXPECT_TRUE(hand::hasText(shown, kStatusPath));
    EXPECT_TRUE(hand::hasText(shown, kStatusSize));
    EXPECT_TRUE(hand::hasText(shown, kStatusDuration));
    EXPECT_TRUE(hand::hasText(shown, kStatusBar));
    // What the view shows, as an outside client reads it: the archive's folder and its 64 MiB.
    QJsonObject status = archiveCall(port, QStringLiteral("object.archive.local.status"), "ArchiveGetStatus", {}, &http);
    EXPECT_EQ(QDir::cleanPath(status.value("path").toString()), QDir::cleanPath(archivePath));
    EXPECT_EQ(status.value("archiveSize").toDouble(), 64.0 * 1024 * 1024);
    // The recording grows: the archive's last recorded time moves on while the view polls.
    const double lastTime = status.value("time2").toDouble();
    QDeadlineTimer grown = hux_test::scaledDeadline(30000);
    do {
        QThread::msleep(500);
        status = archiveCall(port, QStringLiteral("object.archive.local.status"), "ArchiveGetStatus", {}, &http);
    } while (status.value("time2").toDouble() <= lastTime && !grown.hasExpired());
    EXPECT_GT(status.value("time2").toDouble(), lastTime) << QJsonDocument(status).toJson().toStdString();
    hand::screenshotOf(openbox).save(keep + "/status3.png");
}
