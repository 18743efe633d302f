#include "assertcapture.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QAction>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

HuxInterface* fakeApp() { return reinterpret_cast<HuxInterface*>(0x1000); }

// A view that records what its factory handed it and owns its settings like every view.
class RecordingView : public QWidget
{
public:
    RecordingView(HuxInterface* app, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context, QWidget* parent)
        : QWidget(parent)
        , app(app)
        , name(name)
        , context(context)
    {
        if (auto* l = dynamic_cast<QObject*>(local))
            l->setParent(this);
        if (global)
            global->setParent(this);
    }
    HuxInterface* app;
    QString name;
    QContextData context;
};

class FamilyView : public RecordingView
{
public:
    FamilyView(const QString& family, HuxInterface* app, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context, QWidget* parent)
        : RecordingView(app, name, local, global, context, parent)
        , family(family)
    {
    }
    QString family;
};

// A factory that makes nothing: the manager must still dispose of the settings.
class RefusingFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget*, const QString&, LocalSettingsInterface*, GlobalSettingsInterface*,
        const QContextData&) override
    {
        return nullptr;
    }
};

// The names of the listed categories and their entries: "Main[LiveView,ArchView]".
QStringList listing(const QDomElement& root)
{
    QStringList result;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        QStringList objects;
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            objects << e.attribute("object");
        result << c.attribute("category") + "[" + objects.join(',') + "]";
    }
    return result;
}

class ViewManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.init();
        root = document.createElement("root");
        document.appendChild(root);
    }
    QStringList list(const QString& category = QString(), unsigned mask = 0)
    {
        QDomElement r = document.createElement("r");
        manager.listViews(r, category, mask);
        return listing(r);
    }
    QViewManager manager;
    QDomDocument document;
    QDomElement root;
};

TEST_F(ViewManagerTest, DefaultCategoriesInOrder)
{
    ASSERT_TRUE(manager.listCategories(root));
    QStringList keys;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        keys << c.attribute("category") + "/" + c.attribute("text") + "/" + c.attribute("icon");
    EXPECT_EQ(keys, (QStringList { "Main/Main views/", "Server/Server/", "Pos/POS/pos", "Lpr/LPR/", "Vca/VCA/",
                        "Door/Access Control/", "Other/Other views/" }));
    EXPECT_FALSE(manager.addCategory("Main", "Another", "x"));
    EXPECT_TRUE(manager.addCategory("Extra", "Extra views", "e"));

    QViewManager empty;
    QDomElement r = document.createElement("r");
    EXPECT_FALSE(empty.listCategories(r));
    EXPECT_FALSE(r.hasChildNodes());
}

TEST_F(ViewManagerTest, RegistrationsAndTheirConflicts)
{
    QAssertCapture asserts;
    auto* live = new QGenericViewFactory<RecordingView>(fakeApp(), 4);
    ASSERT_TRUE(manager.addFactory("LiveView", "Main", "Live", "live", live, "Watch live video."));
    auto* second = new QGenericViewFactory<RecordingView>(fakeApp(), 0);
    EXPECT_FALSE(manager.addFactory("LiveView", "Other", "Other text", "x", second));
    EXPECT_EQ(manager.viewText("LiveView"), "Live");
    EXPECT_EQ(manager.viewIcon("LiveView"), "live");
    EXPECT_FALSE(manager.addFactory("Lost", "NoSuchCategory", "t", "i", second));
    EXPECT_EQ(asserts.count(), 2);
    EXPECT_FALSE(manager.hasFactory("Lost"));

    // Hidden: creatable and named, not listed.
    ASSERT_TRUE(manager.addFactory("RtspCameraConfigView", QString(), "RTSP configuration", QString(), second));
    EXPECT_TRUE(manager.hasFactory("RtspCameraConfigView"));
    EXPECT_EQ(manager.viewText("RtspCameraConfigView"), "RTSP configuration");
    EXPECT_EQ(list(), (QStringList { "Main[LiveView]" }));

    QDomElement entry;
    QDomElement r = document.createElement("r");
    manager.listViews(r);
    entry = r.firstChildElement().firstChildElement();
    EXPECT_EQ(entry.attribute("description"), "Watch live video.");
    EXPECT_EQ(entry.attribute("text"), "Live");
    EXPECT_EQ(entry.ownerDocument(), document);

    // Removing hands the factory back and takes its entry.
    EXPECT_TRUE(manager.removeFactory("LiveView"));
    EXPECT_FALSE(manager.removeFactory("LiveView"));
    EXPECT_FALSE(manager.hasFactory("LiveView"));
    EXPECT_EQ(manager.viewText("LiveView"), "");
    EXPECT_EQ(list(), QStringList());
    delete live;
}

TEST_F(ViewManagerTest, InstanceNamesUseTheFactoryBeforeTheFirstDot)
{
    ASSERT_TRUE(manager.addFactory("MainViewPanel", QString(), "Panel", "p",
        new QGenericViewFactory1<FamilyView, QString>(fakeApp(), 9, "family")));
    EXPECT_TRUE(manager.hasFactory("MainViewPanel.left"));
    EXPECT_TRUE(manager.hasFactory("MainViewPanel.a.b"));
    EXPECT_FALSE(manager.hasFactory("MainViewPanelX"));
    EXPECT_TRUE(manager.hasFlags("MainViewPanel.right", 8));
    EXPECT_FALSE(manager.hasFlags("MainViewPanel.right", 2));
    EXPECT_FALSE(manager.hasFlags("Unknown", 0));
    EXPECT_EQ(manager.viewText("MainViewPanel.left"), "Panel");

    QWidget parent;
    QWidget* view = manager.createView(&parent, "MainViewPanel.left", nullptr, nullptr, { { "winnum", 2 } });
    auto* family = dynamic_cast<FamilyView*>(view);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->name, "MainViewPanel.left");
    EXPECT_EQ(family->family, "family");
    EXPECT_EQ(family->app, fakeApp());
    EXPECT_EQ(family->context.value("winnum").toInt(), 2);
    EXPECT_EQ(view->parentWidget(), &parent);
}

TEST_F(ViewManagerTest, AViewThatIsNotMadeTakesItsSettingsAlong)
{
    GuiTestHome home;
    QSettingsManager settings;
    settings.init(home.settingsPath());
    settings.connect("site");
    ASSERT_TRUE(manager.addFactory("Refusing", QString(), "", "", new RefusingFactory));
    for (const char* name : { "Unknown", "Refusing.x" }) {
        QPointer<QObject> local(dynamic_cast<QObject*>(settings.localSettings("Panel")));
        QPointer<QSettingsGlobal> global(static_cast<QSettingsGlobal*>(settings.globalSettings("Panel")));
        EXPECT_EQ(manager.createView(nullptr, name, dynamic_cast<LocalSettingsInterface*>(local.data()),
                      global.data(), QContextData()),
            nullptr);
        EXPECT_TRUE(local.isNull()) << name;
        EXPECT_TRUE(global.isNull()) << name;
    }
    EXPECT_EQ(manager.createView(nullptr, "Unknown", nullptr, nullptr, QContextData()), nullptr);
}

TEST_F(ViewManagerTest, ListingsFollowTheMaskAndTheCategories)
{
    QAssertCapture asserts;
    manager.addFactory("LiveView", "Main", "Live", "live", new QGenericViewFactory<RecordingView>(fakeApp(), 4));
    manager.addFactory("ArchView", "Main", "Playback", "browse", new QGenericViewFactory<RecordingView>(fakeApp(), 36));
    manager.addFactory("ToolboxView", "Other", "UI toolbox", "toolbox",
        new QGenericViewFactory<RecordingView>(fakeApp(), 2));
    EXPECT_EQ(list(), (QStringList { "Main[LiveView,ArchView]", "Other[ToolboxView]" }));
    EXPECT_EQ(list(QString(), 32), (QStringList { "Main[ArchView]" }));
    EXPECT_EQ(list("Other", 4), QStringList());
    EXPECT_EQ(list("Main", 4), (QStringList { "Main[LiveView,ArchView]" }));
    EXPECT_EQ(list(QString(), 1), QStringList());
    EXPECT_EQ(asserts.count(), 0);

    // A removed category takes its entries out of the listings; the views stay creatable.
    EXPECT_TRUE(manager.removeCategory("Main"));
    EXPECT_FALSE(manager.removeCategory("Main"));
    EXPECT_EQ(list(), (QStringList { "Other[ToolboxView]" }));
    std::unique_ptr<QWidget> view(manager.createView(nullptr, "LiveView", nullptr, nullptr, QContextData()));
    EXPECT_NE(view, nullptr);
}

// An action that counts its triggers.
class CountingAction : public QAction
{
public:
    CountingAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
        connect(this, &QAction::triggered, [name] { triggered() << name; });
    }
    static QStringList& triggered()
    {
        static QStringList names;
        return names;
    }
};

// A shortcut group: lists its own entries in place of its catalogue entry.
class GroupFactory : public ActionFactoryInterface
{
public:
    explicit GroupFactory(unsigned flags)
        : m_flags(flags)
    {
    }
    bool hasFlags(unsigned mask) const override { return (mask & m_flags) == mask; }
    QAction* create(QObject*, const QString&, const QContextData&) override { return nullptr; }
    bool isGroup() const override { return true; }
    void appendGroupActions(QDomElement& category) override
    {
        for (const char* name : { "Group.one", "Group.two" }) {
            QDomElement e = category.ownerDocument().createElement("item");
            e.setAttribute("object", name);
            category.appendChild(e);
        }
    }

private:
    unsigned m_flags;
};

TEST(QActionManager, RegistryCatalogueAndInvocation)
{
    QActionManager manager;
    manager.init();
    QDomDocument document;
    QDomElement empty = document.createElement("r");
    EXPECT_TRUE(manager.listCategories(empty));
    EXPECT_FALSE(empty.hasChildNodes());
    ASSERT_TRUE(manager.addCategory("Server", "Server", "kols"));
    ASSERT_TRUE(manager.addCategory("Ptz", "PTZ", ""));

    auto* toolbox = new QGenericActionFactory<CountingAction>(fakeApp());
    EXPECT_TRUE(manager.addFactory("ToolboxViewAction", "Server", "Configuration tools", "toolbox", toolbox));
    auto* hidden = new QGenericActionFactory<CountingAction>(fakeApp(), 1);
    EXPECT_TRUE(manager.addFactory("PtzPreset", QString(), "ignored", "ignored", hidden));
    auto* refused = new QGenericActionFactory<CountingAction>(fakeApp());
    EXPECT_FALSE(manager.addFactory("PtzPreset", "Ptz", "t", "i", refused));
    EXPECT_FALSE(manager.addFactory("New", "Missing", "t", "i", refused));
    delete refused;
    EXPECT_TRUE(manager.addFactory("Group", "Ptz", "Shortcuts", "", new GroupFactory(2)));

    EXPECT_EQ(manager.actionText("ToolboxViewAction"), "Configuration tools");
    EXPECT_EQ(manager.actionIcon("ToolboxViewAction"), "toolbox");
    EXPECT_EQ(manager.actionText("PtzPreset"), "");
    EXPECT_EQ(manager.actionIcon("PtzPreset"), "");

    // A name with a suffix reaches its factory with the whole name.
    CountingAction::triggered().clear();
    EXPECT_TRUE(manager.invokeAction("PtzPreset.3"));
    EXPECT_TRUE(QMetaObject::invokeMethod(&manager, "invokeAction", Q_ARG(QString, "ToolboxViewAction")));
    EXPECT_EQ(CountingAction::triggered(), (QStringList { "PtzPreset.3", "ToolboxViewAction" }));
    EXPECT_FALSE(manager.invokeAction("Unknown"));
    // A factory that makes no action: nothing was done, and the answer says so.
    EXPECT_FALSE(manager.invokeAction("Group.one"));
    std::unique_ptr<QAction> made(manager.createAction(nullptr, "PtzPreset.7", QContextData()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text(), "PtzPreset.7");

    QDomElement all = document.createElement("r");
    EXPECT_TRUE(manager.listActions(all));
    EXPECT_EQ(listing(all), (QStringList { "Server[ToolboxViewAction]", "Ptz[Group.one,Group.two]" }));
    QDomElement masked = document.createElement("r");
    EXPECT_TRUE(manager.listActions(masked, QString(), 2));
    EXPECT_EQ(listing(masked), (QStringList { "Ptz[Group.one,Group.two]" }));
    QDomElement none = document.createElement("r");
    EXPECT_TRUE(manager.listActions(none, "Ptz", 4));
    EXPECT_TRUE(manager.listActions(none, "NoSuch", 0));
    EXPECT_FALSE(none.hasChildNodes());

    // Removing hands the factory back.
    EXPECT_TRUE(manager.removeFactory("ToolboxViewAction"));
    delete toolbox;
    EXPECT_EQ(manager.actionText("ToolboxViewAction"), "");
    EXPECT_FALSE(manager.hasFactory("ToolboxViewAction"));
}

TEST(QGenericViewFactory, ANullRootIsReported)
{
    QAssertCapture asserts;
    QGenericViewFactory<RecordingView> factory(nullptr, 3);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(app)"));
    EXPECT_TRUE(factory.hasFlags(0));
    EXPECT_TRUE(factory.hasFlags(3));
    EXPECT_FALSE(factory.hasFlags(4));
}

} // namespace
