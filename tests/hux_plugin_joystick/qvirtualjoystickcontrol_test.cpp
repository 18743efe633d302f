// The virtual controllers' control: its lines read strictly, devices plugged, moved and pulled out
// through the real platform layer (which then finds them as controllers), and the socket that a
// test of the real program talks to.
#include "qhuxpluginjoystick.h"
#include "qpcjoysticks.h"
#include "qvirtualjoystickcontrol.h"

#include "fakehux.h"
#include "interfaces/cmdlineinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QSignalSpy>

#include <SDL.h>

namespace {

using Command = QVirtualJoystickCommand;

TEST(VirtualJoystickCommand, LinesAreReadStrictly)
{
    struct Case
    {
        const char* line;
        Command::Kind kind;
        int handle;
        int index;
        int value;
        const char* name;
    };
    const Case cases[] = {
        { "plug 6 32 Road Pad", Command::Plug, -1, 6, 32, "Road Pad" },
        { "plug 0 0 P", Command::Plug, -1, 0, 0, "P" },
        { "plug 2 4 a name of exactly 31 characters", Command::Plug, -1, 2, 4,
            "a name of exactly 31 characters" },
        { "axis 3 0 -32768", Command::Axis, 3, 0, -32768, "" },
        { "axis 3 5 32767", Command::Axis, 3, 5, 32767, "" },
        { "button 7 31 1", Command::Button, 7, 31, 1, "" },
        { "button 7 0 0", Command::Button, 7, 0, 0, "" },
        { "unplug 12", Command::Unplug, 12, 0, 0, "" },
        // Refused: counts out of range, names empty, too long, padded or with control characters,
        // numbers with signs or text where none belong, extra or missing words, unknown verbs.
        { "plug 7 4 Pad", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 33 Pad", Command::Invalid, -1, 0, 0, "" },
        { "plug -1 4 Pad", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 ", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4  Pad", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 Pad ", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 a name of thirty two characters!", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 Pad\tX", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 Pad\x7f", Command::Invalid, -1, 0, 0, "" },
        { "plug 2 4 \xff\xfe", Command::Invalid, -1, 0, 0, "" },
        { "plug 0x2 4 Pad", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 6 0", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 0 32768", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 0 -32769", Command::Invalid, -1, 0, 0, "" },
        { "axis -1 0 0", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 0", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 0 1 2", Command::Invalid, -1, 0, 0, "" },
        { "axis 3 0 1.5", Command::Invalid, -1, 0, 0, "" },
        { "axis 99999999999 0 0", Command::Invalid, -1, 0, 0, "" },
        { "button 7 32 1", Command::Invalid, -1, 0, 0, "" },
        { "button 7 0 2", Command::Invalid, -1, 0, 0, "" },
        { "unplug", Command::Invalid, -1, 0, 0, "" },
        { "unplug 1 2", Command::Invalid, -1, 0, 0, "" },
        { "Unplug 1", Command::Invalid, -1, 0, 0, "" },
        { "", Command::Invalid, -1, 0, 0, "" },
        { "shake 1", Command::Invalid, -1, 0, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Command read = Command::parse(QByteArray(c.line));
        EXPECT_EQ(read.kind, c.kind);
        if (c.kind == Command::Invalid)
            continue;
        EXPECT_EQ(read.handle, c.handle);
        EXPECT_EQ(read.index, c.index);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.name, QString::fromUtf8(c.name));
    }
    EXPECT_EQ(
        Command::parse(QByteArray("plug 2 4 ") + QByteArray(QVirtualJoystickControl::MaxLine, 'x')).kind,
        Command::Invalid);
    EXPECT_EQ(Command::parse(QByteArray("unplug 1\0", 9)).kind, Command::Invalid);
}

// A device plugged through the control is a controller of the platform layer under the next number:
// its product name, axes and buttons; moves and presses read back raw; pulled out it is gone, and
// only devices of this control are moved or pulled.
TEST(VirtualJoystickControl, PlugsMovesAndPullsOutControllersThePlatformLayerFinds)
{
    ASSERT_EQ(SDL_NumJoysticks(), 0);
    QVirtualJoystickControl control;
    EXPECT_EQ(control.execute("axis 0 0 100"), "error");
    const QByteArray plugged = control.execute("plug 3 5 Road Pad");
    ASSERT_TRUE(plugged.startsWith("ok ")) << plugged.toStdString();
    const QByteArray handle = plugged.mid(3);
    QPcJoysticks::Caps caps;
    ASSERT_TRUE(QPcJoysticks::capabilities(0, &caps));
    EXPECT_EQ(caps.productName, "Road Pad");
    EXPECT_TRUE(caps.hasZ);
    EXPECT_FALSE(caps.hasR);
    EXPECT_EQ(caps.buttons, 5);
    EXPECT_FALSE(QPcJoysticks::present(1));

    struct Step
    {
        QByteArray line;
        QByteArray answer;
        int axis0;
        int axis2;
        quint32 buttons;
    };
    const Step steps[] = {
        { "axis " + handle + " 0 32767", "ok", 32767, 0, 0 },
        { "axis " + handle + " 2 -32768", "ok", 32767, -32768, 0 },
        { "button " + handle + " 4 1", "ok", 32767, -32768, 1u << 4 },
        { "button " + handle + " 0 1", "ok", 32767, -32768, (1u << 4) | 1u },
        { "button " + handle + " 4 0", "ok", 32767, -32768, 1u },
        // An axis or a button the device lacks is refused and changes nothing.
        { "axis " + handle + " 3 100", "error", 32767, -32768, 1u },
        { "button " + handle + " 5 1", "error", 32767, -32768, 1u },
        { "axis " + handle + " 0 0", "ok", 0, -32768, 1u },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line.constData());
        EXPECT_EQ(control.execute(s.line), s.answer);
        QPcJoysticks::Position position;
        ASSERT_TRUE(QPcJoysticks::position(0, &position));
        EXPECT_EQ(position.axes[0], s.axis0);
        EXPECT_EQ(position.axes[2], s.axis2);
        EXPECT_EQ(position.buttons, s.buttons);
    }

    EXPECT_EQ(control.execute("unplug " + QByteArray::number(handle.toInt() + 1)), "error");
    EXPECT_EQ(control.execute("unplug " + handle), "ok");
    EXPECT_FALSE(QPcJoysticks::present(0));
    EXPECT_EQ(control.execute("unplug " + handle), "error") << "pulled out once";
    EXPECT_EQ(control.execute("axis " + handle + " 0 1"), "error");
    EXPECT_EQ(SDL_NumJoysticks(), 0);
}

TEST(VirtualJoystickControl, PullsOutWhatItPluggedWhenItEnds)
{
    ASSERT_EQ(SDL_NumJoysticks(), 0);
    {
        QVirtualJoystickControl control;
        ASSERT_TRUE(control.execute("plug 2 2 One").startsWith("ok "));
        ASSERT_TRUE(control.execute("plug 2 2 Two").startsWith("ok "));
        EXPECT_TRUE(QPcJoysticks::present(1));
    }
    EXPECT_FALSE(QPcJoysticks::present(0));
    EXPECT_EQ(SDL_NumJoysticks(), 0);
}

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

// The answer to one line sent over the socket; empty when none came.
QByteArray ask(QLocalSocket& socket, const QByteArray& line)
{
    socket.write(line + '\n');
    QSignalSpy answered(&socket, &QLocalSocket::readyRead);
    while (!socket.canReadLine())
        if (!answered.wait(5000))
            return {};
    return socket.readLine().trimmed();
}

// The plugin opens the socket only in a test configuration that names it; lines are answered one
// by one, and a line longer than any command ends the connection.
TEST(VirtualJoystickControl, ThePluginListensOnlyInATestConfigurationAndAnswersLineByLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + "/pads.sock";
    struct Case
    {
        bool testConfig;
        const char* socket;
        bool listens;
    };
    const Case cases[]
        = { { false, "", false }, { false, "named", false }, { true, "", false }, { true, "named", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.testConfig ? "test configuration, " : "") + c.socket);
        Options options;
        options.values.insert("joystick.maxCount", 0);
        if (c.testConfig)
            options.values.insert("debug.Hux.testConfig", true);
        if (*c.socket)
            options.values.insert("debug.joystick.virtualControl", path);
        FakeHux hux;
        hux.cmdLineService = &options;
        QHuxPluginJoystick plugin;
        ASSERT_TRUE(plugin.initialize(QString(), &hux));
        EXPECT_EQ(plugin.virtualControl() != nullptr, c.listens);
        plugin.exit();
    }

    Options options;
    options.values.insert("joystick.maxCount", 0);
    options.values.insert("debug.Hux.testConfig", true);
    options.values.insert("debug.joystick.virtualControl", path);
    FakeHux hux;
    hux.cmdLineService = &options;
    QHuxPluginJoystick plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    ASSERT_NE(plugin.virtualControl(), nullptr);
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(5000));
    const QByteArray plugged = ask(socket, "plug 2 2 Socket Pad");
    ASSERT_TRUE(plugged.startsWith("ok ")) << plugged.toStdString();
    EXPECT_TRUE(QPcJoysticks::present(0));
    EXPECT_EQ(ask(socket, "axis " + plugged.mid(3) + " 1 -5"), "ok");
    EXPECT_EQ(ask(socket, "wiggle"), "error");
    EXPECT_EQ(ask(socket, "unplug " + plugged.mid(3)), "ok");
    EXPECT_FALSE(QPcJoysticks::present(0));

    QSignalSpy gone(&socket, &QLocalSocket::disconnected);
    socket.write(QByteArray(QVirtualJoystickControl::MaxLine + 10, 'x'));
    EXPECT_TRUE(gone.wait(5000)) << "a line longer than any command ends the connection";
    plugin.exit();
}

// A file of another kind under the socket's name is left alone: the control does not listen.
TEST(VirtualJoystickControl, AFileUnderTheSocketsNameIsKept)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + "/pads.sock";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    QVirtualJoystickControl control;
    EXPECT_FALSE(control.listen(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");

    // A socket left by an earlier run is replaced.
    const QString stale = folder.path() + "/stale.sock";
    {
        QVirtualJoystickControl earlier;
        ASSERT_TRUE(earlier.listen(stale));
    }
    QVirtualJoystickControl again;
    EXPECT_TRUE(again.listen(stale));
    EXPECT_EQ(again.serverName(), stale);
}

} // namespace
