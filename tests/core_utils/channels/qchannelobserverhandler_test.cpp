#include "channels/qchannelobserverhandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

struct Provider
{
    void onNotice(int key, IfUnknownObject* sender, int argument)
    {
        calls.emplace_back(key, sender, argument);
    }
    void onOther(int key, IfUnknownObject*, int) { others.push_back(key); }
    std::vector<std::tuple<int, IfUnknownObject*, int>> calls;
    std::vector<int> others;
};

IfUnknownObject* senderAt(std::uintptr_t address) { return reinterpret_cast<IfUnknownObject*>(address); }

// The slot the audio and video channel observers keep their notifier handlers in.
TEST(QChannelObserverHandlerSlot, OneHandlerSetOnceAndCalledWithKeySenderAndArgument)
{
    Provider provider;
    QChannelObserverHandlerSlot slot;
    slot.call(1, nullptr, 2); // no handler: nothing
    EXPECT_FALSE(slot.set<Provider>(nullptr, &Provider::onNotice));
    EXPECT_FALSE(slot.set<Provider>(&provider, nullptr));
    ASSERT_TRUE(slot.set(&provider, &Provider::onNotice));
    EXPECT_FALSE(slot.set(&provider, &Provider::onOther)); // the first one stays

    slot.call(7, senderAt(0x40), -3);
    slot.call(0, nullptr, 2);
    ASSERT_EQ(provider.calls.size(), 2u);
    EXPECT_EQ(provider.calls[0], std::make_tuple(7, senderAt(0x40), -3));
    EXPECT_EQ(provider.calls[1], std::make_tuple(0, static_cast<IfUnknownObject*>(nullptr), 2));
    EXPECT_TRUE(provider.others.empty());

    // Reset: no handler until one is set again.
    slot.reset();
    slot.call(9, nullptr, 9);
    EXPECT_EQ(provider.calls.size(), 2u);
    ASSERT_TRUE(slot.set(&provider, &Provider::onOther));
    slot.call(5, nullptr, 0);
    EXPECT_EQ(provider.others, std::vector<int>({ 5 }));
    EXPECT_EQ(provider.calls.size(), 2u);
}

} // namespace
