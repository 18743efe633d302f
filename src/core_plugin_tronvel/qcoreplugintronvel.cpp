#include "qcoreplugintronvel.h"

#include "ifapp.h"
#include "qtronveldatabase.h"
#include "tronvel/qtronvelmessages.h"

QCorePluginTronvel::QCorePluginTronvel(const QString& deviceId) : m_deviceId(deviceId) { }

QCorePluginTronvel::~QCorePluginTronvel() = default;

bool QCorePluginTronvel::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QCorePluginTronvel::destroy() { delete this; }

QString QCorePluginTronvel::name() const { return QStringLiteral("CorePluginTronvel"); }

bool QCorePluginTronvel::init(IfApp* app, const QString& pluginPath)
{
    Q_UNUSED(pluginPath)
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    if (m_app->ioManager())
        registerTronvelMessages(m_app->ioManager());
    return true;
}

void QCorePluginTronvel::load()
{
    if (m_app && !m_database)
        m_database.reset(new QTronvelDatabase(m_app, m_deviceId));
}

void QCorePluginTronvel::save() { m_database.reset(); }
