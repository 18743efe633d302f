#pragma once

#include "qaudiodecodersimple.h"

#include <QtCore/QtGlobal>

// G.711 µ-law (IfFrame::AudioG711U) and A-law (IfFrame::AudioG711A): one sample per byte.
class QAudioDecoderG711 : public QAudioDecoderSimple
{
public:
    QAudioDecoderG711(int codec, IfFrameAllocator* allocator);

    int outputCount(int inputBytes) const override { return inputBytes; }
    bool transcode(const char* input, int inputBytes, char* output) const override;

    static qint16 alawToLinear(quint8 value);
    static qint16 ulawToLinear(quint8 value);
};
