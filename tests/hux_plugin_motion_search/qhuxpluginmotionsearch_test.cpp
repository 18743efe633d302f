// The plugin's registrations: the seven motion-search types by identifier and by name, the MOTION
// metadata allocator handed to the frame allocator (which owns it), the view and action factories
// with their flags, and an exit that takes nothing back.

#include "motionsearchkit.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/viewmanagerinterface.h"
#include "qhuxpluginmotionsearch.h"
#include "qioallocator.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

#include <map>
#include <memory>

namespace {

// Keeps the allocators it is given per metadata kind, as the media frame allocator does.
class KeepingFrameAllocator : public IfFrameAllocator
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    bool createMeta(int, IfMsg**) override { return false; }
    bool setMetaAllocator(int kind, IfIoAllocator* allocator) override
    {
        ++calls;
        if (refuse)
            return false;
        kinds[kind].reset(allocator);
        return true;
    }
    bool refuse = false;
    int calls = 0;
    std::map<int, std::unique_ptr<IfIoAllocator>> kinds;
};

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override { kit.client.app.setFrameAllocator(&frames); }
    void TearDown() override { kit.client.app.setFrameAllocator(nullptr); }
    KeepingFrameAllocator frames;
    MotionKit kit;
    QHuxPluginMotionSearch plugin;
};

} // namespace

TEST_F(PluginTest, NameInterfacesAndTheSevenTypes)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginMotionSearch");
    EXPECT_NE(plugin.qt_metacast("QHuxPluginMotionSearch"), nullptr);
    EXPECT_NE(plugin.qt_metacast("HuxPluginInterface"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);

    // A registry of its own: the family arrives only through initialize.
    QIoManager io;
    io.init(&kit.client.app);
    FakeApp app;
    app.setIoManager(&io);
    app.setFrameAllocator(&frames);
    EventsHux hux;
    hux.coreApp = &app;
    QHuxPluginMotionSearch own;
    ASSERT_TRUE(own.initialize(QString(), &hux));
    const struct
    {
        QGuid iid;
        const char* name;
    } types[] = {
        { IfMotionSearchMetaMsg::IID, "MotionSearchMetaMsg" },
        { IfMotionSearchStart::IID, "MotionSearchStart" },
        { IfMotionSearchCancel::IID, "MotionSearchCancel" },
        { IfMotionSearchGetState::IID, "MotionSearchGetState" },
        { IfMotionSearchAddMetaChannel::IID, "MotionSearchAddMetaChannel" },
        { IfMotionSearchDelMetaChannel::IID, "MotionSearchDelMetaChannel" },
        { IfMotionSearchGetMetaChannels::IID, "MotionSearchGetMetaChannels" },
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(io.create(t.iid, &byId));
        EXPECT_STREQ(byId->name(), t.name);
        byId->release();
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(io.create(t.name, &byName));
        EXPECT_EQ(*byName->interfaceId(), t.iid);
        byName->release();
    }
    own.exit();
    IfMsgBase* after = nullptr;
    EXPECT_TRUE(io.create("MotionSearchStart", &after)) << "registrations stay after exit";
    if (after)
        after->release();
    io.exit();
}

TEST_F(PluginTest, TheMotionMetadataKindMakesTheNotificationAndARefusalIsLogged)
{
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    ASSERT_EQ(frames.kinds.count(IfFrameMeta::MOTION), 1u);
    EXPECT_EQ(IfFrameMeta::MOTION, 6);
    IfMsgBase* made = nullptr;
    ASSERT_TRUE(frames.kinds[IfFrameMeta::MOTION]->create(&made, nullptr));
    EXPECT_STREQ(made->name(), "MotionSearchMetaMsg");
    IfMotionSearchMetaMsg* meta = nullptr;
    EXPECT_TRUE(made->queryInterface(IfMotionSearchMetaMsg::IID, reinterpret_cast<void**>(&meta)));
    if (meta)
        meta->release();
    made->release();

    // A second plugin replaces the allocator (the frame allocator frees the first); a refusing one
    // gets the warning and the allocator is not leaked.
    QHuxPluginMotionSearch second;
    frames.refuse = true;
    kit.hux.logLines.lines.clear();
    ASSERT_TRUE(second.initialize(QString(), &kit.hux));
    ASSERT_FALSE(kit.hux.logLines.lines.isEmpty());
    EXPECT_TRUE(kit.hux.logLines.lines.first().startsWith(
        "Q_VERIFY(m_app->core()->frameAllocator()->setMetaAllocator( IfFrameMeta::MOTION, new "
        "QIoAllocator<QMotionSearchMetaMsg>())) failed at"))
        << kit.hux.logLines.lines.first().toStdString();
}

TEST_F(PluginTest, TheViewAndTheActionFactories)
{
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    ViewManagerInterface* views = kit.hux.views();
    ASSERT_TRUE(views->hasFactory("MotionSearchView"));
    EXPECT_TRUE(views->hasFlags("MotionSearchView", 11));
    EXPECT_FALSE(views->hasFlags("MotionSearchView", 4));
    EXPECT_EQ(views->viewText("MotionSearchView"), "Motion search");
    EXPECT_EQ(views->viewIcon("MotionSearchView"), "motion");
    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);
    ASSERT_TRUE(views->listViews(root, "Other", 0));
    EXPECT_TRUE(doc.toString().contains("MotionSearchView")) << doc.toString().toStdString();

    QAction* action = kit.hux.actionManager.createAction(nullptr, "FastSearchConfigAction." + MotionKit::channel(1, -1), QContextData());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Enable fast motion search");
    delete action;
}
