// The door-controller page of the fake recorder in the real program, with the real web browser: the
// recorder's schema names its door-control service object with the page "OnvifDoorControlView", and
// the recorder's configuration tree offers it. The page reads the service's connection and its
// controllers from the fake's stateful object and shows the service's own web page (served here by
// Debian's python on port 80 of 127.0.0.1, in a network namespace of the test's own, as the page
// asks for the host without a port); a double click on a controller shows the controller's page
// (127.0.0.2); Back and Forward go once the browser reports them possible. Apply stores the changed
// host at the recorder, the browser shows the new host's page and the list is read again a moment
// later; a controller's new address from its menu is taken and no longer drawn red; after a restart
// the page shows what the recorder kept.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakekolsdoorcontrol.h"
#include "fakekolsrequests.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const char* const kInNamespace = "HUX_DOOR_CONTROL_ROAD_IN_NAMESPACE";

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(926, 17);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
// The page right of the tree: the form's host field and Apply, the browser's Back, the controllers'
// list with its address column, and where the browser draws.
const QRect kPage(280, 100, 1640, 980);
const QPoint kHostField(514, 108);
const QPoint kApply(477, 232);
const QPoint kBack(363, 323);
const QRect kBackIcon(352, 312, 22, 22);
const QPoint kForward(393, 323);
const QRect kForwardIcon(382, 312, 22, 22);
// The controllers' two rows (their names) and the addresses' column beside them.
const QPoint kNorthRow(650, 93);
const QPoint kSouthRow(650, 110);
const QRect kAddresses(745, 80, 100, 60);

// The service's page and the controller's, each one colour with its name on it.
const QRgb kServiceColour = qRgb(0xff, 0x00, 0xff);
const QRgb kControllerColour = qRgb(0x00, 0xc0, 0xff);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

int requests(FakeKolsServer& fake, const QGuid& iid)
{
    fake.poll();
    int n = 0;
    for (const QJsonObject& e : fake.events(QStringLiteral("request")))
        n += e.value("iid").toString() == hex(iid);
    return n;
}

// The bounding box of the page's pixels of the colour; null when fewer than `least` show.
QRect colourBox(const QImage& shot, QRgb colour, int least = 20000)
{
    QRect box;
    int n = 0;
    const QRect area = kPage.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (huxcolourdesk::nearColour(line[x], colour, 24)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    }
    return n >= least ? box : QRect();
}

// Waits for the screen to show the colour's page; its box (null when it did not come).
QRect waitForPage(const WindowManagerProcess& openbox, QRgb colour, QImage* shot, int msec = 60000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QRect box;
    do {
        *shot = hand::screenshotOf(openbox);
        box = colourBox(*shot, colour);
    } while (box.isNull() && !deadline.hasExpired() && (QThread::msleep(300), true));
    return box;
}

// Debian's python serving one page on port 80 of the address.
class PageServer
{
public:
    PageServer(const QString& address, const char* title, QRgb colour)
    {
        QFile page(QDir(m_dir.path()).filePath(QStringLiteral("index.html")));
        if (!page.open(QIODevice::WriteOnly))
            return;
        page.write(QByteArray("<!DOCTYPE html><html><head><title>") + title
            + "</title></head><body style=\"margin:0;height:100vh;background:" + QColor(colour).name().toLatin1()
            + "\"><h1 style=\"margin:0;font:40px sans-serif;color:#000\">" + title + "</h1></body></html>");
        page.close();
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { "-u", "-m", "http.server", "80", "--bind", address, "--directory", m_dir.path() });
        if (!m_process.waitForStarted(10000))
            return;
        QDeadlineTimer deadline = hux_test::scaledDeadline(20000);
        while (!m_output.contains("Serving HTTP") && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(200);
            m_output += m_process.readAll();
        }
        m_ready = m_output.contains("Serving HTTP");
    }
    ~PageServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool ready() const { return m_ready; }
    // The requests it served, as its log shows them.
    int served()
    {
        // The process's output is read only while it is waited for (no event loop runs here).
        while (m_process.waitForReadyRead(100))
            m_output += m_process.readAll();
        m_output += m_process.readAll();
        return m_output.count("\"GET / HTTP");
    }
    QByteArray output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    ChildProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

// How many pixels of the rectangle are drawn red, as an invalid address is.
int redPixels(const QImage& shot, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            n += qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
        }
    return n;
}

QString doorControlSchema()
{
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<config>"), QStringLiteral("<config>") + FakeKolsDoorControl::schemaItem());
    return schema;
}

class DoorControlRoad
{
public:
    DoorControlRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
    }
    ~DoorControlRoad() { m_io.exit(); }
    QIoManager* io() { return &m_io; }

    // The recorder in the server list of this run, and its schema on the run's event socket (one
    // that is not among `before`).
    ::testing::AssertionResult join(ColourDesk& desk, const QVector<int>& before)
    {
        return huxcolourdesk::joinRecorder(desk, &m_io, before, doorControlSchema());
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

// Administrator mode, the configuration pages, the recorder chosen above the tree, its door
// controllers' row.
::testing::AssertionResult openPage(const QString& display, WindowManagerProcess& openbox, const QString& keep)
{
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    if (!administrator)
        return ::testing::AssertionFailure() << "no application menu";
    if (!hand::click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    // The recorder is chosen again until its tree shows the row (a busy program may miss a click).
    const huxconfigtree::RowText row { QStringLiteral("Door controllers") };
    for (int attempt = 0; attempt < 4; ++attempt) {
        huxconfigtree::followLockedLink(display, openbox);
        hand::click(display, kDeviceChooser);
        QThread::sleep(1);
        hand::click(display, kFirstRecorder);
        if (huxconfigtree::waitForRow(display, openbox, row, nullptr, 20000))
            break;
    }
    hand::screenshotOf(openbox).save(keep + "/recorder.png");
    return huxconfigtree::chooseRow(display, openbox, row);
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = huxdesktop::glEnvironment();
    // Chromium refuses its sandbox to root; only the test's runs (as root) go without.
    if (geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

void doorControlPage()
{
    ColourDesk desk;
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    PageServer service(QStringLiteral("127.0.0.1"), "Door service", kServiceColour);
    PageServer north(QStringLiteral("127.0.0.2"), "North controller", kControllerColour);
    ASSERT_TRUE(service.ready()) << service.output().toStdString();
    ASSERT_TRUE(north.ready()) << north.output().toStdString();

    FakeKolsServer& fake = desk.kols();
    QDoorControlGetConfigRes config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = 80;
    config.username = QStringLiteral("admin");
    config.password = QStringLiteral("door pw");
    QDoorControllerInfo first;
    first.token = QStringLiteral("AC-North");
    first.doors = { 3 };
    first.address = QStringLiteral("127.0.0.2");
    first.isAddressValid = true;
    QDoorControllerInfo second;
    second.token = QStringLiteral("AC-South");
    second.doors = { 3, 7 };
    second.address = QStringLiteral("bad");
    second.isAddressValid = false;
    ASSERT_TRUE(FakeKolsDoorControl::serve(fake, config, { first, second }));

    DoorControlRoad road;
    QImage backBefore;
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), programEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        ASSERT_TRUE(road.join(desk, {}));
        ASSERT_TRUE(openPage(display, openbox, keep)) << (hand::screenshotOf(openbox).save(keep + "/tree.png"), "");

        // The page reads the controllers and the connection, and shows the service's own page.
        ASSERT_TRUE(fake.waitFor([&] { return requests(fake, IfDoorControlGetConfig::IID) == 1; }, 30000))
            << (hand::screenshotOf(openbox).save(keep + "/page.png"), "") << describe(hux);
        EXPECT_EQ(requests(fake, IfDoorGetAccessControllers::IID), 1);
        QImage shot;
        const QRect page = waitForPage(openbox, kServiceColour, &shot);
        shot.save(keep + "/page.png");
        ASSERT_FALSE(page.isNull()) << "no service page in the browser\n" << describe(hux);
        EXPECT_GT(service.served(), 0);
        EXPECT_TRUE(hand::hasText(shot, QRect(page.topLeft(), QSize(std::min(page.width(), 400), 50))))
            << "no title on the page";
        // The invalid address of the second controller is drawn red; nothing may go back yet.
        EXPECT_GT(redPixels(shot, kAddresses), 10) << "no red address";
        backBefore = shot.copy(kBackIcon);
        const QImage forwardBefore = shot.copy(kForwardIcon);

        // A double click on the first controller shows its own page.
        const QPoint northRow = kNorthRow;
        ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(northRow.x()), QString::number(northRow.y()),
                                         "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }));
        ASSERT_FALSE(waitForPage(openbox, kControllerColour, &shot).isNull())
            << (shot.save(keep + "/controller.png"), "no controller page") << describe(hux);
        shot.save(keep + "/controller.png");
        EXPECT_GT(north.served(), 0);
        // Back became possible, as the browser reported: its button is drawn enabled and goes back.
        QDeadlineTimer enabled = hux_test::scaledDeadline(20000);
        while ((shot = hand::screenshotOf(openbox)).copy(kBackIcon) == backBefore && !enabled.hasExpired())
            QThread::msleep(200);
        EXPECT_NE(shot.copy(kBackIcon), backBefore) << "Back is drawn as before";
        ASSERT_TRUE(hand::click(display, kBack));
        ASSERT_FALSE(waitForPage(openbox, kServiceColour, &shot).isNull())
            << (shot.save(keep + "/back.png"), "Back did not return") << describe(hux);
        // Now Forward is possible, and goes to the controller's page again; Back once more.
        QDeadlineTimer forwardEnabled = hux_test::scaledDeadline(20000);
        while ((shot = hand::screenshotOf(openbox)).copy(kForwardIcon) == forwardBefore && !forwardEnabled.hasExpired())
            QThread::msleep(200);
        EXPECT_NE(shot.copy(kForwardIcon), forwardBefore) << "Forward is drawn as before";
        ASSERT_TRUE(hand::click(display, kForward));
        ASSERT_FALSE(waitForPage(openbox, kControllerColour, &shot).isNull())
            << (shot.save(keep + "/forward.png"), "Forward did not go") << describe(hux);
        ASSERT_TRUE(hand::click(display, kBack));
        ASSERT_FALSE(waitForPage(openbox, kServiceColour, &shot).isNull())
            << (shot.save(keep + "/back.png"), "Back did not return") << describe(hux);

        // The host changed to the controller's address and applied: the recorder keeps the whole
        // connection as the form holds it, and the browser shows the new host's page.
        ASSERT_TRUE(hand::click(display, kHostField));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "60", "127.0.0.2" }));
        ASSERT_TRUE(hand::click(display, kApply));
        ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("door_control_set")).isEmpty(); }, 30000))
            << (hand::screenshotOf(openbox).save(keep + "/applied.png"), "") << describe(hux);
        const auto sets = kolsRequests<IfDoorControlSetConfig>(fake, road.io(), 0);
        ASSERT_EQ(sets.size(), 1);
        EXPECT_EQ(sets[0].object, QStringLiteral("object.doorControl..kols"));
        EXPECT_EQ(sets[0].cmd->req().host, QStringLiteral("127.0.0.2"));
        EXPECT_EQ(sets[0].cmd->req().port, 80);
        EXPECT_EQ(sets[0].cmd->req().username, QStringLiteral("admin"));
        EXPECT_EQ(sets[0].cmd->req().password, QStringLiteral("door pw")) << "the password field keeps what was read";
        ASSERT_FALSE(waitForPage(openbox, kControllerColour, &shot).isNull())
            << (shot.save(keep + "/applied.png"), "no new host's page") << describe(hux);
        shot.save(keep + "/applied.png");
        // The list is read again a moment after the change.
        ASSERT_TRUE(fake.waitFor([&] { return requests(fake, IfDoorGetAccessControllers::IID) == 2; }, 30000))
            << describe(hux);

        // The second controller's address changed from its menu: the recorder takes it, the list is read
        // again and shows it valid.
        const QPoint southRow = kSouthRow;
        const int under = hand::windowsOver(display, southRow + QPoint(20, 20));
        ASSERT_TRUE(xdotool(display,
            { "mousemove", QString::number(southRow.x()), QString::number(southRow.y()), "sleep", "0.3", "click", "3" }));
        ASSERT_TRUE(hand::waitForPopupAt(display, southRow + QPoint(20, 20), under)) << describe(hux);
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Down", "Return" }));
        ASSERT_TRUE(hand::waitForWindow(display, "Change IP address")) << (hand::screenshotOf(openbox).save(keep + "/ask.png"), "");
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "60", "127.0.0.3" }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(fake.waitFor([&] { return requests(fake, IfDoorGetAccessControllers::IID) == 3; }, 30000))
            << (hand::screenshotOf(openbox).save(keep + "/address.png"), "") << describe(hux);
        const auto moved = kolsRequests<IfDoorSetAccessControllerAddress>(fake, road.io(), 0);
        ASSERT_EQ(moved.size(), 1);
        EXPECT_EQ(moved[0].cmd->req().token, QStringLiteral("AC-South"));
        EXPECT_EQ(moved[0].cmd->req().ipAddress, QStringLiteral("127.0.0.3"));
        QDeadlineTimer valid = hux_test::scaledDeadline(20000);
        while (redPixels(shot = hand::screenshotOf(openbox), kAddresses) != 0 && !valid.hasExpired())
            QThread::msleep(200);
        shot.save(keep + "/address.png");
        EXPECT_EQ(redPixels(shot, kAddresses), 0) << "the new address is still drawn red";

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    }

    // Restarted: the page reads what the recorder kept and shows the kept host's page at once.
    const QVector<int> before = fake.sockets(QStringLiteral("event"));
    HuxRun again(desk.program(), desk.folder());
    const QString display = again.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), programEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << describe(again);
    ASSERT_TRUE(road.join(desk, before));
    ASSERT_TRUE(openPage(display, openbox, keep)) << (hand::screenshotOf(openbox).save(keep + "/tree2.png"), "");
    ASSERT_TRUE(fake.waitFor([&] { return requests(fake, IfDoorControlGetConfig::IID) == 2; }, 30000))
        << (hand::screenshotOf(openbox).save(keep + "/again.png"), "") << describe(again);
    QImage shot;
    ASSERT_FALSE(waitForPage(openbox, kControllerColour, &shot).isNull())
        << (shot.save(keep + "/again.png"), "not the kept host's page") << describe(again);
    shot.save(keep + "/again.png");
    EXPECT_TRUE(colourBox(shot, kServiceColour).isNull()) << "the first host's page";
    EXPECT_EQ(redPixels(shot, kAddresses), 0) << "the kept address is drawn red";
    EXPECT_EQ(shot.copy(kBackIcon), backBefore) << "a new page has nothing to go back to";
    const FakeKolsDoorControl::Snapshot kept = FakeKolsDoorControl::state(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(kept.sets, 1);
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0) << errorReport(again.process());
}

} // namespace

TEST(HuxDoorControlRoad, TheRecordersDoorControllerPageShowsTheServicesPagesAndKeepsWhatItApplies)
{
    {
        ColourDesk desk;
        if (!desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    }
    if (inOwnNetworkNamespace(kInNamespace))
        doorControlPage();
}
