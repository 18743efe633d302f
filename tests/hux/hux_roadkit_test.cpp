// The road kit's own promise: what a road started ends with the road's process, also when that
// process ends without running its destructors (a sanitizer's report aborts it, a timeout kills it).
// And the port kit's: a port handed to one test is held from every other while that test lives,
// and a run leaves no mark of its ports behind.

#include "childprocess.h"
#include "freeport.h"
#include "placedprogram.h"
#include "spawnedtool.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// Whether the process is gone: no such process, or a zombie nobody has reaped yet.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

} // namespace

// Run by the test below in a process of its own: starts a long sleep and ends at once, as an abort
// does, with no destructor run.
TEST(HuxRoadKitChild, DISABLED_StartsASleepAndEndsWithoutDestructors)
{
    auto* sleeper = new ChildProcess;
    sleeper->start(QStringLiteral("sleep"), { QStringLiteral("600") });
    ASSERT_TRUE(sleeper->waitForStarted(hux_test::scaledMsec(10000)));
    std::printf("child %lld\n", sleeper->processId());
    std::fflush(stdout);
    std::_Exit(3);
}

TEST(HuxRoadKit, AProgramARoadStartedEndsWhenTheRoadsProcessEndsWithoutItsDestructors)
{
    const hux_test::SpawnedRun run = hux_test::runSpawned(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=HuxRoadKitChild.DISABLED_StartsASleepAndEndsWithoutDestructors") },
        hux_test::scaledMsec(60000));
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    const int at = run.output.indexOf("child ");
    ASSERT_GE(at, 0) << run.output.toStdString();
    const qint64 pid = run.output.mid(at + 6).split('\n').value(0).trimmed().toLongLong();
    ASSERT_GT(pid, 0) << run.output.toStdString();
    QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
    while (!processEnded(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    const bool gone = processEnded(pid);
    if (!gone)
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(gone) << "the sleep of the ended process still runs";
}

// A program placed in a road's folder is the built file itself where both are on one file system,
// and a copy its owner may run where they are not (the shared memory's file system, when it is
// another one); a name already taken is refused either way.
TEST(HuxRoadKit, AProgramPlacedInARoadsFolderIsTheBuiltFileOrARunnableCopy)
{
    QTemporaryDir built;
    ASSERT_TRUE(built.isValid());
    const QString program = built.filePath(QStringLiteral("program"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho placed\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    struct stat source {};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &source), 0);

    QTemporaryDir near;
    QTemporaryDir other(QStringLiteral("/dev/shm/hux-roadkit-XXXXXX"));
    ASSERT_TRUE(near.isValid());
    for (QTemporaryDir* folder : { &near, &other }) {
        if (!folder->isValid())
            continue; // no shared memory file system here
        const QString placed = folder->filePath(QStringLiteral("program"));
        ASSERT_TRUE(placeProgram(program, placed)) << placed.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(placed).constData(), &st), 0);
        EXPECT_EQ(st.st_ino == source.st_ino && st.st_dev == source.st_dev, st.st_dev == source.st_dev)
            << placed.toStdString();
        EXPECT_TRUE(QFile::permissions(placed) & QFileDevice::ExeOwner) << placed.toStdString();
        QFile file(placed);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << placed.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("#!/bin/sh\necho placed\n")) << placed.toStdString();
        EXPECT_FALSE(placeProgram(program, placed)) << "an existing file is not replaced";
    }
}

// Run by the test below in a process of its own, in the temporary folder it is given: asks the port
// kit for a port and ends, with its destructors run or, with HUX_PORTKIT_ABRUPT set, without them.
TEST(HuxPortKitChild, DISABLED_TakesAPortAndEnds)
{
    const quint16 port = freeLoopbackPort();
    std::printf("port %u\n", unsigned(port));
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("HUX_PORTKIT_ABRUPT"))
        std::_Exit(0);
}

// Claimers of one folder stand for the tests of one run: a port is handed once while its claimer
// lives, a mark nobody holds (its claimer ended without its destructors) is taken again, and the
// folder goes with the claimers.
TEST(HuxPortKit, APortIsHeldWhileItsClaimerLivesAndNoMarkIsLeft)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    const QString folder = run.filePath(QStringLiteral("hux-test-ports"));
    {
        freeport_detail::PortMarks first(QFile::encodeName(folder).toStdString());
        freeport_detail::PortMarks second(QFile::encodeName(folder).toStdString());
        EXPECT_TRUE(first.claim(20001));
        EXPECT_FALSE(first.claim(20001)) << "handed twice to one claimer";
        EXPECT_FALSE(second.claim(20001)) << "handed to two claimers";
        EXPECT_TRUE(second.claim(20002));
        QFile left(folder + QStringLiteral("/20003"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.close();
        EXPECT_TRUE(second.claim(20003)) << "a mark nobody holds";
        EXPECT_FALSE(first.claim(20003));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "marks left: "
                                           << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
}

// Through a test program's own end: the ports' folder is gone after an ordinary end; after an end
// without destructors the mark stays, but its port is handed again.
TEST(HuxPortKit, ATestProgramsEndLeavesNoMarkThatHoldsItsPort)
{
    for (const bool abrupt : { false, true }) {
        SCOPED_TRACE(abrupt ? "without destructors" : "ordinary end");
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), run.path());
        if (abrupt)
            env.insert(QStringLiteral("HUX_PORTKIT_ABRUPT"), QStringLiteral("1"));
        const hux_test::SpawnedRun child = hux_test::runSpawned(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=HuxPortKitChild.DISABLED_TakesAPortAndEnds") },
            hux_test::scaledMsec(60000), env);
        ASSERT_TRUE(child.succeeded()) << child.errors.toStdString();
        const int at = child.output.indexOf("port ");
        ASSERT_GE(at, 0) << child.output.toStdString();
        const quint16 port = quint16(child.output.mid(at + 5).split('\n').value(0).trimmed().toUInt());
        ASSERT_GT(port, 0) << child.output.toStdString();
        const QString folder = run.filePath(QStringLiteral("hux-test-ports"));
        const QString mark = folder + QLatin1Char('/') + QString::number(port);
        EXPECT_EQ(QFileInfo::exists(mark), abrupt);
        EXPECT_EQ(QFileInfo::exists(folder), abrupt);
        freeport_detail::PortMarks next(QFile::encodeName(folder).toStdString());
        EXPECT_TRUE(next.claim(port));
    }
}
