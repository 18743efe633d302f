// The real Wirebench ended by the session or a terminal: SIGTERM, SIGINT and SIGHUP close its window
// as its close does and it ends with 0, where SIGTERM ended it with 143 and SIGHUP killed it.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "xvfbserver.h"

#include <csignal>

namespace {

TEST(HuxWirebenchEnds, EachQuitSignalClosesItWithZero)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool";
    const struct
    {
        const char* name;
        int number;
    } quits[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    for (const auto& quit : quits) {
        SCOPED_TRACE(quit.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = x.environment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.remove("QT_QPA_PLATFORM");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        QProcess wirebench;
        wirebench.setProcessEnvironment(env);
        wirebench.setProcessChannelMode(QProcess::MergedChannels);
        wirebench.start(QStringLiteral(WIREBENCH_BINARY), QStringList());
        ASSERT_TRUE(wirebench.waitForStarted(10000));
        // Its window is shown after its signals are routed.
        ASSERT_TRUE(huxdesktop::waitForWindow(x.display(), QStringLiteral("Http API Test"), 60000))
            << wirebench.readAll().constData();
        ::kill(pid_t(wirebench.processId()), quit.number);
        ASSERT_TRUE(wirebench.waitForFinished(hux_test::scaledMsec(60000)));
        EXPECT_EQ(wirebench.exitStatus(), QProcess::NormalExit) << wirebench.readAll().right(4000).constData();
        EXPECT_EQ(wirebench.exitCode(), 0) << wirebench.readAll().right(4000).constData();
    }
}

} // namespace
