// The toolbox over the real device registry and the real GUI root: the administrator and operator
// states, the lists offered for dragging, the stand-alone window and its geometry, the server
// following the current view, and registry changes.
#include "assertcapture.h"
#include "interfaces/currentiteminterface.h"
#include "fakeclockscheduler.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "app/qadminmanager.h"
#include "services/qactionmanager.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "devices/qdevicemanager.h"
#include "widgets/qdevicetreewidget.h"
#include "dialogs/qgeticondialog.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "app/qhux.h"
#include "services/qiconmanager.h"
#include "views/qtoolboxview.h"
#include "dialogs/qviewhostdialog.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtTest/QTest>

#include <functional>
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

class FlagViews : public ViewFactoryInterface
{
public:
    explicit FlagViews(unsigned flags) : m_flags(flags) {}
    bool hasFlags(unsigned mask) const override { return (m_flags & mask) == mask; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        delete local;
        delete global;
        return new QWidget(parent);
    }

private:
    unsigned m_flags;
};

class FlagActions : public ActionFactoryInterface
{
public:
    explicit FlagActions(unsigned flags) : m_flags(flags) {}
    bool hasFlags(unsigned mask) const override { return (m_flags & mask) == mask; }
    QAction* create(QObject* parent, const QString&, const QContextData&) override { return new QAction(parent); }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}

private:
    unsigned m_flags;
};

// Counts the triggers of the actions it makes, by the names they were made for.
class CountedActions : public ActionFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return (2u & mask) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        auto* action = new QAction(parent);
        QObject::connect(action, &QAction::triggered, [this, name] { triggered << name; });
        return action;
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}
    QStringList triggered;
};

// Runs one step on the next modal dialog that opens.
class NextModal : public QObject
{
public:
    explicit NextModal(std::function<void(QWidget*)> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, step] {
            QWidget* active = QApplication::activeModalWidget();
            if (!active || active == m_last)
                return;
            m_last = active;
            ++seen;
            step(active);
        });
        m_timer.start(0);
    }
    int seen = 0;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

QStringList objectsOf(QTreeWidget* tree)
{
    QStringList result;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        result << static_cast<QXmlTreeWidgetItem*>(*it)->object();
    result.removeAll(QString());
    return result;
}

class ToolboxViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.app.setDevices(&devices);
        addDevice("kols.1", 2);
        addDevice("kols.2", 3);
        makeRoot();
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
    }
    void makeRoot()
    {
        view.reset();
        hux.reset();
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        settle();
    }
    void addDevice(const QString& id, int cameras)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setMask("video", QBitArray(cameras, true), 1, -1);
        device->setOnline(true);
    }
    void settle()
    {
        clock.advance(10000);
        QCoreApplication::sendPostedEvents();
    }
    // A toolbox in a layout cell: with a parent.
    void makeCellView()
    {
        cell = std::make_unique<QWidget>();
        view.reset(qobject_cast<QToolboxView*>(hux->viewManager()->createView(cell.get(), "ToolboxView",
            hux->settings()->localSettings("cellToolbox"), nullptr, QContextData())));
        ASSERT_NE(view, nullptr);
    }
    int channels(QToolboxView* toolbox) const
    {
        int count = 0;
        for (const QString& object : objectsOf(toolbox->devicesWidget()))
            if (object.contains("video"))
                ++count;
        return count;
    }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QWidget> cell;
    std::unique_ptr<QToolboxView> view;
};

TEST_F(ToolboxViewTest, AdministratorAndOperatorStates)
{
    std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, "ToolboxViewAction", QContextData()));
    ASSERT_NE(qobject_cast<QToolboxViewAction*>(action.get()), nullptr);
    EXPECT_EQ(action->text(), "Configuration tools ...");
    makeCellView();
    // Built as an operator: the servers tab alone.
    EXPECT_FALSE(view->tabWidget()->tabBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->tabWidget()->currentIndex(), 0);
    EXPECT_FALSE(view->devicesWidget()->dragEnabled());
    EXPECT_FALSE(action->isVisible());
    struct State
    {
        bool administrator;
        bool tabs;
        bool drag;
        QStringList menu;
    };
    const QVector<State> states { { true, true, true, { "Change icon..." } }, { false, false, false, {} } };
    for (const State& s : states) {
        SCOPED_TRACE(s.administrator);
        view->tabWidget()->setCurrentIndex(3);
        if (s.administrator)
            ASSERT_TRUE(hux->adminManager()->logIn(QString()));
        else
            hux->adminManager()->logOut();
        EXPECT_EQ(view->tabWidget()->tabBar()->isVisibleTo(view.get()), s.tabs);
        EXPECT_EQ(view->tabWidget()->currentIndex(), 0);
        for (QAbstractItemView* tree : { static_cast<QAbstractItemView*>(view->actionsWidget()),
                 static_cast<QAbstractItemView*>(view->devicesWidget()), static_cast<QAbstractItemView*>(view->viewsWidget()),
                 static_cast<QAbstractItemView*>(view->emapsWidget()) })
            EXPECT_EQ(tree->dragEnabled(), s.drag) << tree->objectName().toStdString();
        EXPECT_EQ(view->menuEntries(), s.menu);
        EXPECT_EQ(action->isVisible(), s.administrator);
    }
}

TEST_F(ToolboxViewTest, OnlyViewsAndActionsOfFlagTwoAreOffered)
{
    ASSERT_TRUE(hux->viewManager()->addFactory("DragView", "Other", "drag", "", new FlagViews(2 | 4)));
    ASSERT_TRUE(hux->viewManager()->addFactory("PlainView", "Other", "plain", "", new FlagViews(4)));
    ASSERT_TRUE(hux->actionManager()->addFactory("DragAction", "Server", "drag", "", new FlagActions(2)));
    ASSERT_TRUE(hux->actionManager()->addFactory("PlainAction", "Server", "plain", "", new FlagActions(1)));
    makeCellView();
    const QStringList views = objectsOf(view->viewsWidget());
    const QStringList actions = objectsOf(view->actionsWidget());
    EXPECT_TRUE(views.contains("DragView"));
    EXPECT_FALSE(views.contains("PlainView"));
    EXPECT_TRUE(actions.contains("DragAction"));
    EXPECT_FALSE(actions.contains("PlainAction"));
    // Of the built-in rows, the log view (flags 7) is offered and the toolbox itself (flags 9) is not.
    EXPECT_FALSE(views.contains("ToolboxView"));
    EXPECT_TRUE(views.contains("LogView"));
    // No e-map service: no e-maps.
    EXPECT_EQ(view->emapsWidget()->topLevelItemCount(), 0);
    // The layouts tab holds the layout manager view.
    ASSERT_NE(view->layoutManagerView(), nullptr);
    EXPECT_TRUE(view->tabWidget()->widget(4)->isAncestorOf(view->layoutManagerView()));
    EXPECT_EQ(view->tabWidget()->count(), 5);
}

TEST_F(ToolboxViewTest, ADoubleClickOnAnActionRowRunsThatActionAndOnACategoryRowNothing)
{
    auto* counted = new CountedActions;
    ASSERT_TRUE(hux->actionManager()->addFactory("RunMe", "Server", "run me", "", counted));
    makeCellView();
    cell->resize(600, 800);
    cell->show();
    view->resize(600, 800);
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    view->tabWidget()->setCurrentWidget(view->actionsWidget()->parentWidget());
    QTreeWidget* tree = view->actionsWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell.get()));
    const auto rowOf = [&](const std::function<bool(QXmlTreeWidgetItem*)>& wanted) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (wanted(static_cast<QXmlTreeWidgetItem*>(*it)))
                return *it;
        return nullptr;
    };
    struct Case
    {
        const char* what;
        std::function<bool(QXmlTreeWidgetItem*)> row;
        QStringList triggered; // after the double click
    };
    const Case cases[] = {
        { "the action's row", [](QXmlTreeWidgetItem* i) { return i->object() == "RunMe"; }, { "RunMe" } },
        { "its category's row", [](QXmlTreeWidgetItem* i) { return i->childCount() > 0 && i->object() != "RunMe"; },
            { "RunMe" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidgetItem* row = rowOf(c.row);
        ASSERT_NE(row, nullptr);
        tree->scrollToItem(row);
        const QPoint centre = tree->visualItemRect(row).center();
        ASSERT_TRUE(tree->viewport()->rect().contains(centre));
        // A real double click: press and release, then the second press as a double click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_EQ(counted->triggered, c.triggered);
        // A double click on a category row folds it: opened again for the next case.
        tree->expandAll();
    }
}

TEST_F(ToolboxViewTest, TheStandAloneWindowStaysOnTopAndKeepsItsGeometryInTheLocalGroup)
{
    QToolboxView* toolbox = hux->toolboxWindow();
    ASSERT_NE(toolbox, nullptr);
    EXPECT_TRUE(toolbox->isWindow());
    EXPECT_TRUE(toolbox->windowFlags() & Qt::Tool);
    EXPECT_TRUE(toolbox->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(toolbox->windowTitle(), "User Interface Toolbox");
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_EQ(toolbox->size(), QSize(524, 576));

    // The action shows it.
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, "ToolboxViewAction", QContextData()));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(toolbox->isVisible());

    toolbox->resize(400, 333);
    makeRoot();
    ASSERT_NE(hux->toolboxWindow(), nullptr);
    EXPECT_EQ(hux->toolboxWindow()->size(), QSize(400, 333));
    std::unique_ptr<LocalSettingsInterface> group(hux->settings()->localSettings("Toolbox"));
    EXPECT_FALSE(group->value("geometry", QVariant()).toByteArray().isEmpty());

    // A toolbox in a cell stores none.
    makeCellView();
    EXPECT_FALSE(view->isWindow());
    view.reset();
    cell.reset();
    group.reset(hux->settings()->localSettings("cellToolbox"));
    EXPECT_TRUE(group->value("geometry", QVariant()).toByteArray().isEmpty());
    group.reset();
}

TEST_F(ToolboxViewTest, TheStandAloneWindowsGlobalGroupBelongsToTheConnectedProfile)
{
    hux.reset();
    QAssertCapture asserts;
    hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    // Before a connection there is no profile to hold the group: the window has none yet.
    ASSERT_NE(hux->toolboxWindow(), nullptr);
    EXPECT_EQ(hux->toolboxWindow()->globalSettings(), nullptr);

    QConnectionAddress profile;
    profile.m_id = "site";
    ASSERT_TRUE(hux->connectionManager()->connect(profile));
    QToolboxView* toolbox = hux->toolboxWindow();
    ASSERT_NE(toolbox, nullptr);
    GlobalSettingsInterface* global = toolbox->globalSettings();
    ASSERT_NE(global, nullptr);
    EXPECT_FALSE(global->isDeleted());
    auto* layouts = qobject_cast<QViewWidget*>(toolbox->layoutManagerView());
    ASSERT_NE(layouts, nullptr);
    ASSERT_NE(layouts->globalSettings(), nullptr);
    EXPECT_FALSE(layouts->globalSettings()->isDeleted());
    // Written through the window's group, the value lands in the profile's folder.
    global->setValid();
    ASSERT_TRUE(global->lockForWrite());
    global->setValue("probe", 7);
    ASSERT_TRUE(global->commit());
    QSettings file(home.settingsPath() + "/site/Toolbox.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("Toolbox/probe").toInt(), 7);
    EXPECT_FALSE(QFile::exists(home.settingsPath() + "/Toolbox.ini"));

    // Gone with the connection, and read back under the profile by the next run.
    ASSERT_TRUE(hux->connectionManager()->disconnect("test"));
    EXPECT_EQ(hux->toolboxWindow(), nullptr);
    makeRoot();
    ASSERT_NE(hux->toolboxWindow(), nullptr);
    ASSERT_NE(hux->toolboxWindow()->globalSettings(), nullptr);
    EXPECT_EQ(hux->toolboxWindow()->globalSettings()->value("probe").toInt(), 7);
    // The fake engine's missing audio devices assert on their own; the settings manager never did here.
    EXPECT_FALSE(asserts.contains("Q_ASSERTL(!m_connection.isEmpty())")) << asserts.texts().join('\n').toStdString();
    EXPECT_FALSE(root.texts().contains(" settings: deleted object created: Toolbox "));
}

TEST_F(ToolboxViewTest, TheServerFollowsTheCurrentViewAndRegistryChanges)
{
    hux->current()->setDevice("kols.1");
    makeCellView();
    // Filled at construction from the current device.
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.1");
    EXPECT_EQ(channels(view.get()), 2);

    QWindowSettingsList list;
    QWindowSettings w;
    w.enabled = true;
    list.append(w);
    ASSERT_TRUE(hux->windowManager()->setStartupWindows(list));
    hux->windowManager()->openStartupWindows();
    hux->windowManager()->setCurrent("window.n0");
    WindowStateInterface* state = hux->windowManager()->windowState("window.n0");
    ASSERT_NE(state, nullptr);
    state->setView("SomeView.kols.2");
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");
    EXPECT_EQ(channels(view.get()), 3);
    // A view name of one section chooses nothing.
    state->setView("Alone");
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");

    // New items of the chosen server rebuild its tree, the choice stays.
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.device("kols.2", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setMask("video", QBitArray(5, true), 1, -1);
    settle();
    EXPECT_EQ(channels(view.get()), 5);
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");
    // Another server's items change nothing here.
    ASSERT_TRUE(devices.device("kols.1", &raw));
    const QIfPtr<IfDeviceInfo> other = QIfPtr<IfDeviceInfo>::adopt(raw);
    other->setMask("video", QBitArray(7, true), 1, -1);
    settle();
    EXPECT_EQ(channels(view.get()), 5);
    // A new server enters the chooser; the choice stays.
    addDevice("kols.3", 1);
    settle();
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");
    EXPECT_TRUE(objectsOf(view->devicesBox()->tree()).contains("kols.3"));
}

TEST_F(ToolboxViewTest, AnAcceptedIconChoiceReachesTheLayoutManagerAndARejectedOneNot)
{
    GridLayoutManagerInterface* layouts = hux->layouts();
    ASSERT_NE(layouts, nullptr);
    // An element that is no layout keeps its icon as an alias of its own name.
    layouts->setIcon("kols.1", "star");
    ASSERT_EQ(hux->iconManager()->iconAlias("kols.1"), "star");
    makeCellView();
    {
        NextModal reject([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
        QMetaObject::invokeMethod(view.get(), "changeItemIcon", Q_ARG(QString, "kols.1"));
        EXPECT_EQ(reject.seen, 1);
        EXPECT_EQ(hux->iconManager()->iconAlias("kols.1"), "star");
    }
    {
        NextModal restore([](QWidget* widget) {
            auto* dialog = qobject_cast<QGetIconDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->restoreDefaultButton()->click();
        });
        QMetaObject::invokeMethod(view.get(), "changeItemIcon", Q_ARG(QString, "kols.1"));
        EXPECT_EQ(restore.seen, 1);
        // Without an alias the object is its own icon name.
        EXPECT_EQ(hux->iconManager()->iconAlias("kols.1"), "kols.1");
    }
}

} // namespace
