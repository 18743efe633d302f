// The AXIS control boards plugin in the real program: without the boards' component (a Windows COM
// server) its manager logs that none of the three handlers can be created and initialises all the
// same, even with AXIS joysticks enabled; the program runs on and, at its end, the manager closes.

#include "huxpluginlog.h"

TEST(HuxAxisBoardsRoad, WithoutTheComponentTheManagerLogsItsThreeErrorsAndTheProgramRunsOn)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox is needed";
    QStringList lines;
    ASSERT_TRUE(huxpluginlog::runOnce(&lines, { "-joystick.axis.enable", "1" }));
    QStringList manager;
    for (const QString& line : lines)
        if (line.section(" | ", 2, 2).trimmed() == QLatin1String("AxisJoystickManager"))
            manager << line.section(" | ", 3);
    EXPECT_EQ(manager,
        QStringList({ "Error: Can't create AxisJogDialHandler instance !", "Error: Can't create AxisKeyPadHandler !",
            "Error: Can't create AxisJoystickHandler !", "Initialized.", "Closed." }))
        << lines.join("\n").toStdString();
    const auto logged = [&lines](const QString& source, const QString& text) {
        return huxpluginlog::lineOf(lines, source, text) >= 0;
    };
    EXPECT_TRUE(logged("AxisJoystick", "Plugin was successfully loaded"));
    EXPECT_TRUE(logged("AxisJoystick", "Plugin exited"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("AXIS")) << "no AXIS device: " << line.toStdString();
}
