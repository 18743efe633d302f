// The live, archive and user main views in the real GUI root: what each puts into its panels on a
// first start and into its views' context, and the user views file as the root reads it.
#include "guitestkit.h"
#include "app/qhux.h"
#include "views/mainview/qmainviewpanel.h"
#include "views/mainview/qmainviewpanelitem.h"
#include "views/mainview/qmainviews.h"
#include "views/mainview/qmainviewwidget.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewmanager.h"
#include "interfaces/viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

// Plain pages that keep their context.
class PageFactory : public ViewFactoryInterface
{
public:
    explicit PageFactory(QStringList* made)
        : m_made(made)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context) override
    {
        delete local;
        delete global;
        *m_made << name;
        auto* page = new QWidget(parent);
        page->setObjectName(name);
        page->setProperty("archmode", context.value("archmode", -1));
        page->setProperty("archnum", context.value("archnum", -1));
        return page;
    }

private:
    QStringList* m_made;
};

class MainViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        QMainViewPanel::setAnimationDuration(0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        for (const char* name : { "WindowMainView", "GridLayoutManager", "ArchPlayerView", "LayoutsToolBar" }) {
            const QString n = QString::fromLatin1(name);
            std::unique_ptr<ViewFactoryInterface> old(hux->viewManager()->factory(n));
            hux->viewManager()->removeFactory(n);
            hux->viewManager()->addFactory(n, QString(), QString(), QString(), new PageFactory(&made));
        }
        hux->settingsManager()->connect("conn1");
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
        QMainViewPanel::setAnimationDuration(300);
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    QWidget* create(const QString& name, const QContextData& context = {})
    {
        view.reset();
        made.clear();
        view.reset(hux->viewManager()->createView(nullptr, name, hux->settingsManager()->localSettings(name),
            hux->settingsManager()->globalSettings(name), context));
        return view.get();
    }
    void writeViews(const QByteArray& text)
    {
        QFile file(home.path() + "/views.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QStringList listed(const QString& category)
    {
        QDomDocument document;
        QDomElement top = document.createElement("views");
        document.appendChild(top);
        hux->viewManager()->listViews(top, category, 0);
        QStringList names;
        const QDomNodeList entries = document.elementsByTagName("item");
        for (int i = 0; i < entries.count(); ++i)
            names << entries.at(i).toElement().attribute("object");
        return names;
    }
    // The log lines, warnings marked with "!".
    QStringList errors() const
    {
        QStringList lines;
        for (const FakeLog::Line& line : root.log.lines())
            lines << (line.warning ? "!" : "") + line.text;
        return lines;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QWidget> view;
    QStringList made;
};

} // namespace

TEST_F(MainViewsTest, LiveAndArchiveViewsFillTheirPanelsAndContexts)
{
    struct Case
    {
        const char* name;
        QContextData context;
        QStringList made;
        int archmode;
        int archnum;
    };
    const Case cases[] = {
        { "LiveView", {}, { "WindowMainView", "GridLayoutManager" }, 0, -1 },
        { "ArchView", { { "archnum", 2 } }, { "WindowMainView", "GridLayoutManager", "ArchPlayerView" }, 1, 2 },
        { "ArchView.plain", {}, { "WindowMainView", "GridLayoutManager", "ArchPlayerView" }, 1, -1 },
        { "LocalArchView", { { "archnum", 2 } }, { "WindowMainView", "GridLayoutManager", "ArchPlayerView" }, 1, 1 },
        { "LocalArchView.2", {}, { "WindowMainView", "GridLayoutManager", "ArchPlayerView" }, 1, 1 },
    };
    for (const Case& c : cases) {
        auto* v = qobject_cast<QMainViewBase*>(create(c.name, c.context));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->objectName(), c.name);
        EXPECT_EQ(made, c.made) << c.name;
        EXPECT_EQ(v->centralView()->property("archmode").toInt(), c.archmode) << c.name;
        EXPECT_EQ(v->centralView()->property("archnum").toInt(), c.archnum) << c.name;
        EXPECT_TRUE(v->leftPanel()->isDocked());
        // Every view of a panel item sees the same context.
        QWidget* grid = v->leftPanel()->items().value(0)->tabWidget()->widget(0);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->property("archnum").toInt(), c.archnum) << c.name;
    }
    EXPECT_TRUE(hux->viewManager()->hasFlags("LiveView", 4));
    EXPECT_TRUE(hux->viewManager()->hasFlags("LocalArchView", 36));
}

TEST_F(MainViewsTest, TheUserViewsFile)
{
    // Missing file, the usual case: no line. One that is there but does not open: one error line
    // with the name as given.
    hux->loadUserViews("views.xml");
    EXPECT_FALSE(errors().join('\n').contains("views.xml")) << errors().join('\n').toStdString();
    ASSERT_TRUE(QDir().mkpath(home.path() + "/views.xml"));
    hux->loadUserViews("views.xml");
    EXPECT_TRUE(errors().contains("!Unable to open file: views.xml!")) << errors().join('\n').toStdString();
    ASSERT_TRUE(QDir().rmdir(home.path() + "/views.xml"));

    // Not XML: the parser's message, nothing registered.
    writeViews("<views><view type=\"Broken\"></views>");
    hux->loadUserViews("views.xml");
    EXPECT_FALSE(hux->viewManager()->hasFactory("Broken"));
    EXPECT_TRUE(errors().contains("tag mismatch")) << errors().join('\n').toStdString();

    writeViews(R"(<anything>
  <view type="UserDvrView" name="Recorders" category="Main" icon="dvr" description="The recorders." archmode="1">
    <left size="medium"><tab type="GridLayoutManager"/><tab type="ArchPlayerView"/></left>
    <left size="large"><tab type="Ignored"/></left>
    <right><tab type="ArchPlayerView"/></right>
    <bottom size="small"/>
  </view>
  <view type="UserDvrView" name="Second" category="Main"/>
  <view type="UserNowhere" name="Nowhere" category="NoSuchCategory"/>
  <view type="UserHidden" name="Hidden" archmode="x"/>
  <view type="UserEmapView" name="Maps" category="Main"><left><tab type="GridLayoutManager"/></left></view>
  <view type="UserBare" category="Main"/>
  <other type="UserOther" category="Main"/>
</anything>)");
    hux->loadUserViews("views.xml");
    ViewManagerInterface* views = hux->viewManager();
    // The first of two with one type wins; an unknown category registers nothing; an empty one
    // registers without a catalogue entry; only "view" elements count.
    EXPECT_EQ(views->viewText("UserDvrView"), "Recorders");
    EXPECT_EQ(views->viewIcon("UserDvrView"), "dvr");
    EXPECT_FALSE(views->hasFactory("UserNowhere"));
    EXPECT_TRUE(views->hasFactory("UserHidden"));
    EXPECT_FALSE(views->hasFactory("UserOther"));
    EXPECT_TRUE(views->hasFlags("UserDvrView", 4));
    EXPECT_FALSE(views->hasFlags("UserDvrView", 8));
    const QStringList main = listed("Main");
    EXPECT_TRUE(main.contains("UserDvrView"));
    EXPECT_TRUE(main.contains("UserBare"));
    EXPECT_FALSE(main.contains("UserHidden"));

    // The first "left" counts, with its size and tabs, and a layouts tool bar; the right panel
    // never gets one; an empty bottom stays empty.
    auto* dvr = qobject_cast<QMainViewBase*>(create("UserDvrView"));
    ASSERT_NE(dvr, nullptr);
    EXPECT_EQ(made, QStringList({ "WindowMainView", "LayoutsToolBar", "GridLayoutManager", "ArchPlayerView",
                        "ArchPlayerView" }));
    EXPECT_TRUE(dvr->leftPanel()->usesToolBar());
    EXPECT_EQ(dvr->leftPanel()->size(), QSize(620, 350));
    EXPECT_EQ(dvr->leftPanel()->items().value(0)->tabWidget()->count(), 2);
    EXPECT_FALSE(dvr->rightPanel()->usesToolBar());
    EXPECT_EQ(dvr->rightPanel()->items().count(), 1);
    EXPECT_TRUE(dvr->bottomPanel()->isEmpty());
    EXPECT_EQ(dvr->centralView()->property("archmode").toInt(), 1);

    // archmode absent leaves the key to the context, a non-number reads 0.
    struct Case
    {
        const char* type;
        QContextData context;
        int archmode;
    };
    for (const Case& c : { Case { "UserBare", {}, -1 }, Case { "UserBare", { { "archmode", 1 } }, 1 },
             Case { "UserHidden", { { "archmode", 1 } }, 0 } }) {
        auto* v = qobject_cast<QMainViewBase*>(create(c.type, c.context));
        ASSERT_NE(v, nullptr) << c.type;
        EXPECT_EQ(v->centralView()->property("archmode").toInt(), c.archmode) << c.type;
        for (QMainViewPanel* p : { v->leftPanel(), v->rightPanel(), v->bottomPanel() })
            EXPECT_TRUE(p->isEmpty()) << c.type;
    }

    // "UserEmapView" gets its left views without the layouts tool bar.
    auto* maps = qobject_cast<QMainViewBase*>(create("UserEmapView"));
    ASSERT_NE(maps, nullptr);
    EXPECT_FALSE(maps->leftPanel()->usesToolBar());
    EXPECT_EQ(made, QStringList({ "WindowMainView", "GridLayoutManager" }));
    EXPECT_EQ(maps->leftPanel()->size(), QSize(320, 200));
}

TEST_F(MainViewsTest, TheTabContainerMakesTheLiveViewAndHandsItTheAutoShowChoice)
{
    QMainViewWidget tabs(hux.get(), "MainView", hux->settingsManager()->localSettings("MainView"),
        hux->settingsManager()->globalSettings("MainView"), QContextData(), nullptr);
    tabs.resize(1200, 800);
    tabs.show();
    auto* live = qobject_cast<QMainViewBase*>(tabs.view("LiveView"));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->geometry(), QRect(0, QMainViewHeader::Height, 1200, 800 - QMainViewHeader::Height));
    EXPECT_TRUE(live->autoShowPanels());
    tabs.setAutoShowPanels(false);
    EXPECT_FALSE(live->autoShowPanels());
    // A view made later gets the choice too.
    tabs.setCurrentTab(tabs.tabNames().indexOf("ArchView"));
    auto* arch = qobject_cast<QMainViewBase*>(tabs.view("ArchView"));
    ASSERT_NE(arch, nullptr);
    EXPECT_FALSE(arch->autoShowPanels());
}
