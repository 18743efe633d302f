// The e-map side panel, the e-map view, the toolbox's e-map list and the e-map action on the real
// GUI root with "hux.emap": its e-map manager fed by a server controller whose tree the test writes,
// its window states, its view and action catalogues and its settings.
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "emaps/qemapmanager.h"
#include "emaps/qemapmanagerview.h"
#include "emaps/qemapscene.h"
#include "emaps/qemapgraphicsview.h"
#include "emaps/qemapview.h"
#include "app/qhux.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "views/qtoolboxview.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

const char* const kTree = "<item object='group.root' text='DVRs' icon='folder' group='1'>"
                          " <item object='g.5' text='North' icon='building' group='1'>"
                          "  <item object='s.5.7' text='Gate' icon='kols'/>"
                          " </item>"
                          "</item>";

QStringList treeObjects(QXmlTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << static_cast<QXmlTreeWidgetItem*>(*it)->object();
    return out;
}

class EmapViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(5);
        plugins.connectToSource(QStringLiteral("centralServer"));
        plugins.m_tree = QString::fromLatin1(kTree);
        root.app.setPlugins(&plugins);
    }
    void TearDown() override
    {
        if (hux && hux->emapManager() && hux->emapManager()->isLoaded())
            emit hux->connectionManager()->saveSettings();
        panel.reset();
        hux.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void makeRoot(const QStringList& more = { "-hux.emap", "true" })
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
        hux->settingsManager()->connect("site");
        emit hux->connectionManager()->loadSettings();
        window = hux->windowManager()->windowState("w1");
    }
    std::unique_ptr<QWidget> createView(const QString& name, const QContextData& parameters)
    {
        return std::unique_ptr<QWidget>(hux->viewManager()->createView(nullptr, name,
            hux->settingsManager()->localSettings("emapViewsTest"), nullptr, parameters));
    }
    QEmapManagerView* openPanel()
    {
        panel = createView("EmapManagerView", { { "window", "w1" } });
        return qobject_cast<QEmapManagerView*>(panel.get());
    }
    void click(QXmlTreeWidget* tree, const QString& object)
    {
        QXmlTreeWidgetItem* item = tree->findItem(object);
        ASSERT_TRUE(item) << object.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

    GuiTestHome home;
    GuiTestRoot root;
    FakeDvrControllerPlugins plugins;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QWidget> panel;
    WindowStateInterface* window = nullptr;
};

} // namespace

TEST_F(EmapViewsTest, ThePanelShowsItsEmapInTheWindowAndGivesTheViewBackWhenHidden)
{
    makeRoot();
    window->setView("layout.grid4.a");
    QEmapManagerView* view = openPanel();
    ASSERT_TRUE(view);
    EXPECT_EQ(treeObjects(view->treeWidget()), (QStringList { "emap.root", "emap.5", "emap.5.7" }));
    EXPECT_EQ(view->treeWidget()->selectedObject(), "emap.root");

    view->show();
    EXPECT_EQ(window->view(), "emap.root") << "the first time the root e-map";
    click(view->treeWidget(), "emap.5");
    EXPECT_EQ(window->view(), "emap.5");
    click(view->treeWidget(), "emap.5.7");
    EXPECT_EQ(window->view(), "emap.5.7");
    view->hide();
    EXPECT_EQ(window->view(), "layout.grid4.a") << "the view from before the panel";

    // Shown again: the tree's e-map, not the root.
    view->show();
    EXPECT_EQ(window->view(), "emap.5.7");
    view->hide();
    EXPECT_EQ(window->view(), "layout.grid4.a");
}

TEST_F(EmapViewsTest, ThePanelFollowsAWindowThatAlreadyShowsAnEmap)
{
    makeRoot();
    window->setView("emap.5");
    QEmapManagerView* view = openPanel();
    ASSERT_TRUE(view);
    view->show();
    EXPECT_EQ(view->treeWidget()->selectedObject(), "emap.5");
    EXPECT_EQ(window->view(), "emap.5");
    EXPECT_TRUE(view->previousView().isEmpty());

    // The window's own changes select the tree's item; ids the tree lacks and other views do not.
    window->setView("emap.5.7");
    EXPECT_EQ(view->treeWidget()->selectedObject(), "emap.5.7");
    window->setView("emap.9");
    EXPECT_EQ(view->treeWidget()->selectedObject(), "emap.5.7");
    window->setView("layout.grid4.b");
    EXPECT_EQ(view->treeWidget()->selectedObject(), "emap.5.7");
    view->hide();
    EXPECT_EQ(window->view(), "layout.grid4.b") << "hiding changes nothing";
}

TEST_F(EmapViewsTest, TheNextTreeRefillsThePanelAndTheToolbox)
{
    makeRoot();
    QEmapManagerView* view = openPanel();
    ASSERT_TRUE(view);
    QToolboxView* toolbox = hux->toolboxWindow();
    ASSERT_TRUE(toolbox);
    EXPECT_EQ(treeObjects(toolbox->emapsWidget()), (QStringList { "emap.root", "emap.5", "emap.5.7" }));

    plugins.m_tree = "<item object='group.root' text='DVRs' group='1'><item object='g.6' text='South'/></item>";
    plugins.m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return treeObjects(view->treeWidget()).size() == 2; }, 5000));
    EXPECT_EQ(treeObjects(view->treeWidget()), (QStringList { "emap.root", "emap.6" }));
    EXPECT_EQ(treeObjects(toolbox->emapsWidget()), (QStringList { "emap.root", "emap.6" }));
}

TEST_F(EmapViewsTest, TheEmapActionTakesTitleAndIconFromTheTree)
{
    makeRoot();
    struct Case
    {
        const char* id;
        const char* text;
    };
    for (const Case& c : { Case { "emap.5", "North" }, Case { "emap.root", "DVRs" }, Case { "emap.9", "" } }) {
        std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, c.id, QContextData()));
        ASSERT_TRUE(action) << c.id;
        EXPECT_EQ(action->text(), c.text) << c.id;
    }
}

TEST_F(EmapViewsTest, WithoutTheOptionThereAreNoEmapViews)
{
    makeRoot({});
    EXPECT_FALSE(hux->viewManager()->hasFactory("EmapManagerView"));
    EXPECT_FALSE(hux->viewManager()->hasFactory("emap.5"));
    EXPECT_FALSE(hux->actionManager()->hasFactory("emap.5"));
    // The manager itself is there all the same: the toolbox lists the e-maps.
    EXPECT_EQ(treeObjects(hux->toolboxWindow()->emapsWidget()).size(), 3);
    emit hux->connectionManager()->saveSettings();
    hux.reset();
    makeRoot();
    EXPECT_TRUE(hux->viewManager()->hasFactory("EmapManagerView"));
    EXPECT_TRUE(hux->viewManager()->hasFactory("emap.5"));
}

TEST_F(EmapViewsTest, AnEmapViewShowsItsSceneWithItsStateInTheGroupOfEmapAndWindow)
{
    {
        QSettings ini(home.iniFile(), QSettings::IniFormat);
        ini.setValue("emapViewsTest.emap_5_w1/scaleDepth", 5);
    }
    makeRoot();
    QEmapManager* emaps = hux->emapManager();
    const QString camera = "video..live..0..kols.7..3";
    ASSERT_TRUE(emaps->addObject("emap.5", camera));

    struct Case
    {
        const char* name;
        const char* emap;
    };
    const Case cases[] = {
        { "emap.5", "emap.5" },
        { "emap.5.7", "emap.5.7" }, // a server's e-map below a group
        { "emap.5.x", "emap.5" }, // more after the e-map id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget = createView(c.name, { { "window", "w1" } });
        auto* view = qobject_cast<QEmapView*>(widget.get());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isEnabled());
        EXPECT_EQ(view->emapId(), c.emap);
        EXPECT_EQ(view->scene(), emaps->scene(c.emap));
        EXPECT_EQ(view->graphicsView()->scene(), view->scene());
    }

    // The graphics view's state lives in the local group "<e-map>_<window>" with dots made "_".
    EXPECT_EQ(QEmapView::stateGroupName("emap.5", "w1"), "emap_5_w1");
    EXPECT_EQ(QEmapView::stateGroupName("emap.5.7", "window.n7"), "emap_5_7_window_n7");
    {
        std::unique_ptr<QWidget> widget = createView("emap.5", { { "window", "w1" } });
        auto* view = qobject_cast<QEmapView*>(widget.get());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->graphicsView()->depth(), 5) << "read from emap_5_w1";
        view->graphicsView()->zoomOut();
    }
    QSettings ini(home.iniFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("emapViewsTest.emap_5_w1/scaleDepth").toInt(), 4);

    // "showChannel" selects the camera's item when the view opens.
    std::unique_ptr<QWidget> widget = createView("emap.5", { { "window", "w1" }, { "showChannel", camera } });
    auto* view = qobject_cast<QEmapView*>(widget.get());
    ASSERT_TRUE(view);
    QGraphicsItem* item = view->scene()->findItem(camera);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(view->scene()->selectedItem(), item);
}

TEST_F(EmapViewsTest, AnEmapViewWithoutSceneIsDisabledAndADisconnectionTakesTheScene)
{
    makeRoot();
    std::unique_ptr<QWidget> unknown = createView("emap.9", { { "window", "w1" } });
    ASSERT_TRUE(qobject_cast<QEmapView*>(unknown.get()));
    EXPECT_FALSE(unknown->isEnabled());
    EXPECT_EQ(qobject_cast<QEmapView*>(unknown.get())->scene(), nullptr);

    std::unique_ptr<QWidget> widget = createView("emap.5", { { "window", "w1" } });
    auto* view = qobject_cast<QEmapView*>(widget.get());
    ASSERT_TRUE(view && view->scene());
    view->show();
    emit hux->connectionManager()->saveSettings();
    EXPECT_EQ(view->scene(), nullptr);
    EXPECT_EQ(view->graphicsView()->scene(), nullptr);
    EXPECT_TRUE(view->graphicsView()) << "the widgets stay";
    view->repaint();

    // The next connection brings a new tree: the panel shows it, the old view stays without scene.
    emit hux->connectionManager()->loadSettings();
    EXPECT_EQ(view->scene(), nullptr);
    EXPECT_TRUE(hux->emapManager()->scene("emap.5"));
}
