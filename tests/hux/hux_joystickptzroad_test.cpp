// A game controller steering a dome in the real program: a virtual controller of SDL's plugged into
// hux (through its test-only control socket) is found by the plug check as "Joystick1 Road Pad", the
// user is told, and its stick and first button drive the current camera, a dome of the fake Kols
// server: the X axis moves it through "JoyPtzMove" (inverted by the settings stored for "PCJOY0",
// so the id shows), button 1 recalls preset 0. Pulled out, it is removed and logged as unplugged.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"

#include <QtCore/QJsonArray>
#include <QtNetwork/QLocalSocket>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
const QPoint kTileCentre(960, 560);
const QString kPadName = QStringLiteral("Road Pad");
const QString kDeviceName = QStringLiteral("Joystick1 Road Pad");

// The program's virtual controller socket: one line out, one line back.
class PadControl
{
public:
    bool connectTo(const QString& path, int msec)
    {
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        do {
            m_socket.connectToServer(path);
            if (m_socket.waitForConnected(1000))
                return true;
            m_socket.abort();
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return false;
    }
    QByteArray send(const QByteArray& line)
    {
        m_socket.write(line + '\n');
        if (!m_socket.waitForBytesWritten(5000))
            return "not sent";
        QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
        while (!m_socket.canReadLine() && !deadline.hasExpired())
            m_socket.waitForReadyRead(500);
        return m_socket.canReadLine() ? m_socket.readLine().trimmed() : QByteArray("no answer");
    }

private:
    QLocalSocket m_socket;
};

// The sources of this run's log lines with that text (the log's third column).
QStringList sourcesOf(const HuxRun& hux, qint64 from, const QString& text)
{
    QStringList sources;
    for (const QString& line : logLines(hux.logFile(), from))
        if (line.section(QStringLiteral(" | "), 3) == text)
            sources << line.section(QStringLiteral(" | "), 2, 2).trimmed();
    return sources;
}

// The dome records of camera 0 with that code.
QVector<QJsonObject> domes(FakeKolsServer& fake, int code)
{
    fake.poll();
    QVector<QJsonObject> found;
    for (const QJsonObject& e : fake.events(QStringLiteral("dome")))
        if (e.value("camera").toInt() == 0 && e.value("code").toInt() == code)
            found << e;
    return found;
}

double param(const QJsonObject& dome, int i) { return dome.value("params").toArray().at(i).toDouble(); }

// Waits for a dome record of that code after the first `after`, whose first two values are these.
bool waitForDome(FakeKolsServer& fake, int code, int after, double first, double second, std::string* seen)
{
    const bool found = fake.waitFor(
        [&] {
            const QVector<QJsonObject> list = domes(fake, code);
            for (int i = after; i < list.size(); ++i)
                if (qAbs(param(list[i], 0) - first) < 1e-9 && qAbs(param(list[i], 1) - second) < 1e-9)
                    return true;
            return false;
        },
        20000);
    for (const QJsonObject& d : domes(fake, code))
        *seen += QJsonDocument(d).toJson(QJsonDocument::Compact).toStdString() + "\n";
    return found;
}

// Where the text is written in the area of the screen in the application's font (Qt's default on X
// without a desktop, which the message window's label keeps); null when it is not.
QPoint textOnScreen(const QString& display, const QImage& shot, const QRect& area, const QString& text)
{
    const QImage picture = huxconfigtree::textPicture(display, text, "Sans Serif", 9);
    if (picture.isNull() || shot.isNull())
        return {};
    const QVector<QRect> places = huxconfigtree::textPlaces(shot, area, picture, true);
    return places.isEmpty() ? QPoint() : places.first().center();
}

} // namespace

TEST(HuxJoystickPtzRoad, APluggedControllerIsAnnouncedSteersTheDomeRecallsAPresetAndIsRemovedWhenPulled)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // Camera 0 of the recorder is a dome; the window's one tile shows it.
    desk.kols().ptz(0, QStringLiteral("Dome"), {});
    desk.showInWindow(kCamera);
    {
        // Stored for the device id the first controller gets: its X axis inverted.
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("joystickManager.PCJOY0/axis0.invert", true);
    }
    const QString keep = desk.folder() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    const QString control = desk.folder() + QStringLiteral("/pads.sock");

    HuxRun hux(desk.program(), desk.folder());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    const qint64 from = QFileInfo(hux.logFile()).size();
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + QStringList { "-debug.joystick.virtualControl", control },
        huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
    ASSERT_NE(waitForEventLogin(desk.kols(), 60000), 0) << "the program did not log in on the recorder";
    // A press on the tile makes its camera the current one, which the tile shows by its red frame;
    // pressed again while the tile does not have its camera yet. The frame comes in on a curve that
    // overshoots: fully red only for a moment, then at rest 196/255 red over the tile's black picture
    // (a slow build's screenshots see only the rest).
    const auto framedRed = [](const QImage& seen) {
        for (int x = 1890; x < seen.width(); ++x) {
            const QRgb c = huxcolourdesk::colourAt(seen, QPoint(x, kTileCentre.y()));
            if (huxcolourdesk::nearColour(c, qRgb(255, 0, 0), 20) || huxcolourdesk::nearColour(c, qRgb(196, 0, 0), 20))
                return true;
        }
        return false;
    };
    QImage framed;
    bool current = false;
    for (int attempt = 0; attempt < 12 && !current; ++attempt) {
        ASSERT_TRUE(hand::click(hux.display(), kTileCentre));
        current = huxcolourdesk::waitForShot(openbox, 5000, &framed, framedRed);
    }
    ASSERT_TRUE(current) << (framed.save(keep + "/notcurrent.png"), "the tile was not made current");

    PadControl pads;
    ASSERT_TRUE(pads.connectTo(control, 30000)) << "no virtual controller socket";
    EXPECT_EQ(pads.send("plug 2 x Road Pad"), "error") << "a malformed line is refused";
    EXPECT_EQ(pads.send("axis 0 0 100"), "error") << "no device under that handle";
    EXPECT_TRUE(sourcesOf(hux, from, "Joystick plugged in.").isEmpty())
        << "nothing is plugged in at the start";

    // Plugged in: the next plug check adds it as "PCJOY0", named after its number and product.
    const QByteArray plugged = pads.send("plug 2 4 " + kPadName.toUtf8());
    ASSERT_TRUE(plugged.startsWith("ok ")) << plugged.toStdString();
    const QByteArray handle = plugged.mid(3);
    ASSERT_TRUE(hux.waitFor("Joystick plugged in.", 20000)) << hux.runTexts().join("\n").toStdString();
    EXPECT_EQ(sourcesOf(hux, from, "Joystick plugged in."), QStringList { '`' + kDeviceName + '`' });
    // The user is told in the message window, a small window of its own over the main one. The
    // screen is read only once the window is mapped: screenshots taken while it was being mapped
    // left it undrawn at times on this desk (the screen kept what was below it).
    const auto messageWindow = [&] {
        for (const QRect& r : hand::programWindows(hux.display()))
            if (!r.isEmpty() && r.width() < 1000 && r.height() < 200)
                return r;
        return QRect();
    };
    QDeadlineTimer shown = hux_test::scaledDeadline(20000);
    while (messageWindow().isEmpty() && !shown.hasExpired())
        QThread::msleep(200);
    const QRect message = messageWindow();
    ASSERT_FALSE(message.isEmpty()) << "no message window";
    QImage shot;
    const QString told = QStringLiteral("'%1' plugged in.").arg(kDeviceName);
    EXPECT_TRUE(huxcolourdesk::waitForShot(openbox, 20000, &shot, [&](const QImage& seen) {
        return !textOnScreen(hux.display(), seen, message, told).isNull();
    })) << (shot.save(keep + "/plugged.png"), "no message text in the window; see plugged.png");

    // The stick pushed fully right: the dome pans at full speed, leftwards by the stored inversion;
    // let go, it stops.
    const int movesBefore = domes(desk.kols(), 1).size();
    EXPECT_EQ(pads.send("axis " + handle + " 0 32767"), "ok");
    std::string seen;
    EXPECT_TRUE(waitForDome(desk.kols(), 1, movesBefore, -1.0, 0.0, &seen)) << seen;
    const int movesPushed = domes(desk.kols(), 1).size();
    EXPECT_EQ(pads.send("axis " + handle + " 0 0"), "ok");
    seen.clear();
    EXPECT_TRUE(waitForDome(desk.kols(), 1, movesPushed, 0.0, 0.0, &seen)) << seen;

    // Button 1 (SDL's button 0) recalls preset 0 of the dome; it is held until a poll has seen it.
    const int recallsBefore = domes(desk.kols(), 11).size();
    EXPECT_EQ(pads.send("button " + handle + " 0 1"), "ok");
    ASSERT_TRUE(desk.kols().waitFor([&] { return domes(desk.kols(), 11).size() > recallsBefore; }, 20000))
        << (hand::screenshotOf(openbox).save(keep + "/recall.png"), "no preset recall");
    EXPECT_DOUBLE_EQ(param(domes(desk.kols(), 11).at(recallsBefore), 0), 0.0);
    EXPECT_EQ(pads.send("button " + handle + " 0 0"), "ok");

    // Pulled out: at the next plug check the manager stops and removes it.
    EXPECT_EQ(pads.send("unplug " + handle), "ok");
    EXPECT_TRUE(hux.waitFor("Joystick unplugged.", 20000)) << hux.runTexts().join("\n").toStdString();
    EXPECT_EQ(sourcesOf(hux, from, "Joystick unplugged."), QStringList { '`' + kDeviceName + '`' });
    EXPECT_EQ(pads.send("axis " + handle + " 0 100"), "error") << "its handle is gone";
    EXPECT_EQ(sourcesOf(hux, from, "Joystick plugged in.").size(), 1);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
