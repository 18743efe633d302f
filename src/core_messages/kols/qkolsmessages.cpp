#include "qkolsmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("kols_messages")

Q_DEFINE_RECORD(QKolsServerAddress)
Q_DEFINE_RECORD(QKolsServerList)
Q_DEFINE_RECORD(QKolsCameraInfo)
Q_DEFINE_RECORD(QKolsFisheyeStreamSettings)
Q_DEFINE_RECORD(QKolsAviTextOptions)
Q_DEFINE_RECORD(QKolsVideoChannelInfo)
Q_DEFINE_RECORD(QKolsVideoChannelSettings)
Q_DEFINE_RECORD(QKolsServerManagerConfig)
Q_DEFINE_RECORD(QKolsServerManagerSystemInfo)
Q_DEFINE_RECORD(QKolsGetServerListRequest)
Q_DEFINE_RECORD(QKolsGetServerListResponse)
Q_DEFINE_RECORD(QKolsSetServerRequest)
Q_DEFINE_RECORD(QKolsSetServerResponse)
Q_DEFINE_RECORD(QKolsDelServerRequest)
Q_DEFINE_RECORD(QKolsDelServerResponse)
Q_DEFINE_RECORD(QKolsGetServerStatesRequest)
Q_DEFINE_RECORD(QKolsGetServerStatesResponse)
Q_DEFINE_RECORD(QKolsGetServerStates2Request)
Q_DEFINE_RECORD(QKolsGetServerStates2Response)
Q_DEFINE_RECORD(QKolsGetServerStateRequest)
Q_DEFINE_RECORD(QKolsGetServerStateResponse)
Q_DEFINE_RECORD(QKolsConnectServerRequest)
Q_DEFINE_RECORD(QKolsConnectServerResponse)
Q_DEFINE_RECORD(QKolsCloseServerRequest)
Q_DEFINE_RECORD(QKolsCloseServerResponse)
Q_DEFINE_RECORD(QKolsConnectServersRequest)
Q_DEFINE_RECORD(QKolsConnectServersResponse)
Q_DEFINE_RECORD(QKolsGetCameraInfoRequest)
Q_DEFINE_RECORD(QKolsGetCameraInfoResponse)
Q_DEFINE_RECORD(QKolsSetCameraInfoRequest)
Q_DEFINE_RECORD(QKolsSetCameraInfoResponse)
Q_DEFINE_RECORD(QKolsGetVideoChannelInfoRequest)
Q_DEFINE_RECORD(QKolsGetVideoChannelInfoResponse)
Q_DEFINE_RECORD(QKolsGetVideoChannelSettingsRequest)
Q_DEFINE_RECORD(QKolsGetVideoChannelSettingsResponse)
Q_DEFINE_RECORD(QKolsSetVideoChannelSettingsRequest)
Q_DEFINE_RECORD(QKolsSetVideoChannelSettingsResponse)
Q_DEFINE_RECORD(QKolsSetFisheyeConfigurationCmdReq)
Q_DEFINE_RECORD(QKolsSetFisheyeConfigurationCmdRes)
Q_DEFINE_RECORD(QKolsSetEdgeRecordingReq)
Q_DEFINE_RECORD(QKolsSetEdgeRecordingRes)
Q_DEFINE_RECORD(QKolsGetEdgeRecordingReq)
Q_DEFINE_RECORD(QKolsGetEdgeRecordingRes)
Q_DEFINE_RECORD(QKolsFisheyeSettingsData)
Q_DEFINE_RECORD(QKolsSetServerManagerRequest)
Q_DEFINE_RECORD(QKolsSetServerManagerResponse)
Q_DEFINE_RECORD(QKolsGetServerManagerRequest)
Q_DEFINE_RECORD(QKolsGetServerManagerResponse)
Q_DEFINE_RECORD(QKolsGetServerManagerSystemRequest)
Q_DEFINE_RECORD(QKolsGetServerManagerSystemResponse)
Q_DEFINE_RECORD(QKolsServerManagerSendReportRequest)
Q_DEFINE_RECORD(QKolsServerManagerSendReportResponse)
Q_DEFINE_RECORD(QGetPtzPanoramaRequest)
Q_DEFINE_RECORD(QGetPtzPanoramaResponse)
Q_DEFINE_RECORD(QCreatePtzPanorama)
Q_DEFINE_RECORD(QStopCreatingPtzPanorama)
Q_DEFINE_RECORD(QKolsExportAviStartRequest)
Q_DEFINE_RECORD(QKolsExportAviStartResponse)
Q_DEFINE_RECORD(QKolsExportAviProgressRequest)
Q_DEFINE_RECORD(QKolsExportAviProgressResponse)
Q_DEFINE_RECORD(QKolsExportAviCancelData)
Q_DEFINE_RECORD(QKolsExportAviFinishedData)

// Notifications.
Q_DEFINE_MSG(KolsCreatePtzPanoramaMsg)
Q_DEFINE_MSG(KolsStopCreatingPtzPanoramaMsg)
Q_DEFINE_MSG(KolsExportAviCancel)
Q_DEFINE_MSG(KolsExportAviFinished)
Q_DEFINE_MSG(KolsFisheyeSettings)

// Command class 1: the command changes a server's configuration.
Q_DEFINE_CMD(KolsGetServerList, 0)
Q_DEFINE_CMD(KolsSetServer, 1)
Q_DEFINE_CMD(KolsDelServer, 1)
Q_DEFINE_CMD(KolsGetServerStates, 0)
Q_DEFINE_CMD(KolsGetServerStates2, 0)
Q_DEFINE_CMD(KolsGetServerState, 0)
Q_DEFINE_CMD(KolsConnectServer, 0)
Q_DEFINE_CMD(KolsCloseServer, 0)
Q_DEFINE_CMD(KolsConnectServers, 0)
Q_DEFINE_CMD(KolsGetCameraInfo, 0)
Q_DEFINE_CMD(KolsSetCameraInfo, 1)
Q_DEFINE_CMD(KolsGetPtzPanoramaCmd, 0)
Q_DEFINE_CMD(KolsGetVideoChannelInfo, 0)
Q_DEFINE_CMD(KolsGetVideoChannelSettings, 0)
Q_DEFINE_CMD(KolsSetVideoChannelSettings, 1)
Q_DEFINE_CMD(KolsSetServerManager, 1)
Q_DEFINE_CMD(KolsGetServerManager, 0)
Q_DEFINE_CMD(KolsGetServerManagerSystem, 0)
Q_DEFINE_CMD(KolsServerManagerSendReport, 0)
Q_DEFINE_CMD(KolsExportAviStart, 0)
Q_DEFINE_CMD(KolsExportAviProgress, 0)
Q_DEFINE_CMD(KolsSetFisheyeConfigurationCmd, 0)
Q_DEFINE_CMD(KolsSetEdgeRecording, 0)
Q_DEFINE_CMD(KolsGetEdgeRecording, 0)

void registerKolsMessages(IfIoManager* manager)
{
    qRegisterMessages<QKolsCreatePtzPanoramaMsg, QKolsStopCreatingPtzPanoramaMsg, QKolsExportAviCancel,
        QKolsExportAviFinished, QKolsFisheyeSettings, QKolsGetServerList, QKolsSetServer, QKolsDelServer,
        QKolsGetServerStates, QKolsGetServerStates2, QKolsGetServerState, QKolsConnectServer, QKolsCloseServer,
        QKolsConnectServers, QKolsGetCameraInfo, QKolsSetCameraInfo, QKolsGetPtzPanoramaCmd,
        QKolsGetVideoChannelInfo, QKolsGetVideoChannelSettings, QKolsSetVideoChannelSettings,
        QKolsSetServerManager, QKolsGetServerManager, QKolsGetServerManagerSystem, QKolsServerManagerSendReport,
        QKolsExportAviStart, QKolsExportAviProgress, QKolsSetFisheyeConfigurationCmd, QKolsSetEdgeRecording,
        QKolsGetEdgeRecording>(manager);
}
