#include "qplugincoredevicekols.h"

#include "bookmark/qbookmarkmessages.h"
#include "ifapp.h"
#include "ifnetworkplugin.h"
#include "kols/qkolsmessages.h"
#include "pos/qposmessages.h"
#include "qkolsconnectionmanager.h"

QPluginCoreDeviceKols::QPluginCoreDeviceKols(const QString& deviceId)
    : m_name(QStringLiteral("Kols"))
    , m_deviceId(deviceId)
{
}

QPluginCoreDeviceKols::~QPluginCoreDeviceKols() = default;

bool QPluginCoreDeviceKols::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QPluginCoreDeviceKols::init(IfApp* app, const QString&)
{
    m_app = app;
    if (!m_app || m_manager)
        return false;
    m_manager = new QKolsConnectionManager(m_app, m_deviceId);
    if (IfNetworkManager* network = m_app->network())
        network->addPlugin(m_manager);
    registerKolsMessages(m_app->ioManager());
    registerPosMessages(m_app->ioManager());
    // The archive map asks for bookmarks by name; a later registration of the family changes nothing.
    registerBookmarkMessages(m_app->ioManager());
    return true;
}

void QPluginCoreDeviceKols::exit()
{
    if (!m_manager)
        return;
    // The network manager has exited every network plugin by now ("> Network exit" comes first);
    // one still held there is taken back before it goes.
    if (IfNetworkManager* network = m_app ? m_app->network() : nullptr)
        network->removePlugin(m_manager);
    delete m_manager;
    m_manager = nullptr;
}
