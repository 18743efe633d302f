// Ending a program by name: every process of this user running that executable goes, a program
// of another name stays, and so does the same program run by another user. The lock a program holds
// while it runs: free again once its holder has ended.

#include "qwinhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A copy of sleep under its own name, in a folder every user may enter.
QString copyOfSleep(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path);
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return path;
}

bool waitFinished(QProcess& process)
{
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        process.waitForFinished(50);
    return process.state() == QProcess::NotRunning;
}

TEST(EndProcessesByName, EndsThisUsersProcessesOfThatExecutableOnly)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    const QString name = QStringLiteral("endme%1").arg(getpid());
    const QString target = copyOfSleep(dir, name);
    const QString other = copyOfSleep(dir, QStringLiteral("keepme%1").arg(getpid()));
    QProcess first;
    QProcess second;
    QProcess kept;
    first.start(target, { QStringLiteral("600") });
    second.start(target, { QStringLiteral("600") });
    kept.start(other, { QStringLiteral("600") });
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted() && kept.waitForStarted());
    // The same executable under another user, where the system lets this test start one.
    QProcess foreign;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const bool withForeign = geteuid() == 0 && !setpriv.isEmpty();
    if (withForeign) {
        foreign.start(setpriv, { "--reuid=65534", "--regid=65534", "--clear-groups", target, "600" });
        ASSERT_TRUE(foreign.waitForStarted());
        // setpriv hands over to the program with exec; wait until that has happened.
        QDeadlineTimer deadline(10000);
        while (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(foreign.processId())) != target
            && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    EXPECT_EQ(QWinHelpers::endProcessesByName(name), 2);
    EXPECT_TRUE(waitFinished(first));
    EXPECT_TRUE(waitFinished(second));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(kept.state(), QProcess::Running);
    if (withForeign) {
        EXPECT_EQ(foreign.state(), QProcess::Running);
    }
    EXPECT_EQ(QWinHelpers::endProcessesByName(name), 0);
    EXPECT_EQ(QWinHelpers::endProcessesByName(QString()), 0);
    kept.kill();
    foreign.kill();
    waitFinished(kept);
    waitFinished(foreign);
}

TEST(TakeRunLock, IsRefusedWhileItsHolderRunsAndFreeOnceItHasEnded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("run.lock"));

    qint64 holder = -1;
    std::unique_ptr<QWinHelpers::QRunLock> first = QWinHelpers::takeRunLock(path, &holder);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isLocked());
    EXPECT_EQ(holder, 0);
    // A running holder (this process, through another open file) keeps it, and is named.
    EXPECT_FALSE(QWinHelpers::takeRunLock(path, &holder));
    EXPECT_EQ(holder, qint64(getpid()));
    // A copy of the file carries no kernel lock: it holds nothing.
    ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("copy.lock"))));
    EXPECT_TRUE(QWinHelpers::takeRunLock(dir.filePath(QStringLiteral("copy.lock"))));
    first.reset();
    EXPECT_FALSE(QFile::exists(path)) << "the end of the run gives it back";

    // A holder that ended by itself, not reaped yet (a zombie), holds nothing: its lock went with it.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
        _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    siginfo_t info {};
    // Waits for the end without reaping it.
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(info.si_status, 0) << "the child took the lock";
    std::unique_ptr<QWinHelpers::QRunLock> fromZombie = QWinHelpers::takeRunLock(path, &holder);
    EXPECT_TRUE(fromZombie && fromZombie->isLocked());
    fromZombie.reset();
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    // Where no lock can be made the caller goes on, unguarded.
    std::unique_ptr<QWinHelpers::QRunLock> unguarded
        = QWinHelpers::takeRunLock(dir.filePath(QStringLiteral("no/such/folder/run.lock")));
    ASSERT_TRUE(unguarded);
    EXPECT_FALSE(unguarded->isLocked());
}

} // namespace
