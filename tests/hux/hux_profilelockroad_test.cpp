// A second start of the real program on a profile in use: it says so (its error output and a box on
// its screen), ends with its own exit code and leaves the first's files as they were, while the first
// runs on. A profile whose holder was killed is taken by the next start.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QDirIterator>

using huxdesktop::xdotool;

namespace profilelockroad {

// Every file below the folder with its size and modification time.
QStringList filesOf(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QStringLiteral("%1 %2 %3")
                   .arg(it.filePath())
                   .arg(it.fileInfo().size())
                   .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The files once they have stayed the same for a second (the first writes its start's settings just
// after its load), within a bound.
QStringList settledFilesOf(const QString& folder)
{
    QStringList last = filesOf(folder);
    QDeadlineTimer bound = hux_test::scaledDeadline(30000);
    while (!bound.hasExpired()) {
        QThread::msleep(1000);
        const QStringList now = filesOf(folder);
        if (now == last)
            break;
        last = now;
    }
    return last;
}

TEST(HuxProfileLockRoad, ASecondStartOnAProfileInUseSaysSoEndsWithItsCodeAndTouchesNothing)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool is needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun first(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(first.start({ "-s", "1" }));
    ASSERT_TRUE(first.waitFor("> load", 60000)) << first.runTexts().join('\n').toStdString();
    const int loads = first.texts().filter(QStringLiteral("> load")).size();

    // The kit writes its profile before a start: the first's files are those after that.
    HuxRun second(QStringLiteral(HUX_BINARY), folder.path());
    const QStringList settings = settledFilesOf(first.settingsPath());
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_TRUE(second.start({ "-s", "1" }));
    ASSERT_TRUE(huxdesktop::waitForWindow(second.display(), "Hux", 30000)) << "no box on the second's screen";
    EXPECT_EQ(second.process().state(), QProcess::Running) << "the box waits for its answer";
    ASSERT_TRUE(xdotool(second.display(), { "search", "--name", "^Hux$", "windowfocus", "--sync" }));
    ASSERT_TRUE(xdotool(second.display(), { "key", "Return" }));
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 4);
    const QString said = QString::fromLocal8Bit(second.process().readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("is in use by process %1").arg(first.process().processId())))
        << said.toStdString();
    EXPECT_EQ(filesOf(first.settingsPath()).join('\n').toStdString(), settings.join('\n').toStdString())
        << "the first's settings are as they were";
    EXPECT_EQ(first.texts().filter(QStringLiteral("> load")).size(), loads) << "no second run in the log";
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // SIGTERM closes the box as it closes hux.
    HuxRun third(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(third.start({ "-s", "1" }));
    ASSERT_TRUE(huxdesktop::waitForWindow(third.display(), "Hux", 30000));
    third.signal(SIGTERM);
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.process().exitCode(), 4);

    // The first killed: its lock is left behind with no process, and the next start takes it.
    first.signal(SIGKILL);
    ASSERT_TRUE(first.finish());
    HuxRun again(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(again.start({ "-s", "1" }));
    ASSERT_TRUE(again.waitFor("> load", 60000)) << again.runTexts().join('\n').toStdString();
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}

} // namespace profilelockroad
