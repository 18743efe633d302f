#pragma once

// The recording-server family ("kols_messages"): 29 types, 24 commands and 5 notifications, through
// which the GUI, the central-server side and the engine talk about recording servers. Each type's
// interface identifier is also its registry identifier.

#include "qkolsrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(KolsCreatePtzPanoramaMsg, "{2789A5BA-D162-4573-8958-64ACB2BB0217}", QCreatePtzPanorama)
Q_DECLARE_MSG(KolsStopCreatingPtzPanoramaMsg, "{27E40E4B-36E6-4E5A-9F09-001A6B7A9934}", QStopCreatingPtzPanorama)
Q_DECLARE_MSG(KolsExportAviCancel, "{02ABF6E2-B615-4898-A1E5-2E7F617A3879}", QKolsExportAviCancelData)
Q_DECLARE_MSG(KolsExportAviFinished, "{0CBCE51F-2F53-4747-875B-C131FC22871E}", QKolsExportAviFinishedData)
Q_DECLARE_MSG(KolsFisheyeSettings, "{B6FF2F49-3A58-42CD-917E-1E90171A27DF}", QKolsFisheyeSettingsData)
Q_DECLARE_CMD(KolsGetServerList, "{8364C766-97BB-4FF2-B127-5B1C8E8B19AE}", QKolsGetServerListRequest,
    QKolsGetServerListResponse)
Q_DECLARE_CMD(KolsSetServer, "{E11C23BE-B9D8-420A-9047-C8D33605393C}", QKolsSetServerRequest, QKolsSetServerResponse)
Q_DECLARE_CMD(KolsDelServer, "{0F9F05E0-0A92-4A60-8A54-2BBD86FA8525}", QKolsDelServerRequest, QKolsDelServerResponse)
Q_DECLARE_CMD(KolsGetServerStates, "{A47EF9D3-6630-4D0F-ACC8-551E39127E28}", QKolsGetServerStatesRequest,
    QKolsGetServerStatesResponse)
Q_DECLARE_CMD(KolsGetServerStates2, "{A030F2FE-0581-42D9-9CBF-E7E2B40DAA7D}", QKolsGetServerStates2Request,
    QKolsGetServerStates2Response)
Q_DECLARE_CMD(KolsGetServerState, "{78F8C78A-9E4B-460C-9ADB-15D9225AFC95}", QKolsGetServerStateRequest,
    QKolsGetServerStateResponse)
Q_DECLARE_CMD(KolsConnectServer, "{0F8A9C99-746D-4EB9-AC89-7A57B26F76FD}", QKolsConnectServerRequest,
    QKolsConnectServerResponse)
Q_DECLARE_CMD(KolsCloseServer, "{C49CD6BC-1462-450B-A628-BEFB40A7E330}", QKolsCloseServerRequest,
    QKolsCloseServerResponse)
Q_DECLARE_CMD(KolsConnectServers, "{B42DEE10-5D33-44ED-994D-AD5FC20923EC}", QKolsConnectServersRequest,
    QKolsConnectServersResponse)
Q_DECLARE_CMD(KolsGetCameraInfo, "{57F993F7-631E-47D6-9120-567D7C908B95}", QKolsGetCameraInfoRequest,
    QKolsGetCameraInfoResponse)
Q_DECLARE_CMD(KolsSetCameraInfo, "{0475F611-4EED-4B9F-BE98-2923EBCEA632}", QKolsSetCameraInfoRequest,
    QKolsSetCameraInfoResponse)
Q_DECLARE_CMD(
    KolsGetPtzPanoramaCmd, "{DB62B005-2335-447E-A750-9954542BAB9E}", QGetPtzPanoramaRequest, QGetPtzPanoramaResponse)
Q_DECLARE_CMD(KolsGetVideoChannelInfo, "{976F3299-3418-4AF9-98F2-7DFF5079F707}", QKolsGetVideoChannelInfoRequest,
    QKolsGetVideoChannelInfoResponse)
Q_DECLARE_CMD(KolsGetVideoChannelSettings, "{A365B8DA-1C49-49EC-8E60-CB398CF42E21}",
    QKolsGetVideoChannelSettingsRequest, QKolsGetVideoChannelSettingsResponse)
Q_DECLARE_CMD(KolsSetVideoChannelSettings, "{6526D860-2EC9-4BF1-A4D7-D5B94CB164FA}",
    QKolsSetVideoChannelSettingsRequest, QKolsSetVideoChannelSettingsResponse)
Q_DECLARE_CMD(KolsSetServerManager, "{A77BF2F5-A295-42A7-9455-B55FF5CA40C8}", QKolsSetServerManagerRequest,
    QKolsSetServerManagerResponse)
Q_DECLARE_CMD(KolsGetServerManager, "{F332FC37-1BB9-42FB-9D9A-AF242B566CE4}", QKolsGetServerManagerRequest,
    QKolsGetServerManagerResponse)
Q_DECLARE_CMD(KolsGetServerManagerSystem, "{E253E9E1-F1D2-4565-9B09-D7DFF438D402}",
    QKolsGetServerManagerSystemRequest, QKolsGetServerManagerSystemResponse)
Q_DECLARE_CMD(KolsServerManagerSendReport, "{C17D85BC-25CE-4ADC-8FA6-CC6BA441F5F6}",
    QKolsServerManagerSendReportRequest, QKolsServerManagerSendReportResponse)
Q_DECLARE_CMD(KolsExportAviStart, "{4BAED822-7916-4CFF-B270-84D43D6FCCE4}", QKolsExportAviStartRequest,
    QKolsExportAviStartResponse)
Q_DECLARE_CMD(KolsExportAviProgress, "{E8EF8260-F896-4FF7-99A1-2C630C63EC64}", QKolsExportAviProgressRequest,
    QKolsExportAviProgressResponse)
Q_DECLARE_CMD(KolsSetFisheyeConfigurationCmd, "{22D8D2AC-7876-4107-AFE5-8D431B661E89}",
    QKolsSetFisheyeConfigurationCmdReq, QKolsSetFisheyeConfigurationCmdRes)
Q_DECLARE_CMD(KolsSetEdgeRecording, "{E413A502-8AA1-4EF5-9969-92599AC59B42}", QKolsSetEdgeRecordingReq,
    QKolsSetEdgeRecordingRes)
Q_DECLARE_CMD(KolsGetEdgeRecording, "{CA0A37D1-ED0C-4989-AAAC-A2DE62A01306}", QKolsGetEdgeRecordingReq,
    QKolsGetEdgeRecordingRes)

// Registers the 29 types in the order above. The registry keeps the first registration, so a second
// call changes nothing.
void registerKolsMessages(IfIoManager* manager);
