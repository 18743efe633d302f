// The channel information window and its "Show information" action, with stand-ins for the views
// of other plugins: the tabs for each context "view", the door channels' live view, a layout's
// window, the hint without a linked view, the descriptions and their placeholders, the action
// names answered, a channel's action following its object's connection, one window at a time, the geometry restored, and a stored place off every screen
// pulled back onto the screen.

#include "qdevicechannelinfoview.h"
#include "qshowchannelinfoaction.h"

#include "assertcapture.h"
#include "devicesettingskit.h"
#include "qgenericviewfactory.h"
#include "widgets/qpersonssimplelistwidget.h"

#include "callbacks/qobjectproxyobserver.h"
#include "fakequeue.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

namespace {

QStringList tabs(QDeviceChannelInfoView& view)
{
    QStringList out;
    for (int i = 0; i < view.tabWidget()->count(); ++i)
        out << view.tabWidget()->tabText(i);
    return out;
}

class InfoEngine : public Engine
{
public:
    InfoEngine()
    {
        for (const char* name : { "WindowMainView", "DvrEventsLiveView", "DoorLiveView", "emap" }) {
            auto* f = new StatusFactory;
            EXPECT_TRUE(views.addFactory(name, QString(), QString(), QString(), f, QString()));
            standIns[name] = f;
        }
        QDeviceSettingsChannelData linked;
        linked.description = "Till one";
        linked.layout = "layout.grid2x2.a";
        storeChannel("pos", 0, linked);
        storeGeneral("Shop recorder", {});
    }
    std::unique_ptr<QDeviceChannelInfoView> open(const QString& object, const QString& view)
    {
        QContextData context;
        if (!view.isEmpty())
            context.insert("view", view);
        return std::make_unique<QDeviceChannelInfoView>(
            &hux, "DeviceChannelInfoView." + object, nullptr, nullptr, context, nullptr);
    }
    std::map<std::string, StatusFactory*> standIns;
};

} // namespace

TEST(ChannelInfoView, TabsPerContextView)
{
    InfoEngine engine;
    const QString till = engine.channel("kols.1", "pos", 0);
    engine.emaps.placed[till] = "emap.1";
    const struct
    {
        const char* view;
        QStringList tabs;
    } rows[] = {
        { "video", { "Preview", "Information", "Recent events" } },
        { "emap", { "Position on e-map", "Information", "Recent events" } },
        { "", { "Information", "Recent events" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view);
        auto window = engine.open(till, row.view);
        EXPECT_EQ(tabs(*window), row.tabs);
        EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    }
    // The preview is this window's own main view, showing the linked layout.
    EXPECT_EQ(engine.windows.states["deviceChannelInfoView"].shown, QStringList { "layout.grid2x2.a" });
    const QContextData events = engine.standIns["DvrEventsLiveView"]->contexts.value(0);
    EXPECT_EQ(events.value("eventsFilterObject").toString(), till);
    EXPECT_EQ(events.value("window").toString(), "deviceChannelInfoView");
    EXPECT_EQ(events.value("showChannel").toString(), till);
    EXPECT_FALSE(events.value("showContextMenu").toBool());
    EXPECT_FALSE(events.value("showCameraToolbar").toBool());
    EXPECT_EQ(engine.standIns["emap"]->names, QStringList { "emap.1" });
    EXPECT_EQ(engine.standIns["emap"]->withLocal, QList<bool> { true }) << "the e-map gets a group of its own";
}

TEST(ChannelInfoView, DoorChannelsGetTheDoorLiveView)
{
    InfoEngine engine;
    auto door = engine.open(engine.channel("kols.1", "door", 2), QString());
    EXPECT_EQ(engine.standIns["DoorLiveView"]->names, QStringList { "DoorLiveView" });
    EXPECT_TRUE(engine.standIns["DvrEventsLiveView"]->names.isEmpty());
    EXPECT_EQ(engine.standIns["DoorLiveView"]->contexts.value(0).value("eventsFilterObject").toString(),
        engine.channel("kols.1", "door", 2));
}

TEST(ChannelInfoView, ALayoutShowsPreviewAndAnEmptyInformation)
{
    InfoEngine engine;
    auto window = engine.open("layout.grid3x3.c", "video");
    EXPECT_EQ(tabs(*window), (QStringList { "Preview", "Information" }));
    EXPECT_TRUE(window->channelDescription()->toPlainText().isEmpty());
    EXPECT_TRUE(window->deviceDescription()->toPlainText().isEmpty());
    EXPECT_EQ(engine.windows.states["deviceChannelInfoView"].shown, QStringList { "layout.grid3x3.c" });
}

TEST(ChannelInfoView, DescriptionsOrTheirHintsAndTheHintWithoutALinkedView)
{
    InfoEngine engine;
    auto linked = engine.open(engine.channel("kols.1", "pos", 0), QString());
    EXPECT_EQ(linked->channelDescription()->toPlainText(), "Till one");
    EXPECT_EQ(linked->deviceDescription()->toPlainText(), "Shop recorder");
    EXPECT_TRUE(linked->channelDescription()->isReadOnly());
    EXPECT_TRUE(linked->personsList()->isHidden());

    auto bare = engine.open(engine.channel("kols.1", "pos", 1), "video");
    EXPECT_TRUE(bare->channelDescription()->toPlainText().startsWith("There is no additional information for this element."));
    EXPECT_TRUE(bare->channelDescription()->toPlainText().contains("'Additional information' tab"));
    EXPECT_EQ(tabs(*bare), (QStringList { "Video preview", "Information", "Recent events" }));
    auto* label = qobject_cast<QLabel*>(bare->tabWidget()->widget(0));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith("There is no linked layout or camera for this element."));
    EXPECT_FALSE(label->text().contains("<a")) << "the hint has no links";

    // A device without a settings object: placeholders for both.
    QAssertCapture asserts;
    auto other = engine.open(engine.channel("kols.2", "pos", 0), QString());
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(settingsInfo.name(), &m_deviceSettings))"));
    EXPECT_TRUE(other->deviceDescription()->toPlainText().startsWith("There is no additional information for this DVR."));
}

TEST(ChannelInfoView, ActionNamesAndOneWindowAtATime)
{
    InfoEngine engine;
    QShowChannelInfoActionFactory factory(&engine.hux, 0);
    EXPECT_TRUE(factory.hasFlags(0));
    EXPECT_FALSE(factory.hasFlags(1));
    QObject parent;
    EXPECT_EQ(factory.create(&parent, "ShowChannelInfo.garbage", QContextData()), nullptr);
    EXPECT_EQ(factory.create(&parent, "ShowChannelInfo", QContextData()), nullptr);
    QAction* layout = factory.create(&parent, "ShowChannelInfo.layout.grid1x1.b", QContextData());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->text(), "Show information");
    EXPECT_TRUE(layout->isEnabled());
    QAction* view = factory.create(&parent, "ShowChannelInfo.DoorLiveView", QContextData());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isEnabled());
    // A channel without a connected object is offered but disabled.
    QAction* channel = factory.create(&parent, "ShowChannelInfo." + engine.channel("kols.1", "pos", 0), QContextData());
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->isEnabled());

    EXPECT_TRUE(engine.views.addFactory("DeviceChannelInfoView", QString(), QString(), QString(),
        new QGenericViewFactory<QDeviceChannelInfoView>(&engine.hux, 0), QString()));
    factory.showInfo(engine.channel("kols.1", "pos", 0), QContextData());
    QPointer<QDeviceChannelInfoView> first = factory.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(engine.settingsManager.groups.value(0), "DeviceChannelInfoView");
    layout->trigger();
    QPointer<QDeviceChannelInfoView> second = factory.window();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the first window is closed";
    EXPECT_EQ(second->infoObject(), "layout.grid1x1.b");
}

TEST(ChannelInfoView, GeometryComesBackAndStaysOnTheScreen)
{
    InfoEngine engine;
    const QString till = engine.channel("kols.1", "pos", 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto window = engine.open(till, QString());
        window->setGeometry(screen.x() + 40, screen.y() + 30, 500, 400);
    }
    ASSERT_FALSE(engine.settingsManager.stores["DeviceChannelInfoView"].value("geometry").toByteArray().isEmpty());
    {
        auto window = engine.open(till, QString());
        EXPECT_EQ(window->size(), QSize(500, 400));
        EXPECT_EQ(window->geometry().topLeft(), QPoint(screen.x() + 40, screen.y() + 30));
        // Stored where a second monitor used to be: only a corner of it is left on this screen.
        window->setGeometry(screen.right() - 100, screen.bottom() - 80, 500, 400);
    }
    auto window = engine.open(till, QString());
    EXPECT_EQ(window->size(), QSize(500, 400));
    EXPECT_TRUE(screen.contains(window->geometry())) << "pulled wholly back onto the screen";
    EXPECT_EQ(engine.settingsManager.stores["DeviceChannelInfoView"].value("geometry").toByteArray().isEmpty(), false);
}

TEST(ChannelInfoView, WithoutTheOtherPluginsViewsTheirTabsAreLeftOut)
{
    Engine engine;
    QContextData context;
    context.insert("view", "video");
    QDeviceChannelInfoView window(&engine.hux, "DeviceChannelInfoView." + engine.channel("kols.1", "video", 1), nullptr,
        nullptr, context, nullptr);
    // A camera links itself: the preview would be the window's main view, which is not there either.
    EXPECT_EQ(tabs(window), QStringList { "Information" });
    EXPECT_EQ(window.tabWidget()->currentIndex(), 0);
}

TEST(ChannelInfoView, AChannelsActionFollowsItsObjectsConnection)
{
    InfoEngine engine;
    QCoreTaskScheduler2 gui;
    engine.hux.guiScheduler = &gui;
    ASSERT_TRUE(engine.registry.registerObject(
        "pos", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine.app)).get()));
    const QString till = engine.channel("kols.1", "pos", 0);
    QShowChannelInfoActionFactory factory(&engine.hux, 0);
    QObject parent;
    QAction* action = factory.create(&parent, "ShowChannelInfo." + till, QContextData());
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled()) << "nobody serves the channel yet";
    QFakeThreadQueue queue;
    QObjectProxyObserver provider(&queue, QStringLiteral("kols.1"));
    ASSERT_TRUE(provider.connectEx(&engine.registry, till));
    const auto waitEnabled = [&](bool enabled) {
        QDeadlineTimer deadline(5000);
        while (action->isEnabled() != enabled && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return action->isEnabled() == enabled;
    };
    EXPECT_TRUE(waitEnabled(true));
    provider.disconnect();
    EXPECT_TRUE(waitEnabled(false));
    delete action;
    queue.waitIdle();
}
