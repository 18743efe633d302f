#pragma once

#include "ifmediaobject.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class IfFrameAllocator;

// The shared body of the H.264 and MPEG-4 encoders: 4:2:0 pictures in, one packet per picture out,
// reopened for every change of picture size.
class QVideoEncoderAvcodec : public IfMediaObject
{
public:
    QVideoEncoderAvcodec(int codec, IfFrameAllocator* allocator);
    ~QVideoEncoderAvcodec() override;
    QVideoEncoderAvcodec(const QVideoEncoderAvcodec&) = delete;
    QVideoEncoderAvcodec& operator=(const QVideoEncoderAvcodec&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override { return false; }

    bool initialised() const { return m_context != nullptr; }
    int width() const { return m_cx; }
    int height() const { return m_cy; }

protected:
    // The encoder and its settings; false when the library lacks it or refuses them.
    virtual bool configure(AVCodecContext* context) = 0;
    // The frame type of a packet; the default keeps the input's.
    virtual int frameType(const AVPacket* packet, int inputType) const;
    virtual const char* encoderName() const = 0;
    virtual const char* errorText() const = 0;

private:
    bool open(int cx, int cy);

    const int m_codec;
    IfFrameAllocator* m_allocator;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_cx = 0;
    int m_cy = 0;
};
