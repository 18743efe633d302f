#include "channels/qinputserviceobserver.h"
#include "channels/qoutputserviceobserver.h"
#include "fakeinputoutput.h"
#include "fakequeue.h"

#include <gtest/gtest.h>

namespace {

// The binding both switch observers share, over each of them with its own object.
template <class Observer, class Fake> struct SwitchCase
{
    using ObserverType = Observer;
    using FakeType = Fake;
};

template <class C> class QProxyServiceObserverBinding : public testing::Test
{
};

using SwitchCases = testing::Types<SwitchCase<QInputServiceObserver, FakeInput>,
    SwitchCase<QOutputServiceObserver, FakeOutput>>;
TYPED_TEST_SUITE(QProxyServiceObserverBinding, SwitchCases);

TYPED_TEST(QProxyServiceObserverBinding, BindsOnceAndLetsGoOfTheServiceOnDisconnect)
{
    QFakeManualQueue queue;
    const auto object = TypeParam::FakeType::create();
    const auto other = TypeParam::FakeType::create();
    const int before = object->refCount();
    typename TypeParam::ObserverType observer(&queue, QStringLiteral("panel"), 3);
    EXPECT_FALSE(observer.disconnect());
    EXPECT_FALSE(observer.connect(nullptr));
    ASSERT_TRUE(observer.connect(object->service()));
    EXPECT_GT(object->refCount(), before);
    EXPECT_FALSE(observer.connect(other->service())); // bound already
    EXPECT_EQ(other->observer(), nullptr);
    observer.setState(true);
    EXPECT_EQ(object->calls(), 1);
    EXPECT_EQ(other->calls(), 0);

    ASSERT_TRUE(observer.disconnect());
    EXPECT_EQ(object->observer(), nullptr);
    EXPECT_EQ(object->refCount(), before);
    EXPECT_FALSE(observer.disconnect());
    observer.setState(false);
    EXPECT_EQ(object->calls(), 1);

    // Bound again, to another object.
    ASSERT_TRUE(observer.connect(other->service()));
    observer.setState(true);
    EXPECT_EQ(other->calls(), 1);
    EXPECT_TRUE(other->state());
}

TYPED_TEST(QProxyServiceObserverBinding, DestructionUnbindsAndReleases)
{
    QFakeManualQueue queue;
    const auto object = TypeParam::FakeType::create();
    const int before = object->refCount();
    {
        typename TypeParam::ObserverType observer(&queue);
        ASSERT_TRUE(observer.connect(object->service()));
    }
    EXPECT_EQ(object->observer(), nullptr);
    EXPECT_EQ(object->refCount(), before);
}

} // namespace
