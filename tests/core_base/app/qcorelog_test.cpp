#include "app/qcorelog.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakeuser.h"
#include "qcmdutils.h"
#include "texts/qparamstring.h"
#include "texts/qtimestamp.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <atomic>

// The console's own polling command and a command that changes the configuration (audit flag 1).
Q_DECLARE_CMD(
    CesConsoleGetLastEntries, "{2F6B0D7E-61A4-4C3B-9E58-A0D1C7B4E392}", QTestEmptyReq, QTestEmptyRes)
Q_DEFINE_CMD(CesConsoleGetLastEntries, 0)
Q_DECLARE_CMD(TestConfigChange, "{8C41E2B9-0D7A-4F36-B5C2-19E4A6D3F071}", QTestPingReq, QTestPingRes)
Q_DEFINE_CMD_AUDIT(TestConfigChange, 1, request.value)
Q_DECLARE_CMD(TestBothAudits, "{D93A5F12-47C8-4B0E-8A61-3E2C9B7D05F4}", QTestPingReq, QTestPingRes)
Q_DEFINE_CMD_AUDIT(TestBothAudits, 3, request.value)

namespace {

class EventSink : public IfAppLogEventObserver
{
public:
    void receiveEvent(const QDvrEvent& event) override
    {
        events.append(event);
        if (log && logInside)
            log->info(
                QStringLiteral("seen ") + event.message, QStringLiteral("Sink"), QStringLiteral("Test"));
    }
    QList<QDvrEvent> events;
    IfAppLog* log = nullptr;
    bool logInside = false;
};

class RejectSource : public IfAppLogFilter
{
public:
    bool accept(const QString&, const QString& source, const QString&) override
    {
        return source != QLatin1String("Noisy");
    }
};

class CountingCallback : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject*, int) override
    {
        count.fetch_add(1);
        return true;
    }
    std::atomic<int> count { 0 };
};

QString head(const QString& source, const QString& category)
{
    return QStringLiteral("14:07:09 05.03.2024 | %1 | %2 | ")
        .arg(source.leftJustified(30, QLatin1Char(' ')), category.leftJustified(20, QLatin1Char(' ')));
}

class QCoreLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_log.setFolder(m_dir.path());
        m_log.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        m_app.setLog(&m_log);
    }

    QByteArray file(const QString& name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QCoreLog m_log;
    FakeApp m_app;
};

} // namespace

TEST_F(QCoreLogTest, WarningGoesToBothSetsInformationOnlyToLog)
{
    m_log.info(QStringLiteral("started"), QString(), QStringLiteral("Core"));
    m_log.warning(QStringLiteral("disk low"), QStringLiteral("Archive"), QStringLiteral("Core"));

    const QByteArray expectedInfo = (head(QString(), QStringLiteral("Core")) + "started\r\n").toLatin1();
    const QByteArray expectedWarning
        = (head(QStringLiteral("Archive"), QStringLiteral("Core")) + "disk low\r\n").toLatin1();
    EXPECT_EQ(file(QStringLiteral("log1.txt")), expectedInfo + expectedWarning);
    EXPECT_EQ(file(QStringLiteral("errors1.txt")), expectedWarning);
    EXPECT_EQ(m_log.logPath(), QDir(m_dir.path()).absolutePath());
}

TEST_F(QCoreLogTest, ATextIsOneEntryWithItsLineBreaksEscapedAndWrittenAsUtf8)
{
    m_log.info(
        QStringLiteral("first\r\n\nsecond Z\u00fcrich\n"), QStringLiteral("Src"), QStringLiteral("Cat"));
    const QString h = head(QStringLiteral("Src"), QStringLiteral("Cat"));
    EXPECT_EQ(file(QStringLiteral("log1.txt")),
        (h + QString::fromUtf8("first\\r\\n\\nsecond Z\u00fcrich\r\n")).toUtf8());
    EXPECT_TRUE(file(QStringLiteral("log1.txt")).contains("Z\xc3\xbcrich"));
}

// A refusal's reason reaches the log through every door the engine log has (an entry, a warning, a
// system event, a command's line): none of them writes a line of the reason's own making.
TEST_F(QCoreLogTest, AHostileReasonStaysInItsEntryThroughEveryDoor)
{
    const QString reason = QStringLiteral("Path /srv/x\n2027-01-01 00:00:00 [Error] FORGED LINE\x1b[2J");
    const QString shown = QStringLiteral("Path /srv/x\\n2027-01-01 00:00:00 [Error] FORGED LINE\\x1b[2J");
    m_log.info(reason, QStringLiteral("Archive"), QStringLiteral("Core"));
    m_log.warning(reason, QStringLiteral("Archive"), QStringLiteral("Core"));
    m_log.systemError(QStringLiteral("Archive"), reason);
    auto cmd = createTestMessage<QTestPing>(&m_app);
    cmd->setObject(QIfPtr<QParamString>(new QParamString(QStringLiteral("object.archive"))).get());
    cmd->setError(IfCmdBase::Failed, reason);

    const QList<QByteArray> log = file(QStringLiteral("log1.txt")).split('\n');
    const QList<QByteArray> errors = file(QStringLiteral("errors1.txt")).split('\n');
    ASSERT_EQ(log.size(), 5) << "four entries";
    ASSERT_EQ(errors.size(), 3) << "the warning and the system error";
    for (const QByteArray& line : log.mid(0, 4) + errors.mid(0, 2)) {
        EXPECT_TRUE(line.endsWith(shown.toLatin1() + '\r')) << line.constData();
        EXPECT_FALSE(line.contains('\x1b'));
    }
    EXPECT_TRUE(log.at(3).contains("`TestPing` [object.archive] " + shown.toLatin1()))
        << log.at(3).constData();
}

TEST_F(QCoreLogTest, LongSourceIsWrittenWholeAndShiftsTheColumns)
{
    const QString source(40, QLatin1Char('s'));
    m_log.info(QStringLiteral("x"), source, QStringLiteral("Core"));
    EXPECT_EQ(file(QStringLiteral("log1.txt")),
        ("14:07:09 05.03.2024 | " + source + " | Core                 | x\r\n").toLatin1());
}

TEST_F(QCoreLogTest, FilterKeepsEntriesOutOfLogButNotOutOfErrors)
{
    RejectSource filter;
    m_log.setFilter(&filter);
    m_log.info(QStringLiteral("dropped"), QStringLiteral("Noisy"), QStringLiteral("Core"));
    m_log.warning(QStringLiteral("kept as error"), QStringLiteral("Noisy"), QStringLiteral("Core"));
    m_log.info(QStringLiteral("kept"), QStringLiteral("Quiet"), QStringLiteral("Core"));
    m_log.setFilter(nullptr);
    m_log.info(QStringLiteral("back"), QStringLiteral("Noisy"), QStringLiteral("Core"));

    const QByteArray log = file(QStringLiteral("log1.txt"));
    EXPECT_FALSE(log.contains("dropped"));
    EXPECT_FALSE(log.contains("kept as error"));
    EXPECT_TRUE(log.contains("kept"));
    EXPECT_TRUE(log.contains("back"));
    EXPECT_TRUE(file(QStringLiteral("errors1.txt")).contains("kept as error"));
}

TEST_F(QCoreLogTest, NotifierFiresAfterEveryEntry)
{
    QIfPtr<CountingCallback> callback(new CountingCallback());
    ASSERT_TRUE(m_log.notifier()->connect(callback.get(), nullptr));
    m_log.info(QStringLiteral("a"), QString(), QString());
    m_log.warning(QStringLiteral("b"), QString(), QString());
    EXPECT_EQ(callback->count.load(), 2);
    m_log.notifier()->disconnect(callback.get(), nullptr);
}

TEST_F(QCoreLogTest, LastEntriesKeepTheNewest500)
{
    for (int i = 0; i < 600; ++i)
        m_log.info(QStringLiteral("line %1").arg(i), QString(), QString());

    QStringList all;
    EXPECT_EQ(m_log.lastEntries(&all, 0), 600);
    ASSERT_EQ(all.size(), 500);
    EXPECT_TRUE(all.first().endsWith(QStringLiteral("| line 100\r\n")));
    EXPECT_TRUE(all.last().endsWith(QStringLiteral("| line 599\r\n")));

    QStringList tail;
    EXPECT_EQ(m_log.lastEntries(&tail, 590), 600);
    EXPECT_EQ(tail.size(), 10);
    QStringList none;
    EXPECT_EQ(m_log.lastEntries(&none, 600), 600);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(m_log.lastEntries(nullptr, 0), 600);
}

TEST_F(QCoreLogTest, ConditionIsPostedOnceWhenItBeginsAndOnceWhenItEnds)
{
    EventSink sink;
    m_log.setEventObserver(&sink);
    const QString source = QStringLiteral("Disk");
    const QString text = QStringLiteral("Disk D: is full");
    m_log.beginCondition(source, text, QStringLiteral("hux"), 7);
    m_log.beginCondition(source, text, QStringLiteral("hux"), 7);
    ASSERT_EQ(sink.events.size(), 1);
    const QDvrEvent begun = sink.events.at(0);
    EXPECT_EQ(begun.severity, 3);
    EXPECT_EQ(begun.type, 7);
    EXPECT_EQ(begun.sourceName, source);
    EXPECT_EQ(begun.message, text);
    EXPECT_EQ(begun.dvrId, QStringLiteral("hux"));
    EXPECT_GT(begun.time1, 0);
    EXPECT_EQ(begun.time2, 0);
    EXPECT_EQ(begun.localTime2, 0);

    // Another device's condition of the same text is a different condition.
    m_log.beginCondition(source, text, QStringLiteral("other"), 7);
    EXPECT_EQ(sink.events.size(), 2);

    m_log.endCondition(source, text, QStringLiteral("hux"), 7);
    m_log.endCondition(source, text, QStringLiteral("hux"), 7);
    ASSERT_EQ(sink.events.size(), 3);
    EXPECT_EQ(sink.events.at(2).time1, 0);
    EXPECT_GT(sink.events.at(2).time2, 0);
    // Conditions are critical: they reach the errors set with the source name as category.
    EXPECT_TRUE(file(QStringLiteral("errors1.txt"))
                    .contains(head(QStringLiteral("SystemEvent"), source).toLatin1() + "Disk D: is full"));
    m_log.setEventObserver(nullptr);
}

TEST_F(QCoreLogTest, EventsWaitForAnObserverUpToTheLimit)
{
    for (int i = 0; i < 300; ++i)
        m_log.systemError(QStringLiteral("Test"), QStringLiteral("event %1").arg(i));
    EXPECT_EQ(m_log.pendingEventCount(), QCoreLog::MaxPendingEvents);
    EXPECT_FALSE(m_log.hasEventObserver());

    EventSink sink;
    m_log.setEventObserver(&sink);
    EXPECT_TRUE(m_log.hasEventObserver());
    ASSERT_EQ(sink.events.size(), 250);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(sink.events.at(i).message, QStringLiteral("event %1").arg(i));
    EXPECT_EQ(m_log.pendingEventCount(), 0);

    m_log.systemError(QStringLiteral("Test"), QStringLiteral("live"));
    EXPECT_EQ(sink.events.size(), 251);

    m_log.setEventObserver(nullptr);
    m_log.systemError(QStringLiteral("Test"), QStringLiteral("queued again"));
    EXPECT_EQ(sink.events.size(), 251);
    EXPECT_EQ(m_log.pendingEventCount(), 1);
}

TEST_F(QCoreLogTest, ObserverMayLogWhileItReceives)
{
    EventSink sink;
    sink.log = &m_log;
    sink.logInside = true;
    m_log.systemError(QStringLiteral("Test"), QStringLiteral("waiting"));
    m_log.setEventObserver(&sink);
    m_log.configurationChanged(QStringLiteral("Layout saved"), QStringLiteral("admin"));
    ASSERT_EQ(sink.events.size(), 2);
    const QDvrEvent& change = sink.events.at(1);
    EXPECT_EQ(change.severity, 1);
    EXPECT_EQ(change.type, 1);
    EXPECT_EQ(change.sourceName, QStringLiteral("Configuration"));
    EXPECT_EQ(change.user, QStringLiteral("admin"));
    const QByteArray log = file(QStringLiteral("log1.txt"));
    EXPECT_TRUE(log.contains("seen waiting"));
    EXPECT_TRUE(log.contains("seen Layout saved"));
    // Severity 1 is information: nothing reaches the errors set but the critical one.
    EXPECT_FALSE(file(QStringLiteral("errors1.txt")).contains("Layout saved"));
    EXPECT_TRUE(file(QStringLiteral("errors1.txt")).contains("waiting"));
    m_log.setEventObserver(nullptr);
}

TEST_F(QCoreLogTest, MakeEventStampsNowAndReadsTheCommandsChannel)
{
    QDvrEvent event;
    event.message = QStringLiteral("stale");
    const qint64 before = QTimestamp::now();
    m_log.makeEvent(&event, 2, 5, nullptr);
    const qint64 after = QTimestamp::now();
    EXPECT_TRUE(event.message.isEmpty());
    EXPECT_GE(event.time1, before);
    EXPECT_LE(event.time1, after);
    EXPECT_EQ(event.time2, event.time1);
    EXPECT_EQ(event.localTime1, QTimestamp::utcToLocal(event.time1));
    EXPECT_EQ(event.source, -1);
    EXPECT_EQ(event.severity, 2);
    EXPECT_EQ(event.type, 5);
    EXPECT_EQ(event.user, QString());

    struct Case
    {
        const char* object;
        const char* dvrId;
        const char* sourceType;
        int source;
    };
    const Case cases[] = {
        { "video..live..0..dev1..3", "dev1", "video", 3 },
        { "settings..dev2", "dev2", "", -1 },
        { "object.dvrs", "", "", -1 },
        { "", "", "", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        auto cmd = createTestMessage<QTestPing>(nullptr);
        if (*c.object)
            cmd->setObject(QIfPtr<QParamString>(new QParamString(QLatin1String(c.object))).get());
        QDvrEvent e;
        m_log.makeEvent(&e, 1, 3, cmd.get());
        EXPECT_EQ(e.dvrId, QLatin1String(c.dvrId));
        EXPECT_EQ(e.sourceType, QLatin1String(c.sourceType));
        EXPECT_EQ(e.source, c.source);
        EXPECT_EQ(e.user, QStringLiteral("Local System"));
    }
    m_log.makeEvent(nullptr, 1, 1, nullptr);
}

TEST_F(QCoreLogTest, CompletedCommandIsTracedWithItsUser)
{
    auto cmd = createTestMessage<QTestPing>(&m_app);
    QIfPtr<QParamString> name(new QParamString(QStringLiteral("video..live..0..dev1..3")));
    cmd->setObject(name.get());
    QIfPtr<FakeUser> user(new FakeUser(QStringLiteral("jdoe"), QStringLiteral("John Doe")));
    cmd->setUser(user.get());
    cmd->setAddress(QStringLiteral("10.0.0.5"));
    cmd->setResult(true);

    const QString category = QStringLiteral("John Doe(jdoe)@10.0.0.5");
    const QString expected = head(QStringLiteral("System"), category)
        + "`TestPing` [video..live..0..dev1..3] " + QCmdUtils::statusText(IfCmdBase::Success) + "\r\n";
    EXPECT_EQ(file(QStringLiteral("log1.txt")), expected.toLatin1());
    // No audit flag, no event.
    EXPECT_EQ(m_log.pendingEventCount(), 0);
}

TEST_F(QCoreLogTest, LocalCommandWithoutObjectIsTracedAsLocalSystem)
{
    auto cmd = createTestMessage<QTestPing>(&m_app);
    cmd->setError(IfCmdBase::NoObject);
    const QString expected = head(QStringLiteral("System"), QStringLiteral("Local System")) + "`TestPing` [] "
        + QCmdUtils::statusText(IfCmdBase::NoObject) + "\r\n";
    EXPECT_EQ(file(QStringLiteral("log1.txt")), expected.toLatin1());
}

TEST_F(QCoreLogTest, AFailureWithItsReasonIsTracedWithTheReasonOnly)
{
    const struct
    {
        const char* what;
        int state;
        QString reason;
        QString traced;
    } cases[] = {
        { "a reason", IfCmdBase::Failed, QStringLiteral("The path /rec is not in the archive."),
            QStringLiteral("The path /rec is not in the archive.") },
        { "no reason", IfCmdBase::Failed, QString(), QCmdUtils::statusText(IfCmdBase::Failed) },
        { "another status with a reason", IfCmdBase::InvalidArgument, QStringLiteral("No device x.7."),
            QStringLiteral("No device x.7.") },
        { "a reason past the bound", IfCmdBase::Failed, QString(5000, QLatin1Char('p')),
            QString(QCoreLog::MaxReasonLength, QLatin1Char('p')) },
        { "a pair across the bound", IfCmdBase::Failed,
            QString(QCoreLog::MaxReasonLength - 1, QLatin1Char('p')) + QString::fromUtf8("\xf0\x9f\x98\x80"),
            QString(QCoreLog::MaxReasonLength - 1, QLatin1Char('p')) },
    };
    QByteArray expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cmd = createTestMessage<QTestPing>(&m_app);
        if (c.reason.isEmpty())
            cmd->setError(c.state);
        else
            cmd->setError(c.state, c.reason);
        expected += (head(QStringLiteral("System"), QStringLiteral("Local System")) + "`TestPing` [] " + c.traced
            + "\r\n")
                        .toLatin1();
        EXPECT_EQ(file(QStringLiteral("log1.txt")), expected);
    }
}

// A command's line says what its sender was told: the reason of the failure that completed it,
// and the status's own text only when it has none.
TEST_F(QCoreLogTest, ACommandsLineCarriesTheReasonItsSenderWasGiven)
{
    const struct
    {
        int state;
        QString reason;
        QString written;
    } cases[] = {
        { IfCmdBase::Failed, QStringLiteral("No server kols.007 in the list."),
            QStringLiteral("No server kols.007 in the list.") },
        { IfCmdBase::InvalidArgument, QStringLiteral("Camera address refused: The network address is empty."),
            QStringLiteral("Camera address refused: The network address is empty.") },
        { IfCmdBase::Failed, QString(), QCmdUtils::statusText(IfCmdBase::Failed) },
        { IfCmdBase::Timeout, QString(), QCmdUtils::statusText(IfCmdBase::Timeout) },
        { IfCmdBase::Success, QString(), QCmdUtils::statusText(IfCmdBase::Success) },
    };
    QByteArray expected;
    for (const auto& c : cases) {
        auto cmd = createTestMessage<QTestPing>(&m_app);
        cmd->setObject(QIfPtr<QParamString>(new QParamString(QStringLiteral("object.dvrs..hux"))).get());
        if (c.state == IfCmdBase::Success)
            cmd->setResult(true);
        else if (c.reason.isEmpty())
            cmd->setError(c.state);
        else
            cmd->setError(c.state, c.reason);
        EXPECT_EQ(QCmdUtils::outcomeText(cmd.get()), c.written);
        expected += (head(QStringLiteral("System"), QStringLiteral("Local System"))
            + "`TestPing` [object.dvrs..hux] " + c.written + "\r\n")
                        .toLatin1();
    }
    EXPECT_EQ(file(QStringLiteral("log1.txt")), expected);
}

TEST_F(QCoreLogTest, ConsolePollingAndNullCommandsAreNotLogged)
{
    auto poll = createTestMessage<QCesConsoleGetLastEntries>(&m_app);
    poll->setResult(true);
    m_log.logCommand(nullptr);
    EXPECT_TRUE(file(QStringLiteral("log1.txt")).isEmpty());
    QStringList lines;
    EXPECT_EQ(m_log.lastEntries(&lines, 0), 0);
}

// A view's poll: its successes stay out of the log, a failure is written once until the outcome
// changes, and each object keeps its own outcome.
TEST_F(QCoreLogTest, RepeatedCommandsLogOnlyAChangedFailure)
{
    struct Step
    {
        const char* object;
        int state;
        bool logged;
    };
    const Step steps[] = {
        { "object.a", IfCmdBase::Success, false },
        { "object.a", IfCmdBase::Timeout, true },
        { "object.a", IfCmdBase::Timeout, false },
        { "object.b", IfCmdBase::Timeout, true },
        { "object.a", IfCmdBase::CommunicationError, true },
        { "object.a", IfCmdBase::Success, false },
        { "object.a", IfCmdBase::Success, false },
        { "object.a", IfCmdBase::CommunicationError, true },
    };
    int lines = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(step.object)).arg(step.state).toStdString());
        auto cmd = createTestMessage<QTestPing>(&m_app);
        cmd->setObject(QIfPtr<QParamString>(new QParamString(QLatin1String(step.object))).get());
        cmd->setRepeated();
        if (step.state == IfCmdBase::Success)
            cmd->setResult(true);
        else
            cmd->setError(step.state);
        lines += step.logged ? 1 : 0;
        const QList<QByteArray> written = file(QStringLiteral("log1.txt")).split('\n');
        EXPECT_EQ(written.size() - 1, lines);
        if (step.logged) {
            EXPECT_TRUE(written.at(written.size() - 2).contains(
                QCmdUtils::statusText(step.state).toLatin1()));
        }
    }
    // The same command sent once is written whatever its outcome.
    auto once = createTestMessage<QTestPing>(&m_app);
    once->setResult(true);
    EXPECT_EQ(file(QStringLiteral("log1.txt")).count('\n'), lines + 1);
}

TEST_F(QCoreLogTest, AuditFlagsPostConfigurationAndOperationEvents)
{
    EventSink sink;
    m_log.setEventObserver(&sink);

    auto change = createTestMessage<QTestConfigChange>(&m_app);
    change->req().value = 42;
    change->setObject(QIfPtr<QParamString>(new QParamString(QStringLiteral("settings..dev2"))).get());
    change->setResult(true);
    ASSERT_EQ(sink.events.size(), 1);
    EXPECT_EQ(sink.events.at(0).type, 1);
    EXPECT_EQ(sink.events.at(0).severity, 1);
    EXPECT_EQ(sink.events.at(0).sourceName, QStringLiteral("Configuration"));
    EXPECT_EQ(sink.events.at(0).dvrId, QStringLiteral("dev2"));
    EXPECT_EQ(sink.events.at(0).value, 42);
    EXPECT_EQ(sink.events.at(0).flags, IfCmdBase::Success);
    EXPECT_EQ(sink.events.at(0).data, QStringLiteral("TestConfigChange"));
    EXPECT_EQ(sink.events.at(0).user, QStringLiteral("Local System"));

    auto operation = createTestMessage<QTestAudit>(&m_app);
    operation->req().value = 9;
    operation->setObject(
        QIfPtr<QParamString>(new QParamString(QStringLiteral("output..live..0..dev1..2"))).get());
    operation->setError(IfCmdBase::PermissionDenied);
    ASSERT_EQ(sink.events.size(), 2);
    const QDvrEvent& op = sink.events.at(1);
    EXPECT_EQ(op.type, 3);
    EXPECT_EQ(op.severity, 1);
    EXPECT_EQ(op.sourceType, QStringLiteral("output"));
    EXPECT_EQ(op.source, 2);
    EXPECT_EQ(op.sourceName, QString());
    EXPECT_EQ(op.value, 9);
    EXPECT_EQ(op.flags, IfCmdBase::PermissionDenied);
    EXPECT_EQ(op.data, QStringLiteral("TestAudit"));

    // A configuration change on a channel keeps the channel as its source and no "Configuration" name.
    auto both = createTestMessage<QTestBothAudits>(&m_app);
    both->setObject(QIfPtr<QParamString>(new QParamString(QStringLiteral("video..live..0..dev1..1"))).get());
    both->setResult(true);
    ASSERT_EQ(sink.events.size(), 4);
    EXPECT_EQ(sink.events.at(2).type, 1);
    EXPECT_EQ(sink.events.at(2).sourceName, QString());
    EXPECT_EQ(sink.events.at(3).type, 3);
    m_log.setEventObserver(nullptr);
}

TEST(QCoreLog, ApplyOptionsTakesPathAndSizeOrTheirDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QCoreLog log;
        FakeCmdLine cmdLine { { QStringLiteral("log_path"), dir.filePath(QStringLiteral("given/logs")) },
            { QStringLiteral("log_size"), QStringLiteral("60") } };
        log.applyOptions(&cmdLine, QStringLiteral("hux"));
        EXPECT_EQ(log.logPath(), dir.filePath(QStringLiteral("given/logs")));
        log.info(QStringLiteral("first line, long enough to pass sixty bytes"), QString(), QString());
        log.info(QStringLiteral("second"), QString(), QString());
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("given/logs/log2.txt"))));
    }
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
    {
        QCoreLog log;
        FakeCmdLine cmdLine { { QStringLiteral("log_size"), QStringLiteral("lots") } };
        log.applyOptions(&cmdLine, QStringLiteral("hux"));
        EXPECT_EQ(log.logPath(), dir.filePath(QStringLiteral("state/hux/log")));
        // A size that is no number keeps the default instead of rotating at every line.
        log.info(QStringLiteral("a"), QString(), QString());
        log.info(QStringLiteral("b"), QString(), QString());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("state/hux/log/log2.txt"))));
    }
    EXPECT_EQ(
        QCoreLog::defaultLogPath(QStringLiteral("../../etc")), dir.filePath(QStringLiteral("state/etc/log")));
    EXPECT_EQ(QCoreLog::defaultLogPath(QString()), dir.filePath(QStringLiteral("state/hux/log")));
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(QCoreLog::defaultLogPath(QStringLiteral("hux")),
        QDir::homePath() + QStringLiteral("/.local/state/hux/log"));
    if (hadState)
        qputenv("XDG_STATE_HOME", saved);
    else
        qunsetenv("XDG_STATE_HOME");
}

TEST(QCoreLog, WithoutFolderLinesStayInMemory)
{
    QCoreLog log;
    log.warning(QStringLiteral("nowhere to go"), QString(), QString());
    QStringList lines;
    EXPECT_EQ(log.lastEntries(&lines, 0), 1);
    EXPECT_TRUE(log.logPath().isEmpty());
}
