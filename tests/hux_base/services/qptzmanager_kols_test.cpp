// The PTZ manager through the recording-server plugin: the GUI's commands reach the fake Kols
// server over real sockets as dome records, and a selection change stops the old camera first.
#include "services/qptzmanager.h"

#include "widgets/qitemcontextmenu.h"
#include "actions/qptzactions.h"
#include "layouts/quickaccess/qquickaccessdeviceitems.h"

#include "fakehux.h"
#include "kolsenginekit.h"
#include "services/qcurrentitem.h"
#include "video/layers/qvideolayerptz.h"
#include "videotestdisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

using namespace kols;

namespace {

QString video(int n) { return KolsEngineKit::liveVideo(n); }

class KolsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    PTZManagerInterface* ptz() override { return ptzManager; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    PTZManagerInterface* ptzManager = nullptr;
};

class PtzThroughKols : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startLoggedIn(loginReply(3), WithNoPlugins | WithConnectionManager));
        hux.coreApp = &app;
        hux.currentItem = &current;
    }
    QVector<QJsonObject> domes() const { return fake.events(QStringLiteral("dome")); }

    KolsHux hux;
    QCurrentItem current { &hux, nullptr };
};

} // namespace

TEST_F(PtzThroughKols, APanAndTheStopOfASelectionChangeArriveAsDomeRecords)
{
    current.setVideoChannel(video(0));
    QPtzManager ptz(&hux);
    ASSERT_TRUE(ptz.channel());
    ptz.movePan(500);
    ASSERT_TRUE(fake.waitFor([&] { return domes().size() == 1; }));
    const QJsonObject pan = domes().last();
    EXPECT_EQ(pan.value("code").toInt(), 1);
    EXPECT_DOUBLE_EQ(pan.value("params").toArray()[0].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(pan.value("params").toArray()[1].toDouble(), 0.0);

    objects.clearLookups();
    current.setVideoChannel(video(1));
    EXPECT_EQ(objects.lookups(), QStringList({ video(1) })) << "the new camera is looked up once";
    ASSERT_TRUE(fake.waitFor([&] { return domes().size() == 2; }));
    const QJsonObject stop = domes().last();
    EXPECT_EQ(stop.value("code").toInt(), 1);
    EXPECT_DOUBLE_EQ(stop.value("params").toArray()[0].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(stop.value("params").toArray()[1].toDouble(), 0.0);
    EXPECT_EQ(stop.value("camera").toInt(), pan.value("camera").toInt()) << "the stop goes to the old camera";
}

TEST_F(PtzThroughKols, ThePadButtonHeldAtEachSpeedArrivesAsDomeRecordsAndStops)
{
    current.setVideoChannel(video(0));
    QPtzManager ptz(&hux);
    hux.ptzManager = &ptz;
    QPtzMoveAction upRight(&hux, "up_right", {}, nullptr);
    QPtzSpeedAction fast(&hux, "fast", {}, nullptr);
    QActionToolButton button;
    button.setDefaultAction(&upRight);
    button.resize(36, 36);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double pan;
        double tilt;
    };
    const Step steps[] = {
        { "press at 400", [&] { QTest::mousePress(&button, Qt::LeftButton); }, 0.282, 0.282 },
        { "release", [&] { QTest::mouseRelease(&button, Qt::LeftButton); }, 0, 0 },
        { "press at fast", [&] { fast.trigger(); QTest::mousePress(&button, Qt::LeftButton); }, 0.53, 0.53 },
        { "release again", [&] { QTest::mouseRelease(&button, Qt::LeftButton); }, 0, 0 },
    };
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ++count;
        ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count; }));
        const QJsonObject dome = domes().last();
        EXPECT_EQ(dome.value("code").toInt(), 1);
        EXPECT_NEAR(dome.value("params").toArray()[0].toDouble(), s.pan, 1e-9);
        EXPECT_NEAR(dome.value("params").toArray()[1].toDouble(), s.tilt, 1e-9);
    }
    hux.ptzManager = nullptr;
}

TEST_F(PtzThroughKols, TheVideoLayerSteersByThePointerAndTheSpeedsArriveAtTheServer)
{
    current.setVideoChannel(video(0));
    QPtzManager ptz(&hux);
    hux.ptzManager = &ptz;
    TestDisplay display;
    TestDisplay::Area tile;
    tile.rect = QRect(0, 0, 400, 300);
    tile.name = video(0);
    tile.video = true;
    tile.ptz = 1;
    display.areas = { tile };
    QVideoLayerPtz layer(&hux, nullptr, &display);
    layer.start(nullptr);
    layer.inputContextChanged(InputContextPtz);
    auto moves = [&] {
        QVector<QJsonObject> list;
        for (const QJsonObject& d : domes())
            if (d.value("code").toInt() == 1)
                list << d;
        return list;
    };
    struct Step
    {
        const char* what;
        QEvent::Type type;
        QPoint pos;
        double pan;
        double tilt;
    };
    // Along the picture's middle lines, so each speed is one axis only.
    const Step steps[] = {
        { "press at the left edge", QEvent::MouseButtonPress, { 0, 150 }, -1.0, 0 },
        { "half way to the right", QEvent::MouseMove, { 300, 150 }, 0.5, 0 },
        { "the top edge", QEvent::MouseMove, { 200, 0 }, 0, 1.0 },
        { "a quarter down", QEvent::MouseMove, { 200, 225 }, 0, -0.5 },
        { "release", QEvent::MouseButtonRelease, { 200, 225 }, 0, 0 },
    };
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const bool press = s.type == QEvent::MouseButtonPress;
        QMouseEvent e(s.type, s.pos, s.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      press || s.type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                      Qt::NoModifier);
        EXPECT_TRUE(layer.handleEvent(&e));
        ++count;
        ASSERT_TRUE(fake.waitFor([&] { return moves().size() == count; }));
        const QJsonObject dome = moves().last();
        EXPECT_NEAR(dome.value("params").toArray()[0].toDouble(), s.pan, 1e-9);
        EXPECT_NEAR(dome.value("params").toArray()[1].toDouble(), s.tilt, 1e-9);
    }
    layer.stop();
    hux.ptzManager = nullptr;
}

// Presets reach the server as dome records of the camera they name: the preset actions on the
// selected camera and on a channel of their own, and the quick-access lists, whose entries (the fake
// camera reports no list of its own) are the first "presets" numbers.
TEST_F(PtzThroughKols, PresetsRecalledAndSavedFromActionsAndQuickAccessReachTheServer)
{
    current.setVideoChannel(video(1));
    QPtzManager ptz(&hux);
    hux.ptzManager = &ptz;
    QPtzPresetAction recallSeven(&hux, "recall.7", {}, nullptr);
    QPtzPresetAction saveThree(&hux, "save.3", {}, nullptr);
    QPtzPresetAction recallOnCamera0(&hux, "recall.12." + video(0), {}, nullptr);
    QQuickAccessItemRecallPreset quickRecall(&hux);
    QQuickAccessItemSavePreset quickSave(&hux);
    const auto quick = [](QQuickAccessItemPresets& item, int index) {
        QDomDocument document;
        QDomElement root = document.createElement("item");
        document.appendChild(root);
        item.writeEntries(root);
        EXPECT_EQ(root.childNodes().count(), 10);
        EXPECT_TRUE(item.execute(index));
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int code; // 11 recall, 12 save
        int camera;
        int preset;
    };
    const Step steps[] = {
        { "recall 7 on the selected camera", [&] { recallSeven.trigger(); }, 11, 1, 7 },
        { "save 3 on the selected camera", [&] { saveThree.trigger(); }, 12, 1, 3 },
        { "recall 12 on its own camera", [&] { recallOnCamera0.trigger(); }, 11, 0, 12 },
        { "quick recall, entry 4", [&] { quick(quickRecall, 4); }, 11, 1, 4 },
        { "quick save, entry 9", [&] { quick(quickSave, 9); }, 12, 1, 9 },
        { "the PTZ manager's recall", [&] { ptz.recallPreset(0); }, 11, 1, 0 },
    };
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ++count;
        ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count; }));
        const QJsonObject dome = domes().last();
        EXPECT_EQ(dome.value("code").toInt(), s.code);
        EXPECT_EQ(dome.value("camera").toInt(), s.camera);
        EXPECT_DOUBLE_EQ(dome.value("params").toArray()[0].toDouble(), s.preset);
    }
    // An entry past the list sends nothing.
    QDomDocument document;
    QDomElement root = document.createElement("item");
    document.appendChild(root);
    quickRecall.writeEntries(root);
    EXPECT_FALSE(quickRecall.execute(10));
    ptz.recallPreset(1);
    ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count + 1; }));
    EXPECT_DOUBLE_EQ(domes().last().value("params").toArray()[0].toDouble(), 1) << "nothing came in between";
    hux.ptzManager = nullptr;
}
