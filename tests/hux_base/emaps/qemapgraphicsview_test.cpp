// The e-map graphics view and the camera properties dialog over a real scene, real items and the
// real action manager, with the view state in a real local settings group.
#include "emaps/qemapgraphicsview.h"

#include "interfaces/actionwithmenuinterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "interfaces/iconmanagerinterface.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "app/qcoresettingsmanager.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "emaps/qemapitemeditdialog.h"
#include "emaps/qemapscene.h"
#include "qgenericactionfactory.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "interfaces/windowmanagerinterface.h"

#include "app/qhuxfiledialog.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

#include <functional>
#include <memory>

namespace {

QStringList* journal = nullptr;

// Records its name and its "window" parameter when triggered.
class RecordingAction : public QAction
{
public:
    RecordingAction(HuxInterface*, const QString& name, const QContextData& context, QObject* parent)
        : QAction(name, parent)
    {
        const QString window = context.value(QStringLiteral("window")).toString();
        connect(this, &QAction::triggered, this, [name, window] {
            if (journal)
                *journal << (window.isEmpty() ? name : name + "@" + window);
        });
    }
};

// A layout's action with a menu of its own.
class MenuAction : public RecordingAction, public ActionWithMenuInterface
{
public:
    MenuAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
        : RecordingAction(app, name, context, parent)
        , m_entry(QStringLiteral("Layout entry"), this)
    {
    }
    QList<QAction*> menuActions() override { return { &m_entry }; }

private:
    QAction m_entry;
};

class Emaps : public EmapManagerInterface
{
public:
    void setActionMonitorId(const QString& id) override { monitor = id; }
    QString actionMonitorId() const override { return monitor; }
    bool isActionMonitorEmpty() const override { return monitor.isEmpty(); }
    bool isActionMonitorChannelInfo() const override { return monitor == QLatin1String("deviceChannelInfoView"); }
    QDomElement emapTree() const override { return {}; }
    void appendEmapTree(QDomNode&) const override { }
    QString rootEmapId() const override { return QStringLiteral("emap.root"); }
    QString parentId(const QString&) const override { return {}; }
    QString text(const QString&) const override { return {}; }
    QString icon(const QString&) const override { return {}; }
    QString emapOfObject(const QString&) const override { return {}; }
    bool addObject(const QString&, const QString&) override { return false; }
    bool removeObject(const QString&, const QString&) override { return false; }
    QEmapScene* scene(const QString&) override { return nullptr; }
    QString monitor;
};

class State : public WindowStateInterface
{
public:
    QString view() override { return current; }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& view) override { current = view; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QString current;
};

class Windows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return {}; }
    QStringList windows() override { return { "window.n1", "window.n2" }; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QStringLiteral("windows"); }
    QString text(const QString& name) override { return "Title of " + name; }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString& name) override { return &states[name]; }
    QHash<QString, State> states;
};

class ViewHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AdminManagerInterface* admin() override { return &adminManager; }
    EmapManagerInterface* emaps() override { return &emapManager; }
    WindowManagerInterface* windows() override { return &windowManager; }
    IfApp* coreApp = nullptr;
    QAdminManager adminManager;
    Emaps emapManager;
    Windows windowManager;
};

QStringList textsOf(const QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Runs the handler on the first visible top-level widget of the type once a modal loop shows it.
template <typename T>
void whenShown(std::function<void(T*)> handler)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, handler] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
                poll->stop();
                poll->deleteLater();
                handler(found);
                return;
            }
        }
    });
    poll->start();
}

class EmapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        journal = &log;
        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&fakeLog);
        manager = siteSettingsManager(home, &appLog);
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        actions.init();
        hux.actionManager = &actions;
        for (const char* family : { "video", "output", "emap" })
            actions.addFactory(family, QString(), "", "", new QGenericActionFactory<RecordingAction>(&hux));
        // Kept apart: a test removes them, and removal leaves the factory to its owner.
        actions.addFactory("ShowChannelInfo", QString(), "", "", infoFactory);
        actions.addFactory("ToolboxViewAction", QString(), "", "", toolboxFactory);
        actions.addFactory("layout", QString(), "", "", new QGenericActionFactory<MenuAction>(&hux));
        emapRoot.reset(manager->globalSettings(QStringLiteral("emapManager")));
        scene = std::make_unique<QEmapScene>(&hux, emapRoot->subgroup("emap_5"), "emap.5");
        camera = scene->addItem("video.k1.1", QPointF(100, 100), 0, 50, 200, false);
        layout = scene->addItem("layout.grid2x2c4", QPointF(1800, 1200), 0, 50, 200, false);
        // As a load would leave it.
        scene->updateSceneRect();
    }
    void TearDown() override
    {
        journal = nullptr;
        scene.reset();
        emapRoot.reset();
        manager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    LocalSettingsInterface* viewGroup()
    {
        std::unique_ptr<LocalSettingsInterface> views(manager->localSettings("emapViews"));
        return views->subgroup("emap_5_w");
    }
    std::unique_ptr<QSettings> stored()
    {
        auto ini = std::make_unique<QSettings>(home.iniFile(), QSettings::IniFormat);
        ini->beginGroup("emapViews.emap_5_w");
        return ini;
    }
    std::unique_ptr<QEmapGraphicsView> makeView(bool withGroup = true)
    {
        auto view = std::make_unique<QEmapGraphicsView>();
        view->resize(400, 300);
        view->setup(&hux, withGroup ? viewGroup() : nullptr, scene.get());
        return view;
    }
    static void wheel(QEmapGraphicsView& view, int delta)
    {
        const QPointF at(50, 50);
        QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
    }
    static void fire(QTimer* timer)
    {
        ASSERT_TRUE(timer->isActive());
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
    }
    QPoint iconOf(QEmapGraphicsView& view, QEmapGraphicsItem* item)
    {
        return view.mapFromScene(item->mapToScene(QPointF(16, 16)));
    }

    GuiTestHome home;
    FakeLog fakeLog;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    FakeApp app;
    ViewHux hux;
    QActionManager actions;
    // Owned by the action manager until a test removes them.
    ActionFactoryInterface* infoFactory = new QGenericActionFactory<RecordingAction>(&hux);
    ActionFactoryInterface* toolboxFactory = new QGenericActionFactory<RecordingAction>(&hux);
    std::unique_ptr<GlobalSettingsInterface> emapRoot;
    std::unique_ptr<QEmapScene> scene;
    QEmapGraphicsItem* camera = nullptr;
    QEmapGraphicsItem* layout = nullptr;
    QStringList log;
};

} // namespace

TEST_F(EmapViewTest, ZoomStepsBetweenItsBoundsAndIsRestored)
{
    {
        auto view = makeView();
        EXPECT_EQ(view->depth(), 2);
        EXPECT_DOUBLE_EQ(view->transform().m11(), 1.0);
        for (int step = 0; step < 4; ++step)
            wheel(*view, 120);
        EXPECT_EQ(view->depth(), 5);
        EXPECT_DOUBLE_EQ(view->transform().m11(), 3.375);
        EXPECT_EQ(stored()->value("scaleDepth").toInt(), 5);
        wheel(*view, 0);
        EXPECT_EQ(view->depth(), 5);
        for (int step = 0; step < 6; ++step)
            wheel(*view, -120);
        EXPECT_EQ(view->depth(), 0);
        EXPECT_NEAR(view->transform().m22(), 4.0 / 9, 1e-9);
        EXPECT_EQ(stored()->value("scaleDepth").toInt(), 0);
    }

    struct Case
    {
        QVariant stored;
        int depth;
        qreal scale;
    };
    const Case cases[] = { { 9, 5, 3.375 }, { -3, 0, 4.0 / 9 }, { 3, 3, 1.5 }, { QVariant(), 2, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        {
            std::unique_ptr<LocalSettingsInterface> group(viewGroup());
            group->removeGroup(QString());
            if (c.stored.isValid())
                group->setValue("scaleDepth", c.stored);
        }
        auto view = makeView();
        EXPECT_EQ(view->depth(), c.depth);
        EXPECT_NEAR(view->transform().m11(), c.scale, 1e-9);
    }

    // Without a group the wheel still zooms; nothing is stored.
    std::unique_ptr<LocalSettingsInterface>(viewGroup())->removeGroup(QString());
    auto bare = makeView(false);
    wheel(*bare, 120);
    EXPECT_EQ(bare->depth(), 3);
    EXPECT_FALSE(stored()->contains("scaleDepth"));
    EXPECT_EQ(bare->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The view caches the scene's background: a picture chosen while it is shown must reach the screen
// at once, not at the next resize.
TEST_F(EmapViewTest, ABackgroundChosenWhileShownIsPaintedOverTheCachedOne)
{
    QTemporaryDir coreRoot;
    QCoreSettingsManager coreSettings;
    coreSettings.setRoot(coreRoot.path());
    coreSettings.connect(QStringLiteral("site"));
    app.setSettings(&coreSettings);
    auto view = makeView(false);
    view->show();
    const QPoint at = view->viewport()->rect().center();
    const QPointF scenePoint = view->mapToScene(at);
    ASSERT_TRUE(QRectF(0, 0, 1024, 768).contains(scenePoint)) << "the picture lies under the view's centre";
    ASSERT_TRUE(scene->items(scenePoint).isEmpty());
    // The first paint fills the cache with the scene's white.
    EXPECT_EQ(view->viewport()->grab().toImage().pixel(at), qRgb(255, 255, 255));

    QImage picture(1024, 768, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 128));
    const QString path = coreRoot.filePath("floor.png");
    ASSERT_TRUE(picture.save(path));
    ASSERT_TRUE(scene->setBackground(path));
    EXPECT_EQ(view->viewport()->grab().toImage().pixel(at), qRgb(0, 128, 128));
    app.setSettings(nullptr);
}

// "Background image..." asks through a prompt of the view's own, which the seam ends before the view
// goes (the e-map's area leaving the grid, the logout); a cancelled choice changes nothing.
TEST_F(EmapViewTest, TheBackgroundPromptIsTheViews)
{
    auto view = makeView();
    QWidget* asked = nullptr;
    QHuxFileDialog::Prompts prompts;
    prompts.openFileName = [&](QWidget* parent, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) {
        asked = parent;
        return QString();
    };
    QHuxFileDialog::setPrompts(prompts);
    const auto reset = qScopeGuard([] { QHuxFileDialog::resetPrompts(); });
    view->chooseBackgroundPath();
    EXPECT_EQ(asked, view.get());
    EXPECT_FALSE(scene->settings()->hasPendingChanges());
}

TEST_F(EmapViewTest, ScrollPositionsAreStoredAfterTheLastScrollOnly)
{
    {
        std::unique_ptr<LocalSettingsInterface> group(viewGroup());
        group->setValue("showScrollBars", true);
        group->setValue("horizontalScrollBar", 300);
        group->setValue("verticalScrollBar", 200);
    }
    {
        auto view = makeView();
        EXPECT_TRUE(view->showScrollBars());
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_EQ(view->loadTimer()->interval(), 10);
        fire(view->loadTimer());
        EXPECT_EQ(view->horizontalScrollBar()->value(), 300);
        EXPECT_EQ(view->verticalScrollBar()->value(), 200);
        EXPECT_FALSE(view->saveTimer()->isActive());

        view->horizontalScrollBar()->setValue(310);
        view->horizontalScrollBar()->setValue(320);
        view->verticalScrollBar()->setValue(250);
        EXPECT_TRUE(view->saveTimer()->isActive());
        EXPECT_EQ(view->saveTimer()->interval(), 1000);
        EXPECT_EQ(stored()->value("horizontalScrollBar").toInt(), 300);
        fire(view->saveTimer());
        EXPECT_EQ(stored()->value("horizontalScrollBar").toInt(), 320);
        EXPECT_EQ(stored()->value("verticalScrollBar").toInt(), 250);

        // A scroll still waiting when the view goes is written at once.
        view->horizontalScrollBar()->setValue(330);
        EXPECT_TRUE(view->saveTimer()->isActive());
    }
    EXPECT_EQ(stored()->value("horizontalScrollBar").toInt(), 330);

    // A view opened to show an object centres on it and neither restores nor stores positions.
    auto shown = makeView();
    shown->setSelectedElement("layout.grid2x2c4");
    EXPECT_EQ(shown->selectedElement(), "layout.grid2x2c4");
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>({ layout }));
    shown->setSelectedElement("video.none");
    EXPECT_EQ(shown->selectedElement(), "layout.grid2x2c4");
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    fire(shown->loadTimer());
    EXPECT_NE(shown->horizontalScrollBar()->value(), 330);
    EXPECT_TRUE(shown->viewport()->rect().contains(iconOf(*shown, layout)));
    shown->horizontalScrollBar()->setValue(0);
    EXPECT_FALSE(shown->saveTimer()->isActive());
    shown.reset();
    EXPECT_EQ(stored()->value("horizontalScrollBar").toInt(), 330);

    // Switching the scroll bars is stored; the same state again changes nothing.
    auto view = makeView();
    view->switchShowScrollBars();
    EXPECT_FALSE(view->showScrollBars());
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(stored()->value("showScrollBars").toBool());
}

TEST_F(EmapViewTest, MenusOfferEditingOnlyToTheAdministrator)
{
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->centerOn(camera);
    const QPoint empty = view->mapFromScene(QPointF(600, 600));
    const auto onCamera = [&] { return iconOf(*view, camera); };

    EXPECT_EQ(view->createContextMenu(empty), nullptr);
    std::unique_ptr<QMenu> menu(view->createContextMenu(onCamera()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(textsOf(menu.get()), QStringList({ "-", "ShowChannelInfo.video.k1.1", "Show video on", "-" }));
    QMenu* showOn = entry(menu.get(), "Show video on")->menu();
    ASSERT_TRUE(showOn);
    EXPECT_EQ(textsOf(showOn), QStringList({ "Title of window.n1", "Title of window.n2" }));
    entry(showOn, "Title of window.n2")->trigger();
    EXPECT_EQ(hux.windowManager.states.value("window.n2").current, "video.k1.1");
    entry(menu.get(), "ShowChannelInfo.video.k1.1")->trigger();
    EXPECT_EQ(log, QStringList({ "ShowChannelInfo.video.k1.1" }));

    // A layout item brings its own menu first.
    view->centerOn(layout);
    menu.reset(view->createContextMenu(iconOf(*view, layout)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(textsOf(menu.get()).mid(0, 3), QStringList({ "Layout entry", "-", "ShowChannelInfo.layout.grid2x2c4" }));
    view->centerOn(camera);

    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    menu.reset(view->createContextMenu(onCamera()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(textsOf(menu.get()),
        QStringList({ "-", "ShowChannelInfo.video.k1.1", "Show video on", "-", "Remove item", "Properties ...", "-",
            "ToolboxViewAction" }));
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>({ camera }));

    hux.emapManager.monitor = "window.n1";
    menu.reset(view->createContextMenu(empty));
    ASSERT_TRUE(menu);
    EXPECT_EQ(textsOf(menu.get()),
        QStringList({ "Background image...", "-", "Show scroll bars", "Video monitor", "-", "ToolboxViewAction" }));
    EXPECT_TRUE(entry(menu.get(), "Show scroll bars")->isCheckable());
    EXPECT_FALSE(entry(menu.get(), "Show scroll bars")->isChecked());
    QMenu* monitors = entry(menu.get(), "Video monitor")->menu();
    ASSERT_TRUE(monitors);
    EXPECT_EQ(textsOf(monitors),
        QStringList({ "Default", "Title of window.n1", "Title of window.n2", "Floating window" }));
    QStringList checked;
    for (QAction* action : monitors->actions())
        if (action->isChecked())
            checked << action->data().toString();
    EXPECT_EQ(checked, QStringList({ "window.n1" }));
    entry(monitors, "Default")->trigger();
    EXPECT_EQ(hux.emapManager.monitor, QString());
    entry(menu.get(), "Show scroll bars")->trigger();
    EXPECT_TRUE(view->showScrollBars());

    // Entries whose action cannot be made are left out.
    ASSERT_TRUE(actions.removeFactory("ShowChannelInfo"));
    ASSERT_TRUE(actions.removeFactory("ToolboxViewAction"));
    delete infoFactory;
    delete toolboxFactory;
    menu.reset(view->createContextMenu(onCamera()));
    EXPECT_EQ(textsOf(menu.get()), QStringList({ "-", "Show video on", "-", "Remove item", "Properties ...", "-" }));
    entry(menu.get(), "Remove item")->trigger();
    EXPECT_EQ(scene->objectIds(), QStringList({ "layout.grid2x2c4" }));
    EXPECT_TRUE(scene->settings()->hasPendingChanges());
    hux.adminManager.logOut();
    EXPECT_EQ(view->createContextMenu(empty), nullptr);
}

TEST_F(EmapViewTest, FloatingWindowMonitorMakesADoubleClickShowChannelInfo)
{
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, iconOf(*view, camera));
    EXPECT_EQ(log, QStringList({ "video.k1.1" }));

    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    std::unique_ptr<QMenu> menu(view->createContextMenu(view->mapFromScene(QPointF(600, 600))));
    ASSERT_TRUE(menu);
    QMenu* monitors = entry(menu.get(), "Video monitor")->menu();
    entry(monitors, "Floating window")->trigger();
    EXPECT_EQ(hux.emapManager.monitor, "deviceChannelInfoView");
    hux.adminManager.logOut();

    log.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, iconOf(*view, camera));
    EXPECT_EQ(log, QStringList({ "ShowChannelInfo.video.k1.1@deviceChannelInfoView" }));
}

TEST_F(EmapViewTest, PropertiesOfAZoneOpenTheColourDialog)
{
    QEmapGraphicsZoneItem* zone = scene->addZoneItem(
        "zone.hall", QPolygonF({ QPointF(500, 500), QPointF(600, 500), QPointF(600, 600) }), QColor(Qt::red), false);
    ASSERT_TRUE(zone);
    auto view = makeView();
    // Only the administrator selects zones (and is offered "Properties ...").
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    scene->selectOnly(zone);
    ASSERT_EQ(scene->selectedItem(), zone);
    struct Case
    {
        bool accept;
        QColor result;
    };
    for (const Case& c : { Case { false, QColor(Qt::red) }, Case { true, QColor(Qt::blue) } }) {
        QColor offered;
        whenShown<QColorDialog>([&](QColorDialog* dialog) {
            offered = dialog->currentColor();
            dialog->setCurrentColor(Qt::blue);
            c.accept ? dialog->accept() : dialog->reject();
        });
        view->editCurrentElement();
        EXPECT_EQ(offered.rgb(), QColor(Qt::red).rgb());
        EXPECT_EQ(zone->color().rgb(), c.result.rgb());
    }
    EXPECT_TRUE(scene->settings()->hasPendingChanges());

    // No selection: the information box.
    scene->selectOnly(nullptr);
    QString text;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text() : QString();
        box->close();
    });
    view->editCurrentElement();
    EXPECT_EQ(text, "No properties for this item");
}

TEST_F(EmapViewTest, CameraDialogAppliesSlidersOnlyWhileDragged)
{
    camera->setRotation(30.7);
    camera->setAngleOfView(70);
    camera->setRadius(120.9);
    QEmapItemEditDialog dialog(camera, &hux);
    EXPECT_EQ(dialog.windowTitle(), "Camera properties");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.rotationSlider()->value(), 30);
    EXPECT_EQ(dialog.aovSlider()->value(), 70);
    EXPECT_EQ(dialog.radiusSlider()->value(), 120);
    EXPECT_EQ(dialog.radiusSlider()->minimum(), 50);
    EXPECT_EQ(dialog.radiusSlider()->maximum(), 999);
    EXPECT_EQ(dialog.rotationSlider()->maximum(), 359);
    EXPECT_EQ(dialog.aovSlider()->maximum(), 360);
    EXPECT_TRUE(dialog.findChild<QWidget*>("buttonBox"));
    EXPECT_TRUE(dialog.findChild<QWidget*>("frame"));

    // A key step and a click on the groove move the slider alone.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.radiusSlider()->setFocus();
    QTest::keyClick(dialog.radiusSlider(), Qt::Key_Right);
    dialog.radiusSlider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_NE(dialog.radiusSlider()->value(), 120);
    EXPECT_DOUBLE_EQ(camera->radius(), 120.9);
    dialog.aovSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(camera->angleOfView(), 70);

    // Dragging applies every position at once, and closing with OK keeps it.
    struct Drag
    {
        QSlider* slider;
        int to;
        std::function<qreal()> read;
    };
    const Drag drags[] = {
        { dialog.radiusSlider(), 50, [&] { return camera->radius(); } },
        { dialog.aovSlider(), 90, [&] { return qreal(camera->angleOfView()); } },
        { dialog.rotationSlider(), 300, [&] { return camera->rotation(); } },
    };
    for (const Drag& d : drags) {
        d.slider->setSliderDown(true);
        d.slider->setSliderPosition(d.to);
        EXPECT_EQ(d.read(), d.to) << d.slider->objectName().toStdString();
        d.slider->setSliderDown(false);
    }
    EXPECT_EQ(camera->boundingRect(), QRectF(-100, -34, 232, 100));
    EXPECT_TRUE(scene->settings()->hasPendingChanges());
    dialog.accept();
    EXPECT_EQ(camera->radius(), 50);

    // Without an item the slots do nothing.
    QEmapItemEditDialog empty(nullptr, &hux);
    empty.radiusChanged(70);
    empty.changeIcon();
}
