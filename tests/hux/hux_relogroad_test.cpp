// A logout and a login on the real program, then the recorder killed and started again: the window
// on the fake recorder's 2x2 page of its four cameras (each sends the clip of its colour on every
// socket that asks for it) shows them, the automatic logout leaves the profile chooser, a click on
// the "Local" profile connects again and the cameras show again; the recorder goes down (its ports
// closed, every connection with them) and comes back after six seconds, sending each camera in the
// next camera's colour from then on: the program asks again for every camera the screen shows, and
// all four tiles move again in their new colours. Both ways a page's tiles take their pictures: the
// page's own stream (over the recorder's main socket) and a socket of its own for each camera.

#include "colourclip.h"
#include "huxcolourdesk.h"
#include "huxinactivity.h"
#include "huxroadsteps.h"
#include "interfaces/ifframe.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace relogroad {

// The "Local" profile's tile in the profile chooser that a logout leaves.
const QPoint kLocalProfile(790, 388);
// The automatic logout after 150 of the test configuration's seconds without input (the tiles' wait
// before it and the steps after the next login within them), and its line.
const int kRelogTimeout = 150;
const QString kRelogLogoutLine = QStringLiteral("Disconnecting `Idle user was automatically logged out by the system...`");
const QString kPage = QStringLiteral("layout.grid2x2c4.l1.kols.001");
// Written by the logout right before it makes the profile chooser.
const QString kKeptEngineLine = QStringLiteral("The engine records on with the profile `local` while no one is logged in");

// The profile chooser: its list white right of the "Local" tile and the window's grey left of the
// list; the tile itself light blue while the list has the keyboard focus, white without it. Which
// of the two depends on where the window manager puts the focus once the idle warning has gone.
bool chooserShown(const QImage& seen)
{
    using huxcolourdesk::colourAt;
    using huxcolourdesk::nearColour;
    const QRgb white = qRgb(0xff, 0xff, 0xff);
    const QRgb tile = colourAt(seen, kLocalProfile + QPoint(-80, -40));
    return (nearColour(tile, qRgb(0xea, 0xf4, 0xfd), 12) || nearColour(tile, white, 12))
        && nearColour(colourAt(seen, kLocalProfile + QPoint(250, 0)), white, 12)
        && nearColour(colourAt(seen, kLocalProfile + QPoint(-200, 0)), qRgb(0xef, 0xef, 0xef), 12);
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// Every socket on which the program asks for video (kind 11, first word 1) gets, for each camera its
// latest stream mask (kind 13) names, that camera's clip at 25 a second: the clip of the colour
// camera (i + shift) % 4 has. Sockets of the recorder's earlier life are left alone.
struct Feeder
{
    FakeKolsServer& fake;
    QStringList clips;
    int shift = 0;
    int firstSocket = 0;
    QSet<QPair<int, int>> fed;
    // The cameras asked for on sockets from firstSocket on.
    quint32 asked = 0;

    void feed()
    {
        fake.settle(50);
        QSet<int> video;
        for (const auto& f : fake.frames(11))
            if (f.socket >= firstSocket && f.data.size() >= 4 && qFromLittleEndian<qint32>(f.data.constData()) == 1)
                video.insert(f.socket);
        QHash<int, quint32> masks;
        for (const auto& f : fake.frames(13))
            if (f.socket >= firstSocket && f.data.size() >= 4)
                masks[f.socket] = qFromLittleEndian<quint32>(f.data.constData());
        for (auto it = masks.cbegin(); it != masks.cend(); ++it) {
            asked |= it.value();
            if (!video.contains(it.key()))
                continue;
            for (int camera = 0; camera < clips.size(); ++camera) {
                if (!(it.value() & (1u << camera)) || fed.contains({ it.key(), camera }))
                    continue;
                fed.insert({ it.key(), camera });
                fake.command({ { "cmd", "frames" }, { "sock", it.key() },
                    { "file", clips[(camera + shift) % clips.size()] }, { "format", "m4v" }, { "camera", camera },
                    { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) },
                    { "interval_ms", 40 }, { "count", 1000000 } });
            }
        }
    }
    // From now on: the recorder's new life, its cameras in the next camera's colours.
    void restart(int shiftBy)
    {
        shift = shiftBy;
        firstSocket = fake.sockets().isEmpty() ? 0 : fake.sockets().last() + 1;
        asked = 0;
    }
};

// The quadrants' points in the colours of the cameras (i + shift) % 4.
QVector<QPair<QPoint, QRgb>> shifted(int shift)
{
    QVector<QPair<QPoint, QRgb>> points = huxcolourdesk::newuser::quadrantColours();
    for (int i = 0; i < points.size(); ++i)
        points[i].second = huxcolourdesk::cameras()[size_t((i + shift) % 4)].colour;
    return points;
}

// Screenshots while the feeder answers and the pointer moves (input, so that no logout comes),
// until the tiles show the colours; the last shot in *shot.
bool waitForTiles(const QString& display, const WindowManagerProcess& wm, Feeder& feeder,
    const QVector<QPair<QPoint, QRgb>>& points, QImage* shot, int msec = 90000)
{
    int jitter = 0;
    return huxcolourdesk::waitForShot(wm, msec, shot, [&](const QImage& seen) {
        feeder.feed();
        xdotool(display, { "mousemove", QString::number(1500 + (++jitter % 7)), "600" });
        for (const auto& point : points)
            if (!huxcolourdesk::nearColour(huxcolourdesk::colourAt(seen, point.first), point.second, 24))
                return false;
        return true;
    });
}

std::string colours(const QImage& shot)
{
    std::string text;
    for (const auto& point : huxcolourdesk::newuser::quadrantColours())
        text += huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, point.first)) + " ";
    return text;
}



// One row: the stream each tile of the page shows (-1: the page's own).
void logoutLoginAndRestart(int stream)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    roadStep("begin");
    Feeder feeder { desk.kols(), {} };
    QStringList views;
    for (int i = 0; i < 4; ++i) {
        const huxcolourdesk::Camera& camera = huxcolourdesk::cameras()[size_t(i)];
        feeder.clips << desk.folder() + QStringLiteral("/%1.m4v").arg(QLatin1String(camera.name));
        ASSERT_TRUE(makeColourClip(feeder.clips.last(), QLatin1String(camera.rgb)));
        views << QStringLiteral("video..live..0..%1..%2").arg(ColourDesk::kolsId()).arg(i);
    }
    // A first run takes the recorder into the server list, which stores its page of four cameras.
    const QString pageFile = desk.settingsPath() + "/local/layout_grid2x2c4_l1_kols_001.ini";
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments(), huxdesktop::glEnvironment()) && first.waitFor("> load"))
            << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        for (QDeadlineTimer stored = hux_test::scaledDeadline(30000); !QFile::exists(pageFile) && !stored.hasExpired();)
            QThread::msleep(100);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
        ASSERT_TRUE(QFile::exists(pageFile)) << "the recorder's page was not stored";
    }

    {
        QSettings page(pageFile, QSettings::IniFormat);
        for (int i = 0; i < views.size(); ++i) {
            page.setValue(QStringLiteral("layout_grid2x2c4_l1_kols_001/view_%1").arg(i), views[i]);
            if (stream >= 0)
                page.setValue(QStringLiteral("layout_grid2x2c4_l1_kols_001/stream_%1").arg(i), stream);
        }
    }
    desk.showInWindow(kPage);
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("userPresence/enabled", true);
        ini.setValue("userPresence/timeout", kRelogTimeout);
    }

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess wm(display);
    ASSERT_TRUE(wm.waitReady()) << wm.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + huxinactivity::quickLogout(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    QImage shot;
    ASSERT_TRUE(waitForTiles(display, wm, feeder, huxcolourdesk::newuser::quadrantColours(), &shot))
        << colours(shot) << (shot.save(desk.folder() + "/first.png"), "");
    roadStep("the four cameras");

    // No input: the automatic logout, then the "Local" profile again.
    ASSERT_TRUE(hux.waitFor(kRelogLogoutLine, 120000)) << describe(hux);
    roadStep("logged out");
    // The profile chooser once the session has closed.
    ASSERT_TRUE(hux.waitFor(kKeptEngineLine)) << describe(hux);
    ASSERT_TRUE(huxcolourdesk::waitForShot(wm, 30000, &shot, chooserShown))
        << (shot.save(desk.folder() + "/chooser.png"), "no profile chooser\n") << hux.whereItStands().toStdString();
    QThread::msleep(1000);
    bool again = false;
    for (int attempt = 0; attempt < 3 && !again; ++attempt) {
        ASSERT_TRUE(hand::click(display, kLocalProfile));
        again = hux.waitFor(QStringLiteral("The engine goes on with the profile `local`"), 20000);
    }
    ASSERT_TRUE(again) << (wm.screenshot().save(desk.folder() + "/noprofile.png"), "not connected again")
                       << describe(hux);
    ASSERT_TRUE(waitForTiles(display, wm, feeder, huxcolourdesk::newuser::quadrantColours(), &shot))
        << colours(shot) << (shot.save(desk.folder() + "/again.png"), "");
    roadStep("the four cameras again");

    // The recorder killed, back after six seconds with each camera in the next one's colour.
    ASSERT_TRUE(desk.kols().down());
    QDeadlineTimer down = hux_test::scaledDeadline(6000);
    while (!down.hasExpired()) {
        xdotool(display, { "mousemove", QString::number(1500 + int(down.remainingTime() % 7)), "600" });
        desk.kols().settle(500);
    }
    feeder.restart(1);
    ASSERT_TRUE(desk.kols().up());
    roadStep("the recorder back");
    EXPECT_TRUE(waitForTiles(display, wm, feeder, shifted(1), &shot))
        << colours(shot) << (shot.save(desk.folder() + "/restart.png"), "");
    EXPECT_EQ(feeder.asked & 15u, 15u) << "the cameras asked for after the restart";
    EXPECT_EQ(hux.process().state(), QProcess::Running) << hux.process().readAllStandardError().right(4000).toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

} // namespace relogroad

TEST(HuxRelogRoad, AfterALogoutAndALoginARecorderRestartBringsEveryTileBack)
{
    for (const int stream : { -1, 0 }) {
        SCOPED_TRACE(stream < 0 ? "the page's own stream" : "a socket for each camera");
        relogroad::logoutLoginAndRestart(stream);
    }
}
