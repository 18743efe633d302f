// The PTZ pad inside the real GUI root: made on connecting, its buttons made by the root's action
// manager from the built-in PTZ actions, its preset areas kept per camera in the connection's settings.
#include "video/qptzcontrolview.h"

#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "app/qhux.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "actions/qptzactions.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

const QString kDome = QStringLiteral("video..live..0..dev1..3");
const QString kFixed = QStringLiteral("video..live..0..dev1..4");

// A camera's provider of the given PTZ type; commands are answered and forgotten.
class Camera
{
public:
    Camera(IfApp* app, IfObjectManager* registry, const QString& name, int ptzType)
        : observer(&queue, app, 1, QStringLiteral("dev1"))
    {
        connected = observer.connectEx(registry, name);
        observer.setMode(ptzType);
    }
    ~Camera() { observer.disconnect(); }
    QFakeManualQueue queue;
    QVideoChannelObserver1 observer;
    bool connected = false;
};

class PtzControlViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        registerGeneralMessages(&messages);
        messages.init(&root.app);
        root.app.setIoManager(&messages);
        root.app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&root.app)).get()));
        dome = std::make_unique<Camera>(&root.app, &registry, kDome, 1);
        fixed = std::make_unique<Camera>(&root.app, &registry, kFixed, 0);
        ASSERT_TRUE(dome->connected && fixed->connected);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    }
    void TearDown() override
    {
        hux.reset();
        fixed.reset();
        dome.reset();
        messages.exit();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void connectSite()
    {
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
    }
    static QStringList places(QToolAreaView* area)
    {
        QStringList result;
        for (QWidget* item : area->items()) {
            const QToolAreaView::Item entry = area->item(item);
            result << QString("%1,%2 %3").arg(entry.rect.x()).arg(entry.rect.y()).arg(entry.type);
        }
        result.sort();
        return result;
    }
    static QStringList defaults()
    {
        QStringList result;
        for (int n = 0; n < 9; ++n)
            result << QString("%1,%2 PtzPreset.recall.%3").arg(n % 3).arg(n / 3).arg(n);
        result.sort();
        return result;
    }

    GuiTestHome home;
    GuiTestRoot root;
    QIoManager messages;
    QCoreObjectManager registry;
    std::unique_ptr<Camera> dome;
    std::unique_ptr<Camera> fixed;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(PtzControlViewTest, TheRootMakesAHiddenFixedPadOnConnectingAndDeletesItOnDisconnecting)
{
    QAction* show = hux->actionManager()->createAction(hux.get(), "PtzControlViewAction", {});
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), "PTZ Control");
    EXPECT_EQ(hux->ptzControlView(), nullptr);
    show->trigger(); // nothing to show while disconnected

    connectSite();
    QPointer<QPtzControlView> view = hux->ptzControlView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->size(), QSize(108, 324));
    EXPECT_EQ(view->minimumSize(), QSize(108, 324));
    EXPECT_EQ(view->maximumSize(), QSize(108, 324));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(view->windowTitle(), "PTZ");
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_EQ(places(view),
        QStringList({ "0,0 PtzMove.up_left", "0,1 PtzMove.left", "0,2 PtzMove.down_left", "0,3 PtzZoom.zoom_in",
            "0,8 PtzAutopan", "1,0 PtzMove.up", "1,2 PtzMove.down", "2,0 PtzMove.up_right", "2,1 PtzMove.right",
            "2,2 PtzMove.down_right", "2,3 PtzZoom.zoom_out", "2,8 PtzMenu" }));
    // Every pad button holds the built-in action of its id.
    auto* upRight = qobject_cast<QToolButton*>(view->itemAt(QPoint(2, 0)));
    ASSERT_NE(upRight, nullptr);
    EXPECT_NE(qobject_cast<QPtzMoveAction*>(upRight->defaultAction()), nullptr);
    EXPECT_EQ(view->presetArea(), nullptr) << "built on the first show";

    show->trigger();
    EXPECT_TRUE(view->isVisible());

    hux->connectionManager()->disconnect();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(hux->ptzControlView(), nullptr);
    show->trigger();

    // The pad is never stored: a new connection shows the same twelve buttons.
    connectSite();
    ASSERT_NE(hux->ptzControlView(), nullptr);
    EXPECT_EQ(hux->ptzControlView()->items().size(), 12);
}

TEST_F(PtzControlViewTest, TheWindowIsEnabledOnlyForAPtzCamera)
{
    connectSite();
    QPtzControlView* view = hux->ptzControlView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isEnabled()) << "nothing selected";
    hux->current()->setVideoChannel(kDome);
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(view->channelName(), kDome);
    EXPECT_EQ(view->presetArea(), nullptr) << "hidden: only the name and the state follow";
    hux->current()->setVideoChannel(kFixed);
    EXPECT_FALSE(view->isEnabled());
}

TEST_F(PtzControlViewTest, EachCameraKeepsItsOwnPresetArea)
{
    connectSite();
    QPtzControlView* view = hux->ptzControlView();
    ASSERT_NE(view, nullptr);
    hux->current()->setVideoChannel(kDome);
    view->show();
    QPointer<QToolAreaView> area = view->presetArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->geometry(), QRect(0, 144, 108, 144));
    EXPECT_EQ(places(area), defaults());
    ASSERT_TRUE(area->addItem(QRect(1, 3, 1, 1), "PtzPreset.recall.12", 0));
    area->setModified();

    hux->current()->setVideoChannel(kFixed);
    EXPECT_TRUE(area.isNull()) << "rebuilt for the other camera";
    ASSERT_NE(view->presetArea(), nullptr);
    EXPECT_EQ(places(view->presetArea()), defaults());

    hux->current()->setVideoChannel(kDome);
    ASSERT_NE(view->presetArea(), nullptr);
    QStringList edited = defaults() << "1,3 PtzPreset.recall.12";
    edited.sort();
    EXPECT_EQ(places(view->presetArea()), edited);
    // Stored in the camera's own subgroup of the pad's group.
    const QString ini = home.settingsPath() + "/site/PtzControlView.ini";
    QSettings stored(ini, QSettings::IniFormat);
    EXPECT_TRUE(stored.value("PtzControlView.video__live__0__dev1__3/types").toStringList().contains("PtzPreset.recall.12"))
        << stored.allKeys().join(' ').toStdString();
    for (const QString& key : stored.allKeys())
        EXPECT_TRUE(key.startsWith("PtzControlView.video__live__0__dev1__")) << "the pad itself is not written: " << key.toStdString();

    // Nothing selected: no area at all.
    hux->current()->setVideoChannel(QString());
    EXPECT_EQ(view->presetArea(), nullptr);
}

TEST_F(PtzControlViewTest, AChannelNameOutsideTheSettingsRuleGetsNoPresetArea)
{
    connectSite();
    QPtzControlView* view = hux->ptzControlView();
    ASSERT_NE(view, nullptr);
    view->show();
    hux->current()->setVideoChannel("video..live..0..dev/1..3");
    EXPECT_EQ(view->presetArea(), nullptr);
    EXPECT_TRUE(root.texts().contains("no preset area for 'video..live..0..dev/1..3': not a settings group name"))
        << root.texts().join('\n').toStdString();
}

TEST_F(PtzControlViewTest, TheStoredPositionIsClampedOntoTheScreenAndKeptOnDisconnecting)
{
    LocalSettingsInterface* local = hux->settings()->localSettings("PtzControlView");
    local->setValue("x", 5000);
    local->setValue("y", 5000);
    delete local;
    connectSite();
    QPtzControlView* view = hux->ptzControlView();
    ASSERT_NE(view, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(view->frameGeometry().bottomRight(), screen.bottomRight());
    view->move(10, 20);
    hux->connectionManager()->disconnect();
    std::unique_ptr<LocalSettingsInterface> after(hux->settings()->localSettings("PtzControlView"));
    EXPECT_EQ(after->value("x").toInt(), 10);
    EXPECT_EQ(after->value("y").toInt(), 20);
}
