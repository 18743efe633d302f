#include "qhuxpluginpersons.h"

#include "ifapp.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "persons/qpersonmessages.h"
#include "qgenericviewfactory1.h"
#include "qpersoncontroller.h"
#include "qpersonlistview.h"
#include "qpersonview.h"

namespace {

const QString Category = QStringLiteral("Persons");
const QString CentralServer = QStringLiteral("centralServer");

} // namespace

QHuxPluginPersons::QHuxPluginPersons(const QString& defaultServer, QObject* parent)
    : QObject(parent)
    , m_defaultServer(defaultServer)
{
    setObjectName(QStringLiteral("Persons"));
}

QHuxPluginPersons::~QHuxPluginPersons() = default;

bool QHuxPluginPersons::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder)
    m_app = hux;
    IfApp* core = hux ? hux->core() : nullptr;
    if (core)
        registerPersonMessages(core->ioManager());
    if (ViewManagerInterface* views = hux ? hux->views() : nullptr) {
        views->addCategory(Category, tr("Persons"), QString());
        auto* panel = new QGenericViewFactory1<QPersonView, QString>(hux, 0, m_defaultServer);
        if (!views->addFactory(
                QStringLiteral("PersonView"), QString(), QString(), QString(), panel, QString()))
            delete panel;
        // Offered as a main window's tab (4) and in the toolbox (2): with no flag no chooser of the
        // main window would offer the list at all.
        auto* list = new QGenericViewFactory1<QPersonListView, QString>(hux, 4 | 2, m_defaultServer);
        if (!views->addFactory(QStringLiteral("PersonListView"), Category, tr("Persons"),
                QStringLiteral("person"), list, QString()))
            delete list;
    }
    return true;
}

void QHuxPluginPersons::exit()
{
    qDeleteAll(m_controllers);
    m_controllers.clear();
}

PersonControllerInterface* QHuxPluginPersons::controller(const QString& server)
{
    QString name = server;
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (connection && connection->isServerConnection())
        name = CentralServer;
    QPersonController*& controller = m_controllers[name];
    if (!controller)
        controller = new QPersonController(m_app, name, this);
    return controller;
}

PersonsPluginInterface* personsPlugin(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* object = plugins ? plugins->object(QStringLiteral("Persons")) : nullptr;
    return qobject_cast<PersonsPluginInterface*>(object);
}

PersonControllerInterface* personController(HuxInterface* app, const QString& server)
{
    PersonsPluginInterface* plugin = personsPlugin(app);
    return plugin ? plugin->controller(server) : nullptr;
}
