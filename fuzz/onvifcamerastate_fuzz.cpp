// The ONVIF camera view's state built from an arbitrary binary OnvifGetVideoChannelData answer: the
// tables, offered modes and transports, slider ranges, profile items and what an apply would send
// for form values taken from the answer itself.

#include "qonvifcamerastate.h"

#include "qbinio.h"

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QOnvifGetVideoChannelDataRes answer;
    QBinIoReader reader(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    if (!reader.read(answer))
        return 0;
    QOnvifCameraState state;
    state.load(answer);
    const int modes = state.offeredModes();
    check(modes >= 1 && modes <= 3);
    const int initial = state.initialMode();
    check(initial >= 0 && initial <= 2);
    const QStringList transports = state.transports();
    check(transports.size() >= 2 && transports.first() == QLatin1String("UDP"));
    const QOnvifImagingConfig& imaging = answer.videoSource.imagingConfig;
    for (const QOnvifIntRange& range :
        { imaging.brightnessRange, imaging.contrastRange, imaging.saturationRange, imaging.sharpnessRange }) {
        const QOnvifSliderSetup s = QOnvifCameraState::slider(range);
        check(s.minimum <= s.maximum && s.singleStep >= 1 && s.pageStep >= s.singleStep);
    }
    check(state.profileItems().size() == answer.videoSource.profiles.size());
    QOnvifStreamFormValues forms[QOnvifCameraState::StreamCount];
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
        forms[s].profileToken = answer.videoSource.streams[s].profile;
        forms[s].transport = transports.value(QOnvifCameraState::transportIndex(
            transports, answer.videoSource.streams[s].transport));
        const QOnvifMulticastSettings m = state.encoder(state.profile(forms[s].profileToken).videoEncoder).multicastSettings;
        forms[s].multicastAddress = m.address;
        forms[s].multicastPort = m.port;
        forms[s].multicastTtl = m.ttl;
    }
    // Unchanged form values write no encoder.
    check(state.encoderWrites(forms).isEmpty());
    QOnvifSetStreamProfilesReq request;
    if (QOnvifCameraState::streamProfiles(forms, initial, &request))
        check(request.stream1.profile == forms[0].profileToken);
    return 0;
}
