// The binary, XML and JSON readers of every record of the ONVIF family. The first input byte picks
// the encoding (its value modulo 3), the second the record; the rest is the input.

#include "onvif/qonvifmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// clang-format off
const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QOnvifIntRange>,
    RecordFuzz::kReaders<QOnvifVersion>,
    RecordFuzz::kReaders<QOnvifStreamingOptions>,
    RecordFuzz::kReaders<QOnvifMulticastSettings>,
    RecordFuzz::kReaders<QOnvifCameraInfo>,
    RecordFuzz::kReaders<QOnvifStreamProfile>,
    RecordFuzz::kReaders<QOnvifTokenName>,
    RecordFuzz::kReaders<QOnvifCameraData>,
    RecordFuzz::kReaders<QOnvifAudioSource>,
    RecordFuzz::kReaders<QOnvifAudioEncoder>,
    RecordFuzz::kReaders<QOnvifVideoEncoder>,
    RecordFuzz::kReaders<QOnvifFocusConfig>,
    RecordFuzz::kReaders<QOnvifImagingConfig>,
    RecordFuzz::kReaders<QOnvifVideoSource>,
    RecordFuzz::kReaders<QOnvifProfile>,
    RecordFuzz::kReaders<QOnvifPtzNode>,
    RecordFuzz::kReaders<QOnvifOutputSettings>,
    RecordFuzz::kReaders<QOnvifSerialPortConfig>,
    RecordFuzz::kReaders<QOnvifSerialPortOptions>,
    RecordFuzz::kReaders<QOnvifRecording>,
    RecordFuzz::kReaders<QOnvifEdgeRecordingChannel>,
    RecordFuzz::kReaders<QOnvifPlaybackOptions>,
    RecordFuzz::kReaders<QOnvifScheduledPlayback>,
    RecordFuzz::kReaders<QOnvifAddCamerasReq>,
    RecordFuzz::kReaders<QOnvifAddCamerasRes>,
    RecordFuzz::kReaders<QOnvifGetCameraDataReq>,
    RecordFuzz::kReaders<QOnvifGetCameraDataRes>,
    RecordFuzz::kReaders<QOnvifChangeDeviceConfigReq>,
    RecordFuzz::kReaders<QOnvifChangeDeviceConfigRes>,
    RecordFuzz::kReaders<QOnvifReloadDeviceConfigReq>,
    RecordFuzz::kReaders<QOnvifReloadDeviceConfigRes>,
    RecordFuzz::kReaders<QOnvifGetVideoChannelDataReq>,
    RecordFuzz::kReaders<QOnvifGetVideoChannelDataRes>,
    RecordFuzz::kReaders<QOnvifGetAudioChannelDataReq>,
    RecordFuzz::kReaders<QOnvifGetAudioChannelDataRes>,
    RecordFuzz::kReaders<QOnvifSetStreamProfilesReq>,
    RecordFuzz::kReaders<QOnvifSetStreamProfilesRes>,
    RecordFuzz::kReaders<QOnvifSetVideoEncoderReq>,
    RecordFuzz::kReaders<QOnvifSetVideoEncoderRes>,
    RecordFuzz::kReaders<QOnvifSetAudioEncoderReq>,
    RecordFuzz::kReaders<QOnvifSetAudioEncoderRes>,
    RecordFuzz::kReaders<QOnvifSetPictureSettingsReq>,
    RecordFuzz::kReaders<QOnvifSetPictureSettingsRes>,
    RecordFuzz::kReaders<QOnvifGetInputConfigReq>,
    RecordFuzz::kReaders<QOnvifGetInputConfigRes>,
    RecordFuzz::kReaders<QOnvifGetOutputSettingsReq>,
    RecordFuzz::kReaders<QOnvifGetOutputSettingsRes>,
    RecordFuzz::kReaders<QOnvifSetOutputSettingsReq>,
    RecordFuzz::kReaders<QOnvifSetOutputSettingsRes>,
    RecordFuzz::kReaders<QOnvifGetSerialPortConfigReq>,
    RecordFuzz::kReaders<QOnvifGetSerialPortConfigRes>,
    RecordFuzz::kReaders<QOnvifSetSerialPortConfigReq>,
    RecordFuzz::kReaders<QOnvifSetSerialPortConfigRes>,
    RecordFuzz::kReaders<QOnvifGetSystemLogReq>,
    RecordFuzz::kReaders<QOnvifGetSystemLogRes>,
    RecordFuzz::kReaders<QOnvifSetDebugTraceReq>,
    RecordFuzz::kReaders<QOnvifSetDebugTraceRes>,
    RecordFuzz::kReaders<QOnvifGetDebugTraceReq>,
    RecordFuzz::kReaders<QOnvifGetDebugTraceRes>,
    RecordFuzz::kReaders<QOnvifAddEdgeRecordingCameraReq>,
    RecordFuzz::kReaders<QOnvifAddEdgeRecordingCameraRes>,
    RecordFuzz::kReaders<QOnvifDelEdgeRecordingCameraReq>,
    RecordFuzz::kReaders<QOnvifDelEdgeRecordingCameraRes>,
    RecordFuzz::kReaders<QOnvifGetRecordingsReq>,
    RecordFuzz::kReaders<QOnvifGetRecordingsRes>,
    RecordFuzz::kReaders<QOnvifStartPlaybackReq>,
    RecordFuzz::kReaders<QOnvifStartPlaybackRes>,
    RecordFuzz::kReaders<QOnvifStopPlaybackReq>,
    RecordFuzz::kReaders<QOnvifStopPlaybackRes>,
    RecordFuzz::kReaders<QOnvifGetScheduledPlaybacksReq>,
    RecordFuzz::kReaders<QOnvifGetScheduledPlaybacksRes>,
};
// clang-format on

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::runTable(kTable, data, size);
}
