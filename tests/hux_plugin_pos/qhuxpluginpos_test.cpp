// The plugin: its name and casts, what initialize registers (messages, the "Pos" category and the
// overlay dialog by name, four layer factories at 39 - index, the receipt slots' allocators) and
// the edge cases of each registration.

#include "qhuxpluginpos.h"
#include "serial/qserialmessages.h"

#include "assertcapture.h"
#include "fakeframeallocator.h"
#include "poskit.h"
#include "qposoverlaysettingsdialog.h"
#include "qvideolayerpos.h"
#include "services/qviewmanager.h"

#include <QtXml/QDomDocument>

using namespace PosKit;

namespace {

// The text and icon of a category as the catalogue lists it; empty when there is none.
QPair<QString, QString> category(QViewManager& views, const QString& name)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    views.listCategories(root);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("category")) == name)
            return { e.attribute(QStringLiteral("text")), e.attribute(QStringLiteral("icon")) };
    return {};
}

// A frame allocator that refuses every message allocator.
class RefusingAllocator : public FakeFrameAllocator
{
public:
    bool setMetaAllocator(int, IfIoAllocator*) override
    {
        ++refused;
        return false;
    }
    int refused = 0;
};

class PluginTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        views.init();
        hux.viewManager = &views;
    }
    QViewManager views;
};

} // namespace

TEST_F(PluginTest, NameAndCasts)
{
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Pos"));
    EXPECT_EQ(plugin.serverObjectName(), QStringLiteral("centralServer"));
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginPos"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"), static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("QObject"), static_cast<void*>(static_cast<QObject*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("Other"), nullptr);
}

TEST_F(PluginTest, InitializeRegistersMessagesViewsLayersAndAllocators)
{
    // The catalogue's defaults already hold "Pos": without it, the plugin adds it.
    ASSERT_TRUE(views.removeCategory(QStringLiteral("Pos")));
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    EXPECT_TRUE(plugin.initialize(QStringLiteral("unused"), &hux));

    IfPosGetImageList* list = nullptr;
    EXPECT_TRUE(io.create(&list));
    if (list)
        list->release();
    EXPECT_EQ(category(views, QStringLiteral("Pos")), qMakePair(QStringLiteral("POS"), QStringLiteral("pos")));
    EXPECT_TRUE(views.hasFactory(QStringLiteral("PosOverlaySettingsDialog")));
    EXPECT_TRUE(views.hasFlags(QStringLiteral("PosOverlaySettingsDialog"), 0));
    EXPECT_FALSE(views.hasFlags(QStringLiteral("PosOverlaySettingsDialog"), 1));
    QWidget* view = views.createView(nullptr, QStringLiteral("PosOverlaySettingsDialog"), nullptr, nullptr, {});
    EXPECT_NE(qobject_cast<QPosOverlaySettingsDialog*>(view), nullptr);
    delete view;
    // The terminal manager is opened by a device's "object.pos.manager" configuration item; its
    // test pane asks for the serial capture buffer.
    EXPECT_TRUE(views.hasFactory(QStringLiteral("PosManagerView")));
    EXPECT_TRUE(views.hasFlags(QStringLiteral("PosManagerView"), 0));
    IfSerialGetCaptureBuffer* capture = nullptr;
    EXPECT_TRUE(io.create(&capture));
    if (capture)
        capture->release();

    // One factory per overlay index, at 39 - index, each making the layer of its slot.
    const auto& factories = hux.factoryImpl.factories;
    ASSERT_EQ(factories.size(), 4u);
    Display d({ QRect(0, 0, 100, 100) }, {});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(factories[size_t(i)].first, 39 - i);
        auto* factory = dynamic_cast<QVideoLayerPosFactory*>(factories[size_t(i)].second);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->overlayIndex(), i);
        EXPECT_EQ(factory->create(&hux, nullptr, &d.display), nullptr) << "no layer without a widget";
        std::unique_ptr<VideoLayerInterface> layer(factory->create(&hux, &d.widget, &d.display));
        EXPECT_NE(dynamic_cast<QVideoLayerPos*>(layer.get()), nullptr);
    }
    EXPECT_EQ(factories[3].first, 36);

    // Receipt slots 0 to 3 now make receipt messages; the others stay without.
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        IfMsg* made = nullptr;
        QAssertCapture quiet;
        const bool ok = frames.createMeta(slot, &made);
        EXPECT_EQ(ok, slot < 4);
        if (made) {
            IfPosMetaMsg* receipt = nullptr;
            EXPECT_TRUE(made->queryInterface(IfPosMetaMsg::IID, reinterpret_cast<void**>(&receipt)));
            if (receipt)
                receipt->release();
            made->release();
        }
    }
    plugin.exit();
}

TEST_F(PluginTest, AnExistingCategoryAndAnExistingAllocatorAreKept)
{
    ASSERT_TRUE(views.removeCategory(QStringLiteral("Pos")));
    ASSERT_TRUE(views.addCategory(QStringLiteral("Pos"), QStringLiteral("Shop"), QStringLiteral("cart")));
    IfIoAllocator* earlier = newPosMetaAllocator();
    ASSERT_TRUE(frames.setMetaAllocator(2, earlier));
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    EXPECT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(category(views, QStringLiteral("Pos")), qMakePair(QStringLiteral("Shop"), QStringLiteral("cart")));
    EXPECT_TRUE(views.hasFactory(QStringLiteral("PosOverlaySettingsDialog")));
    EXPECT_EQ(frames.metaAllocator(2), earlier);
    EXPECT_NE(frames.metaAllocator(1), nullptr);
}

TEST_F(PluginTest, ARefusedAllocatorIsLoggedAndDeletedAndTheRestStillRuns)
{
    RefusingAllocator refusing;
    app.setFrameAllocator(&refusing);
    QAssertCapture log;
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    EXPECT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(refusing.refused, 4);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Q_VERIFY(alloator->setMetaAllocator(metaId, new QIoAllocator<QPosMetaMsg>()))")));
    EXPECT_EQ(hux.factoryImpl.factories.size(), 4u);
    // The leak checker of this build sees an allocator that was not deleted.
}

TEST_F(PluginTest, WithoutServicesInitializeStillSucceeds)
{
    FakeHux bare;
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    EXPECT_TRUE(plugin.initialize(QString(), &bare));
    EXPECT_TRUE(plugin.initialize(QString(), nullptr));
}
