// The Bolid plugin: its registrations in and outside the mode "hux", with and without the central
// server, and the "Show camera" listener: the test as a table, and events posted by the central
// server's events object reaching the current window and the current video channel.

#include "bolidkit.h"
#include "qbolideventslist.h"
#include "qhuxpluginbolid.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

QDvrEvent showCamera(qint64 value, const QString& data, const QString& sourceName = QStringLiteral("Orion"),
    const QString& message = QStringLiteral("Alarm: Show camera now"))
{
    QDvrEvent e;
    e.id = 1;
    e.dvrId = QStringLiteral("centralServer");
    e.sourceName = sourceName;
    e.message = message;
    e.value = value;
    e.data = data;
    return e;
}

} // namespace

TEST(BolidShowCamera, TheTestAsATable)
{
    const struct
    {
        const char* what;
        QDvrEvent event;
        const char* channel;
    } cases[] = {
        { "value 2, data rec7", showCamera(2, "rec7"), "video..live..0..rec7..2" },
        { "value 0", showCamera(0, "kols.001"), "video..live..0..kols.001..0" },
        { "any other source name", showCamera(3, "dvr1", "Bolid Server"), "video..live..0..dvr1..3" },
        { "the largest camera number", showCamera(2147483647, "r"), "video..live..0..r..2147483647" },
        { "source name holding Bolid server", showCamera(2, "rec7", "main Bolid server 1"), "" },
        { "no Show camera", showCamera(2, "rec7", "Orion", "Show Camera"), "" },
        { "value -1", showCamera(-1, "rec7"), "" },
        { "value 2^32 + 2, which a cut would make camera 2", showCamera((qint64(1) << 32) + 2, "rec7"), "" },
        { "value past 32 bits", showCamera(qint64(std::numeric_limits<qint32>::max()) + 1, "rec7"), "" },
        { "empty data", showCamera(2, ""), "" },
        { "data a..b", showCamera(2, "a..b"), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bolidShowCameraChannel(c.event), QString::fromLatin1(c.channel));
    }
}

TEST(BolidPlugin, RegistersItsFamilyAndTwoViewsAndListensOnlyInHuxMode)
{
    BolidKit kit;
    ASSERT_TRUE(kit.events->bind());
    QHuxPluginBolid plugin(QStringLiteral("hux"));
    EXPECT_EQ(plugin.objectName(), "Bolid");
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginBolid"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    IfMsgBase* byId = nullptr;
    ASSERT_TRUE(kit.client.io.create(QGuid("{0B94A9F4-C51C-4AD8-8C14-C50F9FD35DF8}"), &byId));
    EXPECT_STREQ(byId->name(), "BolidGetConfiguration");
    byId->release();
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(kit.client.io.create("BolidGetConfiguration", &byName));
    byName->release();
    for (const char* name : { "BolidConfigView", "BolidSchedulerEventConfig" })
        EXPECT_TRUE(kit.hux.viewManager.hasFactory(name)) << name;
    ASSERT_TRUE(plugin.eventsList());
    EXPECT_TRUE(plugin.eventsList()->isListening());
    EXPECT_TRUE(kit.hux.logLines.lines.contains("starting bolid events list"));
    EXPECT_TRUE(kit.hux.logLines.lines.contains("starting bolid events list  object"));
    plugin.exit();
    EXPECT_FALSE(plugin.eventsList());

    QHuxPluginBolid other(QStringLiteral("player"));
    ASSERT_TRUE(other.initialize(QString(), &kit.hux));
    EXPECT_FALSE(other.eventsList()) << "no listener outside the mode hux";
    other.exit();

    // An engine without the central server's device: the views, no listener.
    FakeApp bare;
    QIoManager io;
    io.init(&bare);
    bare.setIoManager(&io);
    BolidHux hux;
    hux.coreApp = &bare;
    QHuxPluginBolid lonely(QStringLiteral("hux"));
    ASSERT_TRUE(lonely.initialize(QString(), &hux));
    EXPECT_FALSE(lonely.eventsList());
    EXPECT_TRUE(hux.viewManager.hasFactory("BolidConfigView"));
    EXPECT_TRUE(hux.viewManager.hasFactory("BolidSchedulerEventConfig"));
    lonely.exit();
    io.exit();
}

TEST(BolidPlugin, ShowCameraEventsReachTheCurrentWindowAndChannel)
{
    BolidKit kit;
    ASSERT_TRUE(kit.events->bind());
    QHuxPluginBolid plugin(QStringLiteral("hux"));
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    ASSERT_TRUE(plugin.eventsList() && plugin.eventsList()->isListening());
    kit.hux.windowManager.setCurrent("window.n2");
    QSignalSpy changed(&kit.hux.currentItem, &QCurrentItem::videoChannelChanged);

    // An event the test drops, then one it takes: the second shows alone, in order.
    ASSERT_TRUE(kit.events->postEvent(showCamera(4, "rec7", "Bolid server")));
    QDvrEvent shown = showCamera(2, "rec7");
    shown.id = 2;
    ASSERT_TRUE(kit.events->postEvent(shown));
    ASSERT_TRUE(waitUntil([&] { return !kit.hux.windowManager.shown.isEmpty(); }));
    EXPECT_EQ(kit.hux.windowManager.shown, QStringList { "window.n2: video..live..0..rec7..2" });
    EXPECT_EQ(kit.hux.currentItem.videoChannel(), "video..live..0..rec7..2");
    EXPECT_EQ(changed.count(), 1);

    // The channel already current is not announced again; the window still gets the view.
    shown.id = 3;
    ASSERT_TRUE(kit.events->postEvent(shown));
    ASSERT_TRUE(waitUntil([&] { return kit.hux.windowManager.shown.size() == 2; }));
    EXPECT_EQ(changed.count(), 1);
    plugin.exit();
}
