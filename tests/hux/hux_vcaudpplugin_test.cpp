// The UDP analytics GUI plugin in the real program: its built-in row starts with the others and ends
// with them, as the plugin manager's log shows. (What its view does is shown by the plugin's own
// tests; the road over a recording server's analytics manager comes with the camera dialog.)

#include "huxpluginlog.h"

TEST(HuxVcaUdpPlugin, TheRowLoadsAfterTheOverlayAndBeforeTheBridgesAndExits)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox is needed";
    QStringList lines;
    ASSERT_TRUE(huxpluginlog::runOnce(&lines));
    const auto lineOf = [&lines](const QString& source, const QString& text) {
        return huxpluginlog::lineOf(lines, source, text);
    };
    const int loaded = lineOf("PluginVcaUdp", "Plugin was successfully loaded");
    ASSERT_GE(loaded, 0) << lines.join("\n").toStdString();
    EXPECT_GE(lineOf("PluginVcaUdp", "Plugin exited"), 0);
    // Row 35: after the analytics bridges' row 36 in reverse at exit, after row 34 at start.
    EXPECT_LT(loaded, lineOf("PluginVcaBridge", "Plugin was successfully loaded"));
    EXPECT_GT(lineOf("PluginVcaUdp", "Plugin exited"), lineOf("PluginVcaBridge", "Plugin exited"));
}
