// The real Tillgrab ended by the session or a terminal: SIGTERM, SIGINT and SIGHUP (an ended
// session) end it through its loop with 0, where each killed it before.

#include "requiretool.h"
#include "scannertestkit.h"
#include "xvfbserver.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(TillgrabEnds, EachQuitSignalEndsItWithZero)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Xvfb and xdotool";
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    scannertest::ScannerHome home;
    QTemporaryDir dir;
    QTemporaryDir runtime;
    ASSERT_TRUE(dir.isValid() && runtime.isValid());
    // A copy under a name of its own: the configuration program's road ends every "tillgrab".
    const QString copy = dir.filePath(QStringLiteral("tillgrab-ends"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HUX_TILLGRAB_BINARY), copy));
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const struct
    {
        const char* name;
        int number;
    } quits[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    for (const auto& quit : quits) {
        SCOPED_TRACE(quit.name);
        QProcess tillgrab;
        tillgrab.setProcessEnvironment(env);
        tillgrab.setProcessChannelMode(QProcess::MergedChannels);
        tillgrab.start(copy, { QStringLiteral("-debug.keys"), QStringLiteral("1") });
        ASSERT_TRUE(tillgrab.waitForStarted());
        // A key it echoes says it reads the display, long after its signals were routed: from then
        // on a signal is its end.
        QByteArray output;
        scannertest::waitFor(
            [&] {
                tillgrab.waitForReadyRead(20);
                output += tillgrab.readAll();
                QProcess xdotool;
                xdotool.setProcessEnvironment(x.environment());
                xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("shift") });
                xdotool.waitForFinished(10000);
                return output.contains("Key:") || tillgrab.state() != QProcess::Running;
            },
            60000);
        ASSERT_TRUE(output.contains("Key:")) << output.constData();
        ::kill(pid_t(tillgrab.processId()), quit.number);
        ASSERT_TRUE(tillgrab.waitForFinished(30000));
        EXPECT_EQ(tillgrab.exitStatus(), QProcess::NormalExit) << tillgrab.readAll().constData();
        EXPECT_EQ(tillgrab.exitCode(), 0);
    }
}

} // namespace
