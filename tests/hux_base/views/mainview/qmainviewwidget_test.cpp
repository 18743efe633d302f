// The tab container of a connected window inside the real GUI root: which tabs a first start gets,
// views made once per tab, the tab dialog's choice, the stored order and the header layout.
#include "guitestkit.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "views/mainview/qmainviewwidget.h"
#include "services/settings/qsettingsglobal.h"
#include "services/qviewmanager.h"
#include "interfaces/viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>

#include <map>
#include <memory>

namespace {

// A global group kept in memory that follows the real group's contract: load hands the group to
// its object, writes need the lock, a commit counts.
class MemoryGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override { values_.clear(); }
    void setValue(const QString& key, const QVariant& value) override { values_.insert(key, value); }
    QVariant value(const QString& key, const QVariant& def) override { return values_.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { values_ = values; }
    QHash<QString, QVariant> values() override { return values_; }
    void setObject(PersistentObjectInterface* object) override { object_ = object; }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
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
    bool lockForWrite() override { return lockable && valid; }
    bool commit() override
    {
        ++commits;
        return true;
    }
    bool canLockForWrite() override { return lockable && valid; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return values_.keys(); }

    QHash<QString, QVariant> values_;
    PersistentObjectInterface* object_ = nullptr;
    bool lockable = true;
    bool valid = false;
    int commits = 0;
};

// Makes plain widgets for one name and counts them; an action on each.
class CountingFactory : public ViewFactoryInterface
{
public:
    explicit CountingFactory(int* made, bool fails = false)
        : m_made(made)
        , m_fails(fails)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData&) override
    {
        delete local;
        delete global;
        if (m_fails)
            return nullptr;
        ++*m_made;
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        w->addAction(new QAction(name, w));
        return w;
    }

private:
    int* m_made;
    bool m_fails;
};

class MainViewWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        // The header's slide ends at once.
        QMainViewHeader::setAnimationDuration(0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        for (const char* name : { "LiveView", "ArchView", "UserDvrView", "ConfigView", "LocalArchView" }) {
            const QString n = QString::fromLatin1(name);
            std::unique_ptr<ViewFactoryInterface> old(hux->viewManager()->factory(n));
            hux->viewManager()->removeFactory(n);
            hux->viewManager()->addFactory(n, "Main", n == "ArchView" ? QString("Playback") : QString(), QString(),
                new CountingFactory(&made[n]));
        }
    }
    void TearDown() override
    {
        widget.reset();
        groups.clear();
        hux.reset();
        QMainViewWidget::setTabChooser({});
        QMainViewHeader::setAnimationDuration(300);
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    QMainViewWidget* open(QSize size = QSize(800, 600))
    {
        if (!group)
            fresh();
        widget = std::make_unique<QMainViewWidget>(hux.get(), "MainView", nullptr, group, QContextData(), nullptr);
        widget->resize(size);
        // A hidden widget gets its resize event only when shown.
        widget->show();
        return widget.get();
    }
    QStringList texts() const
    {
        QStringList t;
        for (int i = 0; i < widget->header()->tabBar()->count(); ++i)
            t << widget->header()->tabBar()->tabText(i);
        return t;
    }
    int madeTotal() const
    {
        int n = 0;
        for (const auto& v : made)
            n += v.second;
        return n;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    // The widget does not own a group that is no QObject; the fixture keeps them all.
    MemoryGroup* fresh()
    {
        groups.push_back(std::make_unique<MemoryGroup>());
        return group = groups.back().get();
    }
    std::vector<std::unique_ptr<MemoryGroup>> groups;
    MemoryGroup* group = nullptr;
    std::unique_ptr<QMainViewWidget> widget;
    // Stable addresses: the factories keep pointers to the counts.
    std::map<QString, int> made;
};

} // namespace

TEST_F(MainViewWidgetTest, FirstStartGetsTheDefaultTabsAndShowsTheFirst)
{
    QMainViewWidget* w = open();
    EXPECT_EQ(w->objectName(), "MainViewWidget");
    EXPECT_EQ(w->header()->objectName(), "MainViewHeader");
    // A local profile: no "UserDvrView"; the text falls back to the name when it has none.
    EXPECT_EQ(w->tabNames(), QStringList({ "LiveView", "ArchView", "ConfigView" }));
    EXPECT_EQ(texts(), QStringList({ "LiveView", "Playback", "ConfigView" }));
    EXPECT_TRUE(group->valid);
    EXPECT_EQ(w->currentTab(), 0);
    EXPECT_EQ(made["LiveView"], 1);
    EXPECT_EQ(madeTotal(), 1);
    ASSERT_NE(w->view("LiveView"), nullptr);
    EXPECT_FALSE(w->view("LiveView")->isHidden());
}

TEST_F(MainViewWidgetTest, StoredTabsKeepTheirOrderAndUnknownNamesGetNoTab)
{
    struct Case {
        QStringList stored;
        QStringList tabs;
    };
    const Case cases[] = {
        { { "ConfigView", "Nope", "LiveView" }, { "ConfigView", "LiveView" } },
        { { "Nope", "Other" }, {} },
    };
    for (const Case& c : cases) {
        widget.reset();
        for (auto& v : made)
            v.second = 0;
        fresh();
        group->values_.insert("mainTabs", c.stored);
        QMainViewWidget* w = open();
        EXPECT_EQ(w->tabNames(), c.tabs) << c.stored.join(',').toStdString();
        EXPECT_EQ(madeTotal(), c.tabs.isEmpty() ? 0 : 1);
        if (c.tabs.isEmpty()) {
            EXPECT_EQ(w->currentTab(), -1);
            EXPECT_TRUE(w->currentViewActions().isEmpty());
            w->setCurrentTab(0); // still usable
        }
    }
}

TEST_F(MainViewWidgetTest, AViewIsMadeOnceAndOnlyTheCurrentOneIsVisible)
{
    QMainViewWidget* w = open();
    // Not made yet: no actions.
    w->setCurrentTab(1);
    QWidget* arch = w->view("ArchView");
    ASSERT_NE(arch, nullptr);
    ASSERT_EQ(w->currentViewActions().size(), 1);
    EXPECT_EQ(w->currentViewActions().first()->text(), "ArchView");
    w->setCurrentTab(0);
    w->setCurrentTab(1);
    EXPECT_EQ(w->view("ArchView"), arch);
    EXPECT_EQ(made["ArchView"], 1);
    EXPECT_EQ(made["LiveView"], 1);
    EXPECT_TRUE(w->view("LiveView")->isHidden());
    EXPECT_FALSE(arch->isHidden());
}

TEST_F(MainViewWidgetTest, AFailingViewIsTriedAgainOnTheNextSelection)
{
    int failed = 0;
    delete hux->viewManager()->factory("ArchView");
    hux->viewManager()->removeFactory("ArchView");
    hux->viewManager()->addFactory("ArchView", "Main", "", "", new CountingFactory(&failed, true));
    QMainViewWidget* w = open();
    w->setCurrentTab(1);
    EXPECT_EQ(w->view("ArchView"), nullptr);
    EXPECT_TRUE(w->currentViewActions().isEmpty());
    delete hux->viewManager()->factory("ArchView");
    hux->viewManager()->removeFactory("ArchView");
    hux->viewManager()->addFactory("ArchView", "Main", "", "", new CountingFactory(&made["ArchView"]));
    w->setCurrentTab(0);
    w->setCurrentTab(1);
    EXPECT_NE(w->view("ArchView"), nullptr);
}

TEST_F(MainViewWidgetTest, TheTabDialogRemovesUncheckedTabsWithTheirViewsAndAppendsNewOnes)
{
    QMainViewWidget* w = open();
    w->setCurrentTab(1);
    QPointer<QWidget> arch = w->view("ArchView");
    ASSERT_TRUE(arch);
    const int commits = group->commits;

    QStringList offered;
    QMainViewWidget::setTabChooser([&](const QStringList& current, QStringList* checked) {
        offered = current;
        *checked = QStringList{ "LocalArchView", "ConfigView", "LiveView" };
        return true;
    });
    w->editTabs();
    EXPECT_EQ(offered, QStringList({ "LiveView", "ArchView", "ConfigView" }));
    // Kept tabs keep their places; the new one goes to the end.
    EXPECT_EQ(w->tabNames(), QStringList({ "LiveView", "ConfigView", "LocalArchView" }));
    EXPECT_TRUE(arch.isNull());
    EXPECT_EQ(group->values_.value("mainTabs").toStringList(), w->tabNames());
    EXPECT_GT(group->commits, commits);

    // Checked again later: a new view, at the end.
    QMainViewWidget::setTabChooser([](const QStringList& current, QStringList* checked) {
        *checked = current + QStringList{ "ArchView" };
        return true;
    });
    w->editTabs();
    EXPECT_EQ(w->tabNames().last(), "ArchView");
    w->setCurrentTab(3);
    EXPECT_NE(w->view("ArchView"), nullptr);
    EXPECT_EQ(made["ArchView"], 2);

    // Cancelled: nothing changes, nothing is written.
    const int before = group->commits;
    QMainViewWidget::setTabChooser([](const QStringList&, QStringList* checked) {
        checked->clear();
        return false;
    });
    w->editTabs();
    EXPECT_EQ(w->tabNames().size(), 4);
    EXPECT_EQ(group->commits, before);
}

TEST_F(MainViewWidgetTest, AMovedTabIsStoredAtOnceUnlessTheGroupRefusesTheLock)
{
    for (bool lockable : { true, false }) {
        widget.reset();
        fresh();
        group->lockable = lockable;
        QMainViewWidget* w = open();
        w->header()->tabBar()->moveTab(0, 2);
        const QStringList order{ "ArchView", "ConfigView", "LiveView" };
        EXPECT_EQ(w->tabNames(), order);
        if (lockable)
            EXPECT_EQ(group->values_.value("mainTabs").toStringList(), order);
        else
            EXPECT_FALSE(group->values_.contains("mainTabs"));
    }
}

TEST_F(MainViewWidgetTest, DockedHeaderPutsTheViewsBelowItAndUndockedHeaderHidesAtTheTop)
{
    QMainViewWidget* w = open(QSize(800, 600));
    QWidget* live = w->view("LiveView");
    ASSERT_NE(live, nullptr);
    const int h = w->header()->maximumHeight();
    EXPECT_EQ(h, 48);
    EXPECT_EQ(live->geometry(), QRect(0, h, 800, 600 - h));
    EXPECT_EQ(w->header()->geometry(), QRect(0, 0, 800, h));
    // The mouse never hides a docked header.
    w->hideHeader();
    EXPECT_FALSE(w->header()->isHeaderHidden());

    const int commits = group->commits;
    w->setHeaderDocked(false);
    EXPECT_FALSE(w->isHeaderDocked());
    EXPECT_GT(group->commits, commits);
    EXPECT_EQ(live->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(w->header()->geometry(), QRect(0, 0, 800, h));
    QCursor::setPos(w->mapToGlobal(QPoint(400, 400)));
    w->hideHeader();
    ASSERT_TRUE(w->header()->isHeaderHidden()) << "the cursor is away from the header";
    EXPECT_EQ(w->header()->geometry(), QRect(0, -h, 800, h));
    EXPECT_EQ(live->geometry(), QRect(0, 0, 800, 600));
    // Within the 12-px band at the top edge it comes back; below it stays away.
    QMouseEvent below(QEvent::MouseMove, QPoint(400, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    w->onMouseMoved(live, &below);
    EXPECT_TRUE(w->header()->isHeaderHidden());
    QMouseEvent pressed(QEvent::MouseMove, QPoint(400, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    w->onMouseMoved(live, &pressed);
    EXPECT_TRUE(w->header()->isHeaderHidden());
    // A move over the header itself (hidden just above, its bottom row inside the band) is ignored.
    const QPoint headerBottom = w->header()->tabBar()->mapFromParent(QPoint(400, h - 1));
    QMouseEvent onHeader(QEvent::MouseMove, headerBottom, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    w->onMouseMoved(w->header()->tabBar(), &onHeader);
    EXPECT_TRUE(w->header()->isHeaderHidden());
    QMouseEvent band(QEvent::MouseMove, QPoint(400, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    w->onMouseMoved(live, &band);
    EXPECT_FALSE(w->header()->isHeaderHidden());
    EXPECT_EQ(w->header()->geometry(), QRect(0, 0, 800, h));
}
