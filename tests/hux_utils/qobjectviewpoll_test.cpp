// The object of a page and the newest of its repeated requests, which the Polon and Satel pages share,
// and the pages' poll interval under the test configuration.

#include "qobjectviewpoll.h"

#include "assertcapture.h"
#include "dvrevents/qdvreventsmessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeconsumerproxy.h"
#include "fakehux.h"
#include "interfaces/cmdlineinterface.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Request = QPolledRequest<IfDvrGetSchedulerEvent>;

class PolledRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDvrEventsMessages(&io);
        io.init(&app);
        app.setIoManager(&io);
        hux.coreApp = &app;
        hux.guiScheduler = &gui;
    }
    void TearDown() override
    {
        gui.clear();
        io.exit();
    }
    // The commands the page's object received, in order.
    QList<IfCmdBase*> sent() const
    {
        QList<IfCmdBase*> commands;
        for (const QIfPtr<IfMsgBase>& message : proxy->sent())
            commands << dynamic_cast<IfCmdBase*>(message.get());
        return commands;
    }

    FakeApp app;
    QIoManager io;
    QFakeClockScheduler gui;
    FakeHux hux;
    QIfPtr<FakeConsumerProxy> proxy { new FakeConsumerProxy(QStringLiteral("object.panel..rec1")) };
    int reports = 0;
};

} // namespace

TEST_F(PolledRequestTest, SendsARepeatedCommandAndReportsItOnTheGuiThread)
{
    Request request(&hux, [this] { ++reports; });
    request.send(proxy.get());
    ASSERT_EQ(sent().size(), 1);
    IfCmdBase* cmd = sent().at(0);
    EXPECT_EQ(static_cast<IfCmdBase*>(request.pending()), cmd);
    EXPECT_TRUE(cmd->isRepeated());
    cmd->setResult(true);
    EXPECT_EQ(reports, 0) << "queued to the GUI thread";
    gui.runPending();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(static_cast<IfCmdBase*>(request.pending()), cmd) << "a finished command stays pending";
}

// Each of the pages' ways to be done with a command: a new send (Satel, Polon panel), forget after the
// answer (Polon list), stop listening (both), cancel and the holder's end.
TEST_F(PolledRequestTest, WhatBecomesOfThePendingCommand)
{
    struct Case
    {
        const char* what;
        std::function<void(std::unique_ptr<Request>&)> done;
        int state; // of the command once done with
        bool pending; // still pending afterwards
    };
    const Case cases[] = {
        { "a new send", [&](std::unique_ptr<Request>& r) { r->send(proxy.get()); }, IfCmdBase::Ready, true },
        { "forget", [](std::unique_ptr<Request>& r) { r->forget(); }, IfCmdBase::Ready, false },
        { "stop listening", [](std::unique_ptr<Request>& r) { r->stopListening(); }, IfCmdBase::Ready, true },
        { "cancel", [](std::unique_ptr<Request>& r) { r->cancel(); }, IfCmdBase::Cancelled, false },
        { "the holder's end", [](std::unique_ptr<Request>& r) { r.reset(); }, IfCmdBase::Cancelled, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proxy = QIfPtr<FakeConsumerProxy>(new FakeConsumerProxy(QStringLiteral("object.panel..rec1")));
        reports = 0;
        auto request = std::make_unique<Request>(&hux, [this] { ++reports; });
        request->send(proxy.get());
        IfCmdBase* first = sent().at(0);
        c.done(request);
        EXPECT_EQ(first->state(), c.state);
        if (request)
            EXPECT_EQ(request->pending() != nullptr, c.pending);
        // The first command's answer, also a late one, reaches nobody.
        first->setResult(true);
        gui.runPending();
        EXPECT_EQ(reports, 0);
    }
}

TEST_F(PolledRequestTest, NothingIsPendingWithoutAnObjectOrAnEngine)
{
    Request request(&hux, [this] { ++reports; });
    request.send(nullptr);
    EXPECT_EQ(request.pending(), nullptr);
    FakeHux bare;
    Request unengined(&bare, [this] { ++reports; });
    unengined.send(proxy.get());
    EXPECT_EQ(unengined.pending(), nullptr);
    EXPECT_EQ(proxy->sentCount(), 0);
}

TEST(ViewObject, TheNameAfterTheFirstDotAndItsProxyOrTheFailure)
{
    EXPECT_EQ(viewObjectName(QStringLiteral("SatelModuleConfigView.object.satel..rec1")),
        QStringLiteral("object.satel..rec1"));
    EXPECT_EQ(viewObjectName(QStringLiteral("PolonConfigView")), QString());
    EXPECT_EQ(viewObjectName(QStringLiteral("View.")), QString());

    FakeConsumerObjects objects;
    const QIfPtr<FakeConsumerProxy> panel = objects.add(QStringLiteral("object.panel..rec1"));
    FakeApp app;
    app.setObjects(&objects);
    FakeHux hux;
    hux.coreApp = &app;
    QAssertCapture asserts;
    IfObjectProxy* found = viewObjectProxy(&hux, QStringLiteral("object.panel..rec1"), "lookup failed");
    EXPECT_EQ(found, static_cast<IfObjectProxy*>(panel.get()));
    if (found)
        found->release();
    EXPECT_TRUE(asserts.texts().isEmpty());
    EXPECT_EQ(viewObjectProxy(&hux, QString(), "lookup failed"), nullptr);
    EXPECT_EQ(viewObjectProxy(nullptr, QStringLiteral("object.panel..rec1"), "lookup failed"), nullptr);
    EXPECT_EQ(asserts.texts(), (QStringList { "lookup failed", "lookup failed" }));
}

namespace {

class PollOptions : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

} // namespace

// The roads' shortened polls: only under the test configuration, only a share of 1 to 100 percent,
// never below 1 ms, and a page that does not poll (0 ms) stays so.
TEST(ViewPollInterval, AShareOfTheIntervalOnlyUnderTheTestConfiguration)
{
    FakeHux hux;
    EXPECT_EQ(viewPollInterval(nullptr, 1000), 1000);
    EXPECT_EQ(viewPollInterval(&hux, 1000), 1000) << "no options";
    PollOptions options;
    hux.cmdLineService = &options;
    options.values.insert(QStringLiteral("debug.Hux.viewPollPercent"), 10);
    EXPECT_EQ(viewPollInterval(&hux, 1000), 1000) << "not the test configuration";
    options.values.insert(QStringLiteral("debug.Hux.testConfig"), false);
    EXPECT_EQ(viewPollInterval(&hux, 1000), 1000) << "not the test configuration";
    options.values.insert(QStringLiteral("debug.Hux.testConfig"), true);
    const struct
    {
        QVariant percent;
        int ms;
        int interval;
    } cases[] = { { 10, 1000, 100 }, { 10, 333, 33 }, { 1, 50, 1 }, { 100, 2000, 2000 }, { 50, 0, 0 },
        { 50, -1, -1 }, { 0, 1000, 1000 }, { 101, 1000, 1000 }, { -10, 1000, 1000 }, { "many", 1000, 1000 },
        { QVariant(), 500, 500 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent.toString().toStdString() + "% of " + std::to_string(c.ms));
        if (c.percent.isValid())
            options.values.insert(QStringLiteral("debug.Hux.viewPollPercent"), c.percent);
        else
            options.values.remove(QStringLiteral("debug.Hux.viewPollPercent"));
        EXPECT_EQ(viewPollInterval(&hux, c.ms), c.interval);
    }
}
