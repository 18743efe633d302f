#pragma once

// The ONVIF family ("onvif_messages"): the 24 commands through which the GUI, the HTTP API and
// remote peers configure and query the ONVIF camera plugin. It has no notifications. The engine's
// ONVIF plugin and the ONVIF GUI plugin both register it; the second registration changes nothing.

#include "qmessageclass.h"
#include "qonvifrecords.h"

class IfIoManager;

Q_DECLARE_CMD(
    OnvifAddCameras, "{B039996E-0617-42CE-B972-E6F1973A282D}", QOnvifAddCamerasReq, QOnvifAddCamerasRes)
Q_DECLARE_CMD(OnvifGetCameraData, "{45F690E3-1727-4400-A080-A05A12508072}", QOnvifGetCameraDataReq,
    QOnvifGetCameraDataRes)
Q_DECLARE_CMD(OnvifChangeDeviceConfiguration, "{CE8EB518-C3D0-4028-AD44-317EC6956EA3}",
    QOnvifChangeDeviceConfigReq, QOnvifChangeDeviceConfigRes)
Q_DECLARE_CMD(OnvifReloadDeviceConfiguration, "{FE75D59D-851A-477D-9201-D49B16ED3525}",
    QOnvifReloadDeviceConfigReq, QOnvifReloadDeviceConfigRes)
Q_DECLARE_CMD(OnvifGetVideoChannelData, "{21133F4A-C640-4F4E-B2CD-76C07AE5CFEF}",
    QOnvifGetVideoChannelDataReq, QOnvifGetVideoChannelDataRes)
Q_DECLARE_CMD(OnvifGetAudioChannelData, "{30D3494C-8A07-458C-8B1F-3D98DBFC6C0A}",
    QOnvifGetAudioChannelDataReq, QOnvifGetAudioChannelDataRes)
Q_DECLARE_CMD(OnvifSetStreamProfiles, "{951CD6BE-3E51-4E08-BD88-812111C1808E}", QOnvifSetStreamProfilesReq,
    QOnvifSetStreamProfilesRes)
Q_DECLARE_CMD(OnvifSetVideoEncoder, "{D8BB226F-A448-47D7-9014-C13A6F216CDC}", QOnvifSetVideoEncoderReq,
    QOnvifSetVideoEncoderRes)
Q_DECLARE_CMD(OnvifSetAudioEncoder, "{875B3D02-E788-4FE1-A8A4-617550536A86}", QOnvifSetAudioEncoderReq,
    QOnvifSetAudioEncoderRes)
Q_DECLARE_CMD(OnvifSetPictureSettings, "{8E67AA42-1F08-45C2-AE6D-A2DE0A860AE4}", QOnvifSetPictureSettingsReq,
    QOnvifSetPictureSettingsRes)
Q_DECLARE_CMD(OnvifGetInputConfig, "{9CE2F483-0FAB-4A2D-8E6C-DA16018534DF}", QOnvifGetInputConfigReq,
    QOnvifGetInputConfigRes)
Q_DECLARE_CMD(OnvifGetOutputSettings, "{B99B8B60-1213-499A-971A-C65689270FB1}", QOnvifGetOutputSettingsReq,
    QOnvifGetOutputSettingsRes)
Q_DECLARE_CMD(OnvifSetOutputSettings, "{A7AF2CF1-C8FC-4C79-9A65-EDD81055231E}", QOnvifSetOutputSettingsReq,
    QOnvifSetOutputSettingsRes)
Q_DECLARE_CMD(OnvifGetSerialPortConfig, "{5CD3BFDF-E915-4427-84BB-B48CA6AAAA94}",
    QOnvifGetSerialPortConfigReq, QOnvifGetSerialPortConfigRes)
Q_DECLARE_CMD(OnvifSetSerialPortConfig, "{302C5E20-1565-47BD-A391-EC4FC933FF49}",
    QOnvifSetSerialPortConfigReq, QOnvifSetSerialPortConfigRes)
Q_DECLARE_CMD(
    OnvifGetSystemLog, "{C0F25823-76D1-4B87-A469-57D778AFC73F}", QOnvifGetSystemLogReq, QOnvifGetSystemLogRes)
Q_DECLARE_CMD(OnvifSetDebugTrace, "{10442CC3-8995-48E4-9588-98A56B9B65BE}", QOnvifSetDebugTraceReq,
    QOnvifSetDebugTraceRes)
Q_DECLARE_CMD(OnvifGetDebugTrace, "{21406591-FFE6-4920-94DE-CAF9CABAA1C8}", QOnvifGetDebugTraceReq,
    QOnvifGetDebugTraceRes)
Q_DECLARE_CMD(OnvifAddEdgeRecordingCamera, "{316865B2-2AD2-4074-A987-20FA93692056}",
    QOnvifAddEdgeRecordingCameraReq, QOnvifAddEdgeRecordingCameraRes)
Q_DECLARE_CMD(OnvifDelEdgeRecordingCamera, "{759C74B1-5F71-4BE0-82BC-327183B5D563}",
    QOnvifDelEdgeRecordingCameraReq, QOnvifDelEdgeRecordingCameraRes)
Q_DECLARE_CMD(OnvifGetRecordings, "{3FFC610A-1BC6-4A95-BE81-09FBAAB32148}", QOnvifGetRecordingsReq,
    QOnvifGetRecordingsRes)
Q_DECLARE_CMD(OnvifStartPlayback, "{C9EFC9CD-CB71-4C91-9D10-96642729CA76}", QOnvifStartPlaybackReq,
    QOnvifStartPlaybackRes)
Q_DECLARE_CMD(
    OnvifStopPlayback, "{A9035A6D-8B5C-40EF-B1F0-5EDF712C1A99}", QOnvifStopPlaybackReq, QOnvifStopPlaybackRes)
Q_DECLARE_CMD(OnvifGetScheduledPlaybacks, "{4288982F-3C8D-443C-8F7F-1CF545611327}",
    QOnvifGetScheduledPlaybacksReq, QOnvifGetScheduledPlaybacksRes)

// Registers the 24 types in catalogue order; identifiers or names already registered stay as they are.
void registerOnvifMessages(IfIoManager* manager);
