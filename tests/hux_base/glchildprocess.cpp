#include "glchildprocess.h"
#include "threadstacks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QSurfaceFormat>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

const auto kProgramStart = std::chrono::steady_clock::now();
} // namespace

QByteArray GlChildResult::report() const
{
    QByteArray text = output;
    if (crashed)
        text += "\n=== the child ended on a signal\n";
    if (timedOut)
        text += "\n=== the child was still running at its time limit and was killed; its threads then:\n" + stacks;
    return text;
}

bool GlChildResult::passed(int tests) const
{
    return !timedOut && !crashed && exitCode == 0
        && output.contains(QByteArray("[  PASSED  ] ") + QByteArray::number(tests) + (tests == 1 ? " test." : " tests."));
}

GlChildResult runGlChild(const QProcessEnvironment& env, const QString& filter, int timeoutMsec)
{
    GlChildResult result;
    QProcess child;
    QProcessEnvironment childEnv = env;
    // Without a session bus address the X platform's accessibility bridge has libdbus fork its
    // autolauncher; under load the forked child of this sanitized, many-threaded program can
    // deadlock in malloc before its exec, and the widget's show() waits for it for ever. An address
    // that cannot be connected to fails at once instead.
    childEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/no-session-bus"));
    // The child runs every test its filter names, whichever shard of the tests the parent runs.
    childEnv.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    childEnv.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter });
    if (!child.waitForStarted(30000)) {
        result.crashed = true;
        result.output = "(the child did not start: " + child.errorString().toUtf8() + ")\n";
        return result;
    }
    const QDeadlineTimer deadline(timeoutMsec);
    // Read as it comes, so that a killed child still leaves what it said.
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        child.waitForFinished(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
        result.output += child.readAll();
    }
    if (child.state() != QProcess::NotRunning) {
        result.timedOut = true;
        result.stacks = threadStacksOf(child.processId());
        child.kill();
        child.waitForFinished(30000);
        result.output += child.readAll();
        return result;
    }
    result.output += child.readAll();
    result.crashed = child.exitStatus() != QProcess::NormalExit;
    result.exitCode = child.exitCode();
    return result;
}

void glChildStep(const char* what)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - kProgramStart).count();
    std::fprintf(stderr, "step %.1f: %s\n", seconds, what);
    std::fflush(stderr);
}

QProcessEnvironment desktopGlChildEnvironment(QProcessEnvironment env)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("HUX_GL_CHILD"), QStringLiteral("desktop"));
    // Mesa's drivers are unloaded at exit, so the leak checker cannot name what they keep.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    return env;
}

bool useGlChildKind()
{
    const QByteArray kind = qgetenv("HUX_GL_CHILD");
    if (kind.isEmpty())
        return false;
    if (kind == "es" || kind == "es2") {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(kind == "es" ? 3 : 2, kind == "es" ? 2 : 0);
        QSurfaceFormat::setDefaultFormat(format);
    }
    return true;
}

bool passesOnDesktopAndEs(const QProcessEnvironment& xvfb, const QString& filter, int tests, int timeoutMsec)
{
    bool passed = true;
    for (const char* kind : { "desktop", "es" }) {
        QProcessEnvironment env = desktopGlChildEnvironment(xvfb);
        env.insert(QStringLiteral("HUX_GL_CHILD"), QString::fromLatin1(kind));
        const GlChildResult child = runGlChild(env, filter, timeoutMsec);
        const bool ok = child.passed(tests);
        EXPECT_TRUE(ok) << kind << ":\n" << child.report().constData();
        passed = passed && ok;
    }
    return passed;
}
