// The quit signals' handling of hux and Revuon (SIGINT, SIGTERM, SIGHUP): the handler and the pipe's writes keep errno for the
// code they interrupt, also when a write fails on a full pipe; and the end's watchdog's question to an X
// server, answered by a running Xvfb, unanswered by a stopped one and refused where none is left.
#include "huxsignals.h"

#include "requiretool.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>

#include <cerrno>
#include <csignal>
#include <functional>

namespace {

TEST(HuxSignals, TheHandlerAndThePipesWritesKeepErrnoAlsoOverAFullPipe)
{
    ASSERT_TRUE(huxsignals::install());
    // Nobody reads the pipe here: it fills, and every later write into it fails with EAGAIN.
    for (int i = 0; i < 200000; ++i)
        huxsignals::post(huxsignals::QuitByte);
    const struct
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        { "a post", [] { huxsignals::post(huxsignals::QuitByte); } },
        { "SIGTERM's handler", [] { std::raise(SIGTERM); } },
        { "SIGINT's handler", [] { std::raise(SIGINT); } },
        // A closed terminal or an ended session: the same end, not the default's kill.
        { "SIGHUP's handler", [] { std::raise(SIGHUP); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = ERANGE;
        c.run();
        EXPECT_EQ(errno, ERANGE);
    }
}

TEST(HuxSignals, AnXServerAnswersUnlessItIsStoppedOrGone)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Xvfb";
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty());
    const std::string display = xvfb.display().toStdString();
    EXPECT_EQ(huxsignals::askXServer(display, 10000), huxsignals::XAnswer::Answers);
    xvfb.signal(SIGSTOP);
    EXPECT_EQ(huxsignals::askXServer(display, 300), huxsignals::XAnswer::Silent) << "a frozen server";
    xvfb.signal(SIGCONT);
    EXPECT_EQ(huxsignals::askXServer(display, 10000), huxsignals::XAnswer::Answers) << "going on again";
    xvfb.kill();
    EXPECT_EQ(huxsignals::askXServer(display, 10000), huxsignals::XAnswer::Gone);
}

} // namespace
