#include "qdvrconnectionmanager.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifdvrcontroller.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

namespace {
const QString kKey = QStringLiteral("serversToConnect");
} // namespace

QDvrConnectionManager::QDvrConnectionManager(IfApp* app, IfDvrController* controller, const QString& deviceId)
    : m_app(app)
    , m_controller(controller)
    , m_deviceId(deviceId)
{
    m_callbacks.reset(new QCoreCallback(m_app ? m_app->mainThread() : nullptr));
    if (m_app && m_app->settings())
        Q_VERIFYL(m_app->settings()->localGroupForConnection("DvrConnectionManager", &m_settings));
    else
        Q_ASSERTL(m_app && m_app->settings());
    const QConfigItemInfo kolsObject(QStringLiteral("object.KolsConnectionManager"), m_deviceId);
    if (m_app && m_app->objects())
        Q_VERIFYL(m_app->objects()->object(kolsObject.name(), &m_kolsProxy));
    else
        Q_ASSERTL(m_app && m_app->objects());
}

QDvrConnectionManager::~QDvrConnectionManager()
{
    m_targets.clear();
    m_callbacks.reset();
    if (m_kolsProxy)
        m_kolsProxy->release();
    if (m_settings)
        m_settings->release();
}

QStringList QDvrConnectionManager::serversToConnect() const
{
    if (!m_settings)
        return QStringList();
    QStringList fallback;
    // A workstation of the central server connects to nothing by default.
    if (m_deviceId != QLatin1String("centralServer") && m_controller)
        fallback = m_controller->serverIds();
    return m_settings->value(kKey, fallback).toStringList();
}

bool QDvrConnectionManager::setServersToConnect(const QStringList& dvrIds, QString* refusal)
{
    if (!m_settings || QSettingsWrites::storeValues(m_settings, { { kKey, dvrIds } }))
        return true;
    if (refusal)
        *refusal = QSettingsWrites::refusal(QStringLiteral("The servers to connect"), m_settings);
    return false;
}

void QDvrConnectionManager::apply()
{
    if (!Q_ASSERTL(m_kolsProxy))
        return;
    if (m_kolsProxy->isConnected()) {
        push();
        return;
    }
    // One waiting push is enough: it sends the choice as it is when the object appears.
    if (m_callbacks->count() == 0)
        m_callbacks->connectEmpty(m_kolsProxy->connectionNotify(), this, &QDvrConnectionManager::push);
}

void QDvrConnectionManager::push()
{
    m_targets.clear();
    m_order.clear();
    for (const QString& dvrId : serversToConnect()) {
        const QKolsServerAddress target = m_controller ? m_controller->connectionInfo(dvrId, 1) : QKolsServerAddress();
        if (target.address.isEmpty() || target.port == 0)
            continue;
        // A later duplicate replaces the earlier one.
        if (!m_targets.contains(dvrId))
            m_order << dvrId;
        m_targets.insert(dvrId, target);
    }
    m_callbacks->disconnectAll();
    IfIoManager* registry = m_app ? m_app->ioManager() : nullptr;
    IfKolsConnectServers* created = nullptr;
    if (!registry || !registry->create(&created) || !created)
        return;
    const QIfPtr<IfKolsConnectServers> cmd = QIfPtr<IfKolsConnectServers>::adopt(created);
    for (const QString& dvrId : qAsConst(m_order)) {
        cmd->req().ids << dvrId;
        cmd->req().servers << m_targets.value(dvrId);
    }
    if (m_kolsProxy)
        m_kolsProxy->send(cmd.get());
}
