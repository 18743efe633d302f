// The camera layer's click: which presses make a tile's camera the current one.
#include "qvideolayercamera.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "qcoreobjectmanager.h"
#include "qcurrentitem.h"
#include "qiomanager.h"
#include "qobjectfactory.h"
#include "qvideochannel.h"
#include "videotestdisplay.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>

namespace {

class ClickHux : public FakeHux
{
public:
    CurrentItemInterface* current() override { return &currentItem; }
    QCurrentItem currentItem { nullptr, nullptr };
};

} // namespace

TEST(QVideoLayerCameraTest, APressOnAnotherCamerasTileMakesItCurrent)
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    messages.init(&app);
    app.setIoManager(&messages);
    app.setObjects(&registry);
    ASSERT_TRUE(registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
    IfVideoChannel* raw = nullptr;
    ASSERT_TRUE(registry.object(QStringLiteral("video..live..0..hux..0"), &raw));
    const auto channel = QIfPtr<IfVideoChannel>::adopt(raw);

    const QString one = QStringLiteral("video..live..0..hux..0"), two = QStringLiteral("video..live..0..hux..1");
    TestDisplay display;
    TestDisplay::Area a;
    a.rect = QRect(0, 0, 100, 100);
    a.name = one;
    a.channel = channel.get();
    TestDisplay::Area b = a;
    b.rect = QRect(100, 0, 100, 100);
    b.name = two;
    TestDisplay::Area empty;
    empty.rect = QRect(200, 0, 100, 100);
    empty.name = QStringLiteral("emap.floor");
    TestDisplay::Area unnamed = a;
    unnamed.rect = QRect(300, 0, 100, 100);
    unnamed.name.clear();
    display.areas = { a, b, empty, unnamed };

    struct Case
    {
        const char* name;
        QEvent::Type type;
        QPoint pos;
        QString currentBefore;
        bool consumed;
        QString currentAfter;
    };
    const Case cases[] = {
        { "press on another camera", QEvent::MouseButtonPress, { 150, 50 }, one, true, two },
        { "press on the current camera", QEvent::MouseButtonPress, { 50, 50 }, one, false, one },
        { "press with no current camera", QEvent::MouseButtonPress, { 50, 50 }, QString(), true, one },
        { "press on a tile without camera", QEvent::MouseButtonPress, { 250, 50 }, one, false, one },
        { "press on a camera without a name", QEvent::MouseButtonPress, { 350, 50 }, one, false, one },
        { "press outside every tile", QEvent::MouseButtonPress, { 50, 150 }, one, false, one },
        { "release only", QEvent::MouseButtonRelease, { 150, 50 }, one, false, one },
        { "double click", QEvent::MouseButtonDblClick, { 150, 50 }, one, false, one },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickHux hux;
        QVideoLayerCamera layer(&hux, nullptr, &display);
        hux.currentItem.setVideoChannel(c.currentBefore);
        QMouseEvent event(c.type, c.pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(layer.handleEvent(&event), c.consumed);
        EXPECT_EQ(hux.currentItem.videoChannel(), c.currentAfter);
    }
    ClickHux hux;
    QVideoLayerCamera layer(&hux, nullptr, &display);
    EXPECT_FALSE(layer.handleEvent(nullptr));
    messages.exit();
}
