#pragma once

// What a back end needs to pick and set up a codec: the codec value (IfFrame::Kind), the picture
// size (0 for audio) and the sample rate (0 for video and encoders).
struct QMediaCodecInfo
{
    int codec = 0;
    int cx = 0;
    int cy = 0;
    int sampleRate = 0;
};
