// The user presence plugin in the real hux. (1) The fake recording server "kols.001" asks whether
// somebody is there: the presence window opens (shot), the road reads which button it names and
// presses that one with xdotool, and the server receives one kind-50 record, state 0, time 0.
// (2) With the inactivity check on (its stored second read as the least, a minute), no warning time,
// and a test configuration that shortens the check interval and the timeout's second, the first
// check past the minute disconnects and the log says why. (3) A timeout stored as 0 waits that
// minute of no input, not a second.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include "huxcolourdesk.h"
#include "testtime.h"

#include <QtCore/QElapsedTimer>

#include <limits>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// In the presence window (408 x 299 at its top left): the centres of the numbered buttons.
const QPoint kButtons[3] = { QPoint(75, 240), QPoint(203, 240), QPoint(332, 240) };

// The dark style's text (light pixels) of a rectangle of the shot, cut to its bounding box, as a
// 255-on-0 grey picture; null when the rectangle holds none.
QImage lightGlyph(const QImage& shot, const QRect& rect)
{
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).value() > 160)
                box = box.united(QRect(x, y, 1, 1));
    if (box.isEmpty())
        return QImage();
    QImage glyph(box.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            glyph.setPixel(x, y, QColor(shot.pixel(box.left() + x, box.top() + y)).value() > 160 ? 0xFFFFFFFF : 0xFF000000);
    return glyph;
}

// How far two glyphs are apart: both brought to one size, the sum of their differences.
qint64 glyphDistance(const QImage& a, const QImage& b)
{
    const QSize size(24, 36);
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 sum = 0;
    for (int r = 0; r < size.height(); ++r)
        for (int c = 0; c < size.width(); ++c)
            sum += qAbs(qGray(x.pixel(c, r)) - qGray(y.pixel(c, r)));
    return sum;
}

// The number the presence window's prompt ("Press button N ...") names, read as a person reads it:
// the prompt's third word is compared with the digits of the three buttons below it, which are
// drawn in the same font. 0 while the prompt is off (it blinks) or cannot be read.
int namedButton(const QImage& shot, const QRect& window)
{
    const QRect band(window.left(), window.top() + 76, window.width(), 42);
    // The prompt's words: runs of columns with text, split where at least 6 columns are empty (the
    // three dots come apart as words of their own too).
    QVector<QPair<int, int>> words;
    int gap = 1000;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool text = false;
        for (int y = band.top(); y <= band.bottom() && !text; ++y)
            text = shot.valid(x, y) && QColor(shot.pixel(x, y)).value() > 160;
        if (!text) {
            ++gap;
            continue;
        }
        if (gap >= 6)
            words.append({ x, x });
        words.last().second = x;
        gap = 0;
    }
    if (words.size() < 4)
        return 0;
    const QImage digit = lightGlyph(shot, QRect(words[2].first, band.top(), words[2].second - words[2].first + 1, band.height()));
    if (digit.isNull())
        return 0;
    int best = 0;
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        const QPoint centre = window.topLeft() + kButtons[i];
        const QImage label = lightGlyph(shot, QRect(centre - QPoint(30, 25), QSize(60, 50)));
        if (label.isNull())
            return 0;
        const qint64 distance = glyphDistance(digit, label);
        if (distance < nearest) {
            nearest = distance;
            best = i + 1;
        }
    }
    return best;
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
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Depot"), hux_test::scaledDeadline(40000)))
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
    // and one while the window is open is ignored. The window may be the first question's, so its time
    // must hold every step below until the click is heard (the window's wait for each question, its
    // settling, the reading of its prompt and three clicks), each as long as the most a wait here can
    // be scaled to: an answer the program counts overdue would be the road's own slowness.
    const int asks = 8;
    const int stepsMsec = asks * 3000 + 10000 + 10000 + 3 * (3000 + 1000);
    const int answerSeconds = stepsMsec / 1000 * hux_test::buildTimeFactor() * hux_test::MaxLoadFactor;
    QElapsedTimer asked;
    asked.start();
    bool shown = false;
    for (int attempt = 0; attempt < asks && !shown; ++attempt) {
        fake.sendUserPresence(fake.lastSocket("main"), answerSeconds);
        shown = hand::waitForWindow(display, "Checking user presence ...", 3000);
    }
    ASSERT_TRUE(shown) << (hand::screenshotOf(openbox).save(keep + "/none.png"), hux.texts().join('\n').toStdString());
    // The window names one of its three buttons (its text blinks): the road reads which from the
    // screen and presses it; the server hears state 0, time 0 at once, with no overdue answer before.
    const QRect window = hand::settledWindowPlace(display, "Checking user presence ...");
    ASSERT_FALSE(window.isEmpty());
    QImage shot;
    int named = 0;
    QDeadlineTimer readable = hux_test::scaledDeadline(10000);
    while (named == 0 && !readable.hasExpired()) {
        shot = hand::screenshotOf(openbox);
        named = namedButton(shot, window);
        if (named == 0)
            QThread::msleep(100);
    }
    shot.save(keep + "/presence.png");
    ASSERT_NE(named, 0) << "the prompt could not be read; the screen is in " << keep.toStdString();
    // A click that comes while the window is still settling may be lost: the same button is pressed
    // again until the server hears back (it is the right one, so a second press cannot be wrong).
    for (int attempt = 0; attempt < 3 && fake.userPresenceRecords().isEmpty(); ++attempt) {
        ASSERT_TRUE(xdotool(display,
            { "search", "--name", "Checking user presence", "mousemove", "--window", "%1",
                QString::number(kButtons[named - 1].x()), QString::number(kButtons[named - 1].y()), "sleep",
                "0.3", "click", "1" }));
        fake.waitFor([&] { return !fake.userPresenceRecords().isEmpty(); }, 3000);
    }
    ASSERT_FALSE(fake.userPresenceRecords().isEmpty()) << (hand::screenshotOf(openbox).save(keep + "/clicked.png"), "");
    EXPECT_EQ(fake.userPresenceRecords().size(), 1) << "button " << named;
    const QByteArray last = fake.userPresenceRecords().last();
    EXPECT_EQ(last.toHex(' '), QByteArray(20, '\0').toHex(' '))
        << "state 0, time 0, the rest 0; button " << named << " pressed " << asked.elapsed() << " ms after the first of "
        << answerSeconds << " s";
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

TEST(HuxPresenceRoad, ATimeoutStoredAsZeroWaitsAMinuteOfNoInput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writePresence(hux.settingsPath(), true, 0);
    // The test's second is 200 ms: the minute is 12 s, a second 0.2 s.
    ASSERT_TRUE(hux.start({ "-s", "1", "-hux.userInactivity.warningTimeoutSec", "0", "-debug.Hux.testConfig",
        "true", "-debug.userInactivity.checkIntervalMs", "200", "-debug.userInactivity.timeUnitMs", "200" }));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    QElapsedTimer idle;
    idle.start();
    ASSERT_TRUE(hux.waitFor("Disconnecting `Idle user was automatically logged out by the system...`", 90000))
        << hux.texts().join("\n").toStdString();
    // The check begins after the engine's load, so the whole minute lies after it.
    EXPECT_GE(idle.elapsed(), 10000) << "logged out before a minute of the test's seconds";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
