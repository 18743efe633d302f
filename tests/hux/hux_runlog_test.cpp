// The log of runs that follow one another in one folder, as the roads read it: a wait after a new
// start is answered by that run's lines only. The lines are written by the program's own log set.

#include "huxtestkit.h"
#include "files/qlogfileset.h"

namespace {

class RunLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path() + "/logs"; }
    QString file() const { return folder() + "/log1.txt"; }
    // One run of the program: a log set of its own on the folder, continuing the file.
    void write(const QStringList& texts, qint64 maxSize = 2097152)
    {
        QLogFileSet set(QStringLiteral("log"), false, folder());
        set.setMaxSize(maxSize);
        for (const QString& text : texts)
            set.write(text, QStringLiteral("QHuxApp"), QStringLiteral("Info"));
    }

    QTemporaryDir m_dir;
};

TEST_F(RunLogTest, AWaitAfterANewStartIsNotAnsweredByTheEarlierRunsLine)
{
    write({ "> load", "> Exit application" });
    RunLog log(file());
    log.mark();
    // The new run logs its load only at the fifth poll: the wait must still be waiting then.
    int polls = 0;
    const bool loaded = log.waitFor("> load", 1, QDeadlineTimer(30000), [&] {
        if (++polls == 5)
            write({ "Connecting `local`", "> load" });
        return true;
    });
    EXPECT_TRUE(loaded);
    EXPECT_GE(polls, 5);
    EXPECT_EQ(log.texts(), QStringList({ "Connecting `local`", "> load" }));
}

TEST_F(RunLogTest, AWaitGivesUpAtTheDeadlineOrOnceTheWriterHasGone)
{
    write({ "> load" });
    RunLog log(file());
    log.mark();
    EXPECT_FALSE(log.waitFor("> load", 1, QDeadlineTimer(100), [] { return true; }));
    // Gone: no waiting out a long deadline.
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    EXPECT_FALSE(log.waitFor("> load", 1, deadline, [] { return false; }));
    EXPECT_GT(deadline.remainingTime(), 20000);
}

// What a run reads as its own, by what the file held before its start and what came after.
TEST_F(RunLogTest, ARunsLinesAreThoseAfterItsStart)
{
    struct Case
    {
        const char* name;
        QStringList before; // written before the mark
        bool anew; // the file removed after the mark, as when it was begun again
        QStringList after;
        QStringList expected;
    };
    const QList<Case> cases {
        { "no file yet", {}, false, { "> load" }, { "> load" } },
        { "appended", { "> load", "> save" }, false, { "> load" }, { "> load" } },
        { "nothing new", { "> load" }, false, {}, {} },
        { "begun anew", { "> load", "> save", "> Exit application" }, true, { "> load" }, { "> load" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        write(c.before);
        RunLog log(file());
        log.mark();
        if (c.anew) {
            ASSERT_TRUE(QFile::remove(file()));
        }
        write(c.after);
        EXPECT_EQ(log.texts(), c.expected);
        EXPECT_EQ(log.count("> load"), c.expected.count("> load"));
    }
}

// A run whose log reached its size goes on in the next file, and past the fourth the oldest file is
// dropped: its lines are still those after its start, in order. A size of 1 puts each line in a
// file of its own.
TEST_F(RunLogTest, ARunsLinesFollowTheLogIntoItsNextFiles)
{
    struct Case
    {
        const char* name;
        QStringList before;
        qint64 beforeSize;
        QStringList after;
        QStringList expected;
    };
    const QList<Case> cases {
        { "into the next files", { "a" }, 2097152, { "b", "c" }, { "b", "c" } },
        { "the marked file moved down", { "a", "b", "c", "d" }, 1, { "e", "f" }, { "e", "f" } },
        // "e" went with the file dropped after the marked one.
        { "the marked file dropped", { "a", "b", "c", "d" }, 1, { "e", "f", "g", "h", "i" }, { "f", "g", "h", "i" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        write(c.before, c.beforeSize);
        RunLog log(file());
        log.mark();
        write(c.after, 1);
        EXPECT_EQ(log.texts(), c.expected);
        EXPECT_EQ(log.allTexts().mid(log.allTexts().size() - c.expected.size()), c.expected);
    }
}

TEST_F(RunLogTest, ACountOfLinesCountsOnlyTheNewRunsOnes)
{
    write({ "Connected to network camera.", "Connected to network camera." });
    RunLog log(file());
    log.mark();
    int polls = 0;
    const bool both = log.waitFor("Connected to network camera.", 2, QDeadlineTimer(30000), [&] {
        ++polls;
        if (polls == 3 || polls == 6)
            write({ "Connected to network camera." });
        return true;
    });
    EXPECT_TRUE(both);
    EXPECT_GE(polls, 6);
    EXPECT_EQ(log.count("Connected to network camera."), 2);
}

// A start that hangs, as the roads report it: the program still runs, its threads' stacks are taken,
// and a log written past log1.txt is read too. The program is a script that writes its second log
// file and sleeps.
TEST(HuxRunReport, AHungStartShowsItsThreadsAndEveryLogFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.path() + "/hangs.sh";
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Its arguments: -settings_path <folder> -log_path <folder> ...
        script.write("#!/bin/sh\nmkdir -p \"$4\"\n"
                     "printf '10:00:00 03.01.2027 | QHuxApp | Info | written past the first file\\r\\n' > \"$4/log2.txt\"\n"
                     "exec sleep 600\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    HuxRun run(program, dir.path() + "/run");
    ASSERT_TRUE(run.start());
    // Once the script has become sleep, its log is written.
    const auto sleeping = [&] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(run.process().processId()));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (!deadline.hasExpired() && !sleeping())
        QThread::msleep(10);
    ASSERT_TRUE(sleeping());
    const QString report = run.whereItStands();
    run.signal(SIGKILL);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.runTexts(), QStringList { "written past the first file" });
    EXPECT_TRUE(report.startsWith("the program runs")) << report.toStdString();
    EXPECT_TRUE(report.contains("log2.txt, ")) << report.toStdString();
    EXPECT_TRUE(report.contains("written past the first file")) << report.toStdString();
    if (!QStandardPaths::findExecutable("gdb").isEmpty())
        EXPECT_TRUE(report.contains("nanosleep")) << report.toStdString();
    const QString ended = run.whereItStands();
    EXPECT_TRUE(ended.startsWith("the program has ended")) << ended.toStdString();
    EXPECT_FALSE(ended.contains("its threads")) << ended.toStdString();
}

} // namespace
