#include "fakeinputoutput.h"
#include "fakequeue.h"
#include "fakevideochannel.h"
#include "channels/qinputserviceobserver.h"

#include <gtest/gtest.h>

namespace {
TEST(QInputServiceObserver, SetsTheInputStateWhileConnected)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeInput> input = FakeInput::create();
    QInputServiceObserver observer(&queue);
    observer.setState(true);
    EXPECT_EQ(input->calls(), 0);
    ASSERT_TRUE(observer.connect(input->service()));
    observer.setState(true);
    EXPECT_TRUE(input->state());
    observer.setState(false);
    EXPECT_FALSE(input->state());
    EXPECT_EQ(input->calls(), 2);
    const int held = input->refCount();
    ASSERT_TRUE(observer.disconnect());
    EXPECT_LT(input->refCount(), held);
    observer.setState(true);
    EXPECT_EQ(input->calls(), 2);
}

TEST(QInputServiceObserver, ObjectWithoutInputServiceIsLeftAlone)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeVideoChannel> notAnInput = FakeVideoChannel::create();
    QInputServiceObserver observer(&queue);
    ASSERT_TRUE(observer.connect(notAnInput->service()));
    observer.setState(true);
    EXPECT_EQ(notAnInput->status(), 0);
}
} // namespace
