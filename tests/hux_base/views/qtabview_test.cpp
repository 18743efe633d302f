// The tab view of configuration items with several pages: its name parsing, the pages it makes
// through the view manager, and the page contract it passes on to its host.
#include "assertcapture.h"
#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"
#include "views/qtabview.h"
#include "views/qtabviewname.h"
#include "dialogs/qviewhostdialog.h"
#include "services/qviewmanager.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <memory>

namespace {

// Groups that only know their path; a child's path is the parent's, "/" and the child's name.
class PathLocal : public LocalSettingsInterface
{
public:
    explicit PathLocal(QString path) : path(std::move(path)) {}
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override {}
    void setValue(const QString&, const QVariant&) override {}
    QVariant value(const QString&, const QVariant& def) override { return def; }
    void setValues(const QHash<QString, QVariant>&) override {}
    QHash<QString, QVariant> values() override { return {}; }
    LocalSettingsInterface* subgroup(const QString& name) override { return new PathLocal(path + "/" + name); }
    QString path;
};

class PathGlobal : public GlobalSettingsInterface
{
public:
    explicit PathGlobal(QString path) : path(std::move(path)) {}
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override {}
    void setValue(const QString&, const QVariant&) override {}
    QVariant value(const QString&, const QVariant& def) override { return def; }
    void setValues(const QHash<QString, QVariant>&) override {}
    QHash<QString, QVariant> values() override { return {}; }
    void setObject(PersistentObjectInterface*) override {}
    GlobalSettingsInterface* subgroup(const QString& name) override { return new PathGlobal(path + "/" + name); }
    bool save() override { return true; }
    void load() override {}
    bool setModified() override { return true; }
    void setValid() override {}
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return true; }
    bool commit() override { return true; }
    bool canLockForWrite() override { return true; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return {}; }
    QString path;
};

// The icon names asked for, in order.
class NameIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override {}
    void setIconAlias(const QString&, const QString&) override {}
    void removeIconAlias(const QString&) override {}
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int) override { return icon(name, 0, 0); }
    QIcon icon(const QString& name, int, int) override
    {
        asked << name;
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return {}; }
    QStringList asked;
};

// A page as the configuration pages are: it asks for Apply when its name starts with "Apply".
class Page : public QWidget
{
    Q_OBJECT

public:
    Page(const QString& name, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(name);
        if (name.startsWith("Apply")) {
            parent->setProperty("applyButton", true);
            connect(parent, SIGNAL(apply()), this, SLOT(save()));
        }
    }
    int saves = 0;

public slots:
    void save() { ++saves; }
};

// What a page was made with.
struct Made
{
    QString name;
    QString local;
    QString global;
    QString window;
};

// Makes Page views; "Named.*" pages carry their own tab text and icon, "Blank.*" set both empty.
class PageFactory : public ViewFactoryInterface
{
public:
    explicit PageFactory(QVector<Made>* made) : m_made(made) {}
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context) override
    {
        // Without a view the manager keeps the settings objects it handed over (and deletes them).
        if (name.startsWith("Broken"))
            return nullptr;
        std::unique_ptr<LocalSettingsInterface> ownedLocal(local);
        std::unique_ptr<GlobalSettingsInterface> ownedGlobal(global);
        m_made->append({ name, local ? static_cast<PathLocal*>(local)->path : QString(),
            global ? static_cast<PathGlobal*>(global)->path : QString(), context.value("window").toString() });
        auto* page = new Page(name, parent);
        if (name.startsWith("Named")) {
            page->setProperty("viewName", "Own text");
            page->setProperty("viewIcon", "own");
        } else if (name.startsWith("Blank")) {
            page->setProperty("viewName", "");
            page->setProperty("viewIcon", "");
        }
        return page;
    }

private:
    QVector<Made>* m_made;
};

class IconHux : public FakeHux
{
public:
    IconManagerInterface* icons() override { return &iconSet; }
    NameIcons iconSet;
};

// A host with the configuration view's side of the page contract.
class Host : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool changed MEMBER m_changed)

public:
    int changes = 0;
    bool m_changed = false;

signals:
    void apply();

public slots:
    void setChanged() { ++changes; }
};

class TabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.viewManager = &views;
        for (const char* name : { "PageA", "PageB", "Named", "Blank", "Apply", "ApplyToo", "Broken" })
            ASSERT_TRUE(views.addFactory(name, QString(), QString("%1 text").arg(name), QString("%1-icon").arg(name),
                new PageFactory(&made)));
    }
    std::unique_ptr<QTabView> make(const QString& name, QWidget* host, bool groups = true)
    {
        QContextData context;
        context.insert("window", "window7");
        return std::make_unique<QTabView>(&hux, name, groups ? new PathLocal("local") : nullptr,
            groups ? new PathGlobal("global") : nullptr, context, host);
    }
    QStringList madeNames() const
    {
        QStringList result;
        for (const Made& m : made)
            result << m.name;
        return result;
    }
    QStringList tabTexts(QTabWidget* tabs) const
    {
        QStringList result;
        for (int i = 0; i < tabs->count(); ++i)
            result << tabs->tabText(i);
        return result;
    }

    QViewManager views;
    IconHux hux;
    QVector<Made> made;
};

TEST(TabViewNameTest, SplitsCountPagesAndRest)
{
    const struct {
        const char* name;
        QStringList pages;
        const char* rest;
    } cases[] = {
        { "TabView.2.PageA.PageB.cam..dev", { "PageA", "PageB" }, "cam..dev" },
        { "TabView.1.PageA.obj.with.dots", { "PageA" }, "obj.with.dots" },
        { "TabView.3.PageA..PageB.obj", { "PageA", "", "PageB" }, "obj" },
        // No number: no pages, and the rest follows the count.
        { "TabView.x.PageA.obj", {}, "PageA.obj" },
        { "TabView.0.obj", {}, "obj" },
        { "TabView.-4.obj", {}, "obj" },
        { "TabView", {}, "" },
        { "TabView.", {}, "" },
        // A claimed count beyond the sections present is cut to the names that are there.
        { "TabView.2000000000.PageA.PageB", { "PageA", "PageB" }, "" },
        { "TabView.3.PageA.PageB.obj", { "PageA", "PageB", "obj" }, "" },
        { "TabView.99999999999999999999.PageA", {}, "PageA" },
    };
    for (const auto& c : cases) {
        const QTabViewName parsed = QTabViewName::parse(c.name);
        EXPECT_EQ(parsed.pages, c.pages) << c.name;
        EXPECT_EQ(parsed.rest, QString(c.rest)) << c.name;
    }
}

TEST(TabViewNameTest, PageNamesAndConfigurationItems)
{
    QTabViewName parsed = QTabViewName::parse("TabView.2.PageA.PageB.PageA.cam");
    EXPECT_EQ(parsed.pageName(0), "PageA.cam");
    EXPECT_EQ(parsed.pageName(1), "PageB.PageA.cam");
    EXPECT_EQ(parsed.pageName(2), "");

    const struct {
        const char* full;
        const char* item;
    } cases[] = {
        { "PageA.cam..dev", "cam..dev" },
        { "TabView.2.PageA.PageB.cam..dev", "cam..dev" },
        { "TabViewer.2.cam", "2.cam" },
        { "TabView.x.cam", "cam" },
        { "TabView.5.PageA.cam", "" },
        { "NoDot", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QTabViewName::configItem(c.full), QString(c.item)) << c.full;
}

TEST_F(TabViewTest, PagesAreMadeInOrderWithChildGroupsAndTheContext)
{
    Host host;
    auto tabs = make("TabView.3.PageA..PageB.cam..dev", &host);
    EXPECT_EQ(madeNames(), (QStringList { "PageA.cam..dev", "PageB.cam..dev" }));
    ASSERT_EQ(made.size(), 2);
    // The groups are named after the section's index, so the skipped one leaves a gap.
    EXPECT_EQ(made[0].local, "local/0");
    EXPECT_EQ(made[0].global, "global/0");
    EXPECT_EQ(made[1].local, "local/2");
    EXPECT_EQ(made[1].global, "global/2");
    EXPECT_EQ(made[1].window, "window7");
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), "PageA.cam..dev");
    EXPECT_EQ(tabs->widget(1)->parentWidget()->parentWidget(), tabs.get());
    EXPECT_EQ(tabs->iconSize(), QSize(24, 24));

    made.clear();
    auto bare = make("TabView.2.PageA.PageB.PageA.cam", nullptr, false);
    EXPECT_EQ(madeNames(), (QStringList { "PageA.cam", "PageB.PageA.cam" }));
    EXPECT_EQ(made[0].local, "");
    EXPECT_EQ(made[0].global, "");
}

TEST_F(TabViewTest, TabTextsAndIconsFallBackInTurn)
{
    auto tabs = make("TabView.4.Named.PageA.Blank.Missing.obj", nullptr);
    // Own properties; the registry's text and icon; an empty text is the section, an empty icon
    // "empty"; a page no factory makes is a warning tab named after its section.
    EXPECT_EQ(tabTexts(tabs.get()), (QStringList { "Own text", "PageA text", "Blank text", "Missing" }));
    EXPECT_EQ(hux.iconSet.asked, (QStringList { "own", "PageA-icon", "empty", "warning" }));
    auto* label = qobject_cast<QLabel*>(tabs->widget(3));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains("This configuration is not supported by current application version."));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
}

// A page no factory makes (not built in this version) is its notice tab without an assertion; a
// factory that makes nothing is a fault, reported. The other pages are built either way.
TEST_F(TabViewTest, AMissingPageIsANoticeAndAFailingFactoryIsReported)
{
    {
        QAssertCapture asserts;
        auto tabs = make("TabView.3.Missing.PageA.PageB.obj", nullptr);
        EXPECT_EQ(asserts.count(), 0) << asserts.texts().join("\n").toStdString();
        EXPECT_EQ(tabTexts(tabs.get()), (QStringList { "Missing", "PageA text", "PageB text" }));
    }
    QAssertCapture asserts;
    auto tabs = make("TabView.2.Broken.PageA.obj", nullptr);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(view)"));
    EXPECT_EQ(tabTexts(tabs.get()).value(1), "PageA text");
}

TEST_F(TabViewTest, ApplyReachesThePagesOnlyWhenOneAskedForIt)
{
    {
        Host host;
        auto tabs = make("TabView.2.PageA.PageB.obj", &host);
        EXPECT_FALSE(host.property("applyButton").toBool());
        emit host.apply();
        EXPECT_EQ(qobject_cast<Page*>(tabs->widget(0))->saves, 0);
    }
    Host host;
    auto tabs = make("TabView.3.PageA.Apply.ApplyToo.obj", &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    emit host.apply();
    EXPECT_EQ(qobject_cast<Page*>(tabs->widget(1))->saves, 1);
    EXPECT_EQ(qobject_cast<Page*>(tabs->widget(2))->saves, 1);
}

TEST_F(TabViewTest, TheChangedFlagIsTheHosts)
{
    Host host;
    auto tabs = make("TabView.1.PageA.obj", &host);
    QMetaObject::invokeMethod(tabs.get(), "setChanged");
    EXPECT_EQ(host.changes, 1);
    tabs->setProperty("changed", true);
    EXPECT_TRUE(host.m_changed);
    EXPECT_TRUE(tabs->property("changed").toBool());
    host.m_changed = false;
    EXPECT_FALSE(tabs->property("changed").toBool());

    auto alone = make("TabView.1.PageA.obj", nullptr);
    alone->setProperty("changed", true);
    EXPECT_FALSE(alone->property("changed").toBool());
    alone->setChanged();
}

TEST_F(TabViewTest, TheViewHostDialogsApplyButtonReachesEveryPage)
{
    ASSERT_TRUE(views.addFactory("TabView", QString(), QString(), QString(), QTabView::factory(&hux, 0)));
    for (const auto& [name, applies] : { std::pair { "TabView.2.PageA.PageB.obj", false }, { "TabView.2.Apply.ApplyToo.obj", true } }) {
        QViewHostDialog dialog(name, "Pages", &hux);
        auto* tabs = qobject_cast<QTabView*>(dialog.view());
        ASSERT_NE(tabs, nullptr) << name;
        QAbstractButton* apply = dialog.buttonBox()->button(QDialogButtonBox::Apply);
        ASSERT_EQ(apply != nullptr, applies) << name;
        if (!apply)
            continue;
        apply->click();
        EXPECT_EQ(qobject_cast<Page*>(tabs->widget(0))->saves, 1);
        EXPECT_EQ(qobject_cast<Page*>(tabs->widget(1))->saves, 1);
    }
}

} // namespace

#include "qtabview_test.moc"
