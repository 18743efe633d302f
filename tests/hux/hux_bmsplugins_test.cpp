// The navigation-data, BACnet and Tronvel event-browser GUI plugins in the real program: the built-in rows start with the
// others and end with them, as the plugin manager's log shows. (What their views do is shown by the
// plugins' own tests; no road drives them on a device yet.)

#include "huxcentraldesk.h"
#include "huxpluginlog.h"

TEST(HuxBmsPlugins, TheNavigationBacnetAndTronvelRowsLoadAndExit)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox is needed";
    QStringList lines;
    ASSERT_TRUE(huxpluginlog::runOnce(&lines));
    const auto logged = [&lines](const QString& source, const QString& text) {
        return huxpluginlog::lineOf(lines, source, text) >= 0;
    };
    for (const char* name : { "HuxPluginNautrel", "HuxPluginBacnet", "HuxPluginTronvel" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(logged(name, "Plugin was successfully loaded")) << lines.join("\n").toStdString();
        EXPECT_TRUE(logged(name, "Plugin exited"));
    }
}
