// Quillpad in the real program: hux registers its "ScriptCore" after the built-in GUI plugins and
// before the libraries of its "huxplugins" folder, loads the script editor library built there,
// and exits it at the end, before the built-in plugins.

#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;

namespace {

// "name: text" of the GUI plugin manager's lines, in the order of the log.
QStringList guiPluginLines(const QString& logFile)
{
    QStringList lines;
    for (const QString& line : logLines(logFile)) {
        const QString text = line.section(" | ", 3).trimmed();
        if (line.section(" | ", 1, 1).trimmed() == "Gui" && text.startsWith("Plugin"))
            lines << line.section(" | ", 2, 2).trimmed() + ": " + text;
    }
    return lines;
}

TEST(HuxQuillpadRoad, TheProgramLoadsTheScriptEditorOverScriptCore)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox is needed";
    HuxRun hux;
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
    const QStringList lines = guiPluginLines(hux.logFile());
    const int core = lines.indexOf("ScriptCore: Plugin was successfully loaded");
    const int loaded = lines.indexOf("ScriptEditor: Plugin was successfully loaded");
    const int exited = lines.indexOf("ScriptEditor: Plugin exited");
    ASSERT_GE(core, 0) << lines.join("\n").toStdString();
    ASSERT_GT(loaded, core) << lines.join("\n").toStdString();
    EXPECT_GT(exited, loaded) << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.contains("ScriptEditor: Unable to initialize plugin"));
}

} // namespace
