// The X layer's raw keys under Xvfb, typed by xdotool through the XTEST device: device, key
// message and virtual key as the code assembly takes them; and the real Tillgrab program posting
// what is typed while no window of its own exists, one Tillgrab per display.

#include "qrawinput.h"
#include "qtillgrablock.h"
#include "requiretool.h"
#include "scannertestkit.h"
#include "xvfbserver.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using scannertest::RecordingHttpPeer;
using scannertest::ScannerHome;
using scannertest::waitFor;

namespace {

const QString XtestKeyboard = QStringLiteral("Virtual core XTEST keyboard");

bool xdotool(const XvfbServer& x, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(x.environment());
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitCode() == 0;
}

class XiRawInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "Xvfb, xdotool";
        ASSERT_FALSE(x.display().isEmpty());
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", x.display().toLocal8Bit());
    }
    void TearDown() override { qputenv("DISPLAY", previousDisplay); }

    XvfbServer x;
    QByteArray previousDisplay;
};

TEST_F(XiRawInput, KeysOfTheXtestDeviceWithTheirMessagesAndVirtualKeys)
{
    QXiRawInput input;
    QList<QRawKeyEvent> events;
    QObject::connect(&input, &QRawInputSource::keyEvent, [&](const QRawKeyEvent& e) { events << e; });
    ASSERT_TRUE(input.registerKeyboard(true));
    QList<QRawInputDevice> devices;
    ASSERT_TRUE(input.devices(&devices));
    QRawDeviceHandle xtest = 0;
    for (const QRawInputDevice& device : devices)
        if (device.name == XtestKeyboard)
            xtest = device.handle;
    ASSERT_NE(xtest, 0u);
    EXPECT_EQ(input.deviceName(xtest), XtestKeyboard);
    EXPECT_EQ(input.deviceName(4242), QString());

    ASSERT_TRUE(xdotool(x, { "type", "--delay", "1", "a1Z" }));
    ASSERT_TRUE(xdotool(x, { "key", "Return" }));
    ASSERT_TRUE(xdotool(x, { "keydown", "alt", "key", "b", "keyup", "alt" }));
    ASSERT_TRUE(waitFor([&] { return events.size() >= 14; }));

    QStringList seen;
    for (const QRawKeyEvent& e : events) {
        EXPECT_EQ(e.device, xtest);
        EXPECT_EQ(e.type, QRawInputType::Keyboard);
        const char* message = e.message == QRawKeyMessage::KeyDown ? "down"
            : e.message == QRawKeyMessage::KeyUp                   ? "up"
            : e.message == QRawKeyMessage::SysKeyDown              ? "sysdown"
                                                                   : "sysup";
        seen << QStringLiteral("%1 %2").arg(QLatin1String(message)).arg(e.virtualKey, 0, 16);
    }
    // Z is typed with Shift; the letter key itself is 'Z' either way. Alt and the key held with
    // it are system keys, Alt's own release included.
    // xdotool lets Shift go before the letter and releases Alt once more at its end.
    EXPECT_EQ(seen.mid(0, 14),
        (QStringList { "down 41", "up 41", "down 31", "up 31", "down 10", "down 5a", "up 10", "up 5a",
            "down d", "up d", "sysdown 12", "sysdown 42", "sysup 42", "sysup 12" }))
        << seen.join(QLatin1Char(',')).toStdString();
    input.unregisterKeyboard();
    events.clear();
    ASSERT_TRUE(xdotool(x, { "key", "c" }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.isEmpty());
}

TEST(XiRawInputWithoutDisplay, RegistrationFails)
{
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000");
    QXiRawInput input;
    EXPECT_FALSE(input.registerKeyboard(true));
    QList<QRawInputDevice> devices;
    EXPECT_FALSE(input.devices(&devices));
    qputenv("DISPLAY", previous);
}

class TillgrabProgram : public XiRawInput
{
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        // The per-display lock in a runtime folder of the test's own.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The program's messages on its output, which the test reads, rather than in the journal.
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        return env;
    }
    // The key echo is on unless asked otherwise: the tests wait for the first echoed key to know
    // that the program's registration took effect.
    void start(QProcess& tillgrab, const QProcessEnvironment& env,
        const QStringList& arguments = { QStringLiteral("-debug.keys"), QStringLiteral("1") })
    {
        tillgrab.setProcessEnvironment(env);
        tillgrab.setProcessChannelMode(QProcess::MergedChannels);
        // A copy under a name of its own: the configuration program's road ends every "tillgrab".
        const QString copy = dir.filePath(QStringLiteral("tillgrab-unit"));
        if (!QFile::exists(copy)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(HUX_TILLGRAB_BINARY), copy));
        }
        tillgrab.start(copy, arguments);
        ASSERT_TRUE(tillgrab.waitForStarted());
    }
    // Waits until the program has taken a key (its echo) and so reads the display's keys.
    bool waitUntilReading(QProcess& tillgrab, const XvfbServer& display, QByteArray* output)
    {
        waitFor(
            [&] {
                tillgrab.waitForReadyRead(20);
                *output += tillgrab.readAll();
                return output->contains("Key:") || !xdotool(display, { "key", "shift" })
                    || tillgrab.state() != QProcess::Running;
            },
            60000);
        return output->contains("Key:");
    }
    ScannerHome home;
    RecordingHttpPeer peer;
    QTemporaryDir dir;
    QTemporaryDir runtime;
};

// The keys of a display reach every Tillgrab that reads it: a second one there says so and ends
// before it reads a key, and each scan is posted once. Another display has its own.
TEST_F(TillgrabProgram, ASecondOnTheSameDisplaySaysSoAndEndsAndEachScanIsPostedOnce)
{
    home.store(QVariantMap { { "host", "127.0.0.1" }, { "port", peer.port() }, { "pos", 1 } });
    QProcess first;
    start(first, environment());
    QByteArray output;
    ASSERT_TRUE(waitUntilReading(first, x, &output)) << output.constData();

    for (const QStringList& arguments :
        { QStringList { QStringLiteral("-debug.keys"), QStringLiteral("1") }, QStringList() }) {
        QProcess second;
        start(second, environment(), arguments);
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 4);
        const QByteArray said = second.readAll();
        EXPECT_TRUE(said.contains(
            QStringLiteral("Tillgrab is already running on the display \"%1\" (process %2): this "
                           "one ends, so that no scan is posted twice.")
                .arg(x.display())
                .arg(first.processId())
                .toUtf8()))
            << said.constData();
        EXPECT_FALSE(said.contains("Keyboard input registered")) << said.constData();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    const int before = peer.requests.size();
    for (const char* code : { "1111", "2222" }) {
        ASSERT_TRUE(xdotool(x, { "type", "--delay", "1", QLatin1String(code) }));
        ASSERT_TRUE(xdotool(x, { "key", "Return" }));
    }
    ASSERT_TRUE(peer.waitForRequests(before + 2)) << output.constData();
    QStringList ids;
    for (int i = before; i < peer.requests.size(); ++i) {
        const QByteArray body = RecordingHttpPeer::body(peer.requests[i]);
        ids << QString::fromLatin1(body.mid(body.indexOf("<id>") + 4, 4));
    }
    EXPECT_EQ(ids, (QStringList { "1111", "2222" }));

    // On another display a Tillgrab of its own runs beside the first.
    XvfbServer other;
    ASSERT_FALSE(other.display().isEmpty());
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), other.display());
    QProcess beside;
    start(beside, env);
    QByteArray besideOutput;
    EXPECT_TRUE(waitUntilReading(beside, other, &besideOutput)) << besideOutput.constData();
    EXPECT_FALSE(besideOutput.contains("already running")) << besideOutput.constData();

    // Once the first is ended (as Tillsetup ends it, by force), a new start on its display runs.
    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    QProcess again;
    start(again, environment());
    QByteArray againOutput;
    EXPECT_TRUE(waitUntilReading(again, x, &againOutput)) << againOutput.constData();
    for (QProcess* p : { &beside, &again }) {
        p->kill();
        p->waitForFinished();
    }
}

// The lock is the server's own: another name of the same server (its screen, "unix:N") and another
// or no runtime folder meet it, and each such start ends with the holder named.
TEST_F(TillgrabProgram, EveryNameOfTheServerAndEveryEnvironmentMeetsTheFirstsLock)
{
    home.store(QVariantMap { { "host", "127.0.0.1" }, { "port", peer.port() }, { "pos", 1 } });
    QProcess first;
    start(first, environment());
    QByteArray output;
    ASSERT_TRUE(waitUntilReading(first, x, &output)) << output.constData();
    QTemporaryDir otherRuntime;
    const struct
    {
        const char* name;
        QString display;
        QString runtime; // empty: unset
    } starts[] = {
        { "its unix socket named", QStringLiteral("unix") + x.display(), runtime.path() },
        { "its screen named", x.display() + QStringLiteral(".0"), runtime.path() },
        { "another runtime folder", x.display(), otherRuntime.path() },
        { "no runtime folder", QStringLiteral("unix") + x.display(), QString() },
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DISPLAY"), c.display);
        if (c.runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
        QProcess second;
        start(second, env);
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 4);
        const QByteArray said = second.readAll();
        EXPECT_TRUE(said.contains(QStringLiteral("(process %1)").arg(first.processId()).toUtf8())) << said.constData();
        EXPECT_FALSE(said.contains("Keyboard input registered")) << said.constData();
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST(TillgrabLock, NamesTheDisplayWithoutItsScreen)
{
    const struct
    {
        const char* display;
        const char* key;
    } cases[] = {
        { ":0", "_0" },
        { ":0.1", "_0" },
        { ":99.0", "_99" },
        { "localhost:10.0", "localhost_10" },
        { "host.example:3", "host.example_3" },
        { "", "none" },
        { "../x:1/..", ".._x_1_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tillgrablock::displayKey(QLatin1String(c.display)), QLatin1String(c.key)) << c.display;
    EXPECT_EQ(tillgrablock::lockPath(QStringLiteral("/run/user/7"), QStringLiteral(":5.2")),
        QStringLiteral("/run/user/7/tillgrab-_5.lock"));
}

TEST_F(TillgrabProgram, PostsWhatTheChosenKeyboardTypesAndIgnoresTheRest)
{
    home.store(QVariantMap {
        { "host", "127.0.0.1" }, { "port", peer.port() }, { "pos", 2 }, { "deviceName", XtestKeyboard } });
    QProcess tillgrab;
    start(tillgrab, environment());
    // Registration happens once the program's loop runs; a code typed before it would be lost.
    QByteArray output;
    ASSERT_TRUE(waitFor(
        [&] {
            tillgrab.waitForReadyRead(20);
            output += tillgrab.readAll();
            return output.contains("Key:") || !xdotool(x, { "key", "shift" })
                || tillgrab.state() != QProcess::Running;
        },
        60000))
        << output.constData();
    ASSERT_TRUE(output.contains("Key:")) << output.constData();
    ASSERT_TRUE(xdotool(x, { "type", "--delay", "1", "5901234123457" }));
    ASSERT_TRUE(xdotool(x, { "key", "Return" }));
    ASSERT_TRUE(peer.waitForRequests(1)) << output.constData();
    EXPECT_TRUE(peer.requests[0].startsWith("POST /api/PackageScan?device=kols&object=pos&number=2 "));
    EXPECT_TRUE(RecordingHttpPeer::body(peer.requests[0]).contains("<id>5901234123457</id>"));
    tillgrab.kill();
    tillgrab.waitForFinished();
}

TEST_F(TillgrabProgram, AnotherDeviceNameIsNotConnectedSoEveryKeyboardCounts)
{
    home.store(QVariantMap {
        { "host", "127.0.0.1" }, { "port", peer.port() }, { "deviceName", "No such scanner" } });
    QProcess tillgrab;
    start(tillgrab, environment());
    QByteArray output;
    ASSERT_TRUE(waitFor(
        [&] {
            tillgrab.waitForReadyRead(20);
            output += tillgrab.readAll();
            return output.contains("Key:") || !xdotool(x, { "key", "shift" })
                || tillgrab.state() != QProcess::Running;
        },
        60000))
        << output.constData();
    ASSERT_TRUE(output.contains("Key:")) << output.constData();
    ASSERT_TRUE(xdotool(x, { "type", "--delay", "1", "42" }));
    ASSERT_TRUE(xdotool(x, { "key", "KP_Enter" }));
    ASSERT_TRUE(peer.waitForRequests(1)) << output.constData();
    EXPECT_TRUE(RecordingHttpPeer::body(peer.requests[0]).contains("<id>42</id>"));
    tillgrab.kill();
    tillgrab.waitForFinished();
}

// Without the option no key reaches the output, and the scan's delivery is written without its
// code; the first codes typed until one arrives tell that the registration took effect.
TEST_F(TillgrabProgram, WithoutTheKeyEchoNothingTypedReachesTheOutput)
{
    home.store(QVariantMap {
        { "host", "127.0.0.1" }, { "port", peer.port() }, { "deviceName", XtestKeyboard } });
    QProcess tillgrab;
    start(tillgrab, environment(), {});
    QByteArray output;
    ASSERT_TRUE(waitFor(
        [&] {
            tillgrab.waitForReadyRead(20);
            output += tillgrab.readAll();
            return !peer.requests.isEmpty() || !xdotool(x, { "key", "8", "Return" })
                || tillgrab.state() != QProcess::Running;
        },
        60000))
        << output.constData();
    ASSERT_FALSE(peer.requests.isEmpty()) << output.constData();
    const int before = peer.requests.size();
    ASSERT_TRUE(xdotool(x, { "type", "--delay", "1", "5901234123457" }));
    ASSERT_TRUE(xdotool(x, { "key", "Return" }));
    ASSERT_TRUE(waitFor([&] {
        output += tillgrab.readAll();
        for (int i = before; i < peer.requests.size(); ++i)
            if (RecordingHttpPeer::body(peer.requests[i]).contains("<id>5901234123457</id>"))
                return true;
        return false;
    })) << output.constData();
    ASSERT_TRUE(waitFor([&] {
        tillgrab.waitForReadyRead(20);
        output += tillgrab.readAll();
        return output.contains("Sending a scanned code of 13 characters");
    })) << output.constData();
    EXPECT_FALSE(output.contains("Key:")) << output.constData();
    EXPECT_FALSE(output.contains("5901234123457")) << output.constData();
    tillgrab.kill();
    tillgrab.waitForFinished();
}

TEST_F(TillgrabProgram, WithoutADisplayItWarnsAndKeepsRunning)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
    QProcess tillgrab;
    start(tillgrab, env);
    QByteArray output;
    ASSERT_TRUE(waitFor([&] {
        tillgrab.waitForReadyRead(20);
        output += tillgrab.readAll();
        return output.contains("RegisterRawInputDevices error!") || tillgrab.state() != QProcess::Running;
    }));
    EXPECT_EQ(tillgrab.state(), QProcess::Running);
    EXPECT_EQ(output.count("RegisterRawInputDevices error!"), 1);
    tillgrab.kill();
    tillgrab.waitForFinished();
}

} // namespace
