// The PTZ pad of the real GUI root on a dome of the fake Kols server, through the recording-server
// plugin over real sockets: the server's status makes the camera a dome, its command list and
// auto-pan state label the pad's menu and auto-pan button, and the pad's buttons pressed and
// released with the mouse arrive at the server as dome records.
#include "video/qptzcontrolview.h"

#include "actions/qptzactions.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "channels/qvideochannel.h"
#include "guitestkit.h"
#include "interfaces/ifchannelstate.h"
#include "kolsenginekit.h"
#include "objects/qobjectfactory.h"
#include "services/qcurrentitem.h"
#include "services/settings/qsettingsglobal.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

QString video(int n) { return KolsEngineKit::liveVideo(n); }

class PtzPadThroughKols : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        ASSERT_NO_FATAL_FAILURE(startFake());
        // Camera 0 is the server's dome, with two commands of its own and auto-pan off.
        fake.ptz(0, QStringLiteral("Dome"), { { 30, false, QStringLiteral("Wiper") }, { 31, true, QStringLiteral("Washer") } });
        ASSERT_NO_FATAL_FAILURE(wireEngine({}, WithNoPlugins));
        // The cameras are the engine's real channels, and no other name is made on lookup: the real
        // GUI root finds in the registry only what the engine has.
        objects.fallback.setCreateOnLookup(false);
        ASSERT_TRUE(objects.core.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        // The GUI root's engine connection records its calls, as the GUI roads' roots have it.
        app.setConnectionManager(&root.engineConnection);
        ASSERT_NO_FATAL_FAILURE(login(loginReply(3)));
        // The server's status and list follow its login replies: the dome is one once both are in.
        ASSERT_TRUE(fake.waitFor([&] { return cameraMode(0) == 1 && cameraMode(1) == 0 && hasCommandList(0); }));
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &app, root.arguments(home), home.path());
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        ASSERT_NE(hux->ptzControlView(), nullptr);
    }
    void TearDown() override
    {
        hux.reset();
        KolsEngineKit::TearDown();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    QVector<QJsonObject> domes() const { return fake.events(QStringLiteral("dome")); }
    // The camera's state (its PTZ type) as its channel object has it; -1 without the object.
    int cameraMode(int n)
    {
        IfVideoChannel* channel = nullptr;
        if (!objects.object(video(n), IfVideoChannel::IID, reinterpret_cast<void**>(&channel)) || !channel)
            return -1;
        return QIfPtr<IfVideoChannel>::adopt(channel)->mode();
    }
    bool hasCommandList(int n)
    {
        IfChannelState* channel = nullptr;
        if (!objects.object(video(n), IfChannelState::IID, reinterpret_cast<void**>(&channel)) || !channel)
            return false;
        void* out = nullptr;
        const bool found = QIfPtr<IfChannelState>::adopt(channel)->state(IfPtzCmdListState::IID, &out) && out;
        if (out)
            static_cast<IfMsg*>(out)->release();
        return found;
    }
    // Camera 0's auto-pan state as its channel object keeps it: 1 on, 0 off, -1 none.
    int autopanState()
    {
        IfChannelState* channel = nullptr;
        if (!objects.object(video(0), IfChannelState::IID, reinterpret_cast<void**>(&channel)) || !channel)
            return -1;
        const QIfPtr<IfChannelState> held = QIfPtr<IfChannelState>::adopt(channel);
        void* out = nullptr;
        if (!held->state(IfPtzAutopanState::IID, &out) || !out)
            return -1;
        const QIfPtr<IfMsg> found = QIfPtr<IfMsg>::adopt(static_cast<IfMsg*>(out));
        IfPtzAutopanState* typed = nullptr;
        if (!found->queryInterface(IfPtzAutopanState::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return -1;
        const QIfPtr<IfPtzAutopanState> state = QIfPtr<IfPtzAutopanState>::adopt(typed);
        return state->data().active ? 1 : 0;
    }
    // The pad's button in that cell.
    QToolButton* buttonAt(int column, int row) const
    {
        QWidget* at = hux->ptzControlView()->childAt(column * 36 + 18, row * 36 + 18);
        while (at && !qobject_cast<QToolButton*>(at))
            at = at->parentWidget();
        return qobject_cast<QToolButton*>(at);
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(PtzPadThroughKols, ThePadsButtonsHeldAndReleasedArriveAsDomeRecords)
{
    QPtzControlView* pad = hux->ptzControlView();
    hux->current()->setVideoChannel(video(1));
    EXPECT_FALSE(pad->isEnabled()) << "camera 1 is no dome";
    hux->current()->setVideoChannel(video(0));
    ASSERT_TRUE(fake.waitFor([&] { return pad->isEnabled(); })) << "the server's status makes camera 0 a dome";
    pad->show();

    struct Press
    {
        int column;
        int row;
        int code; // 1 move, 6 zoom
        double first;
        double second;
    };
    // At the manager's speed of 400: a diagonal at 0.707 of it cut to 282, straight 400, zoom 400.
    const Press presses[] = {
        { 2, 0, 1, 0.282, 0.282 }, // up right
        { 0, 0, 1, -0.282, 0.282 }, // up left
        { 1, 2, 1, 0, -0.4 }, // down
        { 0, 1, 1, -0.4, 0 }, // left
        { 0, 3, 6, 0.4, 0 }, // zoom in
        { 2, 3, 6, -0.4, 0 }, // zoom out
    };
    int count = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE(QString("cell %1,%2").arg(p.column).arg(p.row).toStdString());
        QToolButton* b = buttonAt(p.column, p.row);
        ASSERT_NE(b, nullptr);
        QTest::mousePress(b, Qt::LeftButton);
        ++count;
        ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count; }));
        QJsonObject dome = domes().last();
        EXPECT_EQ(dome.value("camera").toInt(), 0);
        EXPECT_EQ(dome.value("code").toInt(), p.code);
        EXPECT_NEAR(dome.value("params").toArray()[0].toDouble(), p.first, 1e-9);
        EXPECT_NEAR(dome.value("params").toArray()[1].toDouble(), p.second, 1e-9);
        QTest::mouseRelease(b, Qt::LeftButton);
        ++count;
        ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count; }));
        dome = domes().last();
        EXPECT_EQ(dome.value("code").toInt(), p.code) << "the release stops the same movement";
        EXPECT_DOUBLE_EQ(dome.value("params").toArray()[0].toDouble(), 0);
        EXPECT_DOUBLE_EQ(dome.value("params").toArray()[1].toDouble(), 0);
    }

    // The default preset area's first button recalls preset 0 on the dome.
    QToolButton* preset = buttonAt(0, 4);
    ASSERT_NE(preset, nullptr);
    QTest::mouseClick(preset, Qt::LeftButton);
    ASSERT_TRUE(fake.waitFor([&] { return domes().size() == count + 1; }));
    EXPECT_EQ(domes().last().value("code").toInt(), 11);
    EXPECT_DOUBLE_EQ(domes().last().value("params").toArray()[0].toDouble(), 0);
}

TEST_F(PtzPadThroughKols, AutoPanFollowsTheServersStateAndTheMenuListsItsCommands)
{
    QPtzControlView* pad = hux->ptzControlView();
    hux->current()->setVideoChannel(video(0));
    ASSERT_TRUE(fake.waitFor([&] { return pad->isEnabled(); }));
    pad->show();
    QToolButton* autopan = buttonAt(0, 8);
    ASSERT_NE(autopan, nullptr);
    QAction* action = autopan->defaultAction();
    ASSERT_NE(action, nullptr);
    // The status said auto-pan is off: the button is usable.
    ASSERT_TRUE(fake.waitFor([&] { return action->isEnabled(); }));
    EXPECT_EQ(autopanState(), 0);

    // Each click asks for the other state; the server answers with its event, which the state follows.
    const bool wanted[] = { true, false, true };
    for (bool on : wanted) {
        SCOPED_TRACE(on ? "on" : "off");
        const int before = fake.events("autopan").size();
        QTest::mouseClick(autopan, Qt::LeftButton);
        ASSERT_TRUE(fake.waitFor([&] { return fake.events("autopan").size() == before + 1; }));
        EXPECT_EQ(fake.events("autopan").last().value("active").toBool(), on);
        EXPECT_EQ(domes().last().value("code").toInt(), on ? 14 : 15);
        // The server's event is the camera's state now, read back as any later reader reads it.
        ASSERT_TRUE(fake.waitFor([&] { return autopanState() == (on ? 1 : 0); })) << autopanState();
        auto* typed = qobject_cast<QPtzAutopanAction*>(action);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->isActive(), on);
    }

    // The command list the server sent: the command actions are enabled with its names, and the
    // first one reaches the server as its own dome code (the list's key, 0).
    QPtzCmdAction wiper(hux.get(), "PtzCmd.0." + video(0), {}, nullptr);
    QPtzCmdAction washer(hux.get(), "PtzCmd.1." + video(0), {}, nullptr);
    QPtzCmdAction none(hux.get(), "PtzCmd.2." + video(0), {}, nullptr);
    ASSERT_TRUE(fake.waitFor([&] { return wiper.isEnabled(); }));
    EXPECT_EQ(wiper.text(), "Wiper");
    EXPECT_TRUE(washer.isEnabled());
    EXPECT_EQ(washer.text(), "Washer");
    EXPECT_FALSE(none.isEnabled());
    EXPECT_EQ(none.text(), "Not available");
    const int before = domes().size();
    wiper.trigger();
    ASSERT_TRUE(fake.waitFor([&] { return domes().size() == before + 1; }));
    EXPECT_EQ(domes().last().value("code").toInt(), 0);
    EXPECT_EQ(domes().last().value("camera").toInt(), 0);

    // The pad's menu: no presets named, the number entry, then the server's two commands.
    QStringList entries;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            menu->close();
        }
    });
    QToolButton* menuButton = buttonAt(2, 8);
    ASSERT_NE(menuButton, nullptr);
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(entries, QStringList({ "-", "Recall preset...", "-", "Wiper", "Washer" }));
}
