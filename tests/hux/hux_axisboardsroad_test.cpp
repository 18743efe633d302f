// The AXIS control boards plugin in the real program: without the boards' component (a Windows COM
// server) its manager logs that none of the three handlers can be created and initialises all the
// same, even with AXIS joysticks enabled; the program runs on and, at its end, the manager closes.

#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;

TEST(HuxAxisBoardsRoad, WithoutTheComponentTheManagerLogsItsThreeErrorsAndTheProgramRunsOn)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox is needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-joystick.axis.enable", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QStringList lines = logLines(hux.logFile());
    QStringList manager;
    for (const QString& line : lines)
        if (line.section(" | ", 2, 2).trimmed() == QLatin1String("AxisJoystickManager"))
            manager << line.section(" | ", 3);
    EXPECT_EQ(manager,
        QStringList({ "Error: Can't create AxisJogDialHandler instance !", "Error: Can't create AxisKeyPadHandler !",
            "Error: Can't create AxisJoystickHandler !", "Initialized.", "Closed." }))
        << lines.join("\n").toStdString();
    const auto logged = [&lines](const QString& source, const QString& text) {
        for (const QString& line : lines)
            if (line.section(" | ", 3) == text && line.section(" | ", 2, 2).trimmed() == source)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("AxisJoystick", "Plugin was successfully loaded"));
    EXPECT_TRUE(logged("AxisJoystick", "Plugin exited"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("AXIS")) << "no AXIS device: " << line.toStdString();
}
