#include "scheduler/items/qschedulerpluginitem.h"

#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "texts/qeventparams.h"

#include "fakesettings.h"

#include <gtest/gtest.h>

#include <functional>

// The plates', analytics', doors' and POS items each held their settings, id and interfaces by hand;
// the base they now share is checked here for an event and an action, with and without settings.

namespace {

// Runs at its destruction, as an item's own member (a feed, a proxy) does before the base goes.
struct PluginItemOnDestroy
{
    std::function<void()> run;
    ~PluginItemOnDestroy()
    {
        if (run)
            run();
    }
};

class PluginItemTestEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
public:
    PluginItemTestEvent(IfSettings* settings, const QString& id)
        : QSchedulerPluginItem(nullptr, settings, id)
    {
    }
    QString description() const override { return {}; }
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override { return {}; }
    void processCommand(IfCmdBase*) override {}
    IfSettings* settings() const { return m_settings; }
    PluginItemOnDestroy last;
};

class PluginItemTestAction final : public QSchedulerPluginItem<IfSchedulerAction>
{
public:
    PluginItemTestAction(IfSettings* settings, const QString& id)
        : QSchedulerPluginItem(nullptr, settings, id)
    {
    }
    QString description() const override { return {}; }
    void start() override {}
    void stop() override {}
    void execute(IfSchedulerEvent*, const QEventParameters&, bool) override {}
    void processCommand(IfCmdBase*) override {}
    IfSettings* settings() const { return m_settings; }
    PluginItemOnDestroy last;
};

struct PluginItemCase
{
    const char* name;
    bool action;
    bool withSettings;
};

class SchedulerPluginItemTest : public ::testing::TestWithParam<PluginItemCase>
{
};

template <class Item, class Own, class Other> void checkPluginItem(const PluginItemCase& c)
{
    const QIfPtr<FakeSettings> held(c.withSettings ? new FakeSettings : nullptr);
    FakeSettings* settings = held.get();
    const int before = settings ? settings->refCount() : 0;
    auto* item = new Item(settings, QStringLiteral("item-7"));
    EXPECT_EQ(item->id(), "item-7");
    EXPECT_EQ(item->settings(), settings);
    if (settings)
        EXPECT_EQ(settings->refCount(), before + 1);

    void* out = nullptr;
    EXPECT_TRUE(item->queryInterface(Own::IID, &out));
    EXPECT_EQ(out, static_cast<Own*>(item));
    EXPECT_TRUE(item->queryInterface(IfUnknownDeleteable::IID, &out));
    EXPECT_EQ(out, static_cast<IfUnknownDeleteable*>(item));
    EXPECT_TRUE(item->queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_FALSE(item->queryInterface(Other::IID, &out));
    EXPECT_EQ(out, nullptr);

    // The item's own members go while its settings are still held.
    int heldAtLast = -1;
    item->last.run = [&] { heldAtLast = settings ? settings->refCount() : 0; };
    item->destroy();
    if (settings) {
        EXPECT_EQ(heldAtLast, before + 1);
        EXPECT_EQ(settings->refCount(), before);
    } else {
        EXPECT_EQ(heldAtLast, 0);
    }
}

TEST_P(SchedulerPluginItemTest, HoldsItsSettingsAndAnswersItsInterfaces)
{
    const PluginItemCase& c = GetParam();
    if (c.action)
        checkPluginItem<PluginItemTestAction, IfSchedulerAction, IfSchedulerEvent>(c);
    else
        checkPluginItem<PluginItemTestEvent, IfSchedulerEvent, IfSchedulerAction>(c);
}

INSTANTIATE_TEST_SUITE_P(Items, SchedulerPluginItemTest,
    ::testing::Values(PluginItemCase { "event", false, true }, PluginItemCase { "eventWithoutSettings", false, false },
        PluginItemCase { "action", true, true }, PluginItemCase { "actionWithoutSettings", true, false }),
    [](const ::testing::TestParamInfo<PluginItemCase>& info) { return std::string(info.param.name); });

} // namespace
