// The zone and line editing layer: loading a channel's zones into pixels and committing them back,
// zones and lines added on the picture, vertex insertion and its limits, what a press selects, the
// context menu's entries, dragging against the picture's edge, the interaction gate and a failed save.

#include "layerkit.h"
#include "layers/qvideolayervcaudp.h"

#include "editors/qvcazoneeditdialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

namespace {

class ZoneLayerTest : public LayerTest
{
public:
    std::unique_ptr<QVideoLayerVcaUdp> makeLayer()
    {
        std::unique_ptr<QVideoLayerVcaUdp> layer(
            new QVideoLayerVcaUdp(controller.get(), &hux, &widget, &display));
        layer->setAddPrompt([this](const QString& proposed) {
            proposals << proposed;
            return addAnswer;
        });
        layer->areasChanged();
        runQueued();
        return layer;
    }
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList out;
        for (QAction* a : actions)
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        qDeleteAll(actions);
        return out;
    }
    // Normalised points of pixel positions in a 640 x 480 picture at the origin (exact for x a
    // multiple of 64 and y of 48).
    static QVcaUdpZone pixelZone(int id, bool polygon, QList<QPair<int, int>> pixels)
    {
        QList<QPair<int, int>> points;
        for (const auto& p : pixels)
            points << qMakePair(p.first * 10000 / 640, p.second * 10000 / 480);
        QVcaUdpZone zone = vcaZone(id, QStringLiteral("Z%1").arg(id), points);
        zone.polygon = polygon;
        return zone;
    }

    QWidget widget;
    QVideoLayerVcaUdp::AddAnswer addAnswer { true, QStringLiteral("Door"), QColor(0, 255, 0, 128) };
    QStringList proposals;
};

} // namespace

TEST_F(ZoneLayerTest, ZonesLoadTruncatedToPixelsAndCommitRoundedBackWithoutClamping)
{
    showChannels({ 0 });
    display.areas[0].rect = QRect(10, 20, 640, 480);
    QVcaUdpZone zone = vcaZone(4, "Gate", { { 0, 0 }, { 5001, 3333 }, { -500, 12000 } });
    // A peer's coordinate beyond 2^31 / width: the product must not overflow.
    QVcaUdpZone far = vcaZone(7, "Far", { { 2147483647, 0 }, { 0, -2147483647 - 1 } });
    far.polygon = false;
    serve(0, { zone, far });
    auto layer = makeLayer();
    ASSERT_TRUE(layer->hasArea(0));
    std::vector<VcaZoneItem> items = layer->items(0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].pixels, QPolygonF(QVector<QPointF> { { 10, 20 }, { 330, 179 }, { -22, 596 } }));
    EXPECT_EQ(items[0].colour, QColor(zone.color.r, zone.color.g, zone.color.b, 64));
    EXPECT_EQ(items[1].pixels, QPolygonF(QVector<QPointF> { { 137438963, 20 }, { 10, -103079195 } }));

    // A press on a vertex and a release commit the zone: back through qRound (3312.5 -> 3313).
    ASSERT_TRUE(press(*layer, { 331, 180 }));
    EXPECT_EQ(layer->selectedZone(), 0);
    EXPECT_EQ(layer->selectedVertex(), 1);
    EXPECT_EQ(controller->currentZone(), 4);
    EXPECT_EQ(controller->currentVertex(), 1);
    EXPECT_TRUE(release(*layer, { 331, 180 }));
    const QList<QVcaUdpZone> stored = controller->zones(vcaChannel(0));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(pointsOf(stored[0]), (QList<QPair<int, int>> { { 0, 0 }, { 5000, 3313 }, { -500, 12000 } }));
    EXPECT_EQ(layer->selectedZone(), 0) << "the zone stays selected";
    EXPECT_EQ(layer->selectedVertex(), -1);
}

TEST_F(ZoneLayerTest, OnlyChannelsThatCanBeConfiguredGetARecord)
{
    showChannels({ 0, 5, 1 });
    display.areas[2].name = QStringLiteral("not a channel");
    serve(0, {});
    auto layer = makeLayer();
    EXPECT_TRUE(layer->hasArea(0));
    EXPECT_FALSE(layer->hasArea(1)) << "camera 5 has no vcaConfig";
    EXPECT_FALSE(layer->hasArea(2));
    EXPECT_EQ(manager().channelReads(), QList<int> { 0 });
}

TEST_F(ZoneLayerTest, AddedZonesAndLinesAreAFifthOfThePictureAroundTheMenuPoint)
{
    struct Case
    {
        const char* what;
        QList<QVcaUdpZone> existing;
        QPoint menu;
        bool line;
        QList<QPair<int, int>> points;
        int id;
    };
    const QList<Case> cases {
        // 128 x 96 around the corner point, partly outside the picture.
        { "zone at the corner", {}, { 630, 470 }, false,
            { { 8859, 8813 }, { 10844, 8813 }, { 10844, 10792 }, { 8859, 10792 } }, 0 },
        { "line near the bottom", {}, { 100, 470 }, true, { { 1563, 8792 }, { 1563, 10792 } }, 0 },
        { "after ids 0, 1, 2", { vcaZone(0), vcaZone(1), vcaZone(2) }, { 320, 240 }, false,
            { { 4016, 4021 }, { 6000, 4021 }, { 6000, 6000 }, { 4016, 6000 } }, 3 },
        { "after ids 1, 2", { vcaZone(1), vcaZone(2) }, { 320, 240 }, true,
            { { 5000, 4000 }, { 5000, 6000 } }, 0 },
        { "after ids 2, 0 (not in order)", { vcaZone(2), vcaZone(0) }, { 320, 240 }, true,
            { { 5000, 4000 }, { 5000, 6000 } }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showChannels({ 0 });
        serve(0, c.existing);
        controller->clearSettings();
        auto layer = makeLayer();
        const QStringList menu = texts(layer->actions(c.menu, 0));
        ASSERT_EQ(menu, QStringList({ "|", "Add VCA Zone", "Add VCA Line", "Save VCA configuration" }));
        c.line ? layer->addLine() : layer->addZone();
        EXPECT_EQ(proposals.last(), QStringLiteral("Zone %1").arg(c.existing.size() + 1));
        std::vector<VcaZoneItem> items = layer->items(0);
        ASSERT_EQ(items.size(), size_t(c.existing.size() + 1));
        const VcaZoneItem& added = items.back();
        EXPECT_EQ(pointsOf(added.zone), c.points);
        EXPECT_EQ(added.zone.id, c.id);
        EXPECT_EQ(added.zone.polygon, !c.line);
        EXPECT_TRUE(added.zone.detect);
        EXPECT_EQ(added.zone.name, "Door");
        EXPECT_EQ(added.colour, QColor(0, 255, 0, 128));
        ASSERT_EQ(added.rules.size(), 1);
        EXPECT_EQ(added.rules[0].type, 1);
        EXPECT_EQ(added.rules[0].zoneId, c.id);
        EXPECT_EQ(added.rules[0].name, "Door - Presence");
        EXPECT_EQ(controller->zones(vcaChannel(0)).size(), c.existing.size())
            << "local until a commit or save";
    }
}

TEST_F(ZoneLayerTest, ARefusedAddDialogAddsNothing)
{
    showChannels({ 0 });
    serve(0, {});
    auto layer = makeLayer();
    addAnswer.accepted = false;
    texts(layer->actions({ 100, 100 }, 0));
    layer->addZone();
    EXPECT_TRUE(layer->items(0).empty());
}

TEST_F(ZoneLayerTest, SegmentsTakeAPointWithinADetourOfOnePixel)
{
    const QPolygonF segment(QVector<QPointF> { { 0, 0 }, { 100, 0 } });
    const QPolygonF triangle(QVector<QPointF> { { 0, 0 }, { 100, 0 }, { 0, 100 } });
    struct Case
    {
        const char* what;
        QPolygonF polygon;
        QPointF point;
        bool closed;
        int index;
    };
    const QList<Case> cases {
        { "7 px beside the middle (detour 0.98)", segment, { 50, 7 }, false, 1 },
        { "7.1 px beside the middle (detour 1.003)", segment, { 50, 7.1 }, false, -1 },
        { "7 px beside, near the end", segment, { 1, 7 }, false, -1 },
        { "half a pixel beside, near the end", segment, { 1, 0.5 }, false, 1 },
        { "an open line has no closing segment", triangle, { 0, 50 }, false, -1 },
        { "a closed outline's last segment inserts at 0", triangle, { 0, 50 }, true, 0 },
        { "the first segment found wins", triangle, { 0, 0 }, true, 1 },
        { "one point has no segment", QPolygonF(QVector<QPointF> { { 0, 0 } }), { 0, 0 }, true, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVideoLayerVcaUdp::segmentAt(c.polygon, c.point, c.closed), c.index) << c.what;
}

TEST_F(ZoneLayerTest, ADoubleClickInsertsAVertexBelowTheLimits)
{
    struct Case
    {
        bool polygon;
        int count;
        bool inserted;
    };
    // An area takes one below 39 vertices, a line below 40 points.
    const QList<Case> cases { { true, 38, true }, { true, 39, false }, { false, 39, true },
        { false, 40, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.polygon ? "area of " : "line of ") << c.count);
        QList<QPair<int, int>> pixels;
        const int along = c.polygon ? c.count - 1 : c.count;
        for (int i = 0; i < along; ++i)
            pixels << qMakePair(8 + 8 * i, 96);
        if (c.polygon)
            pixels << qMakePair(320, 384);
        showChannels({ 0 });
        serve(0, { pixelZone(0, c.polygon, pixels) });
        controller->clearSettings();
        auto layer = makeLayer();
        ASSERT_TRUE(press(*layer, { 12, 96 }));
        release(*layer, { 12, 96 });
        EXPECT_EQ(doubleClick(*layer, { 12, 97 }), c.inserted);
        const QList<QVcaUdpZone> stored = controller->zones(vcaChannel(0));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].points.size(), c.count + (c.inserted ? 1 : 0));
        if (c.inserted) {
            EXPECT_EQ(layer->items(0)[0].pixels[1], QPointF(12, 97)) << "inserted after the segment's start";
        }
    }
}

TEST_F(ZoneLayerTest, APressPrefersVerticesThenLinesThenAreasAndLaterZones)
{
    showChannels({ 0 });
    const QList<QVcaUdpZone> zones {
        pixelZone(10, true, { { 64, 48 }, { 576, 48 }, { 576, 432 }, { 64, 432 } }),
        pixelZone(11, true, { { 128, 96 }, { 256, 96 }, { 256, 192 }, { 128, 192 } }),
        pixelZone(12, false, { { 192, 240 }, { 448, 240 } }),
        pixelZone(13, true, { { 320, 144 }, { 448, 144 }, { 448, 336 }, { 320, 336 } }),
    };
    serve(0, zones);
    auto layer = makeLayer();
    struct Case
    {
        const char* what;
        QPointF at;
        int zone;
        int vertex;
    };
    const QList<Case> cases {
        { "a vertex over an earlier area", { 131, 99 }, 1, 0 },
        { "a line over an earlier area", { 300, 240 }, 2, -1 },
        { "a line over a later area", { 400, 240.4 }, 2, -1 },
        { "the later of two areas", { 400, 300 }, 3, -1 },
        { "the only area", { 100, 400 }, 0, -1 },
        { "the later zone's vertex where two meet", { 447, 335 }, 3, 2 },
        { "nothing", { 620, 460 }, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(press(*layer, c.at)) << "one area: consumed even on empty picture";
        EXPECT_EQ(layer->selectedZone(), c.zone);
        EXPECT_EQ(layer->selectedVertex(), c.vertex);
        EXPECT_EQ(controller->currentZone(), c.zone == -1 ? -1 : zones[c.zone].id);
        EXPECT_EQ(controller->currentChannel(), c.zone == -1 ? QString() : vcaChannel(0));
        release(*layer, c.at);
    }
}

TEST_F(ZoneLayerTest, APressOnEmptyPictureIsConsumedOnlyWithOneArea)
{
    struct Case
    {
        QList<int> cameras;
        QPointF at;
        bool consumed;
    };
    const QList<Case> cases {
        { { 0 }, { 600, 400 }, true }, { { 0, 1 }, { 600, 400 }, false },
        { { 0, 1 }, { 100, 100 }, true }, // on the zone
        { { 0, 1 }, { 700, 100 }, false }, // the second area's empty picture
    };
    for (const Case& c : cases) {
        showChannels(c.cameras);
        serve(0, { pixelZone(0, true, { { 64, 48 }, { 192, 48 }, { 192, 144 }, { 64, 144 } }) });
        serve(1, {});
        controller->clearSettings();
        auto layer = makeLayer();
        EXPECT_EQ(press(*layer, c.at), c.consumed) << c.cameras.size() << " areas at " << c.at.x();
        release(*layer, c.at);
        // A right press is consumed only on a vertex, and selects only in the controller.
        EXPECT_FALSE(press(*layer, { 100, 100 }, Qt::RightButton));
        EXPECT_TRUE(press(*layer, { 64, 48 }, Qt::RightButton));
        EXPECT_EQ(controller->currentVertex(), 0);
    }
}

TEST_F(ZoneLayerTest, TheMenuOffersWhatFitsThePoint)
{
    showChannels({ 0 });
    serve(0,
        {
            pixelZone(0, false, { { 64, 48 }, { 192, 48 } }),
            pixelZone(1, true, { { 64, 192 }, { 192, 192 }, { 128, 288 } }),
            pixelZone(2, true, { { 320, 192 }, { 448, 192 }, { 448, 288 }, { 320, 288 } }),
        });
    auto layer = makeLayer();
    struct Case
    {
        const char* what;
        QPoint at;
        QStringList entries;
    };
    const QList<Case> cases {
        { "a two-point line's vertex", { 64, 48 }, { "|", "Save VCA configuration" } },
        { "a triangle's vertex", { 64, 192 }, { "|", "Save VCA configuration" } },
        { "a four-point area's vertex", { 320, 192 }, { "|", "Remove vertex", "Save VCA configuration" } },
        { "inside an area", { 380, 240 },
            { "|", "Edit VCA Zone", "Remove VCA Zone", "Save VCA configuration" } },
        { "on a line", { 128, 48 }, { "|", "Edit VCA Zone", "Remove VCA Zone", "Save VCA configuration" } },
        { "empty picture", { 600, 400 }, { "|", "Add VCA Zone", "Add VCA Line", "Save VCA configuration" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(layer->actions(c.at, 0)), c.entries) << c.what;
}

TEST_F(ZoneLayerTest, RemovingAVertexOrAZone)
{
    showChannels({ 0 });
    serve(0,
        { pixelZone(0, true, { { 320, 192 }, { 448, 192 }, { 448, 288 }, { 320, 288 } }),
            pixelZone(1, false, { { 64, 48 }, { 192, 48 } }) });
    auto layer = makeLayer();
    texts(layer->actions({ 448, 288 }, 0));
    layer->removeVertex();
    QList<QVcaUdpZone> stored = controller->zones(vcaChannel(0));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(
        pointsOf(stored[0]), (QList<QPair<int, int>> { { 5000, 4000 }, { 7000, 4000 }, { 5000, 6000 } }));
    EXPECT_EQ(layer->selectedZone(), -1);

    texts(layer->actions({ 128, 48 }, 0));
    layer->removeZone();
    EXPECT_EQ(layer->items(0).size(), 1u);
    EXPECT_EQ(controller->zones(vcaChannel(0)).size(), 2) << "removal is local until a save";
    layer->saveConfiguration();
    ASSERT_EQ(manager().updates().size(), 1);
    EXPECT_EQ(idsOf(manager().updates()[0].zones), QList<int> { 0 });
}

TEST_F(ZoneLayerTest, AZoneDraggedAgainstTheEdgeStaysUntilTheMouseComesBack)
{
    showChannels({ 0 });
    serve(0, { pixelZone(0, true, { { 64, 48 }, { 192, 48 }, { 192, 144 }, { 64, 144 } }) });
    auto layer = makeLayer();
    ASSERT_TRUE(press(*layer, { 128, 96 }));
    const QPolygonF start = layer->items(0)[0].pixels;
    EXPECT_TRUE(move(*layer, { 28, 96 })) << "would carry the left edge to -36";
    EXPECT_EQ(layer->items(0)[0].pixels, start);
    EXPECT_TRUE(move(*layer, { -50, 96 })) << "clamped to 0: measured from the new mouse position, -28";
    EXPECT_EQ(layer->items(0)[0].pixels, start.translated(-28, 0));
    EXPECT_TRUE(move(*layer, { 10, 100 }));
    EXPECT_EQ(layer->items(0)[0].pixels, start.translated(-18, 4));
    EXPECT_TRUE(release(*layer, { 10, 100 }));
    EXPECT_EQ(pointsOf(controller->zones(vcaChannel(0))[0]),
        (QList<QPair<int, int>> { { 719, 1083 }, { 2719, 1083 }, { 2719, 3083 }, { 719, 3083 } }));
    EXPECT_FALSE(move(*layer, { 20, 100 })) << "no drag after the release";

    // Reloaded: (46, 51), (174, 51), (174, 147), (46, 147). A vertex drag that would cross the
    // outline over itself is ignored.
    ASSERT_TRUE(press(*layer, { 47, 52 }));
    ASSERT_EQ(layer->selectedVertex(), 0);
    const QPolygonF before = layer->items(0)[0].pixels;
    move(*layer, { 250, 100 });
    EXPECT_EQ(layer->items(0)[0].pixels, before);
    move(*layer, { 40, 30 });
    EXPECT_EQ(layer->items(0)[0].pixels[0], QPointF(40, 30));
}

TEST_F(ZoneLayerTest, TheGateAndTheAreaStateDecideWhatIsServed)
{
    struct Case
    {
        const char* what;
        bool loggedIn;
        InputContext context;
        bool zoomed;
        bool archive;
        bool served;
    };
    const QList<Case> cases {
        { "default context", true, InputContextDefault, false, false, true },
        { "view context", true, InputContextView, false, false, true },
        { "logged out", false, InputContextDefault, false, false, false },
        { "PTZ", true, InputContextPtz, false, false, false },
        { "zoom context", true, InputContextZoom, false, false, false },
        { "text", true, InputContextText, false, false, false },
        { "a zoomed area", true, InputContextDefault, true, false, false },
        { "archive video", true, InputContextDefault, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showChannels({ 0 });
        serve(0, { pixelZone(0, true, { { 64, 48 }, { 192, 48 }, { 192, 144 }, { 64, 144 } }) });
        controller->clearSettings();
        auto layer = makeLayer();
        c.loggedIn ? hux.adminManager.logInWithoutPassword() : hux.adminManager.logOut();
        display.admin = c.loggedIn;
        input.current = c.context;
        display.context = c.context;
        c.zoomed ? void(layout.zoomed.insert(0)) : layout.zoomed.clear();
        display.areas[0].archive = c.archive;
        renderer.calls.clear();
        layer->render();
        EXPECT_EQ(!renderer.calls.empty(), c.served);
        EXPECT_EQ(press(*layer, { 100, 100 }), c.served);
        EXPECT_EQ(move(*layer, { 110, 100 }), c.served);
        EXPECT_EQ(release(*layer, { 110, 100 }), c.served);
        EXPECT_EQ(texts(layer->actions({ 100, 100 }, 0)).isEmpty(), !c.served);
        if (!c.served) {
            EXPECT_EQ(layer->currentArea(), -1) << "a refused menu clears the selection";
        }
    }
    layout.zoomed.clear();
}

TEST_F(ZoneLayerTest, AFailedSaveKeepsTheItemsAndASuccessfulOneRenumbersTheRules)
{
    showChannels({ 0 });
    QVcaUdpRule rule;
    rule.id = 7;
    rule.type = 13;
    rule.zoneId = 0;
    serve(0, { pixelZone(0, false, { { 64, 48 }, { 192, 48 } }) }, { rule });
    auto layer = makeLayer();
    EXPECT_EQ(layer->lineArrowIds(0), QList<int> { 0 });
    QStringList saved;
    QObject::connect(controller.get(), &QVcaUdpChannelController::vcaChannelSaved,
        [&](const QString& ch) { saved << ch; });
    texts(layer->actions({ 400, 300 }, 0));
    layer->addZone();
    manager().setFailure(FakeVcaUdpManager::UpdateChannelConfig, 5);
    layer->saveConfiguration();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(layer->items(0).size(), 2u) << "the added zone is kept";
    ASSERT_EQ(manager().updates().size(), 1);
    EXPECT_EQ(manager().channelConfig(0).zones.size(), 1) << "the manager refused it";

    manager().setFailure(FakeVcaUdpManager::UpdateChannelConfig, 1);
    layer->saveConfiguration();
    EXPECT_EQ(saved, QStringList { vcaChannel(0) });
    ASSERT_EQ(manager().updates().size(), 2);
    const QVcaUdpUpdateChannelConfigReq sent = manager().updates()[1];
    EXPECT_EQ(idsOf(sent.zones), (QList<int> { 0, 1 }));
    ASSERT_EQ(sent.rules.size(), 2);
    EXPECT_EQ(sent.rules[0].id, 0);
    EXPECT_EQ(sent.rules[0].type, 13);
    EXPECT_EQ(sent.rules[1].id, 1);
    EXPECT_EQ(sent.rules[1].zoneId, 1);
    EXPECT_EQ(layer->items(0).size(), 2u);
}

TEST_F(ZoneLayerTest, AnEmptyPictureConvertsAndEditsNothing)
{
    showChannels({ 0 });
    display.areas[0].rect = QRect(0, 0, 0, 0);
    serve(0, { vcaZone(0, "Gate", { { 1000, 1000 }, { 3000, 1000 }, { 3000, 3000 } }) });
    auto layer = makeLayer();
    ASSERT_TRUE(layer->hasArea(0));
    ASSERT_EQ(layer->items(0).size(), 1u);
    EXPECT_TRUE(layer->items(0)[0].pixels.isEmpty());
    EXPECT_TRUE(texts(layer->actions({ 0, 0 }, 0)).isEmpty());
    layer->resized();
    layer->frame(0, nullptr);
    layer->render();
    EXPECT_EQ(controller->zones(vcaChannel(0))[0].points.size(), 3) << "nothing committed empty";
}

TEST_F(ZoneLayerTest, WithoutAControllerNothingIsLoadedOrSaved)
{
    showChannels({ 0 });
    serve(0, { vcaZone(0, "Gate", { { 1000, 1000 }, { 3000, 1000 }, { 3000, 3000 } }) });
    QVideoLayerVcaUdp layer(nullptr, &hux, &widget, &display);
    layer.setAddPrompt([this](const QString&) { return addAnswer; });
    layer.areasChanged();
    runQueued();
    EXPECT_TRUE(layer.hasArea(0));
    EXPECT_TRUE(layer.items(0).empty());
    texts(layer.actions({ 100, 100 }, 0));
    layer.addZone();
    EXPECT_EQ(layer.items(0).size(), 1u) << "local editing still works";
    layer.saveConfiguration();
    EXPECT_TRUE(manager().channelReads().isEmpty());
    EXPECT_TRUE(manager().updates().isEmpty());
}

TEST_F(ZoneLayerTest, PixelsFollowThePictureRectangle)
{
    showChannels({ 0 });
    serve(0, { vcaZone(0, "Gate", { { 5000, 5000 }, { 10000, 5000 }, { 10000, 10000 } }) });
    auto layer = makeLayer();
    EXPECT_EQ(layer->items(0)[0].pixels[0], QPointF(320, 240));
    // A resize recomputes at once.
    display.areas[0].rect = QRect(0, 0, 320, 240);
    layer->resized();
    EXPECT_EQ(layer->items(0)[0].pixels[0], QPointF(160, 120));
    // A changed aspect ratio waits for the area's next frame.
    display.areas[0].rect = QRect(100, 0, 200, 100);
    layer->aspectRatioChanged();
    EXPECT_EQ(layer->items(0)[0].pixels[0], QPointF(160, 120));
    layer->frame(0, nullptr);
    EXPECT_EQ(layer->items(0)[0].pixels[0], QPointF(200, 50));
    layer->stop();
    EXPECT_FALSE(layer->hasArea(0));
}

TEST_F(ZoneLayerTest, AnAcceptedEditIsSavedAndACancelledOneChangesNothing)
{
    showChannels({ 0 });
    serve(0, {});
    auto layer = makeLayer();
    texts(layer->actions({ 320, 240 }, 0));
    layer->addZone();
    ASSERT_EQ(layer->items(0).size(), 1u);
    EXPECT_EQ(layer->items(0)[0].colour.alpha(), 128) << "the add dialog's colour until reloaded";
    for (bool accept : { false, true }) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QVcaZoneEditDialog*>(QApplication::activeModalWidget()))
                accept ? dialog->accept() : dialog->reject();
        });
        answer.start(0);
        ASSERT_EQ(texts(layer->actions({ 320, 240 }, 0)),
            QStringList({ "|", "Edit VCA Zone", "Remove VCA Zone", "Save VCA configuration" }));
        layer->editZone();
        EXPECT_EQ(manager().updates().size(), accept ? 1 : 0);
    }
    const QVcaUdpUpdateChannelConfigReq sent = manager().updates()[0];
    ASSERT_EQ(sent.zones.size(), 1);
    EXPECT_EQ(sent.zones[0].name, "Door");
    ASSERT_EQ(sent.rules.size(), 1);
    EXPECT_EQ(sent.rules[0].name, "Door - Presence");
    EXPECT_EQ(layer->items(0)[0].colour, QColor(0, 255, 0, 64)) << "the zone colour at alpha 64";
}
