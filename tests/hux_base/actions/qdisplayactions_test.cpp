// The display and window switches and the e-map action as the GUI root makes them: its display
// factory, its window manager with a real main window, its local settings.
#include "fakecommandrecorder.h"
#include "fakevideochannel.h"
#include "guitestkit.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "services/qcurrentitem.h"
#include "services/qactionmanager.h"
#include "actions/qdisplayactions.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "video/qvideodisplayfactory.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

namespace {

// The engine's registry with one camera in it.
class OneCamera : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        return name == this->name && channel->queryInterface(iid, out);
    }
    QString name = QStringLiteral("video..live..0..kols.1..2");
    QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
};

QImage faceOf(const QIcon& icon) { return icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32); }

class DisplayActionsTest : public ::testing::Test
{
protected:
    void makeRoot(const QStringList& more = QStringList())
    {
        QMainApplicationWindow::setGeometryDelays(0, 0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
    }
    void TearDown() override
    {
        hux.reset();
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    // One open main window, the current one.
    MainApplicationWindowInterface* openWindow()
    {
        QWindowSettingsList one;
        one.setWindowCount(1, 1, 0);
        if (!hux->windowManager()->setStartupWindows(one))
            return nullptr;
        hux->windowManager()->openStartupWindows();
        const QStringList names = hux->windowManager()->windows();
        if (names.isEmpty())
            return nullptr;
        hux->windowManager()->setCurrent(names.first());
        return hux->windowManager()->window(names.first());
    }
    std::unique_ptr<QAction> make(const QString& name, const QContextData& parameters = {})
    {
        return std::unique_ptr<QAction>(hux->actionManager()->createAction(nullptr, name, parameters));
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(DisplayActionsTest, VideoSwitchesShowTheFactorysStateWhoeverChangesIt)
{
    makeRoot();
    QVideoDisplayFactory* factory = static_cast<QVideoDisplayFactory*>(hux->video());
    struct Case {
        const char* name;
        const char* text;
        std::function<bool()> shown; // what the check mark must say
        std::function<void(bool)> setElsewhere;
    };
    const Case cases[] = {
        { "AspectRatioAction", "Image aspect ratio", [&] { return factory->keepAspectRatio(); },
            [&](bool on) { factory->setKeepAspectRatio(on); } },
        { "DisableOverlayAction", "Show video overlays", [&] { return !factory->disableOverlays(); },
            [&](bool on) { factory->setDisableOverlays(!on); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QAction> first = make(c.name);
        std::unique_ptr<QAction> second = make(c.name);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->text(), c.text);
        ASSERT_TRUE(first->isCheckable());
        EXPECT_EQ(first->isChecked(), c.shown());
        const bool before = c.shown();
        first->trigger();
        EXPECT_EQ(c.shown(), !before) << "a trigger flips the factory's switch";
        EXPECT_EQ(first->isChecked(), !before);
        EXPECT_EQ(second->isChecked(), !before) << "another action follows";
        c.setElsewhere(before);
        EXPECT_EQ(first->isChecked(), before);
        EXPECT_EQ(second->isChecked(), before);
    }
}

TEST_F(DisplayActionsTest, FullScreenAndOnTopActOnTheCurrentWindowOnly)
{
    makeRoot();
    std::unique_ptr<QAction> idleFull = make("showFullScreen");
    std::unique_ptr<QAction> idleTop = make("alwaysOnTop");
    ASSERT_TRUE(idleFull && idleTop);
    // No window yet: a trigger changes nothing, not even the check mark.
    idleFull->trigger();
    idleTop->trigger();
    EXPECT_FALSE(idleFull->isChecked());
    EXPECT_FALSE(idleTop->isChecked());

    MainApplicationWindowInterface* window = openWindow();
    ASSERT_TRUE(window);
    std::unique_ptr<QAction> full = make("showFullScreen");
    std::unique_ptr<QAction> top = make("alwaysOnTop");
    EXPECT_TRUE(full->isVisible() && full->isEnabled());
    EXPECT_EQ(full->isChecked(), window->isFullScreen());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const bool wasFull = window->isFullScreen();
        full->trigger();
        EXPECT_EQ(window->isFullScreen(), !wasFull);
        EXPECT_EQ(full->isChecked(), window->isFullScreen());
        const bool wasOnTop = window->isStaysOnTop();
        top->trigger();
        EXPECT_EQ(window->isStaysOnTop(), !wasOnTop);
        EXPECT_EQ(top->isChecked(), window->isStaysOnTop());
    }
    EXPECT_EQ(idleFull->isChecked(), window->isFullScreen()) << "the older action follows the new current window";
}

TEST_F(DisplayActionsTest, HideSidePanelsIsStoredPerWorkstation)
{
    makeRoot();
    std::unique_ptr<QAction> action = make("AutoShowPanelsAction");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "Hide side panels");
    EXPECT_TRUE(action->isChecked()) << "on by default";
    action->setChecked(false);
    action.reset();
    QSettings ini(home.iniFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("AutoShowPanels/autoShow").toString(), "false");
    EXPECT_FALSE(make("AutoShowPanelsAction")->isChecked());
}

TEST_F(DisplayActionsTest, AnEmapActionShowsItsIdInItsWindowEvenWithoutACatalogue)
{
    makeRoot({ "-hux.emap", "true" });
    ASSERT_TRUE(openWindow());
    const QString current = hux->windowManager()->current();
    struct Case {
        QContextData parameters;
        QString window;
    };
    const Case cases[] = {
        { {}, current },
        { { { "window", "window.n7" } }, "window.n7" },
    };
    for (const Case& c : cases) {
        std::unique_ptr<QAction> action = make("emap.floor1", c.parameters);
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->text().isEmpty());
        EXPECT_TRUE(action->icon().isNull());
        action->trigger();
        EXPECT_EQ(hux->windowManager()->windowState(c.window)->view(), "emap.floor1") << c.window.toStdString();
    }
}

TEST_F(DisplayActionsTest, ACameraActionShowsItsCameraAndItsStateInTheIcon)
{
    OneCamera objects;
    root.app.setObjects(&objects);
    makeRoot();
    // One face per state and overlay the camera icon can take, each of its own colour.
    const QHash<QString, QColor> faces { { "", QColor(40, 160, 90) }, { "_unc_", Qt::red }, { "_motion_", Qt::blue },
        { "off_", Qt::gray }, { "_warning_", Qt::yellow } };
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        QImage face(16, 16, QImage::Format_ARGB32);
        face.fill(it.value());
        hux->icons()->addImage(it.key() + objects.name, face);
    }
    ASSERT_TRUE(openWindow());
    const QString window = hux->windowManager()->current();
    const QString layout = hux->windowManager()->windowState(window)->view();

    std::unique_ptr<QAction> unknown = make("video..live..0..kols.1..7");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->isEnabled()) << "no such channel object";
    std::unique_ptr<QAction> action = make(objects.name);
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isEnabled()) << "the channel is not connected";
    FakeCommandRecorder provider;
    ASSERT_TRUE(provider.connect(objects.channel.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); }, 5000)) << "follows the connection";

    struct Case {
        const char* what;
        bool connected;
        int motion;
        bool signal;
        const char* face;
    };
    const Case cases[] = {
        { "not connected", false, 0, true, "_unc_" },
        { "motion", true, 1, false, "_motion_" },
        { "motion and signal", true, 4, true, "_motion_" },
        { "signal, no motion", true, 0, true, "off_" },
        { "no signal", true, 0, false, "_warning_" },
    };
    for (const Case& c : cases) {
        if (!c.connected) {
            provider.disconnect();
        } else if (!objects.channel->isConnected()) {
            ASSERT_TRUE(provider.connect(objects.channel.get()));
        }
        IfVideoChannelService* service = objects.channel.get();
        service->setStatus(c.motion);
        service->setFlag(c.signal);
        QMetaObject::invokeMethod(action.get(), "onStateChanged");
        const QImage shown = faceOf(action->icon());
        ASSERT_FALSE(shown.isNull()) << c.what;
        EXPECT_EQ(shown.pixelColor(8, 8), faces.value(c.face)) << c.what;
    }

    action->trigger();
    EXPECT_EQ(hux->windowManager()->windowState(window)->view(), objects.name);
    EXPECT_EQ(hux->current()->videoChannel(), objects.name);
    action->trigger();
    EXPECT_EQ(hux->windowManager()->windowState(window)->view(), layout) << "the second trigger restores the view";
    provider.disconnect();
    root.app.setObjects(nullptr);
}
