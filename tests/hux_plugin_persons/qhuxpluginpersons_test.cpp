// The persons plugin: its controller per server, its casts, and what it registers.
#include "qhuxpluginpersons.h"
#include "qpersonview.h"

#include "personstestkit.h"

#include <QtXml/QDomDocument>

using namespace PersonsTestKit;

namespace {

class PersonsPluginTest : public Fixture
{
};

QStringList elementsOf(const QDomNode& node)
{
    QStringList out;
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QStringList attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + "=" + map.item(i).nodeValue();
        attributes.sort();
        out << e.tagName() + "[" + attributes.join(",") + "]";
        for (const QString& child : elementsOf(e))
            out << "  " + child;
    }
    return out;
}

} // namespace

TEST_F(PersonsPluginTest, OneControllerPerServerNameAndAllOfThemThroughACentralServer)
{
    hux.connectionManager.serverManager = false;
    PersonControllerInterface* a = plugin->controller("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(plugin->controller("A"), a);
    EXPECT_NE(plugin->controller("a"), a);
    EXPECT_NE(plugin->controller("B"), a);
    PersonControllerInterface* empty = plugin->controller("");
    EXPECT_NE(empty, a);
    EXPECT_EQ(plugin->controller(""), empty);
    EXPECT_EQ(a->parent(), plugin);

    // Reconnected through a central server: every name gives the central server's controller; the
    // one made before stays.
    hux.connectionManager.serverManager = true;
    PersonControllerInterface* central = plugin->controller("centralServer");
    EXPECT_EQ(plugin->controller("A"), central);
    EXPECT_EQ(plugin->controller("B"), central);
    EXPECT_NE(central, a);
    EXPECT_EQ(qobject_cast<QPersonController*>(central)->server(), "centralServer");
    QStringList servers = plugin->servers();
    servers.sort();
    EXPECT_EQ(servers, (QStringList { "", "A", "B", "a", "centralServer" }));

    plugin->exit();
    EXPECT_TRUE(plugin->servers().isEmpty());
    EXPECT_TRUE(plugin->controller("centralServer"));
    EXPECT_EQ(plugin->servers(), QStringList { "centralServer" });
}

TEST_F(PersonsPluginTest, CastsAndFoundByItsObjectName)
{
    EXPECT_EQ(plugin->objectName(), "Persons");
    QObject* object = hux.pluginManager.object("Persons");
    ASSERT_EQ(object, plugin);
    EXPECT_EQ(qobject_cast<PersonsPluginInterface*>(object), static_cast<PersonsPluginInterface*>(plugin));
    EXPECT_EQ(qobject_cast<HuxPluginInterface*>(object), static_cast<HuxPluginInterface*>(plugin));
    EXPECT_EQ(object->qt_metacast("com.vesko.Hux.PersonsPluginInterface/1.0"),
        static_cast<void*>(static_cast<PersonsPluginInterface*>(plugin)));
    EXPECT_EQ(object->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(plugin)));
    EXPECT_EQ(object->qt_metacast("QHuxPluginPersons"), static_cast<void*>(plugin));
    EXPECT_EQ(personsPlugin(&hux), static_cast<PersonsPluginInterface*>(plugin));
    EXPECT_EQ(personController(&hux, "x"), plugin->controller("centralServer"));
}

TEST_F(PersonsPluginTest, RegistersTheFamilyTheCategoryAndBothViews)
{
    // The family is in the workstation's registry.
    IfMsgBase* made = nullptr;
    ASSERT_TRUE(client.app.ioManager()->create("PersonImagesChunkMsg", &made));
    QIfPtr<IfMsgBase>::adopt(made);

    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);
    ASSERT_TRUE(hux.viewManager.listViews(root, "Persons", 0));
    const QStringList listed = elementsOf(root);
    ASSERT_EQ(listed.size(), 2) << listed.join("\n").toStdString();
    EXPECT_TRUE(listed[0].contains("text=Persons")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].contains("object=PersonListView")) << listed[1].toStdString();
    EXPECT_TRUE(listed[1].contains("icon=person")) << listed[1].toStdString();
    EXPECT_EQ(hux.viewManager.viewText("PersonListView"), "Persons");
    EXPECT_EQ(hux.viewManager.viewIcon("PersonListView"), "person");

    // The panel is in no category and is made by name.
    EXPECT_TRUE(hux.viewManager.hasFactory("PersonView"));
    std::unique_ptr<QWidget> panel(
        hux.viewManager.createView(nullptr, "PersonView", nullptr, nullptr, QContextData()));
    ASSERT_TRUE(panel);
    auto* view = qobject_cast<QPersonView*>(panel.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->controller(), plugin->controller("centralServer"));
    EXPECT_TRUE(qobject_cast<PersonViewInterface*>(panel.get()));

    // A second initialisation changes nothing.
    const QByteArrayList names = client.io.names();
    plugin->initialize(QString(), &hux);
    EXPECT_EQ(client.io.names(), names);
}

TEST_F(PersonsPluginTest, WithoutThePluginTheLookupGivesNull)
{
    plugin->exit();
    hux.pluginManager.remove("Persons");
    plugin = nullptr;
    EXPECT_EQ(personsPlugin(&hux), nullptr);
    EXPECT_EQ(personController(&hux, "centralServer"), nullptr);
    EXPECT_EQ(personController(nullptr, "centralServer"), nullptr);
}
