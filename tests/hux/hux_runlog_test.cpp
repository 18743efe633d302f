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
    void write(const QStringList& texts)
    {
        QLogFileSet set(QStringLiteral("log"), false, folder());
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

} // namespace
