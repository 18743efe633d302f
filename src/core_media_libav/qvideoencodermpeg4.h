#pragma once

#include "ifmediaobject.h"

#include <QtCore/QtGlobal>

struct AVCodecContext;
struct AVFrame;
class IfFrameAllocator;

// MPEG-4 Part 2 at a fixed quantiser, one packet per picture; reopens itself when the picture size
// changes.
class QVideoEncoderMPEG4 : public IfMediaObject
{
public:
    explicit QVideoEncoderMPEG4(IfFrameAllocator* allocator);
    ~QVideoEncoderMPEG4() override;
    QVideoEncoderMPEG4(const QVideoEncoderMPEG4&) = delete;
    QVideoEncoderMPEG4& operator=(const QVideoEncoderMPEG4&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override { }
    bool hasError() const override { return false; }

    // The presentation counter of the last picture given to the encoder; 0 before the first.
    qint64 presentationCounter() const;

private:
    bool open(int cx, int cy);
    void close();

    IfFrameAllocator* m_allocator;
    int m_cx = 0;
    int m_cy = 0;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
};
