#include "qvideowallcmdserver.h"

#include "auth/qnorightsuser.h"
#include "devices/qconfigiteminfo.h"
#include "gui/qguimessages.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace {

// The user of every video-wall client: it may use the local device and see its cameras, as an
// operator at the monitor could, and nothing else.
class QVideoWallUser : public QNoRightsUser
{
public:
    explicit QVideoWallUser(const QString& deviceId)
        : QNoRightsUser(QStringLiteral("videoWall"))
        , m_deviceId(deviceId)
    {
    }
    bool hasAccess(const QString& device) const override { return device == m_deviceId; }
    // The cameras of the local device only: those of the recording servers this workstation is
    // connected to stay behind their own logins.
    bool hasRightByIndex(const QString& device, int typeIndex, int) const override
    {
        return device == m_deviceId && typeIndex == 0;
    }

private:
    const QString m_deviceId;
};

const QSet<QGuid>& guiCommandIds()
{
    static const QSet<QGuid> ids { IfGuiGetLayoutList::IID, IfGuiSetLayout::IID, IfGuiSetLayoutByName::IID,
        IfGuiSetLayoutEx::IID, IfGuiGetTabList::IID, IfGuiSetCurrentTab::IID, IfGuiGetCurrentTab::IID,
        IfGuiSetWindowState::IID, IfGuiGetWindowState::IID, IfGuiResizeWindow::IID, IfGuiActivateWindow::IID,
        IfGuiSetAutoShowPanels::IID, IfGuiGetCameraList::IID, IfGuiArchiveSeek::IID, IfGuiArchiveSeekDate::IID,
        IfGuiArchivePlay::IID, IfGuiArchiveStop::IID };
    return ids;
}

} // namespace

QString QVideoWallCmdServer::objectNameFor(IfApp* app, const QString& deviceId)
{
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (devices && devices->device(deviceId, &device) && device) {
        device->addConfigItem(QStringLiteral("CmdServerConfigView"), QStringLiteral("object.network.videoWallServer"),
            QCoreApplication::translate("QObject", "Video wall monitor"), QStringLiteral("video_wall"),
            QStringLiteral("other"));
        device->release();
    }
    return QConfigItemInfo(QStringLiteral("object.network.videoWallServer"), deviceId).name();
}

bool QVideoWallCmdServer::isRemoteGuiCommand(const IfCmd* cmd)
{
    const QGuid* iid = cmd ? cmd->interfaceId() : nullptr;
    return iid && guiCommandIds().contains(*iid);
}

QVideoWallCmdServer::QVideoWallCmdServer(IfApp* app, const QString& deviceId)
    : QCmdServer(app, deviceId, objectNameFor(app, deviceId))
    , m_apiObject(QConfigItemInfo(QStringLiteral("object.api"), deviceId).name())
    , m_user(new QVideoWallUser(deviceId))
{
    setClientLimits(MaxClients, FirstFrameMs, IdleMs);
}

QVideoWallCmdServer::~QVideoWallCmdServer() = default;

bool QVideoWallCmdServer::authorize(quint32, const QAuthCredentials&, IfUserEx** user, QNetLoginStatusData*)
{
    if (!user)
        return false;
    m_user->addRef();
    *user = m_user.get();
    return true;
}

void QVideoWallCmdServer::clientConnected(quint32 socketId) { admitClient(socketId, m_user.get(), FrameLimit); }

void QVideoWallCmdServer::clientDisconnected(quint32 socketId)
{
    {
        QMutexLocker lock(&m_seenMutex);
        m_seen.remove(socketId);
    }
    QCmdServer::clientDisconnected(socketId);
}

void QVideoWallCmdServer::listening(const QString&, int port)
{
    logInfo(QStringLiteral("Warning: the video wall server accepts commands without a login on port %1").arg(port));
}

void QVideoWallCmdServer::commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd)
{
    if (!cmd)
        return;
    if (objectName != m_apiObject || !isRemoteGuiCommand(cmd)) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    {
        QMutexLocker lock(&m_seenMutex);
        QSet<QGuid>& seen = m_seen[socketId];
        if (seen.contains(*cmd->interfaceId()))
            cmd->setRepeated();
        else
            seen.insert(*cmd->interfaceId());
    }
    QCmdServer::commandReceived(socketId, objectName, cmd);
}

void QVideoWallCmdServer::messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg)
{
    // Only the unaddressed login a client may send; notifications to objects go nowhere.
    if (!objectName.isEmpty())
        return;
    QCmdServer::messageReceived(socketId, objectName, msg);
}
