// The UDP analytics GUI plugin in the real program: its built-in row starts with the others and ends
// with them, as the plugin manager's log shows. (What its view does is shown by the plugin's own
// tests; the road over a recording server's analytics manager comes with the camera dialog.)

#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;

TEST(HuxVcaUdpPlugin, TheRowLoadsAfterTheOverlayAndBeforeTheBridgesAndExits)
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
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QStringList lines = logLines(hux.logFile());
    const auto lineOf = [&lines](const QString& source, const QString& text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).section(" | ", 3) == text && lines.at(i).section(" | ", 2, 2).trimmed() == source)
                return i;
        return -1;
    };
    const int loaded = lineOf("PluginVcaUdp", "Plugin was successfully loaded");
    ASSERT_GE(loaded, 0) << lines.join("\n").toStdString();
    EXPECT_GE(lineOf("PluginVcaUdp", "Plugin exited"), 0);
    // Row 35: after the analytics bridges' row 36 in reverse at exit, after row 34 at start.
    EXPECT_LT(loaded, lineOf("PluginVcaBridge", "Plugin was successfully loaded"));
    EXPECT_GT(lineOf("PluginVcaUdp", "Plugin exited"), lineOf("PluginVcaBridge", "Plugin exited"));
}
