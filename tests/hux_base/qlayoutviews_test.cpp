// The layouts toolbar and the layout tree editor in a real GUI root, over a set server tree and the
// engine's device manager.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "gridlayoutmanagerinterface.h"
#include "ifdeviceinfo.h"
#include "ifobjectmanager.h"
#include "qactionmanager.h"
#include "qadminmanager.h"
#include "qconnectionmanager.h"
#include "qcurrentitem.h"
#include "qdevicemanager.h"
#include "qgridlayoutmanagerview.h"
#include "qhux.h"
#include "qlayoutactionstoolbar.h"
#include "qsettingsglobal.h"
#include "qsettingslocal.h"
#include "qsettingsmanager.h"
#include "qpluginmanager.h"
#include "qviewmanager.h"
#include "qwindowmanager.h"
#include "qxmlcombobox.h"
#include "qxmltreewidget.h"
#include "actionshortcutmanagerinterface.h"
#include "viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <memory>

namespace {

class NoObjects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString&, const QGuid&, void**) override { return false; }
};

// Stands in for the tool area view: records the names of the groups it was given.
class RecordingToolAreas : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        if (auto* g = dynamic_cast<QSettingsGlobal*>(global))
            groups << g->groupName();
        delete local;
        delete global;
        return new QWidget(parent);
    }
    QStringList groups;
};

const char* Tree = "<item object='group.root' text='Root' icon='group.root' group='1'>"
                   "<item object='group.7' text='North' icon='north' group='1'>"
                   "<item object='kols.1' text='A'/><item object='kols.9' text='B'/></item>"
                   "<item object='group.8' text='Empty' group='1'/>"
                   "<item object='kols' text='Local'/>"
                   "</item>";

class LayoutViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.m_tree = Tree;
        root.app.setDevices(&devices);
        root.app.setPlugins(&controller);
        addDevice("kols.1", 2);
        addDevice("kols.9", 9);
        addDevice("kols", 1);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
        ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
        hux->windowManager()->setCurrent("window.n0");
        if (!hux->viewManager()->hasFactory("ToolAreaView")) {
            toolAreas = new RecordingToolAreas;
            ASSERT_TRUE(hux->viewManager()->addFactory("ToolAreaView", "Other", "Toolbar", "toolbar", toolAreas, ""));
        }
    }
    void TearDown() override
    {
        toolbar.reset();
        editor.reset();
        if (hux)
            hux->connectionManager()->disconnect();
        hux.reset();
    }
    void addDevice(const QString& id, int cameras)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        QBitArray mask(cameras, true);
        device->setMask("video", mask, 1, -1);
        device->setOnline(true);
        clock.advance(10000);
    }
    void makeToolbar()
    {
        toolbar.reset(static_cast<QLayoutActionsToolBar*>(hux->viewManager()->createView(nullptr, "LayoutsToolBar",
            hux->settingsManager()->localSettings("bar"), hux->settingsManager()->globalSettings("bar"), {})));
        ASSERT_NE(toolbar, nullptr);
    }
    void makeEditor(const QContextData& context = { { "window", "window.n0" } })
    {
        editor.reset(static_cast<QGridLayoutManagerView*>(hux->viewManager()->createView(nullptr, "GridLayoutManager",
            hux->settingsManager()->localSettings(treeGroup), hux->settingsManager()->globalSettings(treeGroup),
            context)));
        ASSERT_NE(editor, nullptr);
    }
    QStringList buttons() const
    {
        QStringList ids;
        for (QAction* a : toolbar->layoutsToolBar()->actions())
            ids << a->text();
        return ids;
    }

    GuiTestHome home;
    GuiTestRoot root;
    QStringList more;
    QString treeGroup = "layoutTree";
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    FakeDvrControllerPlugins controller;
    std::unique_ptr<QHux> hux;
    RecordingToolAreas* toolAreas = nullptr;
    std::unique_ptr<QLayoutActionsToolBar> toolbar;
    std::unique_ptr<QGridLayoutManagerView> editor;
};

} // namespace

TEST_F(LayoutViewsTest, ToolbarFollowsTheCurrentServer)
{
    makeToolbar();
    EXPECT_EQ(toolbar->objectName(), "QLayoutActionsToolBar");
    EXPECT_EQ(toolbar->comboBox()->selectedObject(), QString());
    EXPECT_TRUE(buttons().isEmpty());

    toolbar->comboBox()->setSelectedObject("kols.9");
    EXPECT_EQ(hux->current()->device(), "kols.9");
    EXPECT_EQ(buttons(), QStringList({ "L1 2x2 4 cameras", "L2 2x2 4 cameras", "L3 2x2 4 cameras", "L4 3x3 9 cameras" }));
    EXPECT_EQ(toolbar->layoutsToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    ASSERT_NE(toolbar->toolArea(), nullptr);
    EXPECT_EQ(toolbar->toolArea()->width(), 200);
    if (toolAreas)
        EXPECT_EQ(toolAreas->groups.last(), "kols_9_ToolArea");
    EXPECT_TRUE(toolbar->toolArea()->isHidden()) << "hidden outside administrator mode";
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_FALSE(toolbar->toolArea()->isHidden());

    // A change of another server's layouts leaves the buttons; one of this server's rebuilds them.
    const QList<QAction*> before = toolbar->layoutsToolBar()->actions();
    hux->layouts()->addLayout("u1", "layout.grid2x2c4", "Other's", 5, "layoutGroup.kols.1");
    EXPECT_EQ(toolbar->layoutsToolBar()->actions(), before);
    hux->layouts()->addLayout("u2", "layout.grid2x2c4", "Mine", 5, "layoutGroup.kols.9");
    EXPECT_EQ(buttons().size(), 5);
    EXPECT_EQ(buttons().last(), "Mine");

    // A folder clears the device: no buttons, no tool area; the combo keeps the folder.
    toolbar->comboBox()->setSelectedObject("group.7");
    EXPECT_EQ(hux->current()->device(), QString());
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_EQ(toolbar->toolArea(), nullptr);
    EXPECT_EQ(toolbar->comboBox()->selectedObject(), "group.7");

    // The local recording server ("kols", no dot) gets its pages but no tool area.
    hux->current()->setDevice("kols");
    EXPECT_EQ(toolbar->comboBox()->selectedObject(), "kols");
    EXPECT_EQ(buttons().size(), 2);
    EXPECT_EQ(toolbar->toolArea(), nullptr);
    hux->current()->setDevice("");
    EXPECT_EQ(toolbar->comboBox()->selectedObject(), "group.root");
}

TEST_F(LayoutViewsTest, EditorMenuEntriesPerItemKind)
{
    makeEditor();
    editor->refresh();
    const QString all = "layout.grid3x3c9.group.7.allCameras";
    const QStringList layoutTail = { "Edit name...", "Display time...", "Change icon...", "Assign shortcut ..." };
    struct Case {
        QString id;
        QStringList entries;
    };
    const QList<Case> cases = {
        { "group.root", { "Add group ...", "-", "Add DVR ...", "-", "-", "Change icon..." } },
        { "layoutGroup.group.7",
            { "Add group ...", "Edit group ...", "-", "Add DVR ...", "-", "Add layout", "-", "Change icon...",
                "Assign shortcut ..." } },
        { "layoutGroup.group.8",
            { "Add group ...", "Edit group ...", "Remove group", "-", "Add DVR ...", "-", "Add layout", "-",
                "Change icon...", "Assign shortcut ..." } },
        { "layoutGroup.kols.1",
            { "Edit DVR ...", "Remove DVR", "-", "Add layout", "-", "Change icon...", "Assign shortcut ..." } },
        { "layout.grid1x1.l1.kols.1", QStringList { "Delete", "-" } + layoutTail },
        { all, QStringList { "-" } + layoutTail },
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor->contextMenuEntries(c.id), c.entries) << c.id.toStdString();
}

TEST_F(LayoutViewsTest, EditorRefreshesOnceAfterTheLastChange)
{
    makeEditor();
    editor->show();
    EXPECT_EQ(editor->refreshCount(), 1) << "the first showing builds the tree";
    EXPECT_NE(editor->treeWidget()->findItem("layout.grid1x1.l1.kols.1"), nullptr);
    for (int i = 1; i <= 5; ++i)
        hux->layouts()->setTime("layout.grid1x1.l1.kols.1", i);
    QTimer* timer = editor->refreshTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(editor->refreshCount(), 1) << "nothing before the delay";
    // Let the delay run out at once.
    timer->start(0);
    for (int i = 0; i < 100 && editor->refreshCount() == 1; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(editor->refreshCount(), 2);
    EXPECT_FALSE(timer->isActive());

    // Hidden: a change only marks the refresh, which the next showing makes.
    editor->hide();
    const QString added = hux->layouts()->addLayout("u", "layout.grid2x2c4", "New", 5, "layoutGroup.kols.1");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(editor->treeWidget()->findItem(added), nullptr);
    editor->show();
    EXPECT_EQ(editor->refreshCount(), 3);
    EXPECT_NE(editor->treeWidget()->findItem(added), nullptr);
}

TEST_F(LayoutViewsTest, EditorClicksDropsAndAddingLayouts)
{
    makeEditor();
    editor->refresh();
    // A click shows the layout in the view's window; the window's view selects the item.
    emit editor->treeWidget()->itemLeftClicked("layout.grid1x1.l2.kols.1");
    EXPECT_EQ(hux->windowManager()->windowState("window.n0")->view(), "layout.grid1x1.l2.kols.1");
    hux->windowManager()->windowState("window.n0")->setView("layout.grid2x2c4.l1.kols.9");
    EXPECT_EQ(editor->treeWidget()->selectedObject(), "layout.grid2x2c4.l1.kols.9");
    hux->windowManager()->windowState("window.n0")->setView("video.x");
    EXPECT_EQ(editor->treeWidget()->selectedObject(), QString());

    // Drops move layouts only in administrator mode.
    const QString page = "layout.grid2x2c4.l3.kols.1";
    editor->moveElement(page, "layoutGroup.kols.9");
    EXPECT_EQ(hux->layouts()->parentId(page), "layoutGroup.kols.1");
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_TRUE(editor->treeWidget()->acceptDrops());
    editor->moveElement(page, "layoutGroup.kols.9");
    EXPECT_EQ(hux->layouts()->parentId(page), "layoutGroup.kols.9");

    const QString added = editor->addLayoutOfType("layoutGroup.kols.1", "layout.grid2x2c4", "2x2");
    EXPECT_TRUE(added.startsWith("layout.grid2x2c4.id")) << added.toStdString();
    EXPECT_EQ(added.size(), QString("layout.grid2x2c4.id").size() + 32) << "a UUID without its marks";
    EXPECT_EQ(hux->layouts()->parentId(added), "layoutGroup.kols.1");
    EXPECT_EQ(hux->layouts()->time(added), 5);
    EXPECT_EQ(hux->layouts()->text(added), "2x2");

    emit editor->treeWidget()->itemTextEdited(added, "Renamed");
    EXPECT_EQ(hux->layouts()->text(added), "Renamed");
    emit editor->treeWidget()->itemTextEdited("layoutGroup.kols.1", "Never");
    EXPECT_EQ(hux->layouts()->text("layoutGroup.kols.1"), "A");
}

TEST_F(LayoutViewsTest, MonitorButtonNeedsASecondWindow)
{
    makeEditor();
    ASSERT_TRUE(hux->windowManager()->registerWindow("window.n0", {}, nullptr));
    EXPECT_EQ(editor->treeWidget()->toolButton(), nullptr);
    ASSERT_TRUE(hux->windowManager()->registerWindow("window.n1", {}, nullptr));
    ASSERT_NE(editor->treeWidget()->toolButton(), nullptr);
    EXPECT_EQ(editor->treeWidget()->toolButton()->objectName(), "transparentButton");
    hux->windowManager()->unregisterWindow("window.n1");
    EXPECT_EQ(editor->treeWidget()->toolButton(), nullptr);
    hux->windowManager()->unregisterWindow("window.n0");
}

TEST_F(LayoutViewsTest, ExpansionIsStoredUnlessSwitchedOff)
{
    for (bool save : { true, false }) {
        SCOPED_TRACE(save);
        hux.reset();
        more = save ? QStringList() : QStringList { "-layouts.saveExpansionSettings", "false" };
        treeGroup = save ? "treeSaved" : "treeNotSaved";
        SetUp();
        makeEditor();
        editor->refresh();
        QTreeWidgetItem* server = editor->treeWidget()->findItem("layoutGroup.kols.1");
        ASSERT_NE(server, nullptr);
        EXPECT_TRUE(server->isExpanded()) << "nothing stored: all expanded";
        server->setExpanded(false);
        editor.reset();
        std::unique_ptr<LocalSettingsInterface> local(hux->settingsManager()->localSettings(treeGroup));
        const QVariantHash stored = local->value("expandedItems").toHash();
        EXPECT_EQ(stored.contains("layoutGroup.kols.1"), save);
        makeEditor();
        editor->refresh();
        EXPECT_EQ(editor->treeWidget()->findItem("layoutGroup.kols.1")->isExpanded(), !save);
        editor.reset();
    }
}

TEST_F(LayoutViewsTest, ShortcutColumnFollowsTheShortcuts)
{
    // The root's own shortcut service, as the tree editor finds it.
    auto* keyboard
        = qobject_cast<ActionShortcutManagerInterface*>(hux->pluginManager()->object("ShortcutsKeyboard"));
    ASSERT_NE(keyboard, nullptr);
    makeEditor();
    editor->treeWidget()->setColumnCount(2);
    editor->refresh();
    QTreeWidgetItem* page = editor->treeWidget()->findItem("layout.grid1x1.l1.kols.1");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(1), "");
    keyboard->shortcuts(InputContextDefault)->setShortcut(0x3000030, "layout.grid1x1.l1.kols.1"); // Shift+F1
    EXPECT_EQ(page->text(1), QKeySequence(0x3000030).toString(QKeySequence::NativeText));
    EXPECT_FALSE(page->text(1).isEmpty());
    keyboard->shortcuts(InputContextDefault)->removeShortcut(0x3000030);
    EXPECT_EQ(page->text(1), "");
}

TEST_F(LayoutViewsTest, DeleteAsksFirstThenClearsTheWindow)
{
    makeEditor();
    editor->refresh();
    const QString page = "layout.grid1x1.l2.kols.1";
    ASSERT_TRUE(editor->treeWidget()->setSelectedObject(page));
    hux->windowManager()->windowState("window.n0")->setView(page);
    for (QMessageBox::StandardButton answer : { QMessageBox::Cancel, QMessageBox::Ok }) {
        QTimer::singleShot(0, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Remove element");
            EXPECT_EQ(box->text(), "Do you really want to remove this element?");
            box->button(answer)->click();
        });
        editor->removeCurrentElement();
        EXPECT_EQ(hux->layouts()->contains(page), answer == QMessageBox::Cancel);
    }
    EXPECT_EQ(hux->windowManager()->windowState("window.n0")->view(), QString());
}

