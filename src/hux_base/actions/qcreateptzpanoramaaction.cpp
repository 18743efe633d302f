#include "actions/qcreateptzpanoramaaction.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "interfaces/ptzmanagerinterface.h"
#include "qassert.h"

namespace {

IfObjectProxy* findProxy(HuxInterface* app, const QString& channel)
{
    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (!objects || channel.isEmpty() ||
        !objects->object(channel, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)))
        return nullptr;
    return proxy;
}

template <class Msg> void sendNotification(HuxInterface* app, IfObjectProxy* proxy)
{
    IfIoManager* io = app && app->core() ? app->core()->ioManager() : nullptr;
    Msg* msg = nullptr;
    if (!io || !Q_VERIFY(io->create(&msg)))
        return;
    proxy->send(msg);
    msg->release();
}

} // namespace

QCreatePtzPanoramaAction::QCreatePtzPanoramaAction(HuxInterface* app, const QString& channel, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_proxy(findProxy(app, channel))
{
    setText(tr("Create PTZ panorama"));
    if (m_proxy)
        connect(this, &QAction::triggered, this, &QCreatePtzPanoramaAction::createPanorama);
}

QCreatePtzPanoramaAction::~QCreatePtzPanoramaAction()
{
    if (m_proxy)
        m_proxy->release();
}

void QCreatePtzPanoramaAction::createPanorama()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    // The sweep starts from the widest view.
    if (PTZManagerInterface* ptz = m_app ? m_app->ptz() : nullptr)
        ptz->setDomeZoom(-1000);
    sendNotification<IfKolsCreatePtzPanoramaMsg>(m_app, m_proxy);
    emit panoramaCreationStarted();
}

QStopCreatingPtzPanoramaAction::QStopCreatingPtzPanoramaAction(HuxInterface* app, const QString& channel,
                                                               QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_proxy(findProxy(app, channel))
{
    setText(tr("Stop creating PTZ panorama"));
    if (m_proxy)
        connect(this, &QAction::triggered, this, &QStopCreatingPtzPanoramaAction::stpCreatingPanorama);
}

QStopCreatingPtzPanoramaAction::~QStopCreatingPtzPanoramaAction()
{
    if (m_proxy)
        m_proxy->release();
}

void QStopCreatingPtzPanoramaAction::stpCreatingPanorama()
{
    if (m_proxy && m_proxy->isConnected())
        sendNotification<IfKolsStopCreatingPtzPanoramaMsg>(m_app, m_proxy);
}
