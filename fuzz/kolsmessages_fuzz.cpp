// The binary, XML and JSON readers of every record of the recording-server family. The family has
// more records than one byte can pick with its encoding, so the first input byte picks the encoding
// (its value modulo 3) and the second the record; the rest is the input.

#include "kols/qkolsmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// clang-format off
const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QKolsServerAddress>,
    RecordFuzz::kReaders<QKolsServerList>,
    RecordFuzz::kReaders<QKolsCameraInfo>,
    RecordFuzz::kReaders<QKolsFisheyeStreamSettings>,
    RecordFuzz::kReaders<QKolsAviTextOptions>,
    RecordFuzz::kReaders<QKolsVideoChannelInfo>,
    RecordFuzz::kReaders<QKolsVideoChannelSettings>,
    RecordFuzz::kReaders<QKolsServerManagerConfig>,
    RecordFuzz::kReaders<QKolsServerManagerSystemInfo>,
    RecordFuzz::kReaders<QKolsGetServerListRequest>,
    RecordFuzz::kReaders<QKolsGetServerListResponse>,
    RecordFuzz::kReaders<QKolsSetServerRequest>,
    RecordFuzz::kReaders<QKolsSetServerResponse>,
    RecordFuzz::kReaders<QKolsDelServerRequest>,
    RecordFuzz::kReaders<QKolsDelServerResponse>,
    RecordFuzz::kReaders<QKolsGetServerStatesRequest>,
    RecordFuzz::kReaders<QKolsGetServerStatesResponse>,
    RecordFuzz::kReaders<QKolsGetServerStates2Request>,
    RecordFuzz::kReaders<QKolsGetServerStates2Response>,
    RecordFuzz::kReaders<QKolsGetServerStateRequest>,
    RecordFuzz::kReaders<QKolsGetServerStateResponse>,
    RecordFuzz::kReaders<QKolsConnectServerRequest>,
    RecordFuzz::kReaders<QKolsConnectServerResponse>,
    RecordFuzz::kReaders<QKolsCloseServerRequest>,
    RecordFuzz::kReaders<QKolsCloseServerResponse>,
    RecordFuzz::kReaders<QKolsConnectServersRequest>,
    RecordFuzz::kReaders<QKolsConnectServersResponse>,
    RecordFuzz::kReaders<QKolsGetCameraInfoRequest>,
    RecordFuzz::kReaders<QKolsGetCameraInfoResponse>,
    RecordFuzz::kReaders<QKolsSetCameraInfoRequest>,
    RecordFuzz::kReaders<QKolsSetCameraInfoResponse>,
    RecordFuzz::kReaders<QKolsGetVideoChannelInfoRequest>,
    RecordFuzz::kReaders<QKolsGetVideoChannelInfoResponse>,
    RecordFuzz::kReaders<QKolsGetVideoChannelSettingsRequest>,
    RecordFuzz::kReaders<QKolsGetVideoChannelSettingsResponse>,
    RecordFuzz::kReaders<QKolsSetVideoChannelSettingsRequest>,
    RecordFuzz::kReaders<QKolsSetVideoChannelSettingsResponse>,
    RecordFuzz::kReaders<QKolsSetFisheyeConfigurationCmdReq>,
    RecordFuzz::kReaders<QKolsSetFisheyeConfigurationCmdRes>,
    RecordFuzz::kReaders<QKolsSetEdgeRecordingReq>,
    RecordFuzz::kReaders<QKolsSetEdgeRecordingRes>,
    RecordFuzz::kReaders<QKolsGetEdgeRecordingReq>,
    RecordFuzz::kReaders<QKolsGetEdgeRecordingRes>,
    RecordFuzz::kReaders<QKolsFisheyeSettingsData>,
    RecordFuzz::kReaders<QKolsSetServerManagerRequest>,
    RecordFuzz::kReaders<QKolsSetServerManagerResponse>,
    RecordFuzz::kReaders<QKolsGetServerManagerRequest>,
    RecordFuzz::kReaders<QKolsGetServerManagerResponse>,
    RecordFuzz::kReaders<QKolsGetServerManagerSystemRequest>,
    RecordFuzz::kReaders<QKolsGetServerManagerSystemResponse>,
    RecordFuzz::kReaders<QKolsServerManagerSendReportRequest>,
    RecordFuzz::kReaders<QKolsServerManagerSendReportResponse>,
    RecordFuzz::kReaders<QGetPtzPanoramaRequest>,
    RecordFuzz::kReaders<QGetPtzPanoramaResponse>,
    RecordFuzz::kReaders<QCreatePtzPanorama>,
    RecordFuzz::kReaders<QStopCreatingPtzPanorama>,
    RecordFuzz::kReaders<QKolsExportAviStartRequest>,
    RecordFuzz::kReaders<QKolsExportAviStartResponse>,
    RecordFuzz::kReaders<QKolsExportAviProgressRequest>,
    RecordFuzz::kReaders<QKolsExportAviProgressResponse>,
    RecordFuzz::kReaders<QKolsExportAviCancelData>,
    RecordFuzz::kReaders<QKolsExportAviFinishedData>,
};
// clang-format on

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::runTable(kTable, data, size);
}
