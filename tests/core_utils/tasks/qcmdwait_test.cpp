#include "assertcapture.h"
#include "fakelog.h"
#include "tasks/qcmdwait.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>

namespace {

// A "TestPing" that counts how often its completion is looked at, so a test can tell when the
// waiting thread has woken and looked again.
class CountingPing final : public QCmd<QTestPingReq, QTestPingRes, IfTestPing>
{
public:
    CountingPing()
        : QCmd(nullptr)
    {
    }
    const char* name() const override { return "TestPing"; }
    bool isReady() const override
    {
        ++m_checks;
        return QCmd::isReady();
    }
    QNotify* notify() { return static_cast<QNotify*>(notifier()); }

    mutable std::atomic<int> m_checks { 0 };
};

bool waitUntil(const std::function<bool()>& cond, int timeoutMsec = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMsec);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

QStringList texts(const FakeLog& log)
{
    QStringList out;
    for (const FakeLog::Line& line : log.lines())
        out << QString(line.warning ? "W " : "I ") + line.text;
    return out;
}

struct Completion
{
    const char* name;
    std::function<void(IfCmdBase*)> complete;
    bool result;
    int state;
    const char* line;
};

const Completion kCompletions[] = {
    { "Success", [](IfCmdBase* c) { c->setResult(true); }, true, 1,
        "I QCmdWait: Command 'TestPing' finished successfully after 0 sec." },
    { "Failure", [](IfCmdBase* c) { c->setResult(false); }, false, 2,
        "I QCmdWait: Command 'TestPing' failed Unknown error! after 0 sec" },
    { "Denied", [](IfCmdBase* c) { c->setError(IfCmdBase::PermissionDenied); }, false, 4,
        "I QCmdWait: Command 'TestPing' failed Permission denied! after 0 sec" },
    { "Cancelled", [](IfCmdBase* c) { c->cancel(); }, false, 3,
        "I QCmdWait: Command 'TestPing' failed Command execution was cancelled! after 0 sec" },
};

// Same thread: the command completes before the wait begins. Cross thread: another thread completes
// it while the wait sleeps.
class CmdWaitCompletion : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P(CmdWaitCompletion, ReturnsTheResultAndLogsIt)
{
    const Completion& c = kCompletions[std::get<0>(GetParam())];
    const bool crossThread = std::get<1>(GetParam());
    QIfPtr<CountingPing> cmd(new CountingPing);
    FakeLog log;
    QCmdWait wait(&log);

    std::thread completer;
    if (crossThread) {
        completer = std::thread([&] {
            // Once the wait has looked at the command it sleeps or is about to, holding its mutex.
            ASSERT_TRUE(waitUntil([&] { return cmd->m_checks.load() > 0; }));
            c.complete(cmd.get());
        });
    } else {
        c.complete(cmd.get());
    }
    EXPECT_EQ(wait.waitFor(cmd.get(), 10000, true), c.result);
    if (completer.joinable())
        completer.join();

    EXPECT_EQ(cmd->state(), c.state);
    EXPECT_EQ(texts(log), QStringList({ "I QCmdWait: Invoking 'TestPing' ...", c.line }));
    for (const FakeLog::Line& line : log.lines()) {
        EXPECT_EQ(line.source, "CmdWait");
        EXPECT_EQ(line.category, "Core");
    }
    EXPECT_EQ(cmd->notify()->entryCount(), 0);
    EXPECT_EQ(cmd->refCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdWaitCompletion,
    ::testing::Combine(::testing::Range(0, int(std::size(kCompletions))), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
        return std::string(kCompletions[std::get<0>(info.param)].name)
            + (std::get<1>(info.param) ? "CrossThread" : "SameThread");
    });

TEST(QCmdWait, TimeoutCompletesTheCommandWhenAsked)
{
    QIfPtr<IfTestPing> cmd = createTestMessage<QTestPing>();
    FakeLog log;
    QCmdWait wait(&log);
    EXPECT_FALSE(wait.waitFor(cmd.get(), 30, true));
    EXPECT_EQ(cmd->state(), IfCmdBase::Timeout);
    EXPECT_EQ(texts(log),
        QStringList({ "I QCmdWait: Invoking 'TestPing' ...",
            "I QCmdWait: Command 'TestPing' failed Command execution timeout! after 0 sec" }));
    // A later completion changes nothing: the first one won.
    cmd->setResult(true);
    EXPECT_EQ(cmd->state(), IfCmdBase::Timeout);
}

TEST(QCmdWait, TimeoutWithoutTheFlagLeavesTheCommandPending)
{
    QIfPtr<IfTestPing> cmd = createTestMessage<QTestPing>();
    FakeLog log;
    QCmdWait wait(&log);
    EXPECT_FALSE(wait.waitFor(cmd.get(), 30, false));
    EXPECT_TRUE(cmd->isReady());
    EXPECT_EQ(texts(log).value(1), "I QCmdWait: Command 'TestPing' failed Unknown error! after 0 sec");

    // The object is free again for the next wait.
    cmd->setResult(true);
    EXPECT_TRUE(wait.waitFor(cmd.get(), 30, false));
}

TEST(QCmdWait, WakeWithoutCompletionIsNoTimeout)
{
    QIfPtr<CountingPing> cmd(new CountingPing);
    FakeLog log;
    QCmdWait wait(&log);
    std::atomic<bool> returned { false };
    bool result = false;
    std::thread waiter([&] {
        result = wait.waitFor(cmd.get(), 10000, true);
        returned = true;
    });

    ASSERT_TRUE(waitUntil([&] { return cmd->m_checks.load() >= 1; }));
    // A firing of the notifier that is no completion wakes the waiter, which looks again.
    cmd->notify()->notify(nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return cmd->m_checks.load() >= 2; }));
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(cmd->isReady());

    cmd->setResult(true);
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
}

TEST(QCmdWait, SecondWaitWhileOneIsInProgressIsRefused)
{
    QIfPtr<CountingPing> first(new CountingPing);
    QIfPtr<CountingPing> second(new CountingPing);
    QCmdWait wait(nullptr);
    bool result = false;
    std::thread waiter([&] { result = wait.waitFor(first.get(), 10000, true); });
    ASSERT_TRUE(waitUntil([&] { return first->m_checks.load() >= 1; }));

    EXPECT_FALSE(wait.waitFor(second.get(), 10000, true));
    EXPECT_TRUE(second->isReady());
    EXPECT_EQ(second->notify()->entryCount(), 0);
    EXPECT_EQ(second->refCount(), 1);

    first->setResult(true);
    waiter.join();
    EXPECT_TRUE(result);
}

// A view's poll, one outcome after another to the same log: only a failure that differs from the
// outcome before it is written, and never the poll's start.
TEST(QCmdWait, RepeatedCommandLogsOnlyAChangedFailure)
{
    struct Poll
    {
        std::function<void(IfCmdBase*)> complete;
        const char* line; // nullptr: nothing
    };
    const auto ok = [](IfCmdBase* c) { c->setResult(true); };
    const auto denied = [](IfCmdBase* c) { c->setError(IfCmdBase::PermissionDenied); };
    const auto failed = [](IfCmdBase* c) { c->setResult(false); };
    const Poll polls[] = {
        { ok, nullptr },
        { ok, nullptr },
        { denied, "I QCmdWait: Command 'TestPing' failed Permission denied! after 0 sec" },
        { denied, nullptr },
        { failed, "I QCmdWait: Command 'TestPing' failed Unknown error! after 0 sec" },
        { ok, nullptr },
        { failed, "I QCmdWait: Command 'TestPing' failed Unknown error! after 0 sec" },
        { [](IfCmdBase*) {}, "I QCmdWait: Command 'TestPing' failed Command execution timeout! after 0 sec" },
        { [](IfCmdBase*) {}, nullptr },
    };
    FakeLog log;
    for (size_t i = 0; i < std::size(polls); ++i) {
        QIfPtr<IfTestPing> cmd = createTestMessage<QTestPing>();
        cmd->setRepeated();
        polls[i].complete(cmd.get());
        const int before = log.lines().size();
        QCmdWait::execute(cmd.get(), &log, 20, true);
        const QStringList written = texts(log).mid(before);
        EXPECT_EQ(written, polls[i].line ? QStringList { polls[i].line } : QStringList()) << "poll " << i;
    }

    // The same command not marked as repeated is logged whole, whatever the polls left behind.
    QIfPtr<IfTestPing> once = createTestMessage<QTestPing>();
    once->setResult(true);
    const int before = log.lines().size();
    EXPECT_TRUE(QCmdWait::execute(once.get(), &log, 20, true));
    EXPECT_EQ(texts(log).mid(before),
        QStringList({ "I QCmdWait: Invoking 'TestPing' ...",
            "I QCmdWait: Command 'TestPing' finished successfully after 0 sec." }));
}

struct Elapsed
{
    qint64 msec;
    const char* line;
    bool warning;
    bool assertion;
};

std::ostream& operator<<(std::ostream& os, const Elapsed& e) { return os << e.msec << " ms"; }

class CmdWaitElapsed : public ::testing::TestWithParam<Elapsed>
{
};

TEST_P(CmdWaitElapsed, LongWaitsAreReported)
{
    const Elapsed& e = GetParam();
    QIfPtr<IfTestPing> cmd = createTestMessage<QTestPing>();
    cmd->setResult(true);
    FakeLog log;
    QAssertCapture asserts;
    QCmdWait wait(&log);
    int calls = 0;
    wait.setClock([&] { return calls++ == 0 ? qint64(5000) : 5000 + e.msec; });

    EXPECT_TRUE(wait.waitFor(cmd.get(), 10000, true));

    QStringList expected { "I QCmdWait: Invoking 'TestPing' ...", e.line };
    if (e.warning)
        expected << QString("W QCmdWait: Executing command 'TestPing' took %1 sec").arg(e.msec / 1000);
    EXPECT_EQ(texts(log), expected);
    EXPECT_EQ(asserts.contains("Q_ASSERTL(time < 60)"), e.assertion);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdWaitElapsed,
    ::testing::Values(
        Elapsed { 999, "I QCmdWait: Command 'TestPing' finished successfully after 0 sec.", false, false },
        Elapsed { 10999, "I QCmdWait: Command 'TestPing' finished successfully after 10 sec.", false, false },
        Elapsed { 11000, "I QCmdWait: Command 'TestPing' finished successfully after 11 sec.", true, false },
        Elapsed { 12000, "I QCmdWait: Command 'TestPing' finished successfully after 12 sec.", true, false },
        Elapsed { 59999, "I QCmdWait: Command 'TestPing' finished successfully after 59 sec.", true, false },
        Elapsed { 60000, "I QCmdWait: Command 'TestPing' finished successfully after 60 sec.", true, true }),
    [](const ::testing::TestParamInfo<Elapsed>& info) {
        return "After" + std::to_string(info.param.msec) + "ms";
    });

TEST(QCmdWait, NullLogWritesNothingAndWaitsAllTheSame)
{
    QIfPtr<CountingPing> cmd(new CountingPing);
    std::thread completer([&] {
        ASSERT_TRUE(waitUntil([&] { return cmd->m_checks.load() > 0; }));
        cmd->setResult(true);
    });
    EXPECT_TRUE(QCmdWait::execute(cmd.get(), nullptr, 10000, true));
    completer.join();

    QIfPtr<IfTestPing> late = createTestMessage<QTestPing>();
    EXPECT_FALSE(QCmdWait::execute(late.get(), nullptr, 20, true));
    EXPECT_EQ(late->state(), IfCmdBase::Timeout);
}

TEST(QCmdWait, NullCommandIsRefused)
{
    QAssertCapture asserts;
    FakeLog log;
    QCmdWait wait(&log);
    EXPECT_FALSE(wait.waitFor(nullptr, 10, true));
    EXPECT_FALSE(wait.wait(nullptr));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(cmd)"));
}

} // namespace
