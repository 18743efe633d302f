#include "crashchild.h"

#include "crash_report/qcrashhandler.h"
#include "platform/crash/crashstate.h"
#include "platform/crash/crashtext.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

using namespace crashtest;

namespace {

QJsonObject readDump(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(DUMP_READER), path });
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

struct FrameBlock
{
    QString address;
    QString module;
    QString function;
    QString line;
    QString source;
};

// The report's plain lines before the first frame block, and its frame blocks.
void parseReport(const QString& path, QStringList* lines, QList<FrameBlock>* frames)
{
    const QStringList all = QString::fromLatin1(readAll(path)).split(QStringLiteral("\r\n"));
    int i = 0;
    for (; i < all.size() && !all.at(i).isEmpty(); ++i)
        lines->append(all.at(i));
    for (; i + 5 < all.size(); ++i) {
        if (!all.at(i).isEmpty() || !all.at(i + 1).startsWith(QLatin1String("address  : ")))
            continue;
        FrameBlock block;
        block.address = all.at(i + 1).mid(11);
        block.module = all.at(i + 2).mid(11);
        block.function = all.at(i + 3).mid(11);
        block.line = all.at(i + 4).mid(11);
        block.source = all.at(i + 5).mid(11);
        frames->append(block);
        i += 5;
    }
}

struct Crash
{
    const char* action;
    const char* marker; // nullptr: none
    const char* exception;
    const char* function; // a frame's function names it; nullptr: no frames at all
    int signal;
    bool sentBySelf = false; // a signal the program sent itself: the report names its own id
};

// The child's process id, from the first line of its starts file.
QString childPid(const QString& folder)
{
    return QString::fromLatin1(readAll(folder + QStringLiteral("/starts.txt")))
        .section(QLatin1Char(' '), 0, 0);
}

class CrashKindTest : public ::testing::TestWithParam<Crash>
{
};

TEST_P(CrashKindTest, LeavesReportDumpLogCopyAndCrashLines)
{
    const Crash crash = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ChildResult result = runChild(dir.path(), QLatin1String(crash.action));
    ASSERT_TRUE(WIFSIGNALED(result.status)) << result.status << result.output.toStdString();
    EXPECT_EQ(WTERMSIG(result.status), crash.signal);

    const QDir folder(dir.path());
    const QString text = reportText(folder);
    ASSERT_FALSE(text.isEmpty()) << folder.entryList().join(' ').toStdString();
    const QString stem = text.left(text.size() - 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/minidump-crashchild-0_1_0_0-\\d{4}_\\d\\d_\\d\\d-x64-\\d+$"))
                    .match(stem)
                    .hasMatch())
        << stem.toStdString();

    QStringList lines;
    QList<FrameBlock> frames;
    parseReport(text, &lines, &frames);
    QStringList expected;
    if (crash.marker)
        expected << QLatin1String(crash.marker);
    const QString sentLine = QStringLiteral("Sent by process ") + childPid(dir.path());
    if (crash.sentBySelf)
        expected << sentLine;
    expected << QLatin1String(crash.exception);
    EXPECT_EQ(lines, expected);
    if (!crash.function) {
        EXPECT_TRUE(frames.isEmpty());
    } else {
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{4}:[0-9A-F]{16}$")).match(frames.first().address).hasMatch())
            << frames.first().address.toStdString();
        bool named = false;
        for (const FrameBlock& frame : frames) {
            if (!frame.function.contains(QLatin1String(crash.function)))
                continue;
            named = true;
            EXPECT_TRUE(frame.module.endsWith(QLatin1String("/crash_report_child"))) << frame.module.toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^line \\d+$")).match(frame.line).hasMatch())
                << frame.line.toStdString();
            EXPECT_TRUE(frame.source.endsWith(QLatin1String("crashchild.cpp"))) << frame.source.toStdString();
            break;
        }
        EXPECT_TRUE(named) << crash.function;
    }

    const QJsonObject dump = readDump(stem + QStringLiteral(".dmp"));
    EXPECT_EQ(dump.value(QLatin1String("format")).toInt(), 1);
    EXPECT_EQ(dump.value(QLatin1String("signal")).toInt(), crash.signal);
    EXPECT_GT(dump.value(QLatin1String("thread")).toInt(), 0);
    EXPECT_EQ(dump.value(QLatin1String("registers")).toArray().size(), 23);
    EXPECT_FALSE(dump.value(QLatin1String("frames")).toArray().isEmpty());
    EXPECT_TRUE(dump.value(QLatin1String("maps")).toString().contains(QLatin1String("/crash_report_child")));

    // The crash lines reach both log sets, and the copy is the log as it ended.
    const QStringList log = logEntries(folder.filePath(QStringLiteral("log1.txt")));
    const QStringList errors = logEntries(folder.filePath(QStringLiteral("errors1.txt")));
    QStringList crashLines { QStringLiteral("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"),
        QStringLiteral("Minidump was saved to :"), stem + QStringLiteral(".dmp"), text,
        QLatin1String(crash.exception) };
    if (crash.sentBySelf)
        crashLines.prepend(sentLine);
    if (crash.marker && QLatin1String(crash.action) != QLatin1String("qfatal"))
        crashLines.prepend(QLatin1String(crash.marker));
    for (const QStringList* set : { &log, &errors }) {
        int at = -1;
        for (const QString& line : crashLines) {
            const int found = set->indexOf(QStringLiteral("CRASH ! | Core | ") + line, at + 1);
            EXPECT_GT(found, at) << line.toStdString();
            at = found;
        }
        ASSERT_LT(at + 1, set->size());
        EXPECT_TRUE(set->at(at + 1).startsWith(QLatin1String("CRASH ! | Core | Release "))) << set->at(at + 1).toStdString();
    }
    EXPECT_EQ(readAll(stem + QStringLiteral(".log")), readAll(folder.filePath(QStringLiteral("log1.txt"))));
    if (QLatin1String(crash.action) == QLatin1String("qfatal")) {
        EXPECT_TRUE(log.contains(QStringLiteral("System | qFatal() error ! Crashing | fatal from the child")));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashKindTest,
    ::testing::Values(Crash { "nullwrite", nullptr, "EXCEPTION_ACCESS_VIOLATION", "crashNullWrite", SIGSEGV },
        Crash { "overflow", nullptr, "EXCEPTION_STACK_OVERFLOW", nullptr, SIGSEGV },
        Crash { "overflowthread", nullptr, "EXCEPTION_STACK_OVERFLOW", nullptr, SIGSEGV },
        Crash { "sigbus", nullptr, "EXCEPTION_IN_PAGE_ERROR", "crashBusError", SIGBUS },
        Crash { "divide", nullptr, "EXCEPTION_INT_DIVIDE_BY_ZERO", "crashDivide", SIGFPE },
        Crash { "trap", nullptr, "EXCEPTION_ILLEGAL_INSTRUCTION", "crashTrap", SIGILL },
        Crash {
            "abort", "signal handler !!!!!!!!!!", "EXCEPTION_ACCESS_VIOLATION", "crashAbort", SIGABRT, true },
        Crash {
            "purecall", "pure call handler !!!!!!!!!!", "EXCEPTION_ACCESS_VIOLATION", "callPure", SIGSEGV },
        Crash { "noexcept", "terminate !!!!!!!!!!", "EXCEPTION_ACCESS_VIOLATION", "crashNoexcept", SIGSEGV },
        Crash { "qfatal", "qFatal handler !!!!!!!!!!", "EXCEPTION_ACCESS_VIOLATION", "main", SIGSEGV },
        Crash { "exit", "exit handler !!!!!!!!!!", "EXCEPTION_ACCESS_VIOLATION", "main", SIGSEGV }),
    [](const ::testing::TestParamInfo<Crash>& info) { return std::string(info.param.action); });

// A signal another process sent is no fault: the report says who sent it, and the dump has no
// fault address (the sender's id is not taken for one).
TEST(CrashHandlerTest, ASignalSentByAnotherProcessNamesTheSender)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ChildResult result = runChild(dir.path(), QStringLiteral("sentsegv"));
    ASSERT_TRUE(WIFSIGNALED(result.status)) << result.status << result.output.toStdString();
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    const QRegularExpressionMatch sender
        = QRegularExpression(QStringLiteral("sender (\\d+)")).match(result.output);
    ASSERT_TRUE(sender.hasMatch()) << result.output.toStdString();

    const QDir folder(dir.path());
    const QString text = reportText(folder);
    ASSERT_FALSE(text.isEmpty());
    QStringList lines;
    QList<FrameBlock> frames;
    parseReport(text, &lines, &frames);
    const QString sentLine = QStringLiteral("Sent by process ") + sender.captured(1);
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("signal handler !!!!!!!!!!"), sentLine,
            QStringLiteral("EXCEPTION_ACCESS_VIOLATION") }));
    const QJsonObject dump = readDump(text.left(text.size() - 4) + QStringLiteral(".dmp"));
    EXPECT_EQ(dump.value(QLatin1String("signal")).toInt(), SIGSEGV);
    EXPECT_EQ(dump.value(QLatin1String("code")).toInt(), SI_USER);
    EXPECT_EQ(dump.value(QLatin1String("address")).toDouble(), 0.0);
    const QStringList log = logEntries(folder.filePath(QStringLiteral("log1.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("CRASH ! | Core | ") + sentLine)) << log.join('\n').toStdString();
}

TEST(CrashHandlerTest, FailingNewLogsAndThrows)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("newfail"));
    ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    EXPECT_TRUE(result.output.contains(QLatin1String("bad_alloc caught")));
    const QString text = reportText(QDir(dir.path()));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(readAll(text), QByteArray("Failed new ( out of memory ) !\r\n"));
    for (const char* set : { "log1.txt", "errors1.txt" }) {
        EXPECT_TRUE(logEntries(QDir(dir.path()).filePath(QLatin1String(set)))
                        .contains(QStringLiteral("WARNING ! | Core | Failed new ( out of memory ) !")))
            << set;
    }
}

// An exit the probe takes for an expected end writes no report: its lines go to the log and the
// process ends with its own code; when the probe says no, the exit is still a crash.
TEST(CrashHandlerTest, AnExpectedExitEndsWithItsCodeAndWritesNoReport)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("expectedexit"));
    ASSERT_TRUE(WIFEXITED(result.status)) << result.status << result.output.toStdString();
    EXPECT_EQ(WEXITSTATUS(result.status), 42);
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("minidump-*") }).isEmpty());
    for (const char* set : { "log1.txt", "errors1.txt" }) {
        const QStringList log = logEntries(QDir(dir.path()).filePath(QLatin1String(set)));
        const int went = log.indexOf(QStringLiteral("WARNING ! | Core | The display went"));
        EXPECT_GE(went, 0) << set << ": " << log.join('\n').toStdString();
        EXPECT_EQ(log.indexOf(QStringLiteral("WARNING ! | Core | Core app exited")), went + 1) << set;
    }

    QTemporaryDir crashed;
    const ChildResult other = runChild(crashed.path(), QStringLiteral("probedexit"));
    ASSERT_TRUE(WIFSIGNALED(other.status)) << other.status;
    EXPECT_EQ(WTERMSIG(other.status), SIGSEGV);
    EXPECT_FALSE(reportText(QDir(crashed.path())).isEmpty());
}

TEST(CrashHandlerTest, SecondFaultingThreadWaitsForTheFirstReport)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("twothreads"));
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    QStringList lines;
    QList<FrameBlock> frames;
    parseReport(reportText(QDir(dir.path())), &lines, &frames);
    EXPECT_EQ(lines, QStringList { QStringLiteral("EXCEPTION_ACCESS_VIOLATION") });
    const QStringList log = logEntries(QDir(dir.path()).filePath(QStringLiteral("log1.txt")));
    EXPECT_EQ(log.count(QStringLiteral("CRASH ! | Core | !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("CRASH ! | Core | EXCEPTION_INT_DIVIDE_BY_ZERO")));
}

TEST(CrashHandlerTest, FaultInsideTheCrashPathEndsAtOnce)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("crashpathfault"));
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    QStringList lines;
    QList<FrameBlock> frames;
    parseReport(reportText(QDir(dir.path())), &lines, &frames);
    EXPECT_EQ(lines, QStringList { QStringLiteral("EXCEPTION_ACCESS_VIOLATION") });
    // It ended at its first log line: no log copy was made.
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("minidump-*.log") }).isEmpty());
}

TEST(CrashHandlerTest, StartLinesQtMessagesAndUninstall)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("messages"));
    ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    // The warning hook saw the logged warning and info; after uninstalling, the handler installed
    // before is back and an exit is a normal end.
    EXPECT_EQ(result.output, QStringLiteral("hook: a warning\nhook: an info\nprevious handler: after uninstall\n"));
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("minidump-*") }).isEmpty());

    const QStringList log = logEntries(QDir(dir.path()).filePath(QStringLiteral("log1.txt")));
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\| Core \\| crashchild ver 0\\.1\\.0\\.0 build \\d{4}-\\d\\d-\\d\\d arch 64-bit$"))
                    .match(log.at(0))
                    .hasMatch())
        << log.at(0).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^ \\| Core \\| OS is up for \\d+ day\\(s\\), \\d+ hour\\(s\\), \\d+ min\\(s\\), \\d+ sec\\(s\\)\\.$"))
                    .match(log.at(1))
                    .hasMatch())
        << log.at(1).toStdString();
    const QStringList rest = log.mid(2);
    EXPECT_EQ(rest,
        (QStringList { QStringLiteral("System | Message | written through"),
            QStringLiteral("System | !!! Warning !!! | a warning"), QStringLiteral("System | !!! Warning !!! | an info") }));
    const QStringList errors = logEntries(QDir(dir.path()).filePath(QStringLiteral("errors1.txt")));
    EXPECT_TRUE(errors.contains(QStringLiteral("System | !!! Warning !!! | a warning")));
    EXPECT_FALSE(errors.contains(QStringLiteral("System | Message | written through")));
}

// The restart: the crashed child's helper waits for it to be gone and starts the program again with
// the same arguments. This process adopts the orphaned helper, so that it can tell whether one ran.
class CrashRestartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

    // Waits for the adopted children; returns how many there were.
    static int reapAdopted()
    {
        int count = 0;
        int status = 0;
        for (;;) {
            const pid_t pid = ::waitpid(-1, &status, 0);
            if (pid < 0 && errno == EINTR)
                continue;
            if (pid < 0)
                return count;
            ++count;
        }
    }
};

TEST_F(CrashRestartTest, RestartsWithTheSameArgumentsAfterTheGrace)
{
    QTemporaryDir dir;
    const QStringList options { QStringLiteral("-debug.crashchild.restartAfterCrash"), QStringLiteral("1"),
        QStringLiteral("-settings_path"), dir.path() + QStringLiteral("/settings") };
    const ChildResult result = runChild(dir.path(), QStringLiteral("nullwrite"), options, QStringLiteral("0"));
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(reapAdopted(), 1);
    const QStringList starts
        = QString::fromLocal8Bit(readAll(dir.path() + QStringLiteral("/starts.txt"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_NE(starts.at(0).section(' ', 0, 0), starts.at(1).section(' ', 0, 0));
    EXPECT_EQ(starts.at(0).section(' ', 1), starts.at(1).section(' ', 1));
}

TEST_F(CrashRestartTest, WatchdogRestartOfAHungThreadEntersTheCrashPath)
{
    QTemporaryDir dir;
    const ChildResult result = runChild(dir.path(), QStringLiteral("watchdog"),
        { QStringLiteral("-debug.crashchild.restartAfterCrash"), QStringLiteral("1") }, QStringLiteral("0"));
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    EXPECT_EQ(reapAdopted(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(readAll(dir.path() + QStringLiteral("/starts.txt"))).count('\n'), 2);
    QStringList lines;
    QList<FrameBlock> frames;
    parseReport(reportText(QDir(dir.path())), &lines, &frames);
    EXPECT_EQ(lines, QStringList { QStringLiteral("EXCEPTION_ACCESS_VIOLATION") });
    bool named = false;
    for (const FrameBlock& frame : frames)
        named = named || frame.function.contains(QLatin1String("QCrashHandler::restart"));
    EXPECT_TRUE(named);
    EXPECT_TRUE(logEntries(QDir(dir.path()).filePath(QStringLiteral("log1.txt")))
                    .contains(QStringLiteral("!!! Warning !!! | Core | Thread hung detected! Restarting application ...")));
}

TEST_F(CrashRestartTest, NoRestartWithinTheGraceOrForAnotherApplication)
{
    struct Case
    {
        const char* option;
        const char* grace;
    };
    for (const Case& c : { Case { "-debug.crashchild.restartAfterCrash", "600000" },
             Case { "-debug.other.restartAfterCrash", "0" }, Case { "-debug.crashchild.restartAfterCrash", "" } }) {
        QTemporaryDir dir;
        const QStringList options { QLatin1String(c.option), QStringLiteral("1") };
        const ChildResult result = runChild(dir.path(), QStringLiteral("nullwrite"), options, QLatin1String(c.grace));
        ASSERT_TRUE(WIFSIGNALED(result.status));
        EXPECT_EQ(reapAdopted(), 0) << c.option << " " << c.grace;
        EXPECT_EQ(QString::fromLocal8Bit(readAll(dir.path() + QStringLiteral("/starts.txt"))).count('\n'), 1);
    }
}

TEST(CrashDumpsTest, OldestStemsBeyondFifteenGoButSentReportsStay)
{
    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < 17; ++i) {
        const QString stem = dir.path() + QStringLiteral("/minidump-hux-1_2_3_4-2026_01_01-x64-%1").arg(1000 + i);
        for (const char* suffix : { ".dmp", ".txt", ".log", ".txt.sent" }) {
            QFile file(stem + QLatin1String(suffix));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.flush();
            file.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime);
        }
    }
    removeOldCrashDumps(dir.path(), MaxCrashDumps);
    QDir folder(dir.path());
    EXPECT_EQ(folder.entryList({ QStringLiteral("*.dmp") }).size(), 15);
    EXPECT_EQ(folder.entryList({ QStringLiteral("*.txt") }).size(), 15);
    EXPECT_EQ(folder.entryList({ QStringLiteral("*.log") }).size(), 15);
    EXPECT_EQ(folder.entryList({ QStringLiteral("*.sent") }).size(), 17);
    for (int i : { 1000, 1001 })
        EXPECT_FALSE(folder.exists(QStringLiteral("minidump-hux-1_2_3_4-2026_01_01-x64-%1.dmp").arg(i)));
    EXPECT_TRUE(folder.exists(QStringLiteral("minidump-hux-1_2_3_4-2026_01_01-x64-1002.dmp")));
}

TEST(CrashTextTest, ExceptionNamesAndLogHead)
{
    struct Case
    {
        int signal;
        int code;
        bool overflow;
        const char* name;
    };
    for (const Case& c : { Case { SIGSEGV, SEGV_MAPERR, false, "EXCEPTION_ACCESS_VIOLATION" },
             Case { SIGSEGV, SEGV_MAPERR, true, "EXCEPTION_STACK_OVERFLOW" },
             Case { SIGBUS, BUS_ADRALN, false, "EXCEPTION_DATATYPE_MISALIGNMENT" },
             Case { SIGBUS, BUS_ADRERR, false, "EXCEPTION_IN_PAGE_ERROR" },
             Case { SIGFPE, FPE_INTDIV, false, "EXCEPTION_INT_DIVIDE_BY_ZERO" },
             Case { SIGFPE, FPE_INTOVF, false, "EXCEPTION_INT_OVERFLOW" },
             Case { SIGFPE, FPE_FLTDIV, false, "EXCEPTION_FLT_DIVIDE_BY_ZERO" },
             Case { SIGFPE, FPE_FLTOVF, false, "EXCEPTION_FLT_OVERFLOW" },
             Case { SIGFPE, FPE_FLTUND, false, "EXCEPTION_FLT_UNDERFLOW" },
             Case { SIGFPE, FPE_FLTRES, false, "EXCEPTION_FLT_INEXACT_RESULT" },
             Case { SIGFPE, FPE_FLTINV, false, "EXCEPTION_FLT_INVALID_OPERATION" },
             Case { SIGILL, ILL_PRVOPC, false, "EXCEPTION_PRIV_INSTRUCTION" },
             Case { SIGILL, ILL_ILLOPN, false, "EXCEPTION_ILLEGAL_INSTRUCTION" },
             Case { SIGTRAP, TRAP_BRKPT, false, "EXCEPTION_BREAKPOINT" },
             Case { SIGTRAP, TRAP_TRACE, false, "EXCEPTION_SINGLE_STEP" } })
        EXPECT_STREQ(crash::exceptionName(c.signal, c.code, c.overflow), c.name) << c.signal << " " << c.code;

    // The engine log's line head, from a local time in seconds.
    char memory[128];
    crash::text::Buffer b(memory, sizeof memory);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 5, 9), Qt::UTC);
    crash::text::logHead(b, when.toSecsSinceEpoch(), "CRASH !", "Core");
    EXPECT_EQ(QString::fromLatin1(b.data()),
        QStringLiteral("23:05:09 29.02.2024 | ") + QStringLiteral("CRASH !").leftJustified(30) + QStringLiteral(" | ")
            + QStringLiteral("Core").leftJustified(20) + QStringLiteral(" | "));
}

} // namespace
