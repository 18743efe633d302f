// The user presence plugin in the real hux. (1) The fake recording server "kols.001" asks whether
// somebody is there: the presence window opens (shot), its buttons are answered with xdotool, and
// the server receives kind-50 records whose last one is state 0, time 0. (2) With the inactivity
// check on for 1 s of no input, no warning time, and a test configuration that shortens the check
// interval and the timeout's second, the first check disconnects and the log says why.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include "huxcolourdesk.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// In the presence window (408 x 299 at its top left): the numbered buttons, and Close on the
// overdue page.
const QPoint kButtons[3] = { QPoint(75, 240), QPoint(203, 240), QPoint(332, 240) };
const QPoint kClose(204, 258);

QImage screen(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
}

// State and time of a kind-50 record (int32 state, 0, time, 0, 0).
QPair<qint32, qint32> presenceOf(const QByteArray& record)
{
    const auto at = [&record](int offset) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(record.at(offset + i));
        return qint32(v);
    };
    return record.size() == 20 ? qMakePair(at(0), at(8)) : qMakePair(-1, -1);
}

void writePresence(const QString& settingsPath, bool enabled, int timeout)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    ini.setValue("userPresence/enabled", enabled);
    ini.setValue("userPresence/timeout", timeout);
}

} // namespace

TEST(HuxPresenceRoad, APresenceQuestionOfTheServerIsShownAndAnswered)
{
    for (const char* tool : { "xdotool", "openbox" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    }
    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 1 } });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(folder.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Depot"), QDeadlineTimer(40000)))
        << hux.texts().join('\n').toStdString();
    ASSERT_NE(waitForEventLogin(fake, 30000), 0) << hux.texts().join('\n').toStdString();
    int main = 0;
    ASSERT_TRUE(fake.waitFor(
        [&] {
            for (const QJsonObject& e : fake.events("login"))
                if (e.value("ok").toBool() && e.value("sock").toInt() == fake.lastSocket("main"))
                    main = fake.lastSocket("main");
            return main != 0;
        },
        30000));

    // Asked again while no window came: a question on a link that is still logging in is not heard,
    // and one while the window is open is ignored.
    bool shown = false;
    for (int attempt = 0; attempt < 8 && !shown; ++attempt) {
        fake.sendUserPresence(fake.lastSocket("main"), 30);
        shown = hand::waitForWindow(display, "Checking user presence ...", 3000);
    }
    ASSERT_TRUE(shown) << (screen(openbox).save(keep + "/none.png"), hux.texts().join('\n').toStdString());
    QThread::msleep(700);
    const QImage shot = screen(openbox);
    ASSERT_FALSE(shot.isNull());
    shot.save(keep + "/presence.png");
    // The window names one of its three buttons (its text blinks); they are clicked in turn until the
    // server hears back. A wrong one turns the window to its overdue page (state 2), whose Close
    // answers 0 within the first overdue second.
    const auto clickIn = [&display](QPoint at) {
        return xdotool(display,
            { "search", "--name", "Checking user presence", "mousemove", "--window", "%1",
                QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1" });
    };
    for (int button = 0; button < 3 && fake.userPresenceRecords().isEmpty(); ++button) {
        ASSERT_TRUE(clickIn(kButtons[button]));
        fake.waitFor([&] { return !fake.userPresenceRecords().isEmpty(); }, 3000);
    }
    ASSERT_FALSE(fake.userPresenceRecords().isEmpty()) << (screen(openbox).save(keep + "/clicks.png"), "");
    if (presenceOf(fake.userPresenceRecords().first()).first == 2) {
        QThread::msleep(300);
        screen(openbox).save(keep + "/overdue.png");
        ASSERT_TRUE(clickIn(kClose));
        ASSERT_TRUE(fake.waitFor([&] { return fake.userPresenceRecords().size() >= 2; }, 10000))
            << (screen(openbox).save(keep + "/close.png"), "");
        EXPECT_EQ(presenceOf(fake.userPresenceRecords().first()), qMakePair(2, 0));
    }
    const QByteArray last = fake.userPresenceRecords().last();
    EXPECT_EQ(last.toHex(' '), QByteArray(20, '\0').toHex(' ')) << "state 0, time 0, the rest 0";
    EXPECT_TRUE(hand::waitForWindowGone(display, "Checking user presence ..."));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

TEST(HuxPresenceRoad, TheFirstInactivityCheckDisconnectsTheIdleUser)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writePresence(hux.settingsPath(), true, 1);
    ASSERT_TRUE(hux.start({ "-s", "1", "-hux.userInactivity.warningTimeoutSec", "0", "-debug.Hux.testConfig",
        "true", "-debug.userInactivity.checkIntervalMs", "200", "-debug.userInactivity.timeUnitMs", "100" }));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(hux.waitFor("Disconnecting `Idle user was automatically logged out by the system...`", 30000))
        << hux.texts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
