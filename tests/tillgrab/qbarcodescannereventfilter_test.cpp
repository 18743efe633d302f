// The code assembly on typed key sequences: which keys count, how they become characters and what
// ends a code, with the end-of-code timer fired by the test; and the choice of the scanner by name.

#include "fakerawinput.h"
#include "messagecapture.h"
#include "qbarcodescannereventfilter.h"
#include "qscancmdmanager.h"
#include "scannertestkit.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using scannertest::ScannerHome;

namespace {

constexpr QRawDeviceHandle Scanner = 7;
constexpr QRawDeviceHandle Keyboard = 3;

// One step: keys of a device, or the pause timer's end.
struct Step
{
    enum Kind { Keys, KeyUps, AltKeys, OtherInput, Pause } kind;
    QRawDeviceHandle device;
    QString keys; // letters, digits, '\n' for Enter, '^' for Shift
};

Step keys(const QString& text, QRawDeviceHandle device = Scanner) { return { Step::Keys, device, text }; }
Step pause() { return { Step::Pause, 0, QString() }; }

quint16 virtualKey(QChar c)
{
    if (c == QLatin1Char('\n'))
        return QRawInput::VkReturn;
    if (c == QLatin1Char('^'))
        return QRawInput::VkShift;
    if (c == QLatin1Char('-'))
        return 0xBD;
    return c.toUpper().unicode();
}

struct AssemblyCase
{
    const char* name;
    QString deviceName; // configured; the fake lists "Scanner" (7) and "Keyboard" (3)
    QList<Step> steps;
    QStringList codes;
    bool timerRunningAtEnd;
};

class CodeAssembly : public ::testing::TestWithParam<AssemblyCase>
{
};

TEST_P(CodeAssembly, SendsTheCodesOfTheSequence)
{
    const AssemblyCase& c = GetParam();
    ScannerHome home;
    // The posts go to a peer of the test's own, never to a port that another program may hold.
    scannertest::RecordingHttpPeer peer;
    home.store(QVariantMap { { QStringLiteral("deviceName"), c.deviceName },
        { QStringLiteral("host"), QStringLiteral("127.0.0.1") }, { QStringLiteral("port"), peer.port() } });
    FakeRawInput input;
    input.list = { { Keyboard, QStringLiteral("Keyboard") }, { Scanner, QStringLiteral("Scanner") } };
    QBarcodeScannerEventFilter filter(&input);
    ASSERT_TRUE(filter.registerRawInput());
    QSignalSpy posted(filter.sender(), &QScanCmdManager::posted);
    for (const Step& step : c.steps) {
        if (step.kind == Step::Pause) {
            ASSERT_TRUE(filter.endOfCodeTimer()->isActive());
            ASSERT_EQ(filter.endOfCodeTimer()->interval(), 1000);
            QMetaObject::invokeMethod(filter.endOfCodeTimer(), "timeout");
            continue;
        }
        for (QChar ch : step.keys) {
            switch (step.kind) {
            case Step::Keys:
                input.key(step.device, virtualKey(ch));
                break;
            case Step::KeyUps:
                input.key(step.device, virtualKey(ch), QRawKeyMessage::KeyUp);
                break;
            case Step::AltKeys:
                input.key(step.device, virtualKey(ch), QRawKeyMessage::SysKeyDown);
                break;
            case Step::OtherInput:
                input.key(step.device, virtualKey(ch), QRawKeyMessage::KeyDown, QRawInputType::Other);
                break;
            case Step::Pause:
                break;
            }
        }
    }
    QStringList codes;
    for (const QList<QVariant>& call : posted)
        codes << call.value(0).toString();
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(filter.endOfCodeTimer()->isActive(), c.timerRunningAtEnd);
    ASSERT_TRUE(peer.waitForRequests(c.codes.size()));
    QStringList received;
    for (const QByteArray& request : peer.requests) {
        const QByteArray body = scannertest::RecordingHttpPeer::body(request);
        received << QString::fromUtf8(
            body.mid(body.indexOf("<id>") + 4, body.indexOf("</id>") - body.indexOf("<id>") - 4));
    }
    received.sort();
    QStringList expected = c.codes;
    expected.sort();
    EXPECT_EQ(received, expected);
}

const QString Hundred = QString(QLatin1Char('7')).repeated(100);

INSTANTIATE_TEST_SUITE_P(Cases, CodeAssembly,
    ::testing::Values(AssemblyCase { "ThirteenDigitsAndEnterGiveOneCodeAtEnter", QString(),
                          { keys("5901234123457\n") }, { "5901234123457" }, false },
        AssemblyCase {
            "NoTerminatorEndsAtThePause", QString(), { keys("4006381"), pause() }, { "4006381" }, false },
        AssemblyCase { "WithoutThePauseTheCodeWaits", QString(), { keys("4006381") }, {}, true },
        AssemblyCase { "TwoHundredFiftyCharactersGiveHundredHundredAndFiftyAfterThePause", QString(),
            { keys(QString(QLatin1Char('7')).repeated(250)), pause() },
            { Hundred, Hundred, QString(QLatin1Char('7')).repeated(50) }, false },
        AssemblyCase { "EnterOnAnEmptyBufferSendsNothing", QString(), { keys("\n\n") }, {}, false },
        AssemblyCase { "ShiftThenALetterGivesTheCapital", QString(), { keys("^a^b1\n") }, { "AB1" }, false },
        AssemblyCase { "LettersAreAlwaysCapitals", QString(), { keys("abc\n") }, { "ABC" }, false },
        AssemblyCase {
            "PunctuationKeysGiveTheirCharacter", QString(), { keys("12-34\n") }, { "12-34" }, false },
        AssemblyCase { "AnotherDevicesKeysAreIgnoredWhenADeviceIsChosen", QStringLiteral("Scanner"),
            { keys("12"), keys("99\n", Keyboard), keys("3\n") }, { "123" }, false },
        AssemblyCase { "AnotherDeviceDoesNotRestartThePause", QStringLiteral("Scanner"),
            { keys("12"), keys("9", Keyboard), pause() }, { "12" }, false },
        AssemblyCase { "KeyUpsAddNothing", QString(), { { Step::KeyUps, Scanner, "123\n" }, keys("4\n") },
            { "4" }, false },
        AssemblyCase { "AltHeldKeysAddNothing", QString(),
            { { Step::AltKeys, Scanner, "123\n" }, keys("4\n") }, { "4" }, false },
        AssemblyCase { "InputOtherThanKeyboardIsIgnored", QString(),
            { { Step::OtherInput, Scanner, "12\n" } }, {}, false },
        AssemblyCase { "NoDeviceNameAcceptsEveryKeyboard", QString(), { keys("12", Keyboard), keys("3\n") },
            { "123" }, false },
        AssemblyCase { "AnUnknownDeviceNameAcceptsEveryKeyboard", QStringLiteral("Gone"),
            { keys("12", Keyboard), keys("3\n") }, { "123" }, false },
        AssemblyCase { "ANameDifferingInCaseMatchesNothingSoEveryKeyboardCounts", QStringLiteral("scanner"),
            { keys("1", Keyboard), keys("2\n") }, { "12" }, false },
        AssemblyCase { "EnterAfterTheHundredthCharacterSendsNothingMore", QString(), { keys(Hundred + "\n") },
            { Hundred }, false }),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

// Whatever the chosen keyboard types reaches the debug output only with the key echo on; the
// code goes out either way.
TEST(KeyEcho, KeysAreWrittenOnlyWhenTheEchoIsOn)
{
    for (const bool echo : { false, true }) {
        SCOPED_TRACE(echo);
        ScannerHome home;
        scannertest::RecordingHttpPeer peer;
        home.store(QVariantMap {
            { QStringLiteral("host"), QStringLiteral("127.0.0.1") }, { QStringLiteral("port"), peer.port() } });
        FakeRawInput input;
        QBarcodeScannerEventFilter filter(&input);
        EXPECT_FALSE(filter.keyEcho());
        filter.setKeyEcho(echo);
        ASSERT_TRUE(filter.registerRawInput());
        QtMessageCapture capture(true);
        for (QChar ch : QStringLiteral("^pw9\n"))
            input.key(Keyboard, virtualKey(ch));
        ASSERT_TRUE(peer.waitForRequests(1));
        const QStringList keyLines = capture.texts().filter(QStringLiteral("Key:"));
        if (echo)
            EXPECT_EQ(keyLines,
                (QStringList { "Key: 10 pressed", "Key: P pressed", "Key: W pressed", "Key: 9 pressed",
                    "Key: d pressed" }));
        else
            EXPECT_TRUE(keyLines.isEmpty()) << keyLines.join(QLatin1Char('|')).toStdString();
        for (const QString& text : capture.texts())
            EXPECT_FALSE(!echo && text.contains(QLatin1String("PW9"))) << text.toStdString();
    }
}

TEST(ScannerRegistration, FailureWarnsOnceAndNoDeviceIsChosen)
{
    ScannerHome home;
    home.store(QVariantMap {
        { QStringLiteral("deviceName"), QStringLiteral("Scanner") }, { QStringLiteral("port"), 1 } });
    FakeRawInput input;
    input.canRegister = false;
    input.list = { { Scanner, QStringLiteral("Scanner") } };
    QtMessageCapture capture;
    QBarcodeScannerEventFilter filter(&input);
    EXPECT_FALSE(filter.registerRawInput());
    EXPECT_EQ(capture.texts(), QStringList { QStringLiteral("RegisterRawInputDevices error!") });
    EXPECT_EQ(filter.acceptedDevice(), QRawDeviceHandle(0));
}

TEST(ScannerRegistration, ChoosesTheNamedDeviceWithTheInputSink)
{
    ScannerHome home;
    home.store(QVariantMap {
        { QStringLiteral("deviceName"), QStringLiteral("Scanner") }, { QStringLiteral("port"), 1 } });
    FakeRawInput input;
    input.list = { { Keyboard, QStringLiteral("Keyboard") }, { Scanner, QStringLiteral("Scanner") } };
    {
        QBarcodeScannerEventFilter filter(&input);
        QtMessageCapture capture(true);
        ASSERT_TRUE(filter.registerRawInput());
        // Without the key echo, the sign that keys are read from now on.
        EXPECT_EQ(capture.texts(), QStringList { QStringLiteral("Keyboard input registered") });
        EXPECT_TRUE(input.registeredWithSink);
        EXPECT_EQ(filter.acceptedDevice(), Scanner);
        EXPECT_FALSE(filter.nativeEventFilter("windows_dispatcher_MSG", nullptr, nullptr));
    }
    EXPECT_EQ(input.unregistrations, 1);
}

TEST(FindRawInputDevice, ExactWholeNamesThatFitTheBuffer)
{
    const QString longName = QString(QLatin1Char('k')).repeated(256);
    const QString longestFitting = QString(QLatin1Char('k')).repeated(255);
    const QList<QRawInputDevice> devices {
        { 11, QStringLiteral("USB Scanner") },
        { 12, QStringLiteral("USB Scanner 2") },
        { 13, QStringLiteral("usb scanner 2") },
        { 14, longName },
        { 15, longestFitting },
        { 16, QStringLiteral("USB Scanner 2") },
    };
    struct Case
    {
        QString name;
        QRawDeviceHandle expected;
    };
    const Case cases[] = {
        { QString(), 0 },
        { QStringLiteral("USB Scanner"), 11 },
        { QStringLiteral("USB Scanner 2"), 12 }, // the first of two equal names
        { QStringLiteral("usb scanner 2"), 13 },
        { QStringLiteral("USB SCANNER"), 0 },
        { QStringLiteral("USB Scan"), 0 },
        { longName, 0 }, // does not fit the 256-unit buffer with its terminating zero
        { longestFitting, 15 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QBarcodeScannerEventFilter::findRawInputDevice(devices, c.name), c.expected)
            << c.name.left(20).toStdString();
    FakeRawInput unreadable;
    unreadable.list = devices;
    unreadable.listReadable = false;
    EXPECT_EQ(QBarcodeScannerEventFilter::findRawInputDevice(unreadable, QStringLiteral("USB Scanner")), 0u);
}

TEST(VirtualKeys, TranslationAsTheCodeAssemblySeesIt)
{
    struct Case
    {
        quint32 keysym;
        quint16 virtualKey;
        quint16 character;
    };
    const Case cases[] = {
        { 'a', 'A', 'A' }, { 'Z', 'Z', 'Z' }, { '0', '0', '0' }, { '9', '9', '9' },
        { 0xFF0D, 0x0D, 0x0D }, // Return
        { 0xFF8D, 0x0D, 0x0D }, // keypad Enter
        { 0xFFE1, 0x10, 0 }, // Shift
        { 0xFFE9, 0x12, 0 }, // Alt
        { 0xFFB5, 0x65, '5' }, // keypad 5
        { '-', 0xBD, '-' }, { ' ', 0x20, ' ' }, { 0x10000FF, 0, 0 }, // no virtual key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QRawInput::virtualKeyFromKeysym(c.keysym), c.virtualKey) << std::hex << c.keysym;
        EXPECT_EQ(QRawInput::virtualKeyToChar(c.virtualKey), c.character) << std::hex << c.keysym;
    }
}

} // namespace
