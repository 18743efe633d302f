#include "fakeinputoutput.h"
#include "fakequeue.h"
#include "channels/qoutputserviceobserver.h"

#include <gtest/gtest.h>

namespace {
TEST(QOutputServiceObserver, ReturnsTheServicesAnswer)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeOutput> output = FakeOutput::create();
    QOutputServiceObserver observer(&queue);
    EXPECT_FALSE(observer.setState(true));
    ASSERT_TRUE(observer.connect(output->service()));
    EXPECT_TRUE(observer.setState(true)); // changed
    EXPECT_FALSE(observer.setState(true)); // unchanged
    EXPECT_TRUE(output->state());
    ASSERT_TRUE(observer.disconnect());
    EXPECT_FALSE(observer.setState(false));
    EXPECT_TRUE(output->state());

    const QIfPtr<FakeInput> notAnOutput = FakeInput::create();
    ASSERT_TRUE(observer.connect(notAnOutput->service()));
    EXPECT_FALSE(observer.setState(true));
    EXPECT_EQ(notAnOutput->calls(), 0);
}

TEST(QOutputServiceObserver, DestructionUnbinds)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeOutput> output = FakeOutput::create();
    const int before = output->refCount();
    {
        QOutputServiceObserver observer(&queue);
        ASSERT_TRUE(observer.connect(output->service()));
    }
    EXPECT_EQ(output->observer(), nullptr);
    EXPECT_EQ(output->refCount(), before);
}
} // namespace
