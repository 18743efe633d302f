// The header of the main views inside the real GUI root: where the docked state lives, the
// administrator rules, the application tool bar and its menu, dragging the window, the one
// administrator tip on the engine's real "Core" group, and the tab dialog.
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "services/qballoontooltip.h"
#include "app/qcoresettingsmanager.h"
#include "app/qhux.h"
#include "views/mainview/qmainviewheader.h"
#include "views/mainview/qmainviewtabdialog.h"
#include "views/mainview/qmainviewtoolbar.h"
#include "views/mainview/qmainviewwidget.h"
#include "services/settings/qsettingsglobal.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <map>
#include <memory>

namespace {

// A global group in memory with subgroups, following the real group's contract: writes need the
// lock, a commit counts, load hands the group to its object.
class MemoryGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override { values_.clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (!locked)
            ++unlockedWrites;
        values_.insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& def) override { return values_.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { values_ = values; }
    QHash<QString, QVariant> values() override { return values_; }
    void setObject(PersistentObjectInterface* object) override { object_ = object; }
    GlobalSettingsInterface* subgroup(const QString& name) override
    {
        std::unique_ptr<MemoryGroup>& child = children[name];
        if (!child) {
            child = std::make_unique<MemoryGroup>();
            child->lockable = lockable;
        }
        return child.get();
    }
    bool save() override { return object_ && object_->save(this); }
    void load() override
    {
        if (object_)
            object_->load(this);
    }
    bool setModified() override { return lockForWrite(); }
    void setValid() override { valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    // As the real group: no lock before the group was read (setValid).
    bool lockForWrite() override { return locked = lockable && valid; }
    bool commit() override
    {
        locked = false;
        ++commits;
        return true;
    }
    bool canLockForWrite() override { return lockable && valid; }
    bool isLockedForWrite() override { return locked; }
    QStringList allKeys() override { return values_.keys(); }

    QHash<QString, QVariant> values_;
    std::map<QString, std::unique_ptr<MemoryGroup>> children;
    PersistentObjectInterface* object_ = nullptr;
    bool lockable = true;
    bool locked = false;
    bool valid = false;
    int commits = 0;
    int unlockedWrites = 0;
};

class PlainFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return (4u & mask) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData&) override
    {
        // The groups here are the fixture's memory groups (a real view would take them over).
        delete local;
        Q_UNUSED(global)
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        auto* enabled = new QAction(name + " on", w);
        auto* disabled = new QAction(name + " off", w);
        disabled->setEnabled(false);
        w->addActions({ enabled, disabled });
        return w;
    }
};

// A main window that records where it is asked to go (and goes there).
class RecordingWindow : public QWidget, public MainApplicationWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(MainApplicationWindowInterface)

public:
    QStringList tabList() override { return {}; }
    void setCurrTab(int) override {}
    int currTab() override { return 0; }
    void setAutoShowPanels(bool) override {}
    QString icon() override { return {}; }
    QString title() override { return {}; }
    bool isRemoteWindow() override { return false; }
    bool isFullScreen() override { return false; }
    bool isMinimized() override { return false; }
    bool isMaximized() override { return false; }
    bool isLocked() override { return false; }
    bool isStaysOnTop() override { return false; }
    void move(const QPoint& pos) override
    {
        moves << pos;
        QWidget::move(pos);
    }
    void resize(const QSize& size) override { QWidget::resize(size); }
    void bringToFront() override {}
    void showMaximized() override {}
    void showMinimized() override {}
    void showFullScreen() override {}
    void setStaysOnTop(bool) override {}
    void showNormal() override {}

    QList<QPoint> moves;
};

class MainViewHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        QMainViewHeader::setAnimationDuration(0);
        QMainViewToolBar::setToolTipDelay(-1);
        coreSettings.setRoot(coreRoot.path());
        root.app.setSettings(&coreSettings);
    }
    void TearDown() override
    {
        widgets.clear();
        hux.reset();
        QMainViewWidget::setTabChooser({});
        QMainViewHeader::setAnimationDuration(300);
        QMainViewToolBar::setToolTipDelay(100);
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void start(const QStringList& options = {})
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, options), home.path());
        for (const char* name : { "LiveView", "ArchView", "UserDvrView", "ConfigView", "LocalArchView" }) {
            const QString n = QString::fromLatin1(name);
            std::unique_ptr<ViewFactoryInterface> old(hux->viewManager()->factory(n));
            hux->viewManager()->removeFactory(n);
            hux->viewManager()->addFactory(n, "Main", n, QString(), new PlainFactory, n + " described");
        }
    }
    QMainViewWidget* open(QWidget* parent = nullptr)
    {
        if (!hux)
            start();
        widgets.push_back(std::make_unique<QMainViewWidget>(hux.get(), "MainView", nullptr, &group, QContextData(), parent));
        QMainViewWidget* w = widgets.back().get();
        w->resize(900, 600);
        w->show();
        return w;
    }
    MemoryGroup& headerGroup() { return *static_cast<MemoryGroup*>(group.subgroup("MainViewHeader")); }
    QVariant storedCore(const QString& key) const
    {
        QSettings file(coreRoot.filePath("core/core.ini"), QSettings::IniFormat);
        return file.value("core/" + key);
    }

    QTemporaryDir coreRoot;
    GuiTestHome home;
    GuiTestRoot root;
    QCoreSettingsManager coreSettings;
    std::unique_ptr<QHux> hux;
    MemoryGroup group;
    std::vector<std::unique_ptr<QMainViewWidget>> widgets;
};

} // namespace

TEST_F(MainViewHeaderTest, TheHeaderIsDockedByDefaultAndDockHeaderTwiceStoresEachState)
{
    QMainViewWidget* w = open();
    QMainViewHeader* header = w->header();
    EXPECT_EQ(header->height(), QMainViewHeader::Height);
    EXPECT_TRUE(header->isDocked());
    EXPECT_FALSE(header->isHeaderHidden());
    EXPECT_TRUE(headerGroup().valid);
    EXPECT_EQ(header->tabBar()->objectName(), "MainViewTabBar");
    EXPECT_EQ(header->editButton()->objectName(), "MainViewTabConfig");
    EXPECT_EQ(header->toolBar()->objectName(), "MainViewToolBar");
    EXPECT_EQ(header->findChildren<QToolBar*>("MainViewModeToolBar").size(), 3);
    EXPECT_EQ(header->findChildren<QWidget*>("UsrToolBar").size(), 2);

    QAction* dock = header->toolBar()->dockAction();
    for (bool expected : { false, true }) {
        const int commits = headerGroup().commits;
        dock->trigger();
        EXPECT_EQ(w->isHeaderDocked(), expected);
        EXPECT_EQ(headerGroup().values_.value("docked"), QVariant(expected));
        EXPECT_EQ(headerGroup().commits, commits + 1);
        EXPECT_EQ(headerGroup().unlockedWrites, 0);
        // The container lays out again and stores its tabs at each change.
        ASSERT_NE(w->view("LiveView"), nullptr);
        EXPECT_EQ(w->view("LiveView")->geometry().top(), expected ? QMainViewHeader::Height : 0);
    }
    // Unchanged: nothing is written.
    const int commits = headerGroup().commits;
    header->setDocked(true);
    EXPECT_EQ(headerGroup().commits, commits);
}

TEST_F(MainViewHeaderTest, AStoredUndockedHeaderStartsHiddenAndARefusedLockStoresNothing)
{
    headerGroup().values_.insert("docked", false);
    QMainViewWidget* w = open();
    QMainViewHeader* header = w->header();
    EXPECT_FALSE(header->isDocked());
    EXPECT_TRUE(header->isHeaderHidden());
    EXPECT_EQ(header->geometry(), QRect(0, -QMainViewHeader::Height, 900, QMainViewHeader::Height));
    EXPECT_EQ(w->view("LiveView")->geometry(), QRect(0, 0, 900, 600));
    header->showHeader();
    EXPECT_FALSE(header->isHeaderHidden());
    EXPECT_EQ(header->pos(), QPoint(0, 0));
    QCursor::setPos(w->mapToGlobal(QPoint(450, 500)));
    w->hideHeader();
    EXPECT_TRUE(header->isHeaderHidden());
    EXPECT_EQ(header->pos(), QPoint(0, -QMainViewHeader::Height));

    widgets.clear();
    group.children.clear();
    group.lockable = false;
    w = open();
    w->header()->toolBar()->dockAction()->trigger();
    EXPECT_FALSE(w->isHeaderDocked()) << "the state changes even when it cannot be stored";
    EXPECT_FALSE(headerGroup().values_.contains("docked"));
    EXPECT_EQ(headerGroup().unlockedWrites, 0);
}

TEST_F(MainViewHeaderTest, TheSlideRunsForItsDurationAndDockingStopsAHide)
{
    QMainViewHeader::setAnimationDuration(300);
    QMainViewWidget* w = open();
    QMainViewHeader* header = w->header();
    w->setHeaderDocked(false);
    header->hideHeader();
    // Still sliding: not hidden yet.
    EXPECT_FALSE(header->isHeaderHidden());
    w->setHeaderDocked(true);
    EXPECT_FALSE(header->isHeaderHidden());
    header->hideHeader();
    EXPECT_FALSE(header->isHeaderHidden()) << "a docked header never hides";
}

TEST_F(MainViewHeaderTest, AdministratorModeDecidesTheTabButtonTheAdminLabelAndTheMenuText)
{
    struct Case {
        QStringList options;
        bool admin;
        bool button;
        bool label;
        const char* menu;
    };
    const Case cases[] = {
        { {}, false, false, false, "Application menu" },
        { {}, true, true, false, "Application menu ( administrator mode )" },
        { { "-hux.adminLabel", "true" }, true, true, true, "Application menu ( administrator mode )" },
        { { "-hux.adminLabel", "true" }, false, false, false, "Application menu" },
        // Without the option the text stays as it was made.
        { { "-hux.adminIcon", "false" }, true, true, false, "Application menu" },
    };
    for (const Case& c : cases) {
        const std::string what = c.options.join(' ').toStdString() + (c.admin ? " admin" : " operator");
        widgets.clear();
        hux.reset();
        start(c.options);
        QMainViewWidget* w = open();
        QMainViewHeader* header = w->header();
        if (c.admin) {
            ASSERT_TRUE(hux->adminManager()->logIn(QString()));
        }
        EXPECT_EQ(!header->editButton()->isHidden(), c.button) << what;
        EXPECT_EQ(header->tabBar()->isMovable(), c.admin) << what;
        EXPECT_EQ(!header->adminLabel()->isHidden(), c.label) << what;
        EXPECT_EQ(header->adminLabel()->text(), "ADMIN");
        EXPECT_EQ(header->toolBar()->menuAction()->text(), c.menu) << what;
        // Back to operator mode: everything hidden again whatever the options say.
        hux->adminManager()->logOut();
        EXPECT_TRUE(header->editButton()->isHidden()) << what;
        EXPECT_TRUE(header->adminLabel()->isHidden()) << what;
        EXPECT_FALSE(header->tabBar()->isMovable()) << what;
    }
}

TEST_F(MainViewHeaderTest, TheMonitorLabelExistsOnlyWithMoreThanOneWindowInUse)
{
    for (int count : { 1, 2 }) {
        widgets.clear();
        hux.reset();
        start();
        QWindowSettingsList list;
        for (int i = 0; i < count; ++i) {
            QWindowSettings settings;
            settings.enabled = true;
            list.append(settings);
        }
        ASSERT_TRUE(hux->windowManager()->setStartupWindows(list));
        QContextData context;
        context.insert("window", "window.n7");
        widgets.push_back(std::make_unique<QMainViewWidget>(hux.get(), "MainView", nullptr, &group, context, nullptr));
        QLabel* monitor = widgets.back()->header()->monitorLabel();
        if (count == 1) {
            EXPECT_EQ(monitor, nullptr);
        } else {
            ASSERT_NE(monitor, nullptr);
            EXPECT_EQ(monitor->objectName(), "monitorMainView");
            EXPECT_EQ(monitor->text(), "window.n7") << "no such window: its name";
        }
    }
}

TEST_F(MainViewHeaderTest, TheApplicationMenuListsTheEnabledActionsOfTheCurrentViewBeforeTheMainMenu)
{
    QMainViewWidget* w = open();
    std::unique_ptr<QMenu> menu(w->header()->toolBar()->buildMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    ASSERT_GE(texts.size(), 7);
    EXPECT_EQ(texts.mid(0, 6),
        QStringList({ "Enter administrator mode", "-", "Configuration tools ...", "-", "LiveView on", "-" }));
    EXPECT_FALSE(texts.contains("LiveView off"));
    EXPECT_EQ(texts.last(), "About ...");
    EXPECT_EQ(texts.at(texts.size() - 2), "-");
    // The tool bar itself: dock, menu, connection.
    QList<QAction*> bar = w->header()->toolBar()->actions();
    ASSERT_EQ(bar.size(), 4); // the spacer's widget action first
    EXPECT_EQ(bar.at(1), w->header()->toolBar()->dockAction());
    EXPECT_EQ(bar.at(2), w->header()->toolBar()->menuAction());
    EXPECT_EQ(bar.at(3), w->header()->toolBar()->connectionAction());
}

TEST_F(MainViewHeaderTest, DraggingTheHeaderMovesTheWindowAndAScreenChangeMeasuresAgain)
{
    start();
    RecordingWindow window;
    window.setGeometry(100, 100, 900, 600);
    QMainViewWidget* w = open(&window);
    window.show();
    QMainViewHeader* header = w->header();
    auto send = [&](QEvent::Type type, const QPoint& global) {
        QMouseEvent e(type, header->mapFromGlobal(global), global, Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &e);
    };
    const QPoint start = window.pos() + QPoint(300, 20);
    const QPoint offset = start - window.pos();
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseMove, start + QPoint(15, 5));
    ASSERT_EQ(window.moves.size(), 1);
    EXPECT_EQ(window.moves.last(), start + QPoint(15, 5) - offset);

    // The window lands on another screen: the next move only measures.
    header->onScreenChanged();
    const QPoint there = window.pos() + QPoint(40, 30);
    send(QEvent::MouseMove, there);
    EXPECT_EQ(window.moves.size(), 1);
    const QPoint newOffset = there - window.pos();
    send(QEvent::MouseMove, there + QPoint(7, 0));
    ASSERT_EQ(window.moves.size(), 2);
    EXPECT_EQ(window.moves.last(), there + QPoint(7, 0) - newOffset);

    send(QEvent::MouseButtonRelease, there + QPoint(7, 0));
    send(QEvent::MouseMove, there + QPoint(50, 50));
    EXPECT_EQ(window.moves.size(), 2) << "no drag after the release";
    // A screen change outside a drag is no drag.
    header->onScreenChanged();
    send(QEvent::MouseButtonPress, there);
    send(QEvent::MouseMove, there + QPoint(1, 1));
    EXPECT_EQ(window.moves.size(), 3);
    send(QEvent::MouseButtonRelease, there);
    widgets.clear();
}

TEST_F(MainViewHeaderTest, DraggingInAWindowThatIsNoMainWindowMovesNothing)
{
    QMainViewWidget* w = open();
    const QPoint before = w->pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), w->header()->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->header(), &press);
    QMouseEvent move(QEvent::MouseMove, QPoint(50, 5), w->header()->mapToGlobal(QPoint(50, 5)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->header(), &move);
    EXPECT_EQ(w->pos(), before);
}

TEST_F(MainViewHeaderTest, TheAdministratorTipIsShownOnceAndLogsTheAdministratorOut)
{
    start();
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    // Scheduled at construction.
    QMainViewToolBar::setToolTipDelay(0);
    QMainViewWidget* w = open();
    QMainViewToolBar* bar = w->header()->toolBar();
    EXPECT_TRUE(bar->balloon()->isHidden());
    QCoreApplication::processEvents();
    EXPECT_FALSE(hux->adminManager()->isLoggedIn());
    EXPECT_FALSE(bar->balloon()->isHidden());
    EXPECT_TRUE(bar->balloon()->text().startsWith("Choose <b>Enter administrator mode</b> from the main menu"));
    EXPECT_EQ(storedCore("showAdministratorToolTip").toString(), "false");

    // Never again: a new header leaves the administrator logged in.
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    QMainViewWidget* second = open();
    QCoreApplication::processEvents();
    second->header()->toolBar()->showAdministratorToolTip();
    EXPECT_TRUE(hux->adminManager()->isLoggedIn());
    EXPECT_TRUE(second->header()->toolBar()->balloon()->isHidden());
}

TEST_F(MainViewHeaderTest, WithoutTheEngineSettingsTheTipIsNotShown)
{
    root.app.setSettings(nullptr);
    start();
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    QMainViewWidget* w = open();
    w->header()->toolBar()->showAdministratorToolTip();
    EXPECT_TRUE(hux->adminManager()->isLoggedIn());
    EXPECT_TRUE(w->header()->toolBar()->balloon()->isHidden());
}

TEST_F(MainViewHeaderTest, TheTabDialogListsTheViewManagersOrderAndReturnsItNotTheTabOrder)
{
    start();
    QMainViewTabDialog dialog({ "ConfigView", "LiveView" }, hux.get(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Select visible tabs");
    QTreeWidget* tree = dialog.tree();
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        names << item->data(0, Qt::UserRole).toString();
        const bool current = names.last() == "ConfigView" || names.last() == "LiveView";
        EXPECT_EQ(item->checkState(0), current ? Qt::Checked : Qt::Unchecked) << names.last().toStdString();
        ASSERT_EQ(item->childCount(), 1);
        if (names.last().endsWith("View") && hux->viewManager()->viewText(names.last()) == names.last()) {
            EXPECT_EQ(item->child(0)->text(0), names.last() + " described");
        }
        EXPECT_FALSE(item->child(0)->flags() & Qt::ItemIsSelectable);
        EXPECT_FALSE(item->child(0)->flags() & Qt::ItemIsUserCheckable);
    }
    // Only views that can be tabs, in registration order.
    const QStringList mine{ "LiveView", "ArchView", "UserDvrView", "ConfigView", "LocalArchView" };
    QStringList ours;
    for (const QString& n : names) {
        if (mine.contains(n))
            ours << n;
    }
    EXPECT_EQ(ours, mine);
    for (const QString& n : names)
        EXPECT_TRUE(hux->viewManager()->hasFlags(n, 4)) << n.toStdString();

    tree->topLevelItem(names.indexOf("ArchView"))->setCheckState(0, Qt::Checked);
    dialog.closeButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.views(), QStringList({ "LiveView", "ArchView", "ConfigView" }));
}

TEST_F(MainViewHeaderTest, TheTabButtonOpensTheDialogAndItsChoiceBecomesTheTabs)
{
    start();
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    QMainViewWidget* w = open();
    ASSERT_EQ(w->tabNames(), QStringList({ "LiveView", "ArchView", "ConfigView" }));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QMainViewTabDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        for (int i = 0; i < dialog->tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog->tree()->topLevelItem(i);
            const QString n = item->data(0, Qt::UserRole).toString();
            item->setCheckState(0, n == "LocalArchView" || n == "LiveView" ? Qt::Checked : Qt::Unchecked);
        }
        dialog->closeButton()->click();
    });
    w->header()->editButton()->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(w->tabNames(), QStringList({ "LiveView", "LocalArchView" }));
    EXPECT_EQ(group.values_.value("mainTabs").toStringList(), w->tabNames());
}

#include "qmainviewheader_test.moc"
