// The browser control through its host, on the real web engine: navigation, history events, the
// page's address and title, and what the X server shows.
#include "browsertestkit.h"
#include "qbrowserhost.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {

class BrowserHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "the page server did not start";
        host.resize(400, 300);
        host.show();
    }
    bool loaded(const QString& url)
    {
        return waitUntil([&] {
            for (const QList<QVariant>& call : completed) {
                if (call.at(0).toString() == url)
                    return true;
            }
            return false;
        });
    }
    // The last state reported for the command (1 forward, 2 back); -1 when none came.
    int lastState(int command) const
    {
        int state = -1;
        for (const QList<QVariant>& call : commands) {
            if (call.at(0).toInt() == command)
                state = call.at(1).toBool() ? 1 : 0;
        }
        return state;
    }
    bool shows(const QColor& colour)
    {
        return waitUntil([&] { return screenColourAt(host.control()) == colour; });
    }

    PageServer server;
    QBrowserHost host;
    QSignalSpy completed { &host, &QBrowserHost::NavigateComplete };
    QSignalSpy commands { &host, &QBrowserHost::CommandStateChange };
};

} // namespace

TEST_F(BrowserHostTest, RedThenBlueThenBackAndForwardFollowTheHistory)
{
    ASSERT_TRUE(host.setControl(QString::fromLatin1(QBrowserHost::WebBrowserClassId).toLower()));
    ASSERT_NE(host.control(), nullptr);
    EXPECT_EQ(host.dynamicCall("LocationURL()").toString(), "");

    host.dynamicCall("Navigate(const QString&)", server.url("red.html"));
    ASSERT_TRUE(loaded(server.url("red.html")));
    EXPECT_EQ(host.dynamicCall("LocationURL()").toString(), server.url("red.html"));
    EXPECT_EQ(host.dynamicCall("LocationName()").toString(), "Red page");
    EXPECT_TRUE(shows(Qt::red));
    EXPECT_EQ(lastState(2), 0);
    EXPECT_EQ(lastState(1), 0);

    host.dynamicCall("Navigate(QString)", server.url("blue.html"));
    ASSERT_TRUE(loaded(server.url("blue.html")));
    EXPECT_TRUE(shows(Qt::blue));
    EXPECT_EQ(lastState(2), 1) << "back became possible";
    EXPECT_EQ(lastState(1), 0);

    completed.clear();
    host.dynamicCall("GoBack()");
    ASSERT_TRUE(loaded(server.url("red.html")));
    EXPECT_TRUE(shows(Qt::red));
    EXPECT_EQ(lastState(1), 1) << "going back enables forward";
    EXPECT_EQ(lastState(2), 0);

    completed.clear();
    host.dynamicCall("GoForward()");
    ASSERT_TRUE(loaded(server.url("blue.html")));
    EXPECT_EQ(lastState(1), 0);

    completed.clear();
    host.dynamicCall("Refresh()");
    ASSERT_TRUE(loaded(server.url("blue.html")));

    completed.clear();
    host.dynamicCall("GoHome()");
    ASSERT_TRUE(loaded("about:blank"));
    host.dynamicCall("Stop()");
}

TEST_F(BrowserHostTest, AnEmptyAddressLeavesThePageAndUnknownNamesDoNothing)
{
    ASSERT_TRUE(host.setControl(QString::fromLatin1(QBrowserHost::WebBrowserClassId)));
    host.dynamicCall("Navigate(const QString&)", server.url("red.html"));
    ASSERT_TRUE(loaded(server.url("red.html")));
    completed.clear();
    host.dynamicCall("Navigate(const QString&)", QString());
    host.dynamicCall("Navigate(const QString&)", server.url("blue.html"));
    ASSERT_TRUE(loaded(server.url("blue.html")));
    EXPECT_EQ(completed.count(), 1) << "nothing came of the empty address";

    EXPECT_FALSE(host.dynamicCall("NoSuchCall()").isValid());
    EXPECT_FALSE(host.dynamicCall("Navigate(int)", 3).isValid());

    QBrowserHost other;
    EXPECT_FALSE(other.setControl("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(other.control(), nullptr);
    EXPECT_FALSE(other.dynamicCall("LocationURL()").isValid());
    QBrowserHost::setLibraryPath("/nonexistent/hux_webbrowser.so");
    EXPECT_FALSE(other.setControl(QString::fromLatin1(QBrowserHost::WebBrowserClassId)));
    QBrowserHost::setLibraryPath(QString());
}
