#pragma once

#include "ifmediaobject.h"

#include <QtCore/QByteArray>

class IfFrameAllocator;

// Baseline JPEG pictures (4:2:0, restart interval 1024 MCUs, standard Huffman tables) through
// libjpeg-turbo.
class QVideoEncoderMjpeg : public IfMediaObject
{
public:
    static constexpr int Quality = 50;
    static constexpr int RestartInterval = 1024;

    explicit QVideoEncoderMjpeg(IfFrameAllocator* allocator);
    ~QVideoEncoderMjpeg() override;
    QVideoEncoderMjpeg(const QVideoEncoderMjpeg&) = delete;
    QVideoEncoderMjpeg& operator=(const QVideoEncoderMjpeg&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override { return false; }

    bool initialised() const { return m_cx > 0; }
    int width() const { return m_cx; }
    int height() const { return m_cy; }

private:
    // Writes the picture into m_output; false when the library refused.
    bool encode(const unsigned char* planes[3], const int strides[3]);

    IfFrameAllocator* m_allocator;
    int m_cx = 0;
    int m_cy = 0;
    // Edge-extended planes of whole MCUs, as the raw-data interface of the library wants them.
    QByteArray m_planes[3];
    int m_planeStride[3] = {};
    unsigned char* m_output = nullptr;
    unsigned long m_outputCapacity = 0;
    unsigned long m_outputSize = 0;
};
