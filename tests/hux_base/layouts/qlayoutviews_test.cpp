// The layouts toolbar and the layout tree editor in a real GUI root, over a set server tree and the
// engine's device manager.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "faketreecontroller.h"
#include "guitestkit.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "services/qcurrentitem.h"
#include "devices/qdevicemanager.h"
#include "layouts/qgridlayoutmanagerview.h"
#include "app/qhux.h"
#include "layouts/qlayoutactionstoolbar.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "app/qpluginmanager.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/iconmanagerinterface.h"
#include "dialogs/qgeticondialog.h"
#include "files/qsystemreport.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <functional>
#include <memory>

namespace {

// Plays the operator's part in the menus and dialogs the editor opens: each step runs once the
// widget it waits for is up (it returns false until then), from a zero-interval timer that the
// nested event loops of the menu and the dialogs keep running. A step still waiting after many
// rounds closes what is open and fails the test instead of leaving it hanging.
class Operator : public QObject
{
public:
    using Step = std::function<bool()>;
    explicit Operator(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

    // Picks the entry at the end of a path of menu texts from the open pop-up menu.
    static Step choose(const QStringList& path)
    {
        auto depth = std::make_shared<int>(0);
        return [path, depth]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            QAction* entry = nullptr;
            for (QAction* a : menu->actions())
                entry = a->text() == path.at(*depth) ? a : entry;
            if (!entry)
                return false; // a submenu still opening
            EXPECT_TRUE(entry->isEnabled()) << path.at(*depth).toStdString();
            // Making a submenu's entry active opens the submenu at once.
            menu->setActiveAction(entry);
            const bool last = *depth == path.size() - 1;
            if (last)
                QTest::keyClick(menu, Qt::Key_Return);
            ++*depth;
            return last;
        };
    }
    // Reads the entries of the open pop-up menu and closes it.
    static Step readMenu(QStringList* texts, QList<bool>* enabled)
    {
        return [texts, enabled]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (QAction* a : menu->actions()) {
                *texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                *enabled << a->isEnabled();
            }
            menu->close();
            return true;
        };
    }
    template <class Dialog> static Step dialog(std::function<void(Dialog*)> answer)
    {
        return [answer]() {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d)
                return false;
            answer(d);
            return true;
        };
    }
    // Answers a question box with its title and text checked.
    static Step question(const QString& title, const QString& text, QMessageBox::StandardButton button)
    {
        return dialog<QMessageBox>([=](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), title);
            EXPECT_EQ(box->text(), text);
            box->button(button)->click();
        });
    }
    // Answers a text input box; an empty title skips the checks.
    static Step text(const QString& title, const QString& preset, const QString& typed, bool accept)
    {
        return dialog<QInputDialog>([=](QInputDialog* d) {
            EXPECT_EQ(d->windowTitle(), title);
            EXPECT_EQ(d->labelText(), "Group name:");
            EXPECT_EQ(d->textValue(), preset);
            d->setTextValue(typed);
            accept ? d->accept() : d->reject();
        });
    }

private:
    void tick()
    {
        if (m_steps.isEmpty()) {
            m_timer.stop();
            return;
        }
        if (m_steps.first()()) {
            m_steps.removeFirst();
            m_rounds = 0;
        } else if (++m_rounds > 20000) {
            ADD_FAILURE() << "an awaited menu or dialog never came up";
            m_steps.clear();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
    int m_rounds = 0;
};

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
        // One real icon in the program folder, for the icon chooser to offer.
        QDir().mkpath(home.path() + "/icons");
        QImage star(16, 16, QImage::Format_ARGB32);
        star.fill(Qt::yellow);
        ASSERT_TRUE(star.save(home.path() + "/icons/star.png"));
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
        QGridLayoutManagerView::setTreeControllerMaker(nullptr);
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
    if (toolAreas) {
        EXPECT_EQ(toolAreas->groups.last(), "kols_9_ToolArea");
    }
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
    // The server of the clicked item (a layout under it, or the server itself) becomes the current
    // device; a group of servers leaves it.
    EXPECT_EQ(hux->current()->device(), "kols.1");
    emit editor->treeWidget()->itemLeftClicked("layoutGroup.kols.9");
    EXPECT_EQ(hux->current()->device(), "kols.9");
    emit editor->treeWidget()->itemLeftClicked("layoutGroup.group.root");
    EXPECT_EQ(hux->current()->device(), "kols.9");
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


TEST_F(LayoutViewsTest, DisplayTimeAndIconDialogs)
{
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    makeEditor();
    editor->refresh();
    const QString page = "layout.grid1x1.l1.kols.1";
    hux->layouts()->setTime(page, 7);
    for (bool accept : { false, true }) {
        SCOPED_TRACE(accept);
        Operator user({ Operator::choose({ "Display time..." }), Operator::dialog<QInputDialog>([accept](QInputDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Layout display time");
            EXPECT_EQ(d->labelText(),
                "When the group is selected and administrator mode is off, \nall layouts in this group are displayed "
                "in sequence. \nEnter number of seconds this layout should be displayed:");
            EXPECT_EQ(d->intValue(), 7) << "preset with the layout's time";
            EXPECT_EQ(d->intMinimum(), 0);
            EXPECT_EQ(d->intMaximum(), 2147483647);
            d->setIntValue(42);
            accept ? d->accept() : d->reject();
        }) });
        editor->contextMenuForItem(page);
        EXPECT_TRUE(user.done());
        EXPECT_EQ(hux->layouts()->time(page), accept ? 42 : 7);
        hux->layouts()->setTime(page, 7);
    }

    // The icon chooser offers the program folder's icons, none preset; OK takes the chosen one,
    // Restore default none, Cancel keeps the old.
    struct Case {
        const char* button;
        QString icon;
    };
    for (const Case& c : { Case { "cancel", "old" }, Case { "ok", "star" }, Case { "restore", "" } }) {
        SCOPED_TRACE(c.button);
        hux->layouts()->setIcon(page, "old");
        const std::string button = c.button;
        Operator user({ Operator::choose({ "Change icon..." }), Operator::dialog<QGetIconDialog>([button](QGetIconDialog* d) {
            const int star = d->comboBox()->findText("star");
            ASSERT_GE(star, 0) << "the chooser lists the folder's icon";
            EXPECT_FALSE(d->comboBox()->itemIcon(star).isNull());
            d->comboBox()->setCurrentIndex(star);
            (button == "ok" ? d->okButton() : button == "restore" ? d->restoreDefaultButton() : d->cancelButton())->click();
        }) });
        editor->contextMenuForItem(page);
        EXPECT_TRUE(user.done());
        // The choice is the icon manager's alias of the layout's icon name; none names itself.
        const QString key = hux->layouts()->icon(page);
        EXPECT_EQ(key, page) << "the element keeps its own icon name";
        EXPECT_EQ(hux->icons()->iconAlias(key), c.icon.isEmpty() ? key : c.icon);
    }
}

TEST_F(LayoutViewsTest, AddLayoutFromTheMenuReachesTheCatalogueAndOutlivesANewServerTree)
{
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    makeEditor();
    editor->show();
    const QString server = "layoutGroup.kols.1";
    const auto layoutsOf = [this](const QString& id) {
        QStringList ids;
        const QDomElement parent = findObjectElement(*hux->layouts()->layoutTree(), id);
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ids << e.attribute("object");
        return ids;
    };
    const QStringList before = layoutsOf(server);
    Operator user({ Operator::choose({ "Add layout", "Standard layouts", "2x2 grid, 4 cameras" }) });
    editor->contextMenuForItem(server);
    EXPECT_TRUE(user.done());
    QStringList added = layoutsOf(server);
    for (const QString& id : before)
        added.removeAll(id);
    ASSERT_EQ(added.size(), 1);
    const QString layout = added.first();
    EXPECT_TRUE(layout.startsWith("layout.grid2x2c4.id")) << layout.toStdString();
    EXPECT_EQ(hux->layouts()->text(layout), "2x2 grid, 4 cameras");
    EXPECT_EQ(hux->layouts()->time(layout), 5);
    EXPECT_TRUE(editor->refreshTimer()->isActive()) << "the tree follows a second later";

    // The server controller's next tree (the server renamed) is rebuilt with the stored layouts.
    controller.m_tree = QString(Tree).replace("text='A'", "text='A2'");
    controller.m_listNotify.notify(nullptr, 0);
    for (int i = 0; i < 1000 && hux->layouts()->text(server) != "A2"; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(hux->layouts()->text(server), "A2");
    EXPECT_TRUE(hux->layouts()->contains(layout));
    EXPECT_EQ(hux->layouts()->parentId(layout), server);
    EXPECT_EQ(hux->layouts()->text(layout), "2x2 grid, 4 cameras");
}

TEST_F(LayoutViewsTest, GroupAndServerCommandsNeedTheServerTreeController)
{
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    makeEditor();
    editor->refresh();
    EXPECT_EQ(editor->treeController(), nullptr);
    QStringList texts;
    QList<bool> enabled;
    Operator user({ Operator::readMenu(&texts, &enabled) });
    editor->contextMenuForItem("layoutGroup.group.8");
    EXPECT_TRUE(user.done());
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 3), QStringList({ "Add group ...", "Edit group ...", "Remove group" }));
    EXPECT_FALSE(enabled[0] || enabled[1] || enabled[2]) << "shown, but nothing to run them";
    EXPECT_TRUE(enabled[texts.indexOf("Change icon...")]);
    // A server dropped elsewhere stays where it is.
    editor->moveElement("layoutGroup.kols.9", "group.root");
    EXPECT_EQ(hux->layouts()->parentId("layoutGroup.kols.9"), "layoutGroup.group.7");
}

TEST_F(LayoutViewsTest, GroupAndServerCommandsGoToTheServerTreeController)
{
    FakeTreeController* fake = nullptr;
    QString madeFor;
    QGridLayoutManagerView::setTreeControllerMaker([&](HuxInterface*, const QString& id, QWidget*) {
        madeFor = id;
        return fake = new FakeTreeController;
    });
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    makeEditor();
    editor->refresh();
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(editor->treeController(), fake);
    EXPECT_EQ(madeFor, "object.dvrController..hux");

    QDvrInfo passive;
    passive.dvrId = "kols.1";
    passive.type = 1;
    QDvrInfo active = passive;
    active.type = 0;
    QDvrInfo fresh;
    fresh.dvrId = "kols.new";
    fresh.type = 1;
    fresh.address = "10.0.0.5";
    fresh.port = 9000;
    QDvrInfo freshActive = fresh;
    freshActive.type = 0;
    const auto remove = [] { return Operator::question("Remove DVR", "Do you really want to remove DVR: A?", QMessageBox::Yes); };
    const auto cantConnect = [](QMessageBox::StandardButton b) {
        return Operator::question("Remove DVR",
            "Can't connect to DVR. You will have to change its configuration manually. Do you still want to remove this "
            "DVR?",
            b);
    };
    struct Case {
        const char* what;
        QString id;
        QString entry;
        QList<Operator::Step> answers;
        std::function<void(FakeTreeController&)> setUp;
        QStringList calls;
    };
    const QList<Case> cases = {
        { "add a group", "layoutGroup.group.7", "Add group ...", { Operator::text("New group", "", "Cold", true) }, {},
            { "addGroup group.7 Cold" } },
        { "add a top group", "group.root", "Add group ...", { Operator::text("New group", "", "Top", true) }, {},
            { "addGroup group.root Top" } },
        { "add a group, no name", "layoutGroup.group.7", "Add group ...", { Operator::text("New group", "", "", true) }, {},
            {} },
        { "add a group, cancelled", "layoutGroup.group.7", "Add group ...",
            { Operator::text("New group", "", "Cold", false) }, {}, {} },
        { "rename a group", "layoutGroup.group.7", "Edit group ...",
            { Operator::text("Edit group", "North", "South", true) }, {}, { "setGroupName group.7 South" } },
        { "remove a group", "layoutGroup.group.8", "Remove group",
            { Operator::question("Remove group", "Do you really want to remove group: Empty?", QMessageBox::Yes) }, {},
            { "removeGroup group.8" } },
        { "keep a group", "layoutGroup.group.8", "Remove group",
            { Operator::question("Remove group", "Do you really want to remove group: Empty?", QMessageBox::No) }, {}, {} },
        { "new server, cancelled", "layoutGroup.group.7", "Add DVR ...", {}, {}, { "newDvrDialog" } },
        { "new passive server", "layoutGroup.group.7", "Add DVR ...", {},
            [&](FakeTreeController& f) {
                f.m_newDialogAccepts = true;
                f.m_newDvr = fresh;
            },
            { "newDvrDialog", "addDvr group.7 kols.new" } },
        { "new active server: configured first, under the id it reports", "group.root", "Add DVR ...", {},
            [&](FakeTreeController& f) {
                f.m_newDialogAccepts = true;
                f.m_newDvr = freshActive;
                f.m_receiver.address = "cs.local";
            },
            { "newDvrDialog", "configure 10.0.0.5:9001 via cs.local", "addDvr group.root kols.reported" } },
        { "new active server that cannot be configured", "group.root", "Add DVR ...", {},
            [&](FakeTreeController& f) {
                f.m_newDialogAccepts = true;
                f.m_newDvr = freshActive;
                f.m_receiver.address = "cs.local";
                f.m_failing << "configure";
            },
            { "newDvrDialog", "configure 10.0.0.5:9001 via cs.local" } },
        { "edit an unknown server", "layoutGroup.kols.1", "Edit DVR ...", {}, {}, {} },
        { "edit a server, cancelled", "layoutGroup.kols.1", "Edit DVR ...", {},
            [&](FakeTreeController& f) { f.m_servers.insert("kols.1", passive); }, { "editDvrDialog kols.1 simple" } },
        { "edit a server", "layoutGroup.kols.1", "Edit DVR ...", {},
            [&](FakeTreeController& f) {
                f.m_servers.insert("kols.1", passive);
                f.m_editedName = "Renamed";
            },
            { "editDvrDialog kols.1 simple", "updateDvr kols.1 Renamed" } },
        { "keep a server", "layoutGroup.kols.1", "Remove DVR",
            { Operator::question("Remove DVR", "Do you really want to remove DVR: A?", QMessageBox::No) },
            [&](FakeTreeController& f) { f.m_servers.insert("kols.1", passive); }, {} },
        { "remove a passive server: nothing to undo", "layoutGroup.kols.1", "Remove DVR", { remove() },
            [&](FakeTreeController& f) { f.m_servers.insert("kols.1", passive); }, { "removeDvr kols.1" } },
        { "remove an active server", "layoutGroup.kols.1", "Remove DVR", { remove() },
            [&](FakeTreeController& f) { f.m_servers.insert("kols.1", active); },
            { "unconfigure kols.1", "removeDvr kols.1" } },
        { "an active server out of reach, kept", "layoutGroup.kols.1", "Remove DVR",
            { remove(), cantConnect(QMessageBox::No) },
            [&](FakeTreeController& f) {
                f.m_servers.insert("kols.1", active);
                f.m_failing << "unconfigure";
            },
            { "unconfigure kols.1" } },
        { "an active server out of reach, removed", "layoutGroup.kols.1", "Remove DVR",
            { remove(), cantConnect(QMessageBox::Yes) },
            [&](FakeTreeController& f) {
                f.m_servers.insert("kols.1", active);
                f.m_failing << "unconfigure";
            },
            { "unconfigure kols.1", "removeDvr kols.1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *fake = FakeTreeController();
        if (c.setUp)
            c.setUp(*fake);
        Operator user(QList<Operator::Step> { Operator::choose({ c.entry }) } + c.answers);
        editor->contextMenuForItem(c.id);
        EXPECT_TRUE(user.done());
        EXPECT_EQ(fake->m_calls, c.calls);
    }

    // Drops of servers and groups: always into a group, the one that holds a dropped-on layout or
    // server; never outside administrator mode.
    const struct {
        QString dropped;
        QString target;
        QString call;
    } drops[] = {
        { "layoutGroup.kols.9", "group.root", "moveDvr kols.9 group.root" },
        { "layoutGroup.kols.9", "layoutGroup.group.8", "moveDvr kols.9 group.8" },
        { "layoutGroup.kols", "layout.grid1x1.l1.kols.1", "moveDvr kols group.7" },
        { "layoutGroup.kols", "layoutGroup.kols.9", "moveDvr kols group.7" },
        { "layoutGroup.group.8", "layoutGroup.group.7", "moveDvr group.8 group.7" },
    };
    for (const auto& d : drops) {
        fake->m_calls.clear();
        editor->moveElement(d.dropped, d.target);
        EXPECT_EQ(fake->m_calls, QStringList { d.call }) << d.dropped.toStdString() << " on " << d.target.toStdString();
    }
    fake->m_calls.clear();
    editor->moveElement("layoutGroup.kols.9", "unknown");
    hux->adminManager()->logOut();
    editor->moveElement("layoutGroup.kols.9", "group.root");
    editor->contextMenuForItem("layoutGroup.group.8");
    EXPECT_TRUE(fake->m_calls.isEmpty());
}
