#pragma once

#include <QtCore/QByteArray>

// The reading side of mixed audio: what a device that plays sound pulls from. The audio back channel
// offers it (IfAudioBackChannelService::audioSource) so that its provider — the RTSP back-channel
// sender, the workstation's local audio player — takes one continuous stream of every talker's
// sound, mixed; the back channel's mixer implements it too.
//
// Users hold a reference on the back channel object while they use its source; the source has no
// reference count of its own. Calls may come from any thread; the channel serialises them.
class IfAudioSource
{
public:
    virtual ~IfAudioSource() = default;

    // A state value of the reader, published with the channel's session state (the RTSP sender uses
    // 2 created, 1 first block sent, 0 stopped, 3 gave up for lack of sound). The mixer only keeps it.
    virtual void setState(int state) = 0;
    // The next `samples` samples at `sampleRate` Hz encoded with `codec` (an audio IfFrame::Kind;
    // IfFrame::RawAudio gives 16-bit native-endian mono PCM), silence where nobody talks. False, with
    // `output` untouched, without a mixer, for a null output, a rate outside 4000 to 96000 Hz, fewer
    // than 1 or more than 10 s of samples, a codec that is not audio, or one that cannot be encoded.
    virtual bool read(int codec, int sampleRate, int samples, QByteArray* output) = 0;
};
