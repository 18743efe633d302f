// The person manager plugin and its tab view: the three names it registers (by name only), the
// views they make, its interface casts, and the person manager's two tabs over the fake persons
// object, with the view parameters reaching both embedded views and a missing factory leaving its
// tab out.

#include "personmanagertestkit.h"
#include "qnotacceptedpersonsview.h"
#include "qpersonmanagerview.h"
#include "qpersonsyncconfigview.h"

#include "dialogs/qviewhostdialog.h"
#include "services/qviewmanager.h"

#include "interfaces/settingsinterface.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

using namespace PersonManagerTestKit;

namespace {

const QStringList Names = { "PersonSyncConfigView", "NotAcceptedPersonsView", "PersonManagerView" };

// A factory that makes a plain widget and keeps the name and parameters it was asked with.
class SpyFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context) override
    {
        delete local;
        delete global;
        names << name;
        contexts << context;
        auto* widget = new QWidget(parent);
        widget->setObjectName(name);
        return widget;
    }
    QStringList names;
    QList<QContextData> contexts;
};

using PersonManagerPlugin = Fixture;

} // namespace

TEST_F(PersonManagerPlugin, RegistersThreeViewsByNameOnly)
{
    EXPECT_EQ(plugin->objectName(), "PersonsSynchronization");
    EXPECT_EQ(plugin->connectionName(), "centralServer");
    for (const QString& name : Names) {
        EXPECT_TRUE(hux.viewManager.hasFactory(name)) << name.toStdString();
        EXPECT_TRUE(hux.viewManager.viewText(name).isEmpty());
    }
    QDomDocument catalogue;
    QDomElement root = catalogue.createElement("views");
    catalogue.appendChild(root);
    hux.viewManager.listViews(root);
    for (const QString& name : Names)
        EXPECT_FALSE(catalogue.toString().contains(name)) << name.toStdString();

    const QString object = QStringLiteral(".object.persons..centralServer");
    std::unique_ptr<QWidget> sync(hux.viewManager.createView(nullptr, "PersonSyncConfigView" + object, nullptr, nullptr, {}));
    std::unique_ptr<QWidget> reports(hux.viewManager.createView(nullptr, "NotAcceptedPersonsView" + object, nullptr, nullptr, {}));
    std::unique_ptr<QWidget> manager(hux.viewManager.createView(nullptr, "PersonManagerView" + object, nullptr, nullptr, {}));
    ASSERT_TRUE(qobject_cast<QPersonSyncConfigView*>(sync.get()));
    ASSERT_TRUE(qobject_cast<QNotAcceptedPersonsView*>(reports.get()));
    ASSERT_TRUE(qobject_cast<QPersonManagerView*>(manager.get()));
    EXPECT_EQ(qobject_cast<QPersonSyncConfigView*>(sync.get())->objectNameOfView(), "object.persons..centralServer");
    EXPECT_EQ(qobject_cast<QNotAcceptedPersonsView*>(reports.get())->objectNameOfView(), "object.persons..centralServer");
}

TEST_F(PersonManagerPlugin, CastsToItsInterfaceAndExitChangesNothing)
{
    QObject* object = plugin;
    EXPECT_EQ(object->qt_metacast("QHuxPluginPersonManager"), static_cast<void*>(plugin));
    EXPECT_EQ(object->qt_metacast("HuxPluginInterface"), static_cast<void*>(static_cast<HuxPluginInterface*>(plugin)));
    EXPECT_EQ(object->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(plugin)));
    EXPECT_EQ(object->qt_metacast("PersonsPluginInterface"), nullptr);
    EXPECT_EQ(object->qt_metacast("QObject"), static_cast<void*>(object));
    EXPECT_EQ(qobject_cast<HuxPluginInterface*>(object), static_cast<HuxPluginInterface*>(plugin));
    EXPECT_EQ(object->metaObject()->methodCount(), QObject::staticMetaObject.methodCount()) << "no slots or signals";

    // exit before and after initialize: the registrations stay, nothing else changes.
    plugin->exit();
    for (const QString& name : Names)
        EXPECT_TRUE(hux.viewManager.hasFactory(name));
    PersonsTestKit::Hux other;
    other.coreApp = &client.app;
    QHuxPluginPersonManager fresh(QStringLiteral("centralServer"));
    fresh.exit();
    EXPECT_EQ(fresh.app(), nullptr);
    EXPECT_TRUE(fresh.initialize(QString(), &other));
    EXPECT_EQ(fresh.app(), &other);
    fresh.exit();
    for (const QString& name : Names)
        EXPECT_TRUE(other.viewManager.hasFactory(name));
    // A second plugin finds the names taken: it keeps the first factories and still succeeds.
    QHuxPluginPersonManager second(QStringLiteral("centralServer"));
    EXPECT_TRUE(second.initialize(QString(), &other));
}

TEST_F(PersonManagerPlugin, TheManagerShowsTheReportsAndTheSynchronisationOfTheSameObject)
{
    persons->addNotAccepted(report("WX100", "speeding", 1767600000000));
    persons->setSyncHour(7, 30);
    Boxes boxes;
    const auto view = open<QPersonManagerView>(QStringLiteral("PersonManagerView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "Person Synchronization");
    QTabWidgetEx* tabs = view->tabWidget();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Reports pending approval");
    EXPECT_EQ(tabs->tabText(1), "Synchronization settings");
    auto* reports = qobject_cast<QNotAcceptedPersonsView*>(tabs->widget(0));
    auto* sync = qobject_cast<QDvrConfigurationManagerView*>(tabs->widget(1));
    ASSERT_TRUE(reports && sync);
    EXPECT_EQ(reports->objectNameOfView(), "object.persons..centralServer");
    EXPECT_EQ(sync->objectNameOfPage(), "object.persons..centralServer");
    EXPECT_EQ(reports->findChild<QTreeWidget*>("personsWidget")->topLevelItemCount(), 1);
    // The synchronisation tab reads the persons object's hour.
    EXPECT_TRUE(sync->syncCheckBox()->isChecked());
    EXPECT_EQ(sync->syncTimeEdit()->time(), QTime(7, 30));
    EXPECT_EQ(boxes.count(), 0) << boxes.texts.join("\n").toStdString();
}

TEST_F(PersonManagerPlugin, TheParametersReachBothTabsAndAMissingFactoryLeavesItsTabOut)
{
    PersonsTestKit::Hux spyHux;
    spyHux.coreApp = &client.app;
    auto* reports = new SpyFactory;
    auto* sync = new SpyFactory;
    ASSERT_TRUE(spyHux.viewManager.addFactory("NotAcceptedPersonsView", QString(), QString(), QString(), reports));
    ASSERT_TRUE(spyHux.viewManager.addFactory("DvrConfigurationManagerView", QString(), QString(), QString(), sync));
    const QContextData context { { "window", 3 }, { "archmode", true } };
    {
        QPersonManagerView view(&spyHux, "PersonManagerView.object.persons..PersonManagerView", nullptr, nullptr, context,
            nullptr);
        ASSERT_EQ(view.tabWidget()->count(), 2);
        // Every occurrence of the name is replaced.
        EXPECT_EQ(reports->names, QStringList { "NotAcceptedPersonsView.object.persons..NotAcceptedPersonsView" });
        EXPECT_EQ(sync->names, QStringList { "DvrConfigurationManagerView.object.persons..DvrConfigurationManagerView" });
        ASSERT_EQ(reports->contexts.size(), 1);
        EXPECT_EQ(reports->contexts.first(), context);
        EXPECT_EQ(sync->contexts.first(), context);
        EXPECT_EQ(view.tabWidget()->widget(0)->parentWidget()->parentWidget(), view.tabWidget());
    }
    // Without the first factory only the second tab is there; without the second, only the first.
    ASSERT_TRUE(spyHux.viewManager.removeFactory("NotAcceptedPersonsView"));
    delete reports;
    {
        QPersonManagerView view(&spyHux, "PersonManagerView.x", nullptr, nullptr, {}, nullptr);
        ASSERT_EQ(view.tabWidget()->count(), 1);
        EXPECT_EQ(view.tabWidget()->tabText(0), "Synchronization settings");
        EXPECT_EQ(view.tabWidget()->widget(0)->objectName(), "DvrConfigurationManagerView.x");
    }
    ASSERT_TRUE(spyHux.viewManager.removeFactory("DvrConfigurationManagerView"));
    delete sync;
    auto* again = new SpyFactory;
    ASSERT_TRUE(spyHux.viewManager.addFactory("NotAcceptedPersonsView", QString(), QString(), QString(), again));
    QPersonManagerView view(&spyHux, "PersonManagerView.x", nullptr, nullptr, {}, nullptr);
    ASSERT_EQ(view.tabWidget()->count(), 1);
    EXPECT_EQ(view.tabWidget()->tabText(0), "Reports pending approval");
}
