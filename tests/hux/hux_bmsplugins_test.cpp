// The navigation-data, BACnet and Tronvel event-browser GUI plugins in the real program: the built-in rows start with the
// others and end with them, as the plugin manager's log shows. (What their views do is shown by the
// plugins' own tests; no road drives them on a device yet.)

#include "huxcentraldesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;

TEST(HuxBmsPlugins, TheNavigationBacnetAndTronvelRowsLoadAndExit)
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
    const auto logged = [&lines](const QString& source, const QString& text) {
        for (const QString& line : lines)
            if (line.section(" | ", 3) == text && line.section(" | ", 2, 2).trimmed() == source)
                return true;
        return false;
    };
    for (const char* name : { "HuxPluginNautrel", "HuxPluginBacnet", "HuxPluginTronvel" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(logged(name, "Plugin was successfully loaded")) << lines.join("\n").toStdString();
        EXPECT_TRUE(logged(name, "Plugin exited"));
    }
}
